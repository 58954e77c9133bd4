// The census tool against the program itself: the same deals give the same endings, the
// traced game of a deal is the program's, and results do not depend on the number of workers
// or on interruptions.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "census.h"
#include "census_harness.h"
#include "harness.h"
#include "kernel.h"
#include "reference.h"
#include "table/cards.h"

namespace {

std::vector<std::uint32_t> Ticks(std::uint32_t from, std::uint32_t to) {
    std::vector<std::uint32_t> ticks;
    for (std::uint32_t t = from; t < to; ++t) ticks.push_back(t);
    return ticks;
}

TEST(Census, CountsTheEndingsThatTheProgramReaches) {
    const std::uint32_t games = 300;
    std::string answers;
    for (std::uint32_t i = 0; i < games; ++i) answers += "t\n";
    RunResult program = RunProgramInChild(answers, Ticks(0, games));
    ASSERT_EQ(program.status, 0);
    auto count = [&](const std::string& verdict) {
        int n = 0;
        for (std::size_t at = 0; (at = program.out.find(verdict, at)) != std::string::npos; ++at)
            ++n;
        return n;
    };
    int won = count("Pasianssi meni lapi! :)\r\n");
    int fivePasses = count("Kasipakkaa on selattu liikaa. Pasianssi ei mennyt lapi.\r\n");
    int hidden = count(
        "Ei kannata jatkaa. Kaikki seuraavaksi peruspakkaan kayvat kortit ovat piilopinossa.\r\n");
    EXPECT_EQ(won + fivePasses + hidden, static_cast<int>(games));

    RunResult census = Census("--from 0 --to 300 --json");
    ASSERT_EQ(census.status, 0) << census.err;
    nlohmann::json counts = Counts(census.out);
    EXPECT_EQ(counts["games"], 300);
    EXPECT_EQ(counts["wins"], won);
    EXPECT_EQ(counts["endings"],
              (nlohmann::json{
                  {"passLimit", fivePasses}, {"won", won}, {"hidden", hidden}, {"stuck", 0}}));

    // The won deals one by one, from the statistics values of a silent run: after game n the
    // value is 100 × wins / n, so a won game raises the number of wins it implies.
    std::string answersSilent;
    for (std::uint32_t i = 0; i < games; ++i) answersSilent += "x\n";
    RunResult silent = RunProgramInChild(answersSilent, Ticks(0, games));
    std::string listedWon;
    std::uint32_t game = 0;
    long wins = 0;
    for (const std::string& line : Lines(silent.out)) {
        if (line.size() != 24 || line[2] != '.') continue;
        long winsNow = std::lround(std::stod(line) * ++game / 100);
        if (winsNow > wins) listedWon += std::to_string(game - 1) + "\n";
        wins = winsNow;
    }
    ASSERT_EQ(game, games);
    EXPECT_EQ(wins, won);
    RunResult list = Census("--list won --from 0 --to 300 --jobs 2");
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out, listedWon);
}

TEST(Census, ResultsDoNotDependOnTheWorkers) {
    RunResult one = Census("--from 100000 --to 0x30000 --json --jobs 1");
    RunResult two = Census("--from 100000 --to 0x30000 --json --jobs 2");
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(Counts(one.out), Counts(two.out));
    EXPECT_EQ(Counts(one.out)["games"], 96608);
    RunResult listOne = Census("--list hidden --from 100000 --to 0x30000 --jobs 1");
    RunResult listTwo = Census("--list hidden --from 100000 --to 0x30000 --jobs 2");
    EXPECT_EQ(listOne.out, listTwo.out);
    std::istringstream ticks(listOne.out);
    std::uint64_t tick, last = 0, listed = 0;
    while (ticks >> tick) {
        EXPECT_GT(tick, last);
        EXPECT_GE(tick, 100000u);
        last = tick;
        ++listed;
    }
    EXPECT_EQ(Counts(one.out)["endings"]["hidden"], listed);
    RunResult limited = Census("--list hidden --from 100000 --to 0x30000 --limit 7");
    EXPECT_EQ(Lines(limited.out).size(), 1u);
    EXPECT_EQ(std::count(limited.out.begin(), limited.out.end(), '\n'), 7);
    EXPECT_TRUE(listOne.out.starts_with(limited.out));
}

TEST(Census, ShowsTheProgramsTracedGame) {
    for (std::uint32_t tick : {1000u, 0u, 1u, 5u, 0xFFFFFFFFu}) {
        RunResult program = RunProgramInChild("t\nl\n", {tick});
        RunResult shown = Census("--show " + std::to_string(tick));
        ASSERT_EQ(shown.status, 0);
        std::string prompt = program.out.substr(0, program.out.find("Arpomasi"));
        ASSERT_FALSE(prompt.empty());
        EXPECT_EQ(prompt + shown.out + prompt, program.out) << tick;
    }
}

