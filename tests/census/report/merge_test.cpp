// A census past one machine: the parts of a range that --part plays; their reports merged,
// split by hand or by --part, into the report of the whole, and a sweep's rule set by rule set;
// and every report checked as a census writes it before it is believed, a report that no census
// wrote refused naming the file and the field.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "census.h"
#include "census_harness.h"

namespace {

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
            Played whole{r.from, r.to, {}, kProgramRules, {}};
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

using Json = nlohmann::ordered_json;

// The counts of the census's JSON report for these arguments.
nlohmann::json JsonOf(const std::string& arguments) {
    RunResult run = Census("--json " + arguments);
    EXPECT_EQ(run.status, 0) << arguments << ": " << run.err;
    return run.status == 0 ? Counts(run.out) : nlohmann::json();
}

// Parts of a range, run apart and merged, give the report of the whole range.
TEST(Merge, PartsByHandAreTheWhole) {
    std::string dir = PASIANSSI_BUILD "/merge-test";
    RunCommand("", "mkdir -p '" + dir + "'");
    auto save = [&](const std::string& name, const std::string& arguments) {
        RunResult run = Census("--json " + arguments + " >'" + dir + "/" + name + "'");
        EXPECT_EQ(run.status, 0) << run.err;
        return "'" + dir + "/" + name + "'";
    };
    for (const std::string rules : {"", "--passes unlimited --slots 10 "}) {
        std::string low = save("low", rules + "--from 0 --to 30000");
        std::string high = save("high", rules + "--from 30000 --to 70000");
        EXPECT_EQ(JsonOf("--merge " + high + " " + low), JsonOf(rules + "--from 0 --to 70000"))
            << rules;
    }
    std::string first = save("first", "--fair 5000 --seed 9");
    std::string second = save("second", "--fair 7000 --first 5000 --seed 9");
    EXPECT_EQ(JsonOf("--merge " + first + " " + second), JsonOf("--fair 12000 --seed 9"));

    struct Refusal {
        std::string arguments, says;
    };
    std::string low = save("low", "--from 0 --to 30000");
    for (const Refusal& r : std::vector<Refusal>{
             {save("overlap", "--from 20000 --to 40000"), "overlaps the parts before it"},
             {save("gap", "--from 40000 --to 50000"), "leaves a gap after"},
             {save("rules", "--from 30000 --to 40000 --slots 7"),
              "every rule set must cover the same deals"},
             {first, "holds the deals of ticks, and " + dir + "/first fair decks of seed 9"}}) {
        RunResult run = Census("--merge " + low + " " + r.arguments);
        EXPECT_EQ(run.status, 2) << r.arguments;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find(r.says), std::string::npos) << run.err;
    }
    RunCommand("", "rm -rf '" + dir + "'");
}

// The parts of a census of ticks, of fair decks and of a sweep, each played as a task of an
// array plays it and merged, are the census of the whole.
TEST(Merge, PartsOfAJobArrayAreTheWhole) {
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

// A merge takes parts only as the whole set of one whole, and says what it merged.
TEST(Merge, TakesEveryPartOfOneWholeOnce) {
    std::string dir = PASIANSSI_BUILD "/parts-merge-test";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    auto save = [&](const std::string& name, const std::string& arguments) {
        std::string file = dir + "/" + name;
        RunResult run = RunCommand("", kCensus + arguments + " --json --output '" + file + "'");
        EXPECT_EQ(run.status, 0) << arguments << ": " << run.err;
        return " '" + file + "'";
    };
    std::string p1 = save("p1", "--to 900 --part 1/3"), p2 = save("p2", "--to 900 --part 2/3"),
                p3 = save("p3", "--to 900 --part 3/3");
    RunResult merged = RunCommand("", kCensus + "--merge --json" + p3 + p1 + p2);
    ASSERT_EQ(merged.status, 0) << merged.err;
    nlohmann::json report = nlohmann::json::parse(merged.out);
    EXPECT_EQ(report["merged"], 3);
    EXPECT_FALSE(report.contains("part")) << "the whole's report";
    for (const char* unmeasured : {"gamesPerSecond", "kernel", "jobs"})
        EXPECT_FALSE(report.contains(unmeasured)) << unmeasured;
    double seconds = 0;
    for (const char* name : {"p1", "p2", "p3"})
        seconds += nlohmann::json::parse(std::ifstream(dir + "/" + name))["seconds"].get<double>();
    EXPECT_NEAR(report["seconds"].get<double>(), seconds, 1e-6);
    EXPECT_EQ(Counts(merged.out), Counts(RunCommand("", kCensus + "--to 900 --json").out));
    RunResult text = RunCommand("", kCensus + "--merge" + p1 + p2 + p3);
    EXPECT_NE(text.out.find("\nMerged from 3 reports, whose runs took "), std::string::npos)
        << text.out;
    EXPECT_EQ(text.out.find("Elapsed"), std::string::npos) << text.out;

    std::string other = save("other", "--to 600 --part 2/3");
    struct Refusal {
        std::string files, says;
    };
    for (const Refusal& r : std::vector<Refusal>{
             {p1 + p2, "part 3 of 3 is missing"},
             {p1 + p2 + p2 + p3,
              "part 2 of 3 is given twice: in " + dir + "/p2 and in " + dir + "/p2"},
             {p1 + save("half", "--to 600 --part 2/2") + p3, "parts of 3 and of 2"},
             {p1 + other + p3,
              "other: part 2 of 3 belongs to a census of the deals of ticks "
              "0 .. 599, not the deals of ticks 0 .. 899"},
             {p1 + save("none", "--from 300 --to 900"),
              "p1 is part 1 of 3, and " + dir + "/none is no part"},
             {save("a5", "--to 900") + save("a6", "--to 900 --passes 6"),
              "a5 plays with at most 5 passes, and " + dir +
                  "/a6 with at most 6 passes: the rule sets of one merge share their pass limit"},
             {save("ticks", "--to 900") + save("fair", "--fair 900"),
              "ticks holds the deals of ticks, and " + dir +
                  "/fair fair decks of seed 1: a merge sums the reports of one kind of deal"},
             {save("s1", "--to 50 --part 1/2 --slots 7..8") + save("s2", "--to 50 --part 2/2"),
              "part 2 of 2 is missing from the reports of the rules passes 5, hidden 8, slots 7"},
         }) {
        RunResult run = RunCommand("", kCensus + "--merge" + r.files);
        EXPECT_EQ(run.status, 2) << r.files;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find(r.says), std::string::npos) << run.err;
    }
    std::filesystem::remove_all(dir);
}

