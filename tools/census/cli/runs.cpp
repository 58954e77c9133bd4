#include "runs.h"

#include <signal.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <stdexcept>

#include "chart.h"
#include "checkpoint.h"
#include "io.h"
#include "json_report.h"
#include "progress.h"
#include "report.h"
#include "rules_engine.h"

namespace {

volatile std::sig_atomic_t interrupted = 0;
void OnInterrupt(int) {
    interrupted = 1;
}

// How every run plays: its workers, its checks, and a stop at SIGINT or SIGTERM.
CensusOptions OptionsOf(const Arguments& args) {
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    CensusOptions options;
    options.running = args.running;
    options.interrupted = &interrupted;
    return options;
}

CensusRun RunOf(const Arguments& args, const CensusOptions& options) {
    CensusRun run;
    run.played = args.played;
    run.running = options.running;
    run.kernel = KernelTarget();
    return run;
}

// The census's checkpoint: how far it got, and what it counted so far.
Counted CheckpointAt(CensusRun run, std::uint64_t doneTo, const CensusTotals& totals) {
    run.doneTo = doneTo;
    return {run, totals};
}

// The rule sets of a sweep that leave a card to the hand.
int RuleSetsOf(const Arguments& args) {
    int count = 0;
    for (int slots = args.slots.first; slots <= args.slots.last; ++slots)
        for (int hidden = args.hidden.first; hidden <= args.hidden.last; ++hidden)
            count += Dealable({0, hidden, slots});
    return count;
}

double SecondsSince(std::chrono::steady_clock::time_point began) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

// The checkpoint of this census so far, or a new start when there is none; a checkpoint of
// another census is refused. Returns the first deal to play.
std::uint64_t Resume(const Arguments& args, const CensusRun& run, CensusTotals& totals) {
    Counted saved{run, {}};
    if (args.checkpoint.empty()) return run.played.from;
    LockCheckpoint(args.checkpoint);
    if (!ReadCheckpoint(args.checkpoint, saved)) return run.played.from;
    const Played& was = saved.run.played;
    const Played& now = run.played;
    if (was.from != now.from || was.to != now.to || was.fairSeed != now.fairSeed)
        throw std::runtime_error("checkpoint " + args.checkpoint + " is for " + WhatWasPlayed(was) +
                                 ", not " + WhatWasPlayed(now));
    if (was.rules != now.rules)
        throw std::runtime_error("checkpoint " + args.checkpoint + " is for the rules " +
                                 Describe(was.rules) + ", not " + Describe(now.rules));
    totals = saved.totals;
    return saved.run.doneTo.value_or(was.to);
}

int SayInterrupted(const Arguments& args, std::uint64_t doneTo) {
    const Played& played = args.played;
    std::string done = doneTo > played.from
                           ? std::to_string(played.from) + " .. " + std::to_string(doneTo - 1)
                           : "none";
    const char* deals = played.fairSeed ? "decks" : "ticks";
    if (args.checkpoint.empty())
        std::fprintf(stderr,
                     "interrupted: %s of the %s were played, and nothing is kept; with "
                     "--checkpoint FILE a census can be continued\n",
                     done.c_str(), deals);
    else
        std::fprintf(stderr,
                     "interrupted: %s %s are counted in %s; run the same command again to "
                     "go on\n",
                     deals, done.c_str(), args.checkpoint.c_str());
    return kInterrupted;
}

}  // namespace

