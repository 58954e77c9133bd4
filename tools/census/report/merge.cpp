/*
 * Sums reports read from several files into one report for each rule set. The reports are first
 * flattened into a single list, each with the index of its file so that a refusal can name it, and
 * checked to be of one kind of deal, pass limit and division into parts. They are then grouped by
 * rules, and each group is sorted by its start and added up, which fails on a gap or an overlap.
 * Last, the sums are compared, since all rule sets must cover the same deals. Any misfit throws
 * BadInput.
 */
#include "merge.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "files.h"
#include "json_report.h"
#include "rule_names.h"
#include "tool.h"

namespace {

// A sweep of every rule set the census can play has 1,596 reports of about 1.5 kB each.
constexpr std::size_t kMostReportBytes = 16 << 20;

// One report together with the index in files of the file it came from. A sweep's file gives
// several of these with the same index.
struct Part {
    Counted counted;
    std::size_t file;

    const Played& played() const { return counted.run.played; }
};

[[noreturn]] void Refuse(const std::string& why) {
    throw BadInput(why);
}

// The reports of the files, and whether any of them is a sweep's.
std::vector<Part> ReadParts(const std::vector<std::string>& files, bool& sweep) {
    std::vector<Part> parts;
    sweep = false;
    for (std::size_t f = 0; f < files.size(); ++f) {
        std::vector<Counted> reports;
        bool ofSweep = false;
        try {
            reports =
                ReadJsonReports(ReadInput(files[f], kMostReportBytes, "a census report"), &ofSweep);
            // One sweep among the files is enough to make the result a sweep.
            sweep = sweep || ofSweep;
        } catch (const IoFailure&) {
            // Rethrown as it is, ahead of the handler below, so that a failure to read a file is
            // not reworded as a file with the wrong content.
            throw;
        } catch (const BadInput& error) {
            Refuse(InputName(files[f]) + " is not a census report: " + error.what());
        }
        for (const Counted& report : reports) {
            // A checkpoint whose done mark has reached the end of its range is complete and can be
            // merged.
            if (report.run.doneTo && *report.run.doneTo != report.run.played.to)
                Refuse(InputName(files[f]) +
                       " is the checkpoint of a census that has not finished");
            parts.push_back({report, f});
        }
    }
    return parts;
}

std::string DealsOf(const Played& played) {
    return played.fairSeed ? "fair decks of seed " + std::to_string(*played.fairSeed)
                           : "the deals of ticks";
}

std::string PassesOf(const Rules& rules) {
    return rules.passes == kUnlimitedPasses ? "no pass limit"
                                            : "at most " + std::to_string(rules.passes) + " passes";
}

// What can be summed or drawn as one: deals of one kind and seed, rules of one pass limit (a
// sweep varies slots and hidden cards alone), and parts of one whole or no parts at all.
void CheckOneWhole(const std::vector<Part>& parts, const std::vector<std::string>& files) {
    // Comparing each report with the first is enough, since these are all equalities: if all match
    // the first, they match each other. The list must not be empty. Slots and hidden cards are
    // left alone here, because MergeReports groups by them.
    const Part& first = parts[0];
    const std::string firstName = InputName(files[first.file]);
    for (const Part& part : parts) {
        const Played& a = first.played();
        const Played& b = part.played();
        const std::string name = InputName(files[part.file]);
        if (a.fairSeed != b.fairSeed)
            Refuse(firstName + " holds " + DealsOf(a) + ", and " + name + " " + DealsOf(b) +
                   ": a merge sums the reports of one kind of deal");
        if (a.rules.passes != b.rules.passes)
            Refuse(firstName + " plays with " + PassesOf(a.rules) + ", and " + name + " with " +
                   PassesOf(b.rules) + ": the rule sets of one merge share their pass limit");
        if (a.part.has_value() != b.part.has_value())
            Refuse((a.part ? firstName : name) + " is " + PartName(a.part ? *a.part : *b.part) +
                   ", and " + (a.part ? name : firstName) +
                   " is no part: parts are merged with the other parts of their whole alone");
        // Both have a part or neither has by now, so the values below can be read from both.
        if (!a.part) continue;
        if (a.part->n != b.part->n)
            Refuse("parts of " + std::to_string(a.part->n) + " and of " +
                   std::to_string(b.part->n) + ": " + firstName + " is " + PartName(*a.part) +
                   ", and " + name + " " + PartName(*b.part));
        if (a.part->from != b.part->from || a.part->to != b.part->to)
            Refuse(name + ": " + PartName(*b.part) + " belongs to a census of " +
                   WhatWasPlayed(WholeOf(b)) + ", not " + WhatWasPlayed(WholeOf(a)));
    }
}

// Parts of one rule set must be parts 1..n of their whole, each once.
void CheckEveryPart(const std::vector<Part>& parts, const std::vector<std::string>& files,
                    bool ofSweep) {
    const std::uint64_t n = parts[0].played().part->n;
    std::map<std::uint64_t, std::size_t> fileOfPart;
    for (const Part& part : parts) {
        auto [at, added] = fileOfPart.emplace(part.played().part->k, part.file);
        if (!added)
            Refuse(PartName(*part.played().part) + " is given twice: in " +
                   InputName(files[at->second]) + " and in " + InputName(files[part.file]));
    }
    // The first part not given, in time of the parts given, however many parts there are.
    std::uint64_t k = 1;
    // The map is sorted by k, so the first number that breaks the run 1, 2, 3 is the one missing.
    // With parts 1 and 3 of 3 given, k stops at 2; with all three given it ends at 4, past n.
    for (const auto& given : fileOfPart) {
        if (given.first != k) break;
        ++k;
    }
    if (k <= n)
        Refuse(
            PartName({k, n, 0, 0}) + " is missing" +
            (ofSweep ? " from the reports of the rules " + Describe(parts[0].played().rules) : ""));
}

// The parts of one rule set, in order, summed.
Counted Sum(std::vector<Part>& parts, const std::vector<std::string>& files, bool ofSweep) {
    if (parts[0].played().part) CheckEveryPart(parts, files, ofSweep);
    // Sorted by start so that each report must begin exactly where the one before it ended: [0,
    // 100) and [100, 250) give [0, 250). A second report starting at 90 would overlap, and one at
    // 110 would leave a gap.
    std::sort(parts.begin(), parts.end(),
              [](const Part& a, const Part& b) { return a.played().from < b.played().from; });
    // Starts from the first report's run to keep its start, seed and rules, then clears whatever
    // describes a single run or part. Leaving running empty makes the writer treat the result as
    // merged.
    Counted whole{parts[0].counted.run, {}};
    whole.run.played.part.reset();
    whole.run.running.reset();
    whole.run.seconds = 0;
    whole.run.merged = 0;
    whole.run.doneTo.reset();
    whole.run.kernel.clear();
    whole.run.gamesPerSecond = 0;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const Played& part = parts[k].played();
        if (k > 0 && part.from != whole.run.played.to)
            Refuse(InputName(files[parts[k].file]) + " starts at " + std::to_string(part.from) +
                   (part.from < whole.run.played.to ? " and overlaps" : " and leaves a gap after") +
                   " the parts before it, which end at " + std::to_string(whole.run.played.to - 1));
        whole.run.played.to = part.to;
        Merge(whole.totals, parts[k].counted.totals);
        whole.run.seconds += parts[k].counted.run.seconds;
        // A run's own report has merged at 0 and counts as one, while a merged report counts for
        // all it holds: one that merged 3 plus a single run gives 4.
        whole.run.merged += std::max<std::uint64_t>(parts[k].counted.run.merged, 1);
    }
    // Each report's seconds are finite, but their sum can still overflow to infinity, which JSON
    // has no number for.
    if (!std::isfinite(whole.run.seconds))
        Refuse("the seconds of the reports add up past any number a report can hold");
    return whole;
}

}  // namespace

