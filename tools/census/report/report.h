// The census's report: the odds with their interval, how the games ended, how far they got, in
// text for a person (json_report.h has it in JSON for a program).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "census.h"

// What a census played, how it ran, and how far it got.
struct CensusRun {
    Played played;
    std::optional<Running> running;  // none for a merged report, which ran nothing itself
    std::string kernel;              // the vector unit it played on, by name
    double seconds = 0;              // of this run; of all the runs merged into a merged report
    std::uint64_t playedNow = 0;     // deals played by this run, not taken from a checkpoint
    std::uint64_t merged = 0;        // the reports of runs summed into this one; 0 for a run
    // A census stopped part-way, as its checkpoint keeps it: the deals [from, doneTo) are those
    // counted. None for a census that played all its deals.
    std::optional<std::uint64_t> doneTo;
};

// One rule set's report: a census, a cell of a sweep, or a part of either.
struct Counted {
    CensusRun run;
    CensusTotals totals;
};

// "the deals of ticks 0 .. 999", or "1000 fair decks of seed 7": the last deal included.
std::string WhatWasPlayed(const Played& played);

// "part 2 of 3"; and "part 2 of 3 of the deals of ticks 0 .. 899", for deals that are a part.
std::string PartName(const PartOfWhole& part);
std::string WhichPart(const Played& played);

// The 95% Wilson score interval of a proportion, in percent.
void WilsonInterval(std::uint64_t wins, std::uint64_t games, double& low, double& high);

// What every form of the report says alike: the games won, their share in percent, the passes
// to list the wins of (up to the last with a win, or to the pass limit), the rate of the run,
// and the digest in hexadecimal.
std::uint64_t Wins(const CensusTotals& totals);
double WinPercentage(const CensusTotals& totals);
int PassesReported(const Rules& rules, const CensusTotals& totals);
double GamesPerSecond(const CensusRun& run);
std::string DigestText(std::uint64_t digest);

// The ways a game can end under rules, in the order every form of the report gives them.
std::vector<GameEnd> EndingsOf(const Rules& rules);

// A number with this many decimals, as the charts and the page write their figures.
std::string Fixed(double value, int decimals);

std::string TextReport(const CensusRun& run, const CensusTotals& totals);

// The report of a sweep: a line per rule set.
std::string SweepLine(const CensusRun& run, const CensusTotals& totals);
