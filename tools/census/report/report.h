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
    double gamesPerSecond = 0;       // of the deals this run played, not those of a checkpoint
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

std::uint64_t Wins(const CensusTotals& totals);
// The digest in hexadecimal, as every form of the report writes it.
std::string DigestText(std::uint64_t digest);

// The ways a game can end under rules, in the order every form of the report gives them.
std::vector<GameEnd> EndingsOf(const Rules& rules);

// A number with this many decimals, as the charts and the page write their figures: every digit
// of it, however large.
std::string Fixed(double value, int decimals);