std::vector<Counted> MergeReports(const std::vector<std::string>& files, bool& sweep) {
    std::vector<Part> parts = ReadParts(files, sweep);
    CheckOneWhole(parts, files);
    // The rule sets in the order they first come.
    std::vector<std::vector<Part>> ruleSets;
    for (const Part& part : parts) {
        auto same = std::find_if(ruleSets.begin(), ruleSets.end(), [&](const auto& set) {
            return set[0].played().rules == part.played().rules;
        });
        if (same == ruleSets.end())
            ruleSets.push_back({part});
        else
            same->push_back(part);
    }
    std::vector<Counted> merged;
    // Several rule sets make a sweep even if each file held a single report.
    sweep = sweep || ruleSets.size() > 1;
    for (auto& set : ruleSets) {
        merged.push_back(Sum(set, files, ruleSets.size() > 1));
        // The first sum is the yardstick for the rest, and is compared with itself in the first
        // round.
        const Played& first = merged[0].run.played;
        const Played& played = merged.back().run.played;
        if (played.from != first.from || played.to != first.to)
            Refuse("the reports of the rules " + Describe(played.rules) + " cover " +
                   WhatWasPlayed(played) + ", and those of the rules " + Describe(first.rules) +
                   " cover " + WhatWasPlayed(first) + "; every rule set must cover the same deals");
    }
    return merged;
}
