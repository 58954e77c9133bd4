// What the census takes from its user, run as the shipped tool: numbers in one form everywhere,
// reports and decks checked before they are believed, inputs read no further than they need,
// and every refusal one line in the tool's own words.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "census_harness.h"
#include "harness.h"

namespace {

using Json = nlohmann::ordered_json;
// Hexadecimal is read the same for every option, and gives what the decimal number gives.
TEST(CensusInput, EveryNumberIsReadOneWay) {
    struct Same {
        const char* hex;
        const char* decimal;
    };
    for (Same s : {Same{"--to 100 --passes 0x5", "--to 100 --passes 5"},
                   Same{"--to 100 --passes 0X7", "--to 100 --passes 7"},
                   Same{"--from 0x10 --to 0x40 --slots 0x9", "--from 16 --to 64 --slots 9"},
                   Same{"--fair 0x20 --first 0x8 --seed 0xA", "--fair 32 --first 8 --seed 10"}}) {
        RunResult hex = Census(std::string(s.hex) + " --json");
        RunResult decimal = Census(std::string(s.decimal) + " --json");
        ASSERT_EQ(hex.status, 0) << s.hex << ": " << hex.err;
        EXPECT_EQ(Counts(hex.out), Counts(decimal.out)) << s.hex;
    }
    RunResult sweep = Census("--to 50 --slots 0x7..0x8");
    EXPECT_EQ(sweep.out, Census("--to 50 --slots 7..8").out);
}

// Every command line that the census cannot run, each refused with one line in its own words.
TEST(CensusInput, RefusesWhatItCannotRunWithOneLine) {
    struct Case {
        const char* arguments;
        const char* says;
    };
    for (Case c : {
             Case{"--passes 0x0", "--passes: takes a whole number from 1 to 99 or unlimited"},
             Case{"--passes 0x64", "not '0x64'"},
             Case{"--passes -5", "not '-5'"},
             Case{"--slots +8", "--slots: takes a whole number from 0 to 55"},
             Case{"--hidden 3..0x2", "not '3..0x2'"},
             Case{"--jobs ' 2'", "--jobs: takes a whole number from 1 to 256"},
             Case{"--to 18446744073709551617", "--to: takes a whole number from 1 to 4294967296"},
             Case{"--fair 18446744073709551615 --first 5",
                  "--fair: 18446744073709551615 decks from deck 5 go past the last deck"},
             Case{"--fair 9223372036854775809 --first 9223372036854775807",
                  "decks from deck 9223372036854775807 go past the last deck"},
             Case{"--list stuck", "--list: no game ends 'stuck' under a pass limit"},
             Case{"--list pass-limit --passes unlimited",
                  "no game ends 'pass limit reached' with no pass limit"},
             Case{"--to 10 --svg ''", "--svg: takes the name of a file, not ''"},
             Case{"--to 10 --svg -", "--svg: takes the name of a file, not '-'"},
             Case{"--to 10 --checkpoint ''", "--checkpoint: takes the name of a file, not ''"},
             Case{"--fro 1", "not an option, or a value that no option takes: --fro 1"},
             Case{"--show 3 --json", "--show does not go with --json"},
             Case{"--merge x.json --passes 6", "--merge does not go with --passes"},
             Case{"--to", "--to: a value is missing"},
             Case{"--merge", "--merge: takes the reports to merge, one or more FILEs"},
             Case{"--part 1/2 --part 2/2", "--part is given twice"},
             Case{"--to 9 --svg a.svg --svg b.svg", "--svg is given twice"},
             Case{"--to 5 x.json", "not an option, or a value that no option takes: x.json"},
             Case{"--merge x.json --dry-run", "--merge does not go with --dry-run"},
             Case{"--from", "--from"},
             Case{"--from -1", "from 0 to 4294967295"},
             Case{"--to 4294967297", "from 1 to 4294967296"},
             Case{"--from 5 --to 5", "5 is not below --to, 5"},
             Case{"--jobs 0", "--jobs: takes a whole number from 1 to 256"},
             Case{"--jobs 1000", "--jobs: takes a whole number from 1 to 256"},
             Case{"--list lost", "lost"},
             Case{"--limit 3", "--list"},
             Case{"--list won --limit abc", "from 1 up (decimal or 0x hex), not 'abc'"},
             Case{"--list won --limit 0", "from 1 up (decimal or 0x hex), not '0'"},
             Case{"--show 1 --from 2", "--show"},
             Case{"--bogus", "--bogus"},
             Case{"--from 0x", "not '0x'"},
             Case{"--bench --list won", "--list"},
             Case{"--show 3 --verify", "--verify"},
             Case{"--fair 10 --from 3", "--from"},
             Case{"--seed 3", "--fair"},
             Case{"--fair 0", "from 1 up"},
             Case{"--deck - --show 3", "--show"},
             Case{"--passes 0", "--passes"},
             Case{"--passes 100", "--passes"},
             Case{"--passes some", "--passes"},
             Case{"--slots 30 --hidden 30", "no card"},
             Case{"--slots 4..60", "from 0 to 55"},
             Case{"--hidden 9..3", "a range"},
             Case{"--show 14 --passes unlimited", "1 to 99 passes"},
             Case{"--show 14 --slots 9", "--slots"},
             Case{"--deck - --slots 9", "--slots"},
             Case{"--slots 4..5 --list won", "does not go with --list"},
             Case{"--list won --html p.html", "--list does not go with --html"},
             Case{"--to 10 --html ''", "--html: takes the name of a file, not ''"},
             Case{"--deck ''", "--deck: takes the name of a file, not ''"},
             Case{"--merge a.json ''", "--merge: takes the names of files, not ''"},
         }) {
        ExpectOneLineRefusal(Census(c.arguments), 2, c.says, c.arguments);
    }
}

// Two outputs that would replace one file are refused before anything is played or written,
// however the command line names the file: the same name, another path to it, or a link.
TEST(CensusInput, RefusesTwoOutputsToOneFile) {
    const std::string dir = PASIANSSI_BUILD "/outputs-apart";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/sub");
    std::filesystem::create_symlink("page.html", dir + "/link");
    const std::string report = dir + "/report.json";
    ASSERT_EQ(RunCommand("", kCensus + "--to 100 --json --output '" + report + "'").status, 0);
    struct Case {
        std::string arguments, says;
    };
    for (const Case& c : std::vector<Case>{
             {"--to 100 --output page.html --html page.html",
              "--output and --html: name the same file, page.html"},
             {"--to 100 --svg page.html --html ./sub/../page.html", "--svg and --html"},
             {"--to 100 --checkpoint page.html --output link", "--output and --checkpoint"},
             {"--to 100 --checkpoint " + dir + "/page.html --html page.html",
              "--html and --checkpoint"},
             {"--merge '" + report + "' --json --output link --svg page.html",
              "--output and --svg"},
         }) {
        ExpectOneLineRefusal(RunCommand("", "env -C '" + dir + "' " + kCensus + c.arguments), 2,
                             c.says, c.arguments);
        EXPECT_FALSE(std::filesystem::exists(dir + "/page.html")) << c.arguments;
    }
    // Standard output is written in place, one output after another, and may be named twice.
    RunResult both = RunCommand("", kCensus + "--to 100 --output /dev/stdout --svg /dev/stdout");
    EXPECT_EQ(both.status, 0) << both.err;
    EXPECT_TRUE(both.out.ends_with("</svg>\n"));
    std::filesystem::remove_all(dir);
}

// Options stand anywhere among the reports to merge; the last fair decks there are are played
// as many as asked; and a dry run says what would be played, and plays nothing.
TEST(CensusInput, PlaysAndMergesWhatItIsAsked) {
    const std::string report = PASIANSSI_BUILD "/merge-options.json";
    ASSERT_EQ(Census("--to 300 --json --output '" + report + "'").status, 0);
    RunResult merged = Census("--merge --json '" + report + "'");
    ASSERT_EQ(merged.status, 0) << merged.err;
    EXPECT_EQ(Counts(merged.out)["games"], 300);
    RunResult last = Census("--fair 2 --first 18446744073709551613 --json");
    ASSERT_EQ(last.status, 0) << last.err;
    EXPECT_EQ(Counts(last.out)["games"], 2);
    RunResult dry = Census("--to 900 --part 2/3 --slots 7..8 --dry-run");
    EXPECT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.out,
              "would play the deals of ticks 300 .. 599 (part 2 of 3 of the deals of ticks "
              "0 .. 899) by 2 rule sets\n");
    std::remove(report.c_str());
}

