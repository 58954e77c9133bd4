// The shipped tools when what they write or read fails: nothing is lost silently. Every mode
// that writes is run with its output on a full disk, closed, and on a pipe whose reader has
// gone; every file they write or read is given where it cannot be written or read.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "census_harness.h"
#include "harness.h"

namespace {

const std::string kReplay = "'" PASIANSSI_REPLAY "' ";

struct Mode {
    const char* name;
    std::string command;  // writes to standard output
};

// A traced game and a report, as files that the modes read: in a folder of this process's own,
// as ctest runs each test of the suite in a process of its own, side by side.
class ToolFailures : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        char dir[] = "/tmp/pasianssi-tool-failures-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        ASSERT_EQ(RunCommand("", kCensus + "--show 14 >'" + Traced() + "'").status, 0);
        ASSERT_EQ(RunCommand("", kCensus + "--from 0 --to 2000 --json >'" + Report() + "'").status,
                  0);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }
    static std::string Traced() { return dir_ + "/traced-14"; }
    static std::string Report() { return dir_ + "/report.json"; }

    static std::vector<Mode> Modes() {
        return {{"census", kCensus + "--from 0 --to 2000"},
                {"census --json", kCensus + "--from 0 --to 2000 --json"},
                {"census --fair", kCensus + "--fair 2000"},
                {"census --bench", kCensus + "--bench --from 0 --to 2000"},
                {"census --list", kCensus + "--list won --from 0 --to 2000"},
                {"census sweep", kCensus + "--fair 2000 --slots 7..8"},
                {"census sweep --json", kCensus + "--fair 2000 --slots 7..8 --json"},
                {"census --merge", kCensus + "--merge '" + Report() + "'"},
                {"census --show", kCensus + "--show 14"},
                {"census --deck", kCensus + "--deck '" + Traced() + "'"},
                {"census --help", kCensus + "--help"},
                {"census --version", kCensus + "--version"},
                {"replay", kReplay + "'" + Traced() + "'"},
                {"replay --help", kReplay + "--help"}};
    }

  private:
    static inline std::string dir_;
};

// The line a tool ends with: its last line on standard error (the census's progress lines come
// before it).
std::string LastLine(const std::string& err) {
    std::string text = err.ends_with('\n') ? err.substr(0, err.size() - 1) : err;
    return text.substr(text.rfind('\n') + 1);
}

std::string ToolOf(const Mode& mode) {
    return mode.command.find("pasianssi-census") != std::string::npos ? "pasianssi-census"
                                                                      : "pasianssi-replay";
}

TEST_F(ToolFailures, AFullDiskOrAClosedOutputIsOneLineAndStatusOne) {
    struct Failure {
        const char* redirection;
        const char* why;
    };
    for (const Mode& mode : Modes()) {
        for (Failure f : {Failure{">/dev/full", "No space left on device"},
                          Failure{">&-", "Bad file descriptor"}}) {
            RunResult run = RunCommand("", mode.command + " " + f.redirection);
            SCOPED_TRACE(std::string(mode.name) + " " + f.redirection);
            EXPECT_EQ(run.status, 1) << run.err;
            EXPECT_EQ(LastLine(run.err), ToolOf(mode) + ": cannot write standard output: " + f.why);
        }
    }
}

TEST_F(ToolFailures, AReaderThatHasGoneEndsEveryModeQuietly) {
    for (const Mode& mode : Modes()) {
        RunResult run = RunIntoGonePipe(mode.command);
        SCOPED_TRACE(mode.name);
        EXPECT_EQ(run.status, 128 + SIGPIPE);
        EXPECT_EQ(run.err.find(ToolOf(mode) + ":"), std::string::npos) << run.err;
    }
}