// Fair decks are decided by the seed and their numbers alone, whatever the workers.
// Many blocks of decks for the workers to share, and a part of one; under the sanitizers, which
// look for faults of memory, a few.
#ifdef PASIANSSI_SANITIZE
constexpr int kFairDecks = 3 * 65536 + 7;
#else
constexpr int kFairDecks = 1000000;
#endif

TEST(Census, FairDecksGiveTheSameCountsForAnyJobs) {
    const std::string decks = "--fair " + std::to_string(kFairDecks);
    RunResult one = Census(decks + " --seed 7 --jobs 1 --json");
    RunResult two = Census(decks + " --seed 7 --jobs 2 --json");
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(Counts(one.out), Counts(two.out));
    nlohmann::json counts = Counts(one.out);
    EXPECT_EQ(counts["fair"], kFairDecks);
    EXPECT_EQ(counts["seed"], 7);
    EXPECT_EQ(counts["games"], kFairDecks);
    EXPECT_NE(Counts(Census(decks + " --seed 8 --json").out)["digest"], counts["digest"]);
}

// The listing cut from a traced game, its cards written plainly, and the whole trace, each play
// back to the traced game itself.
TEST(Census, ADeckPlaysBackToItsTracedGame) {
    RunResult shown = Census("--show 1000");
    ASSERT_EQ(shown.status, 0);
    std::string listing = shown.out.substr(0, shown.out.find("Jaan kortit"));
    std::string plain;
    for (const std::string& line : Lines(listing)) {
        if (line.size() != 15) continue;  // the heading
        std::string name = line.substr(6, 6);
        plain += name.substr(0, name.find('\0')) + " " +
                 std::to_string(std::stoi(line.substr(12))) + "\n";
    }
    for (const std::string& deck : {listing, plain, shown.out}) {
        RunResult played = Census("--deck -", deck);
        ASSERT_EQ(played.status, 0) << played.err;
        EXPECT_EQ(played.out, shown.out);
    }
    RunResult bad = Census("--deck -", "hertta 2\nhertta 2\n");
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err,
              "pasianssi-census: standard input: line 2: hertta 2 a second time (first "
              "on line 1)\n");
    RunResult missing = Census("--deck /nonexistent/deck");
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(std::count(missing.err.begin(), missing.err.end(), '\n'), 1) << missing.err;
}

TEST(Census, DrawsTheHistogramAsAChart) {
    char file[] = "/tmp/census-chart-XXXXXX";
    close(mkstemp(file));
    RunResult run = Census(std::string("--from 0 --to 100000 --svg ") + file);
    ASSERT_EQ(run.status, 0) << run.err;
    std::stringstream chart;
    chart << std::ifstream(file).rdbuf();
    std::string svg = chart.str();
    unlink(file);
    EXPECT_TRUE(svg.starts_with("<svg xmlns=\"http://www.w3.org/2000/svg\""));
    EXPECT_TRUE(svg.ends_with("</svg>\n"));
    EXPECT_NE(svg.find("Cards played in the deals of ticks 0 .. 99999"), std::string::npos);
    std::size_t bars = 0;
    for (std::size_t at = 0; (at = svg.find("<rect x=", at)) != std::string::npos; ++at) ++bars;
    EXPECT_EQ(bars, 57u) << "a bar for each count of cards, 0 to 56";
    EXPECT_NE(svg.find("fill=\"#d9822b\"><title>56 cards"), std::string::npos) << "won apart";
    EXPECT_EQ(svg.find("http", svg.find("http") + 1), std::string::npos) << "nothing fetched";
}

