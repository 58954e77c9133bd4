#include "runs.h"

#include <signal.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "chart.h"
#include "checkpoint.h"
#include "files.h"
#include "json_report.h"
#include "progress.h"
#include "report.h"
#include "rules_engine.h"
#include "tool.h"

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

CensusRun RunOf(const Arguments& args) {
    CensusRun run;
    run.played = args.played;
    run.running = args.running;
    run.kernel = KernelTarget();
    return run;
}

// The census's checkpoint: how far it got, and what each rule set counted so far.
std::vector<Counted> CheckpointAt(std::vector<Counted> cells, std::uint64_t doneTo,
                                  std::span<const CensusTotals> totals) {
    for (std::size_t r = 0; r < cells.size(); ++r) {
        cells[r].run.doneTo = doneTo;
        cells[r].totals = totals[r];
    }
    return cells;
}

// The rule sets a run plays, a cell each: its own, or those of a sweep that leave a card to the
// hand, in the order of the sweep's report.
std::vector<Counted> CellsOf(const Arguments& args) {
    const CensusRun run = RunOf(args);
    if (!IsSweep(args)) return {{run, {}}};
    std::vector<Counted> cells;
    for (int slots = args.slots.first; slots <= args.slots.last; ++slots) {
        for (int hidden = args.hidden.first; hidden <= args.hidden.last; ++hidden) {
            Counted cell{run, {}};
            cell.run.played.rules.slots = slots;
            cell.run.played.rules.hidden = hidden;
            // The cell of a rule set that leaves no hand stays blank in the heatmap.
            if (Dealable(cell.run.played.rules)) cells.push_back(cell);
        }
    }
    return cells;
}

double SecondsSince(std::chrono::steady_clock::time_point began) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

// The checkpoint of this census so far, or a new start when there is none; a checkpoint of
// another census is refused. Puts what it counted into the cells; returns the first deal to play.
std::uint64_t Resume(const Arguments& args, std::vector<Counted>& cells) {
    const Played& now = cells[0].run.played;
    if (args.checkpoint.empty()) return now.from;
    LockCheckpoint(args.checkpoint);
    std::vector<Counted> saved;
    if (!ReadCheckpoint(args.checkpoint, saved)) return now.from;
    const Played& was = saved[0].run.played;
    auto refuse = [&](const std::string& what) {
        throw BadInput("checkpoint " + args.checkpoint + " is for " + what);
    };
    if (was.from != now.from || was.to != now.to || was.fairSeed != now.fairSeed)
        refuse(WhatWasPlayed(was) + ", not " + WhatWasPlayed(now));
    auto ruleSets = [](std::size_t n) {
        return std::to_string(n) + (n == 1 ? " rule set" : " rule sets");
    };
    if (saved.size() != cells.size())
        refuse(ruleSets(saved.size()) + ", not " + ruleSets(cells.size()));
    const std::uint64_t doneTo = saved[0].run.doneTo.value_or(was.to);
    for (std::size_t r = 0; r < cells.size(); ++r) {
        const Played& cellWas = saved[r].run.played;
        const Rules& rules = cells[r].run.played.rules;
        if (cellWas.rules != rules)
            refuse("the rules " + Describe(cellWas.rules) + ", not " + Describe(rules));
        if (cellWas.from != was.from || cellWas.to != was.to || cellWas.fairSeed != was.fairSeed ||
            saved[r].run.doneTo.value_or(was.to) != doneTo)
            refuse("rule sets that got to different deals");
        cells[r].totals = saved[r].totals;
    }
    return doneTo;
}

// The deals of a census stopped at doneTo that were played: "0 .. 999", or "none".
std::string DoneDeals(const Played& played, std::uint64_t doneTo) {
    return doneTo > played.from ? std::to_string(played.from) + " .. " + std::to_string(doneTo - 1)
                                : "none";
}

int SayInterrupted(const Arguments& args, std::uint64_t doneTo) {
    const Played& played = args.played;
    std::string done = DoneDeals(played, doneTo);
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

// Plays the rule sets of the cells together, from where their checkpoint got, and keeps the
// checkpoint as they go. Returns where the deals done in order end; the cells hold their totals
// and their share of the time.
std::uint64_t PlayCells(const Arguments& args, std::vector<Counted>& cells) {
    CensusOptions options = OptionsOf(args);
    const std::uint64_t start = Resume(args, cells), from = args.played.from, to = args.played.to;
    std::vector<Rules> ruleSets;
    std::vector<CensusTotals> totals;
    for (const Counted& cell : cells) {
        ruleSets.push_back(cell.run.played.rules);
        totals.push_back(cell.totals);
    }
    auto began = std::chrono::steady_clock::now();
    Progress progress(from, to, start, !args.quiet);
    // The checkpoint is written at the first block and then at most once a second.
    auto lastSaved = std::chrono::steady_clock::time_point{};
    options.onProgress = [&](std::uint64_t doneTo, std::span<const CensusTotals> sofar) {
        progress.Show(doneTo);
        auto now = std::chrono::steady_clock::now();
        if (args.checkpoint.empty() || now - lastSaved < std::chrono::seconds(1)) return;
        WriteCheckpoint(args.checkpoint, CheckpointAt(cells, doneTo, sofar));
        lastSaved = now;
    };
    std::uint64_t doneTo = to;
    try {
        if (start < to) doneTo = RunSweep(args.played, ruleSets, start, options, totals);
    } catch (...) {
        progress.End();
        throw;
    }
    // A checkpoint that was finished when read is not written again: nothing was played.
    if (!args.checkpoint.empty() && start < to)
        WriteCheckpoint(args.checkpoint, CheckpointAt(cells, doneTo, totals));
    progress.Show(doneTo, true);
    // The rule sets were played together: each cell's share of the time is an equal one.
    const double seconds = SecondsSince(began) / static_cast<double>(cells.size());
    for (std::size_t r = 0; r < cells.size(); ++r) {
        cells[r].totals = totals[r];
        cells[r].run.seconds = seconds;
        cells[r].run.playedNow = doneTo - start;
    }
    return doneTo;
}

}  // namespace

int CensusOfRuleSets(const Arguments& args) {
    std::vector<Counted> cells = CellsOf(args);
    const std::uint64_t doneTo = PlayCells(args, cells);
    if (doneTo < args.played.to) return SayInterrupted(args, doneTo);
    return WriteReports(args, cells, IsSweep(args));
}

int WriteReports(const Arguments& args, const std::vector<Counted>& cells, bool sweep) {
    std::string text;
    if (!sweep)
        text = args.json ? JsonReport(cells[0].run, cells[0].totals)
                         : TextReport(cells[0].run, cells[0].totals);
    else if (args.json)
        text = SweepJson(cells);
    else
        for (const Counted& cell : cells) text += SweepLine(cell.run, cell.totals);
    WriteOutput(args.output, text);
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
        line += " by " + std::to_string(CellsOf(args).size()) + " rule sets\n";
    else
        line += " by the rules " + Describe(played.rules) + "\n";
    WriteOutput("-", line);
    return kDone;
}
