// The figures of a report, computed once from its counts and its run: the text report, the JSON,
// the page and the charts render them and compute nothing of their own, and the reader checks a
// report by computing them again from the counts it read.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "report.h"

// A way a game can end under the rules, with its games and their share of all.
struct EndingFigure {
    GameEnd ending;
    std::uint64_t games;
    double percent;
};

// The games won in a pass, and the odds of a win with at most that many passes.
struct PassFigure {
    int pass;
    std::uint64_t won;
    double oddsSoFar;
};

// One rule set's figures, with the counts and the run they come from.
struct RuleSetView {
    Counted counted;
    const Rules& rules() const { return counted.run.played.rules; }
    bool programRules = false;
    std::uint64_t wins = 0;
    double winPercentage = 0;           // NaN for no games, as are the interval's ends
    double low = 0, high = 0;           // the 95 % Wilson score interval
    std::vector<EndingFigure> endings;  // each way the rules let a game end, in report order
    std::vector<PassFigure> passes;     // from 1 to the last pass with a win, or to the limit
    std::array<double, kDeckCards + 1> cardsPercent{};
    std::string digest;  // in hexadecimal
};

// The report of a census of one rule set, of a sweep's rule sets or of a merge of either.
struct ReportView {
    bool sweep = false;
    std::vector<RuleSetView> ruleSets;  // one unless a sweep
    // The run as a whole, which the first rule set's run tells but for its time: a sweep's is
    // the sum of its rule sets' shares, and its rate that of all their games.
    const CensusRun& run() const { return ruleSets[0].counted.run; }
    double seconds = 0;
    double gamesPerSecond = 0;
};

RuleSetView ViewOf(const Counted& counted);
ReportView ViewOf(const std::vector<Counted>& cells, bool sweep);
