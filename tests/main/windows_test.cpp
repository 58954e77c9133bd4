// pasianssi.exe under Wine beside the Linux build: the same bytes for the same answers, the
// statistics lines in their form, a traced game that the census plays back to the bytes the
// .exe wrote, and the failures of a console program, each with its status and report.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "census_harness.h"
#include "harness.h"

namespace {

// The paths are quoted for the shell, so they may contain spaces; redirections are added behind
// them, unquoted, for the shell to carry out.
const std::string kWindows = "'" PASIANSSI_WINE "' '" PASIANSSI_WINDOWS_EXE "'";

RunResult RunWindows(std::string_view answers, const std::string& redirections = "") {
    return RunCommand(answers, kWindows + " " + redirections);
}

// The deal, and so the win or loss, depends on the tick: the statistics values are masked.
std::string Masked(const std::string& text) {
    // Both " 0.0000000000000000E+000" and " 1.0000000000000000E+002" become " <value>". A value in
    // another form is left as it is, so a comparison still notices a wrong layout.
    return std::regex_replace(text, std::regex(" [0-9]\\.[0-9]{16}E[+-][0-9]{3}"), " <value>");
}

// The function of the .exe that holds a report address, by its symbols.
std::string WindowsFunctionAt(const std::string& hexAddress) {
    RunResult base = RunCommand("", "x86_64-w64-mingw32-objdump -p '" PASIANSSI_WINDOWS_EXE "'");
    std::smatch match;
    if (!std::regex_search(base.out, match, std::regex("ImageBase\\s+([0-9a-fA-F]+)"))) return "";
    // A report address is relative to the image base, while nm prints absolute ones. With an
    // ImageBase of 140000000, the report address 00001234 is looked up as 140001234, all in
    // hexadecimal.
    unsigned long long address =
        std::stoull(match[1], nullptr, 16) + std::stoull(hexAddress, nullptr, 16);
    RunResult symbols =
        RunCommand("", "x86_64-w64-mingw32-nm -C --defined-only '" PASIANSSI_WINDOWS_EXE "'");
    std::istringstream lines(symbols.out);
    std::string line, best;
    unsigned long long bestAddress = 0;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string value, kind, name;
        if (!(fields >> value >> kind) || (kind != "T" && kind != "t")) continue;
        // Demangled names can contain spaces, so the name is the whole rest of the line.
        std::getline(fields >> std::ws, name);
        unsigned long long at = std::stoull(value, nullptr, 16);
        // The symbols are not taken to be in address order, so each is compared, and the highest
        // one not above the address wins: with functions at 1000 and 1200, the address 11F0
        // belongs to the first.
        if (at <= address && at >= bestAddress) {
            bestAddress = at;
            best = name.substr(0, name.find('('));
        }
    }
    return best;
}

// The report's layout, and the functions it names: the place, then the callers.
std::vector<std::string> ReportedFunctions(const std::string& err, int number) {
    std::vector<std::string> lines = Lines(err);
    std::vector<std::string> functions;
    std::smatch match;
    EXPECT_TRUE(err.ends_with("\r\n\r\n")) << err;
    // A text that is not a report gives one entry that matches no expected list, so the caller's
    // comparison fails and shows the text. The count is tested first because lines[0] needs it.
    if (lines.size() < 3 ||
        !std::regex_match(lines[0], match,
                          std::regex("Runtime error ([0-9]+) at \\$([0-9A-F]{8})")))
        return {"no report: " + err};
    EXPECT_EQ(match[1], std::to_string(number));
    EXPECT_EQ(lines[1], "  $" + match[2].str());
    // Starts at the line that repeats the place and stops before the last entry, the empty line;
    // five lines give three functions.
    for (std::size_t i = 1; i + 1 < lines.size(); ++i)
        functions.push_back(WindowsFunctionAt(lines[i].substr(3)));
    return functions;
}

TEST(Windows, ThePromptAndTheEndAreTheBytesOfTheLinuxBuild) {
    RunResult linux = RunExecutable("l\n");
    // The end of input must leave the same bytes as the answer l: the prompt and nothing after it.
    for (const char* answers : {"l\n", ""}) {
        RunResult windows = RunWindows(answers);
        EXPECT_EQ(windows.status, 0) << answers;
        EXPECT_EQ(windows.err, "") << answers;
        EXPECT_EQ(windows.out, linux.out) << answers;
    }
}