// A report edited by hand, or made by no census, is refused naming the file, and what the reader
// found (its cases are the reader's own tests); a checkpoint that has not finished is no part,
// and seconds that JSON carries may add up past what it carries.
TEST(Merge, RefusesAReportThatNoCensusWrote) {
    std::string dir = PASIANSSI_BUILD "/merge-refusals";
    RunCommand("", "mkdir -p '" + dir + "'");
    std::string low = dir + "/low.json", high = dir + "/high.json", edited = dir + "/edited.json";
    ASSERT_EQ(RunCommand("", kCensus + "--to 5000 --json >'" + low + "'").status, 0);
    ASSERT_EQ(RunCommand("", kCensus + "--from 5000 --to 10000 --json >'" + high + "'").status, 0);
    std::stringstream text;
    text << std::ifstream(high).rdbuf();
    const nlohmann::ordered_json report = nlohmann::ordered_json::parse(text.str());
    // What the reader refuses, named by its file; a checkpoint, which the reader takes, is no part.
    nlohmann::ordered_json games = report, checkpoint = report;
    games["games"] = 1;
    checkpoint["done"] = 5000;
    checkpoint["games"] = checkpoint["wins"] = checkpoint["maxIterations"] = 0;
    for (auto& count : checkpoint["endings"]) count = 0;
    for (auto& count : checkpoint["cardsPlayed"]) count = 0;
    for (auto& count : checkpoint["winsByPass"]) count = 0;
    checkpoint["winPercentage"] = nullptr;
    checkpoint["wilson95"] = {0.0, 100.0};
    for (const auto& [changed, says] :
         {std::pair{games, "field 'games' is 1"},
          std::pair{checkpoint, "the checkpoint of a census that has not finished"}}) {
        std::ofstream(edited, std::ios::trunc) << changed.dump();
        RunResult run = Census("--merge '" + low + "' '" + edited + "'");
        ExpectOneLineRefusal(run, 2, says, says);
        EXPECT_TRUE(run.err.starts_with("pasianssi-census: " + edited + " ")) << run.err;
    }
    // Seconds that JSON carries may add up past what it carries.
    nlohmann::ordered_json slow = report, slowLow = nlohmann::ordered_json::parse(
                                              RunCommand("", "cat '" + low + "'").out);
    slow["seconds"] = slowLow["seconds"] = 1.5e308;
    std::ofstream(edited, std::ios::trunc) << slow.dump();
    std::ofstream(dir + "/slow-low.json", std::ios::trunc) << slowLow.dump();
    ExpectOneLineRefusal(Census("--merge '" + dir + "/slow-low.json' '" + edited + "'"), 2,
                         "the seconds of the reports add up past any number a report can hold",
                         "seconds");
    ExpectOneLineRefusal(Census("--merge /dev/zero"), 2,
                         "/dev/zero is not a census report: it is longer than 16 MiB", "zeros");
    RunCommand("", "rm -rf '" + dir + "'");
}

}  // namespace
