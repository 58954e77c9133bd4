// The census's report: the odds with their interval, how the games ended, how far they got, in
// text for a person or in JSON for a program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "census.h"

// What a census played, and how.
struct CensusRun {
    std::uint64_t from = 0;  // the deals [from, to): ticks, or fair decks of fairSeed
    std::uint64_t to = 0;
    std::optional<std::uint64_t> fairSeed;
    Rules rules;
    std::uint32_t checkEvery = 0;  // one deal in checkEvery was played on the engine as well
    int jobs = 0;
    double seconds = 0;
    std::uint64_t playedNow = 0;  // deals played by this run, not taken from a checkpoint
};

// "the deals of ticks 0 .. 999", or "1000 fair decks of seed 7": the last deal included.
std::string WhatWasPlayed(const CensusRun& run);

// The 95% Wilson score interval of a proportion, in percent.
void WilsonInterval(std::uint64_t wins, std::uint64_t games, double& low, double& high);

std::string TextReport(const CensusRun& run, const CensusTotals& totals);
std::string JsonReport(const CensusRun& run, const CensusTotals& totals);

// Reads what JsonReport wrote; throws std::runtime_error naming what is wrong with it.
void ReadJsonReport(const std::string& text, CensusRun& run, CensusTotals& totals);

// The report of a sweep: a line per rule set, or a JSON array of their reports.
std::string SweepLine(const CensusRun& run, const CensusTotals& totals);
std::string SweepJson(const std::vector<std::pair<CensusRun, CensusTotals>>& cells);
