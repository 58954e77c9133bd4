// A census past one machine: the parts of a range that a job array plays, and the shipped job
// scripts run for real, their merged reports equal to one run's.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "census.h"
#include "harness.h"

namespace {

const std::string kCensus = "'" PASIANSSI_CENSUS "' ";

// The counts of a JSON report, or of each report of a sweep, without what differs from run to
// run.
nlohmann::json Counts(const std::string& json) {
    nlohmann::json counts = nlohmann::json::parse(json);
    auto strip = [](nlohmann::json& report) {
        for (const char* field : {"seconds", "gamesPerSecond", "kernel", "jobs"})
            report.erase(field);
    };
    if (counts.is_array())
        std::for_each(counts.begin(), counts.end(), strip);
    else
        strip(counts);
    return counts;
}

// The parts of any number cover the range once, in order, none empty, none more than a deal
// longer than another.
TEST(Parts, CoverTheRangeExactlyForAnyNumberOfThem) {
    struct Range {
        std::uint64_t from, to;
    };
    for (Range r : {Range{0, 1}, Range{0, 7}, Range{5, 12}, Range{0, std::uint64_t{1} << 32},
                    Range{1000, 1001 + 65536 * 3}, Range{0, UINT64_MAX},
                    Range{UINT64_MAX - 10, UINT64_MAX}}) {
        for (std::uint64_t n : {1ull, 2ull, 3ull, 7ull, 16ull, 1000ull, 65537ull}) {
            std::uint64_t deals = r.to - r.from;
            if (n > deals) continue;
            Played whole{r.from, r.to, {}, kProgramRules};
            std::uint64_t next = r.from, shortest = UINT64_MAX, longest = 0;
            for (std::uint64_t k = 1; k <= n; ++k) {
                Played part = PartOf(whole, k, n);
                ASSERT_EQ(part.from, next) << r.from << ".." << r.to << " part " << k << "/" << n;
                ASSERT_LT(part.from, part.to);
                shortest = std::min(shortest, part.to - part.from);
                longest = std::max(longest, part.to - part.from);
                next = part.to;
            }
            EXPECT_EQ(next, r.to) << n;
            EXPECT_LE(longest - shortest, 1u) << n;
        }
    }
}

// The parts of a census of ticks, of fair decks and of a sweep, each played as a task of an
// array plays it and merged, are the census of the whole.
TEST(Parts, MergedAreTheCensusOfTheWhole) {
    std::string dir = PASIANSSI_BUILD "/parts-test";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    for (std::string what : {"--from 100 --to 200000", "--fair 100000 --first 7 --seed 3",
                             "--to 30000 --slots 7..8 --hidden 7..8 --passes unlimited"}) {
        const int parts = 7;
        std::string files;
        for (int k = 1; k <= parts; ++k) {
            std::string file = dir + "/part" + std::to_string(k) + ".json";
            RunResult part = RunCommand("", kCensus + what + " --part " + std::to_string(k) + "/" +
                                                std::to_string(parts) + " --json >'" + file + "'");
            ASSERT_EQ(part.status, 0) << what << ": " << part.err;
            files += " '" + file + "'";
        }
        RunResult merged = RunCommand("", kCensus + "--json --merge" + files);
        RunResult whole = RunCommand("", kCensus + what + " --json");
        ASSERT_EQ(merged.status, 0) << merged.err;
        EXPECT_EQ(Counts(merged.out), Counts(whole.out)) << what;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