int CensusOfOneRuleSet(const Arguments& args) {
    CensusOptions options = OptionsOf(args);
    CensusRun run = RunOf(args, options);
    CensusTotals totals;
    const std::uint64_t start = Resume(args, run, totals), to = run.played.to;
    auto began = std::chrono::steady_clock::now();
    Progress progress(run.played.from, to, start, !args.quiet);
    // The checkpoint is written at the first block and then at most once a second.
    auto lastSaved = std::chrono::steady_clock::time_point{};
    options.onProgress = [&](std::uint64_t doneTo, const CensusTotals& sofar) {
        progress.Show(doneTo);
        auto now = std::chrono::steady_clock::now();
        if (args.checkpoint.empty() || now - lastSaved < std::chrono::seconds(1)) return;
        WriteCheckpoint(args.checkpoint, CheckpointAt(run, doneTo, sofar));
        lastSaved = now;
    };
    std::uint64_t doneTo = to;
    try {
        if (start < to) doneTo = RunCensus(run.played, start, options, totals);
    } catch (...) {
        progress.End();
        throw;
    }
    // A checkpoint that was finished when read is not written again: nothing was played.
    if (!args.checkpoint.empty() && start < to)
        WriteCheckpoint(args.checkpoint, CheckpointAt(run, doneTo, totals));
    progress.Show(doneTo, true);
    if (doneTo < to) return SayInterrupted(args, doneTo);
    run.seconds = SecondsSince(began);
    run.playedNow = doneTo - start;
    WriteOutput(args.output, args.json ? JsonReport(run, totals) : TextReport(run, totals));
    if (!args.svg.empty()) WriteOutput(args.svg, ChartOf({{run, totals}}));
    return kDone;
}

int SweepRuleSets(const Arguments& args) {
    CensusOptions options = OptionsOf(args);
    std::vector<Counted> cells;
    std::string lines;  // the report's lines, when they go to a file and not as they come
    const int count = RuleSetsOf(args);
    Progress progress(0, 1, 0, !args.quiet);
    auto began = std::chrono::steady_clock::now();
    for (int slots = args.slots.first; slots <= args.slots.last; ++slots) {
        for (int hidden = args.hidden.first; hidden <= args.hidden.last; ++hidden) {
            CensusRun run = RunOf(args, options);
            run.played.rules.slots = slots;
            run.played.rules.hidden = hidden;
            if (!Dealable(run.played.rules)) continue;  // its cell of the heatmap stays blank
            auto cellBegan = std::chrono::steady_clock::now();
            CensusTotals totals;
            if (RunCensus(run.played, run.played.from, options, totals) < run.played.to) {
                std::fprintf(stderr,
                             "interrupted: %zu of the %d rule sets were played, and nothing is "
                             "kept\n",
                             cells.size(), count);
                return kInterrupted;
            }
            run.seconds = SecondsSince(cellBegan);
            run.playedNow = totals.games;
            cells.push_back({run, totals});
            if (!args.json && args.output == "-")
                Print(SweepLine(run, totals));
            else if (!args.json)
                lines += SweepLine(run, totals);
            progress.Say("sweep: " + std::to_string(cells.size()) + " of " + std::to_string(count) +
                         " rule sets, " + std::to_string(static_cast<long>(SecondsSince(began))) +
                         " s");
        }
    }
    if (args.json) lines = SweepJson(cells);
    WriteOutput(args.output, lines);
    if (!args.svg.empty()) WriteOutput(args.svg, ChartOf(cells));
    return kDone;
}

int ListDeals(const Arguments& args) {
    std::uint64_t count = 0;
    CensusOptions options = OptionsOf(args);
    options.listed = args.listed;
    options.onListed = [&](std::uint32_t tick) {
        Print(std::to_string(tick) + "\n");
        return ++count < args.limit;
    };
    CensusTotals totals;
    std::uint64_t doneTo = RunCensus(args.played, args.played.from, options, totals);
    FinishOutput();
    if (doneTo < args.played.to && count < args.limit) {
        std::fprintf(stderr, "interrupted: the ticks listed are those below %" PRIu64 "\n", doneTo);
        return kInterrupted;
    }
    return kDone;
}

int SayWhatWouldBePlayed(const Arguments& args) {
    const Played& played = args.played;
    std::string line = "would play " + WhatWasPlayed(played);
    if (played.part) line += " (" + WhichPart(played) + ")";
    if (IsSweep(args))
        line += " by " + std::to_string(RuleSetsOf(args)) + " rule sets\n";
    else
        line += " by the rules " + Describe(played.rules) + "\n";
    WriteOutput("-", line);
    return kDone;
}