TEST(Windows, AnswerLinesAreReadAsOnLinux) {
    for (std::string answers :
         {std::string(300, 'q') + "\r\nx\r\nl\r\n", std::string(700, 'q') + "\nl\n",
          std::string("x\rx\rl\r"), std::string("x\nx\nl\n"), std::string("\r\n\nx\nl\n")}) {
        // Only agreement with the Linux build is asked, not a number of games; the lines of 300
        // and 700 characters try very long answers.
        RunResult windows = RunWindows(answers);
        RunResult linux = RunExecutable(answers);
        SCOPED_TRACE(answers.substr(0, 12));
        EXPECT_EQ(windows.status, 0);
        EXPECT_EQ(Masked(windows.out), Masked(linux.out));
    }
}

TEST(Windows, SilentGamesWriteTheirStatisticsLines) {
    const int games = 6;
    std::string answers;
    for (int i = 0; i < games; ++i) answers += "x\n";
    RunResult run = RunWindows(answers + "l\n");
    ASSERT_EQ(run.status, 0) << run.err;
    std::regex value(" ([0-9]\\.[0-9]{16}E[+-][0-9]{3})\r\n");
    int game = 0, won = 0;
    for (std::sregex_iterator it(run.out.begin(), run.out.end(), value), end; it != end; ++it) {
        ++game;
        double percentage = std::stod((*it)[1]);
        // The tick is not fixed, so the wins are worked out from the percentage: 66.67 after game
        // 3 gives 2.0 + 0.5, cut to 2. One game can add one win at most.
        int wonNow = static_cast<int>(percentage * game / 100 + 0.5);
        EXPECT_TRUE(wonNow == won || wonNow == won + 1) << (*it)[0];
        EXPECT_NEAR(percentage, 100.0 * wonNow / game, 1e-12);
        won = wonNow;
    }
    EXPECT_EQ(game, games);
}

TEST(Windows, ATracedGamePlaysBackThroughTheCensusToTheSameBytes) {
    RunResult prompt = RunExecutable("l\n");
    RunResult run = RunWindows("t\nl\n");
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_TRUE(run.out.starts_with(prompt.out) && run.out.ends_with(prompt.out));
    std::string traced = run.out.substr(prompt.out.size(), run.out.size() - 2 * prompt.out.size());
    std::string file = PASIANSSI_BUILD "/windows-traced-game";
    // Binary mode keeps the CRLFs as they are. The unnamed stream is closed at the end of this
    // statement, so the file is complete before the census opens it. It holds the prompts too, but
    // the census must print the game alone.
    std::ofstream(file, std::ios::binary) << run.out;
    RunResult played = Census("--deck '" + file + "'");
    EXPECT_EQ(played.status, 0) << played.err;
    EXPECT_EQ(played.out, traced);
    RunResult page = RunCommand("", "'" PASIANSSI_REPLAY "' '" + file + "' -o /dev/null");
    EXPECT_EQ(page.status, 0) << page.err;
    std::filesystem::remove(file);
}

TEST(Windows, AWriteThatFailsIs101WithTheReport) {
    for (const char* redirection : {">&-", ">/dev/full"}) {
        RunResult run = RunWindows("l\n", redirection);
        SCOPED_TRACE(redirection);
        EXPECT_EQ(run.status, 101);
        EXPECT_EQ(ReportedFunctions(run.err, 101),
                  (std::vector<std::string>{"AskMode", "MainLoop", "RunProgram"}));
    }
    RunResult gone = RunIntoGonePipe(kWindows);
    EXPECT_EQ(gone.status, 101);
    EXPECT_EQ(ReportedFunctions(gone.err, 101),
              (std::vector<std::string>{"AskMode", "MainLoop", "RunProgram"}));
}

TEST(Windows, AnInputThatCannotBeReadEndsWithItsNumberAndTheReport) {
    for (const char* redirection : {"<&-", "</"}) {
        RunResult run = RunCommand("", kWindows + " " + redirection);
        SCOPED_TRACE(redirection);
        EXPECT_NE(run.status, 0);
        // The error number is not fixed here: whatever the status is, the report must carry the
        // same one. Only 0, a normal end, and 101, a failed write, are ruled out.
        EXPECT_NE(run.status, 101);
        EXPECT_TRUE(run.err.starts_with("Runtime error " + std::to_string(run.status) + " at $"))
            << run.err;
    }
}

}  // namespace
