// The census: every deal of a range of tick values played on the census kernel, in worker
// threads, and counted by how it ended; a sample of the deals is played on a reference as well
// (the program's own engine for its rules, PlayByRules for others), and any difference stops
// the census.
#pragma once

#include <array>
#include <csignal>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include "kernel.h"
#include "outcome.h"

struct CensusTotals {
    std::uint64_t games = 0;
    std::uint64_t endings[kEndings] = {};            // indexed by GameEnd
    std::uint64_t cardsPlayed[kDeckCards + 1] = {};  // games by cards played to the foundations
    std::uint64_t winsByPass[kMostPasses + 1] = {};  // games won, by the pass they were won in
    std::uint32_t maxIterations = 0;
    // The sum of a hash of every deal's tick and outcome: the same for the same outcomes,
    // however the range was split up, and different, almost surely, when any outcome differs.
    std::uint64_t digest = 0;
};

// Counts the outcome of a deal, numbered by its tick or its fair deck.
void Add(CensusTotals& totals, std::uint64_t deal, const DealOutcome& outcome);
void Merge(CensusTotals& totals, const CensusTotals& more);

// Deals per block: the unit of work of a worker, of ordering and of checkpoints.
constexpr std::uint64_t kBlockDeals = 1 << 16;

// The tick values, whose deals are every deal the program can make.
constexpr std::uint64_t kTicks = std::uint64_t{1} << 32;

// Which part of a whole a census plays: part k of n of the deals [from, to).
struct PartOfWhole {
    std::uint64_t k = 0;
    std::uint64_t n = 0;
    std::uint64_t from = 0;
    std::uint64_t to = 0;

    bool operator==(const PartOfWhole&) const = default;
};

// What a census plays: the deals [from, to), the deals of ticks or the fair decks of a seed, by
// rules, and the whole they are a part of when they are one. Each way of running a census adds
// to it only how it runs.
struct Played {
    std::uint64_t from = 0;
    std::uint64_t to = 0;
    std::optional<std::uint64_t> fairSeed;
    Rules rules;
    std::optional<PartOfWhole> part;

    bool operator==(const Played&) const = default;
};

// Part k of n (1 <= k <= n <= the deals) of what is played: nearly equal, contiguous parts, the
// first ones a deal longer where the deals do not divide evenly, that together cover it exactly.
// The part knows its whole.
Played PartOf(const Played& played, std::uint64_t k, std::uint64_t n);
// The whole that a part is a part of: its deals, by the part's kind of deal and rules.
Played WholeOf(const Played& part);

// How a census runs: its worker threads, and how often a deal is played on the reference as
// well: one in checkEvery, at places that differ from run to run; 1 checks every deal.
constexpr int kMostJobs = 256;

struct Running {
    int jobs = 1;  // 1..kMostJobs
    std::uint32_t checkEvery = 4096;
};

// What a census calls as it runs.
struct CensusOptions {
    Running running;
    // The deals that ended in one of the listed ways (listed[e] for GameEnd e) are handed to
    // onListed in rising order, with their ending; when it returns false the census stops.
    std::array<bool, kEndings> listed{};
    std::function<bool(std::uint64_t deal, GameEnd ending)> onListed;
    // Called each time the part of the range done in order grows: its end and the totals so far,
    // one a rule set.
    std::function<void(std::uint64_t doneTo, std::span<const CensusTotals> totals)> onProgress;
    // Set by a signal handler: the census stops soon after.
    const volatile std::sig_atomic_t* interrupted = nullptr;
};

// The census kernel and its reference found different outcomes for a deal.
struct Disagreement : std::runtime_error {
    Disagreement(const std::string& deal, const Rules& rules, const DealOutcome& kernel,
                 const DealOutcome& reference);
};

// Plays the deals [start, played.to), adding them to totals. Returns the end of the part of the
// range that was done in order: played.to, unless the census was stopped. Throws Disagreement
// when a checked deal differs.
std::uint64_t RunCensus(const Played& played, std::uint64_t start, const CensusOptions& options,
                        CensusTotals& totals);

// A sweep: the same deals played under each rule set, and counted into totals[r] for rule set
// r; each deal is dealt once for all of them. As RunCensus otherwise; the deals are listed
// only for one rule set.
std::uint64_t RunSweep(const Played& played, std::span<const Rules> ruleSets, std::uint64_t start,
                       const CensusOptions& options, std::span<CensusTotals> totals);