// A deck is read no further than the line that decides it, and at most a mebibyte.
TEST(CensusInput, ReadsADeckNoFurtherThanItNeeds) {
    ExpectOneLineRefusal(RunCommand("", "sh -c \"yes 'hertta 2' | " + kCensus + "--deck -\""), 2,
                         "standard input: line 2: hertta 2 a second time (first on line 1)",
                         "an endless input");
    ExpectOneLineRefusal(Census("--deck /dev/zero"), 2,
                         "/dev/zero: no whole deck in its first 1 MiB", "zeros");
    ExpectOneLineRefusal(Census("--deck -", "hertta 99999999999999999999999\n"), 2,
                         "line 1: rank 99999999999999999999999 is not one of 2..15", "a rank");
}

// Plays the rule sets of a sweep that leave a card to the hand; the rest stay out.
TEST(CensusInput, ASweepPlaysTheRuleSetsThatFit) {
    RunResult sweep = Census("--to 100 --slots 50..52 --hidden 4..5");
    ASSERT_EQ(sweep.status, 0) << sweep.err;
    EXPECT_EQ(sweep.err, "") << "no progress where standard error is no terminal";
    std::vector<std::string> played;
    std::istringstream lines(sweep.out);
    for (std::string line; std::getline(lines, line);) played.push_back(line.substr(0, 20));
    EXPECT_EQ(played, (std::vector<std::string>{"slots 50 hidden  4 p", "slots 50 hidden  5 p",
                                                "slots 51 hidden  4 p"}));
}

#ifndef PASIANSSI_SANITIZE
// Threads that the system will not give are a failure of the run, not of its input.
TEST(CensusInput, WorkerThreadsThatCannotStartAreStatusOne) {
    ExpectOneLineRefusal(RunCommand("", "sh -c \"ulimit -v 500000; ulimit -s 400000; " + kCensus +
                                            "--to 1000 --jobs 2\""),
                         1, "pasianssi-census: cannot start 2 worker threads: ", "threads");
}
#endif

}  // namespace