TEST_F(ToolFailures, FilesThatCannotBeWrittenOrReadAreOneLineAndStatusOne) {
    struct Case {
        std::string command;
        std::string says;
    };
    std::string game = Traced();  // quoted for the shell
    game.insert(game.begin(), '\'');
    game += '\'';
    for (const Case& c : std::vector<Case>{
             {kCensus + "--from 0 --to 2000 --svg /nonexistent/chart.svg",
              "pasianssi-census: cannot write /nonexistent/chart.svg: No such file or directory"},
             {kCensus + "--from 0 --to 2000 --svg /dev/full",
              "pasianssi-census: cannot write /dev/full: No space left on device"},
             {kCensus + "--from 0 --to 2000 --output /nonexistent/report.json",
              "pasianssi-census: cannot write /nonexistent/report.json: No such file or "
              "directory"},
             {kCensus + "--from 0 --to 2000 --output /dev/full",
              "pasianssi-census: cannot write /dev/full: No space left on device"},
             {kCensus + "--from 0 --to 2000 --checkpoint /nonexistent/census.checkpoint",
              "pasianssi-census: cannot lock checkpoint /nonexistent/census.checkpoint: No such "
              "file or directory"},
             {kCensus + "--from 0 --to 2000 --checkpoint /dev/full",
              "pasianssi-census: cannot use checkpoint /dev/full: it is not a regular file"},
             {kReplay + game + " -o /nonexistent/page.html",
              "pasianssi-replay: cannot write /nonexistent/page.html: No such file or directory"},
             {kReplay + game + " -o /dev/full",
              "pasianssi-replay: cannot write /dev/full: No space left on device"},
             {kCensus + "--deck /tmp", "pasianssi-census: cannot read /tmp: Is a directory"},
             {kCensus + "--deck /proc/self/mem",
              "pasianssi-census: cannot read /proc/self/mem: Input/output error"},
             {kCensus + "--deck - <&-",
              "pasianssi-census: cannot read standard input: Bad file descriptor"},
             {kReplay + "/tmp", "pasianssi-replay: cannot read /tmp: Is a directory"},
             {kReplay + "/proc/self/mem",
              "pasianssi-replay: cannot read /proc/self/mem: Input/output error"},
             {kReplay + "<&-", "pasianssi-replay: cannot read standard input: Bad file descriptor"},
         }) {
        RunResult run = RunCommand("", c.command);
        SCOPED_TRACE(c.command);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(LastLine(run.err), c.says);
    }
}

// A file that a tool writes appears whole or not at all: a run that fails leaves the good file
// there was as it was, and nothing beside it.
TEST_F(ToolFailures, AGoodFileStaysUntilItsSuccessorIsWhole) {
    const std::string dir = PASIANSSI_BUILD "/tool-failures-kept";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string report = dir + "/census.json", chart = dir + "/census.svg";
    const std::string merge = kCensus + "--json --output '" + report + "' --svg '" + chart +
                              "' --merge '" + Report() + "' ";
    RunResult first = RunCommand("", merge);
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string kept = RunCommand("", "cat '" + report + "' '" + chart + "'").out;
    ASSERT_NE(kept.find("</svg>"), std::string::npos);
    RunResult refused = RunCommand("", merge + "'" + Traced() + "'");
    EXPECT_EQ(refused.status, 2) << refused.err;
    EXPECT_EQ(RunCommand("", "cat '" + report + "' '" + chart + "'").out, kept);
    EXPECT_EQ(RunCommand("", "ls '" + dir + "'").out, "census.json\ncensus.svg\n");
    std::filesystem::remove_all(dir);
}

// An output through a symbolic link replaces the file at the end of the link, whole, in that
// file's folder, and the link stays a link; a link to no file yet makes the file. A write that
// fails part-way (a file size limit) leaves the file as it was, and nothing beside it.
TEST_F(ToolFailures, AnOutputThroughALinkReplacesItsTargetWhole) {
    const std::string dir = PASIANSSI_BUILD "/tool-failures-links";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir + "/reports");
    const std::string target = dir + "/reports/census.svg";
    std::filesystem::create_symlink("reports/census.svg", dir + "/link.svg");
    std::filesystem::create_symlink("link.svg", dir + "/link-to-link.svg");
    std::filesystem::create_symlink("reports/new.svg", dir + "/dangling.svg");
    const std::string census = kCensus + "--merge '" + Report() + "' --svg ";
    for (const char* link : {"/link.svg", "/link-to-link.svg"}) {
        std::filesystem::remove(target);
        RunResult run = RunCommand("", census + "'" + dir + link + "'");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(std::filesystem::is_symlink(dir + link));
        EXPECT_NE(RunCommand("", "cat '" + target + "'").out.find("</svg>"), std::string::npos);
    }
    RunResult made = RunCommand("", census + "'" + dir + "/dangling.svg'");
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_TRUE(std::filesystem::is_symlink(dir + "/dangling.svg"));
    EXPECT_NE(RunCommand("", "cat '" + dir + "/reports/new.svg'").out.find("</svg>"),
              std::string::npos);
    const std::string kept = RunCommand("", "cat '" + target + "'").out;
    RunResult cut =
        RunCommand("", "bash -c \"ulimit -f 2; " + census + "'" + dir + "/link.svg' >/dev/null\"");
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(cut.err, "pasianssi-census: cannot write " + dir + "/link.svg: File too large\n");
    EXPECT_EQ(RunCommand("", "cat '" + target + "'").out, kept);
    EXPECT_EQ(RunCommand("", "ls '" + dir + "/reports'").out, "census.svg\nnew.svg\n");
    std::filesystem::remove_all(dir);
}

