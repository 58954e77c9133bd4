/*
 * Turns counts into the figures that reports show. The first ViewOf works out one rule set's
 * shares, interval and running odds from its totals; the second calls it for each cell, in order,
 * and adds up the time and the rate of the whole run.
 */
#include "report_view.h"

namespace {

// With no games this is 0.0 / 0.0, which gives NaN and not a trap as an integer division could.
double Percent(std::uint64_t part, std::uint64_t whole) {
    return 100.0 * static_cast<double>(part) / static_cast<double>(whole);
}

// The passes whose wins a report lists: up to the last with a win, or to the pass limit.
int PassesReported(const Rules& rules, const CensusTotals& totals) {
    // With a limit of 3 and a win in pass 5 this gives 5; with no win past pass 2 it stays 3, so
    // passes without wins are still listed.
    int last = rules.passes;
    for (int p = 1; p <= kMostPasses; ++p)
        if (totals.winsByPass[p] != 0 && p > last) last = p;
    return last;
}

}  // namespace

RuleSetView ViewOf(const Counted& counted) {
    const CensusTotals& t = counted.totals;
    const Rules& rules = counted.run.played.rules;
    RuleSetView view;
    view.counted = counted;
    view.programRules = rules == kProgramRules;
    view.wins = Wins(t);
    view.winPercentage = Percent(view.wins, t.games);
    WilsonInterval(view.wins, t.games, view.low, view.high);
    for (GameEnd e : EndingsOf(rules)) {
        const std::uint64_t games = t.endings[static_cast<int>(e)];
        view.endings.push_back({e, games, Percent(games, t.games)});
    }
    std::uint64_t wonSoFar = 0;
    for (int p = 1; p <= PassesReported(rules, t); ++p) {
        wonSoFar += t.winsByPass[p];
        view.passes.push_back({p, t.winsByPass[p], Percent(wonSoFar, t.games)});
    }
    for (int c = 0; c <= kDeckCards; ++c) view.cardsPercent[c] = Percent(t.cardsPlayed[c], t.games);
    view.digest = DigestText(t.digest);
    return view;
}

ReportView ViewOf(const std::vector<Counted>& cells, bool sweep) {
    ReportView view;
    view.sweep = sweep;
    double games = 0;
    for (const Counted& cell : cells) {
        view.ruleSets.push_back(ViewOf(cell));
        view.seconds += cell.run.seconds;
        // Rates are weighted by time: 100 a second for 10 s and 300 for 30 s make 10000 games in
        // 40 s, a rate of 250, not the plain mean of 200.
        games += cell.run.gamesPerSecond * cell.run.seconds;
    }
    view.gamesPerSecond = view.seconds > 0 ? games / view.seconds : 0;
    // One rule set's rate is its own, exactly, however its time was summed.
    if (cells.size() == 1) view.gamesPerSecond = cells[0].run.gamesPerSecond;
    return view;
}
