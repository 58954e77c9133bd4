/*
 * Joins census reports that each cover a stretch of deals into one report per rule set. The
 * reports of all the files are read into one flat list, grouped by rules and seed, then sorted and
 * summed within each group. A file that can't be used, a gap or overlap between stretches, or rule
 * sets that cover different deals throws, so a result is returned only when everything fits
 * together.
 */
#include "merge.h"

#include <algorithm>
#include <stdexcept>

#include "io.h"
#include "rules_engine.h"

namespace {

// A sweep of every rule set the census can play has 1,596 reports of about 1.5 kB each.
constexpr std::size_t kMostReportBytes = 16 << 20;

struct Part {
    Counted counted;
    // Index into the list of file names, kept so that an error found after sorting can still name
    // its file.
    std::size_t file;
};

std::vector<Part> ReadParts(const std::vector<std::string>& files) {
    std::vector<Part> parts;
    for (std::size_t f = 0; f < files.size(); ++f) {
        std::vector<Counted> reports;
        std::vector<std::uint64_t> doneTo;
        try {
            reports =
                ReadJsonReports(ReadInput(files[f], kMostReportBytes, "a census report"), &doneTo);
        } catch (const IoFailure&) {
            // Passed on as it is, so that a failure to read isn't reported as a malformed report.
            throw;
        } catch (const std::exception& error) {
            throw std::runtime_error(InputName(files[f]) +
                                     " is not a census report: " + error.what());
        }
        for (std::size_t r = 0; r < reports.size(); ++r) {
            // A finished report has counted up to the end of its own range.
            if (doneTo[r] != reports[r].run.played.to)
                throw std::runtime_error(InputName(files[f]) +
                                         " is the checkpoint of a census that has not finished");
            parts.push_back({reports[r], f});
        }
    }
    return parts;
}

// The parts of one rule set, in order, summed.
Counted Sum(std::vector<Part>& parts, const std::vector<std::string>& files) {
    std::sort(parts.begin(), parts.end(), [](const Part& a, const Part& b) {
        return a.counted.run.played.from < b.counted.run.played.from;
    });
    // The totals start empty because the loop adds the first part too.
    Counted whole{parts[0].counted.run, {}};
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const Played& part = parts[k].counted.run.played;
        // `to` is one past the last deal: after a part from 1 to 1001, the next must start at
        // 1001; 900 overlaps, 1200 leaves a gap.
        if (k > 0 && part.from != whole.run.played.to)
            throw std::runtime_error(
                InputName(files[parts[k].file]) + " starts at " + std::to_string(part.from) +
                (part.from < whole.run.played.to ? " and overlaps" : " and leaves a gap after") +
                " the parts before it, which end at " + std::to_string(whole.run.played.to - 1));
        whole.run.played.to = part.to;
        Merge(whole.totals, parts[k].counted.totals);
    }
    // Copied from the first part, these would not describe the sum.
    whole.run.checkEvery = 0;
    whole.run.jobs = 0;
    whole.run.seconds = 0;
    return whole;
}

}  // namespace

std::vector<Counted> MergeReports(const std::vector<std::string>& files) {
    std::vector<Part> parts = ReadParts(files);
    // The rule sets, of one seed each, in the order they first come.
    std::vector<std::vector<Part>> ruleSets;
    for (const Part& part : parts) {
        auto same = std::find_if(ruleSets.begin(), ruleSets.end(), [&](const auto& set) {
            const Played& a = set[0].counted.run.played;
            const Played& b = part.counted.run.played;
            return a.rules == b.rules && a.fairSeed == b.fairSeed;
        });
        if (same == ruleSets.end())
            ruleSets.push_back({part});
        else
            same->push_back(part);
    }
    std::vector<Counted> merged;
    for (auto& set : ruleSets) {
        merged.push_back(Sum(set, files));
        const Played& first = merged[0].run.played;
        const Played& played = merged.back().run.played;
        // Groups differ by seed as well as rules, so reports of two seeds are refused here.
        if (played.fairSeed != first.fairSeed || played.from != first.from || played.to != first.to)
            throw std::runtime_error(
                "the reports of the rules " + Describe(played.rules) + " cover " +
                WhatWasPlayed(played) + ", and those of the rules " + Describe(first.rules) +
                " cover " + WhatWasPlayed(first) + "; every rule set must cover the same deals");
    }
    return merged;
}