// A new file has the mode that the umask leaves, as a shell's redirection would make it, and a
// file that is replaced keeps its mode.
TEST_F(ToolFailures, FilesHaveTheModesThatTheUmaskAndTheOldFileGive) {
    const std::string dir = PASIANSSI_BUILD "/tool-failures-modes";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string merge = kCensus + "--merge '" + Report() + "' --json --output ";
    auto withUmask = [](const char* mask, const std::string& command) {
        return RunCommand("", std::string("sh -c \"umask ") + mask + "; " + command + "\"");
    };
    ASSERT_EQ(withUmask("077", merge + "'" + dir + "/new.json'").status, 0);
    std::ofstream(dir + "/old.json") << "old\n";
    ASSERT_EQ(RunCommand("", "chmod 640 '" + dir + "/old.json'").status, 0);
    ASSERT_EQ(withUmask("022", merge + "'" + dir + "/old.json'").status, 0);
    EXPECT_EQ(RunCommand("", "stat -c '%n %a' '" + dir + "/new.json' '" + dir + "/old.json'").out,
              dir + "/new.json 600\n" + dir + "/old.json 640\n");
    std::filesystem::remove_all(dir);
}

// Outputs that name standard output follow one another there in the order given.
TEST_F(ToolFailures, OutputsToStandardOutputComeInTheOrderGiven) {
    RunResult run = RunCommand("", kCensus + "--merge '" + Report() + "' --svg /dev/stdout");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.out.starts_with("The deals of ticks 0 .. 1999")) << run.out.substr(0, 80);
    EXPECT_TRUE(run.out.ends_with("</svg>\n")) << run.out;
    RunResult page = RunCommand("", kCensus + "--merge '" + Report() + "' --json --html -");
    ASSERT_EQ(page.status, 0) << page.err;
    EXPECT_TRUE(page.out.starts_with("{\"from\":0,")) << page.out.substr(0, 80);
    EXPECT_NE(page.out.find("}\n<!DOCTYPE html>"), std::string::npos);
    EXPECT_TRUE(page.out.ends_with("</html>\n"));
}

#ifndef PASIANSSI_SANITIZE
// Memory that cannot be had is one line and status 1, whichever reader or library asked for it;
// the replay holds its page and one game, however many games it reads.
TEST_F(ToolFailures, OutOfMemoryIsOneLineAndStatusOne) {
    const std::string many = PASIANSSI_BUILD "/tool-failures-many-games";
    const std::string longString = PASIANSSI_BUILD "/tool-failures-long-string.json";
    {
        std::stringstream game;
        game << std::ifstream(Traced()).rdbuf();
        std::ofstream out(many);
        for (int copy = 0; copy < 700; ++copy) out << game.str();
        std::ofstream(longString) << "{\"kernel\":\"" << std::string(15 << 20, 'x') << "\"}";
    }
    auto limited = [](int kilobytes, const std::string& command) {
        return RunCommand("",
                          "sh -c \"ulimit -v " + std::to_string(kilobytes) + "; " + command + "\"");
    };
    // 700 games make a page of 21 MB, which was once 345 MB of the replay's memory.
    RunResult bounded = limited(120000, kReplay + "'" + many + "' -o /dev/null");
    EXPECT_EQ(bounded.status, 0) << bounded.err;
    struct Case {
        std::string command;
        std::string says;
    };
    for (const Case& c : std::vector<Case>{
             {kReplay + "'" + many + "' -o /dev/null", "pasianssi-replay: out of memory"},
             {kCensus + "--merge '" + longString + "'", "pasianssi-census: out of memory"}}) {
        RunResult run = limited(40000, c.command);
        SCOPED_TRACE(c.command);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(run.err, c.says + "\n");
    }
    // Two worker threads that run out at once say it once, in one line.
    for (int run = 0; run < 10; ++run) {
        RunResult sweep = limited(32000, kCensus +
                                             "--from 0 --to 2000 --slots 0..55 --hidden 0..55 "
                                             "--jobs 2 --json >/dev/null");
        EXPECT_EQ(sweep.status, 1);
        EXPECT_EQ(sweep.err, "pasianssi-census: out of memory\n");
    }
    std::remove(many.c_str());
    std::remove(longString.c_str());
}
#endif

}  // namespace