// Interrupted without a checkpoint: the line is ended and what was done is said.
TEST(Census, AnInterruptionWithoutACheckpointSaysWhatWasDone) {
    RunResult run = RunCommand("", kCensus + "--jobs 1 & sleep 1; kill -INT $!; wait $!");
    EXPECT_EQ(run.status, 130);
    EXPECT_TRUE(run.err.starts_with("interrupted: ")) << run.err;
    EXPECT_NE(run.err.find("were played, and nothing is kept"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
}

// The benchmark's counts and digest over a small range, against the same totals built from the
// outcomes of the program's engine.
TEST(Census, BenchCountsEqualThoseOfTheProgramsEngine) {
    const std::uint32_t to = 20000;
    PrepareEngine();
    CensusTotals engine;
    for (std::uint32_t tick = 0; tick < to; ++tick) Add(engine, tick, PlayTickOnEngine(tick));
    ReleaseCards();
    RunResult bench = Census("--bench --from 0 --to " + std::to_string(to) + " --json");
    ASSERT_EQ(bench.status, 0) << bench.err;
    char digest[17];
    std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(engine.digest));
    nlohmann::json counts = Counts(bench.out);
    EXPECT_EQ(counts["games"], to);
    EXPECT_EQ(counts["wins"], engine.endings[static_cast<int>(GameEnd::Won)]);
    EXPECT_EQ(counts["maxIterations"], engine.maxIterations);
    EXPECT_EQ(counts["digest"], digest);
    RunResult verified = Census("--from 0 --to " + std::to_string(to) + " --verify");
    ASSERT_EQ(verified.status, 0) << verified.err;
    EXPECT_NE(verified.out.find("Checked on the program's engine: every deal, no difference"),
              std::string::npos);
}

// An engine that plays other games than the kernel: a deck one card short.
TEST(Census, StopsAtTheFirstDisagreementItFinds) {
    PrepareEngine();
    deckSize = 55;
    CensusOptions options;
    options.running = {2, 1};
    CensusTotals totals;
    try {
        RunCensus({0, 300000, {}, kProgramRules, {}}, 0, options, totals);
        ADD_FAILURE() << "no disagreement found";
    } catch (const Disagreement& disagreement) {
        std::string message = disagreement.what();
        std::size_t at = message.find("on the deal of tick ");
        ASSERT_NE(at, std::string::npos) << message;
        std::uint32_t tick = static_cast<std::uint32_t>(std::stoul(message.substr(at + 20)));
        DealOutcome kernel;
        kernel::PlayTicks(tick, 1, &kernel);
        EXPECT_NE(PlayTickOnEngine(tick), kernel) << message;
    }
    EXPECT_LT(totals.games, 300000u) << "the census stopped";
    ReleaseCards();
    deckSize = 56;
}

class Checkpoints : public testing::Test {
  protected:
    void SetUp() override {
        char dir[] = "/tmp/census-checkpoint-XXXXXX";
        directory = mkdtemp(dir);
        file = directory + "/census.checkpoint";
    }
    void TearDown() override { std::system(("rm -rf '" + directory + "'").c_str()); }
    std::string directory;
    std::string file;
};

// Long enough that the census is still running when the first checkpoint has been written.
#ifdef PASIANSSI_SANITIZE
constexpr const char* kInterruptedTo = "600007";
#else
constexpr const char* kInterruptedTo = "20000007";
#endif

// Runs the census with these arguments until it has written its checkpoint anew (a new file
// replaces the old one at every save), then sends it the signal. Returns its wait status.
int StopOnceSaved(std::vector<std::string> arguments, const std::string& file, int signal) {
    struct stat info;
    const ino_t before = stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
    arguments.insert(arguments.begin(), PASIANSSI_CENSUS);
    std::vector<char*> argv;
    for (std::string& word : arguments) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = fork();
    if (child == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execv(PASIANSSI_CENSUS, argv.data());
        _exit(127);
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((stat(file.c_str(), &info) != 0 || info.st_ino == before) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    kill(child, signal);
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

// The words of a command line.
std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// A census of ticks and one of fair decks, each stopped part-way by a signal, then continued.
TEST_F(Checkpoints, AnInterruptedCensusResumesToTheSameCounts) {
    for (const std::string& what :
         {std::string("--from 7 --to ") + kInterruptedTo,
          std::string("--fair ") + kInterruptedTo + " --first 7 --seed 3"}) {
        const std::string range = what + " --json --jobs 2";
        RunResult whole = Census(range);
        ASSERT_EQ(whole.status, 0);
        for (int signal : {SIGINT, SIGKILL}) {
            int status = StopOnceSaved(Words(range + " --checkpoint " + file), file, signal);
            if (signal == SIGINT) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << status;
            }
            nlohmann::json saved = nlohmann::json::parse(std::ifstream(file));
            std::uint64_t first = saved.contains("fair") ? saved["first"] : saved["from"];
            EXPECT_EQ(first, 7u) << range;
            EXPECT_LT(saved["done"], std::stoull(kInterruptedTo) + 7) << "stopped part-way";
            EXPECT_EQ(saved["games"], saved["done"].get<std::uint64_t>() - 7);
            RunResult resumed = Census(range + " --checkpoint '" + file + "'");
            ASSERT_EQ(resumed.status, 0) << resumed.err;
            EXPECT_EQ(Counts(resumed.out), Counts(whole.out)) << range << ", signal " << signal;
            unlink(file.c_str());
        }
    }
}

// A sweep keeps all its rule sets in its checkpoint: stopped twice, each time after a save, and
// continued, it ends with the counts of every rule set of an uninterrupted sweep.
TEST_F(Checkpoints, ASweepInterruptedTwiceResumesToTheSameCounts) {
    const std::string sweep = std::string("--fair ") + kInterruptedTo +
                              " --seed 5 --slots 7..8 --hidden 7..8 --json --jobs 2";
    RunResult whole = Census(sweep);
    ASSERT_EQ(whole.status, 0) << whole.err;
    std::uint64_t done = 0;
    for (int stop = 0; stop < 2; ++stop) {
        int status = StopOnceSaved(Words(sweep + " --checkpoint " + file), file, SIGINT);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << status;
        nlohmann::json saved = nlohmann::json::parse(std::ifstream(file));
        ASSERT_EQ(saved.size(), 4u) << "a report a rule set";
        EXPECT_GT(saved[0]["done"], done) << "went on from the checkpoint";
        done = saved[0]["done"];
        EXPECT_LT(done, std::stoull(kInterruptedTo)) << "stopped part-way";
        for (const nlohmann::json& cell : saved) EXPECT_EQ(cell["games"], done);
    }
    RunResult resumed = Census(sweep + " --checkpoint '" + file + "'");
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_EQ(Counts(resumed.out), Counts(whole.out));
}

// A checkpoint that is finished when read is not written again, so that a census that has
// ended reports again where its checkpoint can no longer be written.
TEST_F(Checkpoints, AFinishedCheckpointIsNotWrittenAgain) {
    const std::string census = "--fair 3000 --seed 2 --json --checkpoint '" + file + "'";
    RunResult first = Census(census);
    ASSERT_EQ(first.status, 0) << first.err;
    struct stat before, after;
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    RunResult again = Census(census);
    ASSERT_EQ(again.status, 0) << again.err;
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino) << "replaced";
    EXPECT_EQ(Counts(again.out), Counts(first.out));
}

TEST_F(Checkpoints, ACorruptOrForeignCheckpointIsRefused) {
    ASSERT_EQ(Census("--from 0 --to 1000 --checkpoint '" + file + "'").status, 0);
    RunResult other = Census("--from 0 --to 2000 --checkpoint '" + file + "'");
    EXPECT_EQ(other.status, 2);
    EXPECT_NE(
        other.err.find("is for the deals of ticks 0 .. 999, not the deals of ticks 0 .. 1999"),
        std::string::npos)
        << other.err;
    RunResult otherRules = Census("--from 0 --to 1000 --passes 6 --checkpoint '" + file + "'");
    EXPECT_EQ(otherRules.status, 2);
    EXPECT_NE(otherRules.err.find("is for the rules passes 5, hidden 8, slots 8, not passes 6"),
              std::string::npos)
        << otherRules.err;
    std::string text;
    {
        std::stringstream contents;
        contents << std::ifstream(file).rdbuf();
        text = contents.str();
    }
    for (std::string broken : {text.substr(0, text.size() / 2), std::string("garbage\n"),
                               std::string(text).replace(text.find("\"games\":") + 8, 1, "9"),
                               std::string(text).replace(text.find("\"won\":") + 6, 1, "9")}) {
        std::ofstream(file, std::ios::trunc) << broken;
        RunResult run = Census("--from 0 --to 1000 --checkpoint '" + file + "'");
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("is not usable"), std::string::npos) << run.err;
    }
}

// A second census on the same checkpoint is refused at its start, and the checkpoint is never
// written through a fixed name that a planted link could turn elsewhere.
TEST_F(Checkpoints, ASecondCensusOnTheSameCheckpointIsRefusedAtItsStart) {
    std::string victim = directory + "/victim";
    std::ofstream(victim) << "kept\n";
    for (const char* planted : {".tmp", ".new", "~"})
        ASSERT_EQ(symlink(victim.c_str(), (file + planted).c_str()), 0);
    pid_t first = fork();
    if (first == 0) {
        int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execl(PASIANSSI_CENSUS, PASIANSSI_CENSUS, "--to", kInterruptedTo, "--jobs", "1",
              "--checkpoint", file.c_str(), nullptr);
        _exit(127);
    }
    struct stat info;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (stat(file.c_str(), &info) != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::string range = "--to " + std::string(kInterruptedTo) + " --jobs 1";
    RunResult second = Census(range + " --checkpoint '" + file + "'");
    kill(first, SIGINT);
    int status = 0;
    waitpid(first, &status, 0);
    EXPECT_EQ(second.status, 1);
    EXPECT_EQ(second.err,
              "pasianssi-census: checkpoint " + file + " is in use by another census\n");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << status;
    std::stringstream kept;
    kept << std::ifstream(victim).rdbuf();
    EXPECT_EQ(kept.str(), "kept\n");
    RunResult resumed = Census(range + " --json --checkpoint '" + file + "'");
    EXPECT_EQ(resumed.status, 0) << resumed.err;
}

}  // namespace
