// The census's report: the odds with their interval, how the games ended, how far they got, in
// text for a person or in JSON for a program; and the JSON read back, checked as a census could
// have written it.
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
    std::uint32_t checkEvery = 0;  // one deal in checkEvery was played on the reference as well
    int jobs = 0;
    std::string kernel;           // the vector unit it played on, by name
    double seconds = 0;           // of this run; of all the runs merged into a merged report
    std::uint64_t playedNow = 0;  // deals played by this run, not taken from a checkpoint
    std::uint64_t merged = 0;     // the reports of runs summed into this one; 0 for a run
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

std::string TextReport(const CensusRun& run, const CensusTotals& totals);

// The report as one line of JSON; a census stopped part-way says how far it got.
std::string JsonReport(const CensusRun& run, const CensusTotals& totals);

// Reads what JsonReport or SweepJson wrote: the report of a census or the array of a sweep's,
// as the text is parsed, each value checked where it stands against the fields a report has, in
// time linear in the text and holding one report's fields at a time. Each is checked as the
// census could have written it: whole numbers in their bounds, rules that can be played, and
// counts that agree with each other and with the range. Throws
// std::runtime_error naming the report, the field and what is wrong with it.
std::vector<Counted> ReadJsonReports(std::string_view text);

// The report of a sweep: a line per rule set, or a JSON array of their reports.
std::string SweepLine(const CensusRun& run, const CensusTotals& totals);
std::string SweepJson(const std::vector<Counted>& cells);
