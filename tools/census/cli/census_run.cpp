// A census of one rule set or a sweep of several, which a checkpoint carries over an
// interruption.
#include <chrono>
#include <cstdio>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "checkpoint.h"
#include "examples.h"
#include "progress.h"
#include "reference.h"
#include "rule_names.h"
#include "runs.h"
#include "tool.h"

namespace {

// The census's checkpoint: how far it got, and what each rule set counted so far.
std::vector<Counted> CheckpointAt(std::vector<Counted> cells, std::uint64_t doneTo,
                                  std::span<const CensusTotals> totals) {
    for (std::size_t r = 0; r < cells.size(); ++r) {
        cells[r].run.doneTo = doneTo;
        cells[r].totals = totals[r];
    }
    return cells;
}

double SecondsSince(std::chrono::steady_clock::time_point began) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
}

// The checkpoint of this census so far, or a new start when there is none; a checkpoint of
// another census is refused. Puts what it counted into the cells; returns the first deal to play.
std::uint64_t Resume(const kind::Census& run, std::vector<Counted>& cells) {
    const Played& now = cells[0].run.played;
    if (run.checkpoint.empty()) return now.from;
    LockCheckpoint(run.checkpoint);
    std::vector<Counted> saved;
    if (!ReadCheckpoint(run.checkpoint, saved)) return now.from;
    const Played& was = saved[0].run.played;
    auto refuse = [&](const std::string& what) {
        throw BadInput("checkpoint " + run.checkpoint + " is for " + what);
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

int SayInterrupted(const kind::Census& run, std::uint64_t doneTo) {
    const Played& played = run.deals.played;
    std::string done = DoneDeals(played, doneTo);
    const char* deals = played.fairSeed ? "decks" : "ticks";
    if (run.checkpoint.empty())
        std::fprintf(stderr,
                     "interrupted: %s of the %s were played, and nothing is kept; with "
                     "--checkpoint FILE a census can be continued\n",
                     done.c_str(), deals);
    else
        std::fprintf(stderr,
                     "interrupted: %s %s are counted in %s; run the same command again to "
                     "go on\n",
                     deals, done.c_str(), run.checkpoint.c_str());
    return kInterrupted;
}

// The census was played whole, but the page's example deals were not all found: nothing is
// written, since a page without them would say that no game ended so.
int SayExamplesInterrupted(const kind::Census& run) {
    if (run.checkpoint.empty())
        std::fprintf(stderr,
                     "interrupted while finding the page's example deals: nothing is written, "
                     "and nothing is kept\n");
    else
        std::fprintf(stderr,
                     "interrupted while finding the page's example deals: nothing is written; the "
                     "census is counted in %s, and the same command again writes its reports\n",
                     run.checkpoint.c_str());
    return kInterrupted;
}

// Plays the rule sets of the cells together, from where their checkpoint got, and keeps the
// checkpoint as they go. Returns where the deals done in order end; the cells hold their totals
// and their share of the time.
std::uint64_t PlayCells(const kind::Census& run, std::vector<Counted>& cells) {
    CensusOptions options = OptionsOf(run.deals.running);
    const Played& played = run.deals.played;
    const std::uint64_t start = Resume(run, cells), from = played.from, to = played.to;
    std::vector<Rules> ruleSets;
    std::vector<CensusTotals> totals;
    for (const Counted& cell : cells) {
        ruleSets.push_back(cell.run.played.rules);
        totals.push_back(cell.totals);
    }
    auto began = std::chrono::steady_clock::now();
    Progress progress(from, to, start, !run.quiet);
    // The checkpoint is written at the first block and then at most once a second.
    auto lastSaved = std::chrono::steady_clock::time_point{};
    options.onProgress = [&](std::uint64_t doneTo, std::span<const CensusTotals> sofar) {
        progress.Show(doneTo);
        auto now = std::chrono::steady_clock::now();
        if (run.checkpoint.empty() || now - lastSaved < std::chrono::seconds(1)) return;
        WriteCheckpoint(run.checkpoint, CheckpointAt(cells, doneTo, sofar), IsSweep(run.deals));
        lastSaved = now;
    };
    std::uint64_t doneTo = to;
    try {
        if (start < to) doneTo = RunSweep(played, ruleSets, start, options, totals);
    } catch (...) {
        progress.End();
        throw;
    }
    // A checkpoint that was finished when read is not written again: nothing was played.
    if (!run.checkpoint.empty() && start < to)
        WriteCheckpoint(run.checkpoint, CheckpointAt(cells, doneTo, totals), IsSweep(run.deals));
    progress.Show(doneTo, true);
    // The rule sets were played together: each cell's share of the time is an equal one.
    const double seconds = SecondsSince(began) / static_cast<double>(cells.size());
    for (std::size_t r = 0; r < cells.size(); ++r) {
        cells[r].totals = totals[r];
        cells[r].run.seconds = seconds;
        cells[r].run.gamesPerSecond =
            seconds > 0 ? static_cast<double>(doneTo - start) / seconds : 0;
    }
    return doneTo;
}

}  // namespace

int Execute(const kind::Census& run) {
    PrepareEngine();
    std::vector<Counted> cells = CellsOf(run.deals);
    const std::uint64_t doneTo = PlayCells(run, cells);
    if (doneTo < run.deals.played.to) return SayInterrupted(run, doneTo);
    const bool sweep = IsSweep(run.deals);
    std::vector<Example> examples;
    if (!run.output.html.empty() && !WhyNoExamples(cells[0].run, sweep)) {
        std::optional<std::vector<Example>> found =
            FindExamples(cells[0], OptionsOf(run.deals.running));
        if (!found) return SayExamplesInterrupted(run);
        examples = std::move(*found);
    }
    return WriteReports(run.output, cells, sweep, examples);
}
