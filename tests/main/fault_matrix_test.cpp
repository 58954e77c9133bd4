// The shipped executable under every failure the program promises to handle: output that goes
// away at any point, input that cannot be read, the interrupt key, and long silent runs.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>

#include "harness.h"

namespace {

// The executable with its standard input and output on pipes that the test drives, and its
// standard error in a file. With outputGone, the reader of its output has gone before it starts.
class Running {
  public:
    explicit Running(bool outputGone = false) {
        int in[2], out[2];
        EXPECT_EQ(pipe(in), 0);
        EXPECT_EQ(pipe(out), 0);
        if (outputGone) {
            close(out[0]);
            // The -1 keeps the child's loop and CloseOutput from closing this number again, when
            // it may belong to another file.
            out[0] = -1;
        }
        errorFile_ = memfd_create("stderr", 0);
        // Writing an answer to a program that has already ended must fail in Answer, not kill the
        // test process.
        signal(SIGPIPE, SIG_IGN);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], STDIN_FILENO);
            dup2(out[1], STDOUT_FILENO);
            dup2(errorFile_, STDERR_FILENO);
            // A copy of in[1] left in the program would keep its own input from ever ending, and
            // one of out[0] would keep its output from losing its reader.
            for (int fd : {in[0], in[1], out[0], out[1]})
                if (fd >= 0) close(fd);
            // An ignored signal stays ignored across exec, so the default is put back for the
            // program.
            signal(SIGPIPE, SIG_DFL);
            execl(PASIANSSI_BINARY, PASIANSSI_BINARY, nullptr);
            _exit(127);
        }
        close(in[0]);
        // While the test held this end, Read could not see the end of the output after the program
        // has gone.
        close(out[1]);
        input_ = in[1];
        output_ = out[0];
    }
    ~Running() {
        if (pid_ > 0) {
            // Killed first, since a program still waiting for an answer would keep Wait from
            // returning.
            kill(pid_, SIGKILL);
            Wait();
        }
        CloseInput();
        CloseOutput();
        close(errorFile_);
    }
    void Answer(const std::string& bytes) {
        ASSERT_EQ(write(input_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }
    void Signal(int number) { kill(pid_, number); }
    void CloseInput() {
        if (input_ >= 0) close(input_);
        // Makes a second call harmless: the destructor closes again what a test has closed.
        input_ = -1;
    }
    void CloseOutput() {
        if (output_ >= 0) close(output_);
        output_ = -1;
    }
    // Reads exactly count bytes of standard output.
    std::string Read(std::size_t count) {
        std::string bytes;
        char chunk[65536];
        while (bytes.size() < count) {
            // A pipe hands over only what it holds at the moment, hence the loop; the result is
            // shorter than count only if the output ends or fails first.
            ssize_t n = read(output_, chunk, std::min(sizeof chunk, count - bytes.size()));
            if (n <= 0) break;
            bytes.append(chunk, static_cast<std::size_t>(n));
        }
        return bytes;
    }
    // Exit status, or 128 + signal.
    int Wait() {
        int status = 0;
        waitpid(pid_, &status, 0);
        // Once waited for, the number may go to another process, which the destructor must not
        // kill.
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::string Errors() {
        std::string bytes(static_cast<std::size_t>(lseek(errorFile_, 0, SEEK_END)), '\0');
        // pread leaves the offset alone, and the lseek above only moves it to the end, so the
        // errors can be read repeatedly.
        pread(errorFile_, bytes.data(), bytes.size(), 0);
        return bytes;
    }
    long ResidentKilobytes() {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
        return -1;
    }

  private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    int errorFile_ = -1;
};

// 197 bytes, all that comes before the first answer is needed. A larger figure would leave Read
// and the program waiting for each other.
const std::size_t kPromptBytes = 54 + 2 + 87 + 2 + 50 + 2;

// Checks the report's layout and returns the functions it names: the place, then the callers.
std::vector<std::string> ReportedFunctions(const std::string& err, int number) {
    std::vector<std::string> lines = Lines(err);
    std::vector<std::string> functions;
    EXPECT_GE(lines.size(), 4u) << err;
    // EXPECT_GE records a failure but goes on, so the indexing below needs this return.
    if (lines.size() < 4) return functions;
    std::smatch match;
    EXPECT_TRUE(std::regex_match(lines[0], match,
                                 std::regex("Runtime error ([0-9]+) at \\$([0-9A-F]{8})")));
    EXPECT_EQ(match[1], std::to_string(number));
    EXPECT_EQ(lines[1], "  $" + match[2].str());
    EXPECT_TRUE(err.ends_with("\r\n\r\n"));
    for (std::size_t i = 1; i + 1 < lines.size(); ++i)
        functions.push_back(FunctionAt(PASIANSSI_BINARY, lines[i].substr(3)));
    return functions;
}

TEST(FaultMatrix, ReaderGoneBeforeTheFirstWrite) {
    Running run(true);
    EXPECT_EQ(run.Wait(), 101);
    EXPECT_EQ(ReportedFunctions(run.Errors(), 101),
              (std::vector<std::string>{"AskMode", "MainLoop", "RunProgram"}));
}

TEST(FaultMatrix, ReaderGoneAfterThePromptFailsTheStatisticsLineOfTheMainLoop) {
    Running run;
    ASSERT_EQ(run.Read(kPromptBytes).size(), kPromptBytes);
    // Closed after the prompt is read and before the answer is given, so the first write to fail
    // is the one that follows the game.
    run.CloseOutput();
    run.Answer("x\n");
    EXPECT_EQ(run.Wait(), 101);
    EXPECT_EQ(ReportedFunctions(run.Errors(), 101),
              (std::vector<std::string>{"MainLoop", "RunProgram"}));
    EXPECT_EQ(Lines(run.Errors()).size(), 4u);
}

TEST(FaultMatrix, ReaderGoneInTheMiddleOfATracedGame) {
    Running run;
    // Far more trace than a pipe holds, so that the run is still writing when the reader goes.
    for (int game = 0; game < 30; ++game) run.Answer("t\n");
    // The 60 bytes of answers fit in the pipe, so they can all be written before any output is
    // read.
    run.CloseInput();
    EXPECT_EQ(run.Read(kPromptBytes + 5000).size(), kPromptBytes + 5000);
    run.CloseOutput();
    EXPECT_EQ(run.Wait(), 101);
    auto functions = ReportedFunctions(run.Errors(), 101);
    ASSERT_FALSE(functions.empty());
    // Where the write fails depends on how far the program has got, so only the outermost caller
    // is certain.
    EXPECT_EQ(functions.back(), "RunProgram");
}

TEST(FaultMatrix, ReaderGoneDuringSilentGames) {
    Running run;
    run.Answer("s\nl\n");
    // A statistics line takes 26 bytes, so a thousand silent games have been played when the
    // reader goes.
    run.Read(kPromptBytes + 26 * 1000);
    run.CloseOutput();
    EXPECT_EQ(run.Wait(), 101);
    EXPECT_EQ(ReportedFunctions(run.Errors(), 101),
              (std::vector<std::string>{"MainLoop", "RunProgram"}));
}

TEST(FaultMatrix, InterruptKeyKeepsItsDefaultAction) {
    Running run;
    run.Answer("s\n");
    run.Read(kPromptBytes + 26 * 100);
    // Keeps the pipe drained so that games are still running when the signal comes. The count is
    // never reached: the read returns when the program's death closes the pipe.
    std::thread reader([&] { run.Read(SIZE_MAX); });
    run.Signal(SIGINT);
    EXPECT_EQ(run.Wait(), 128 + SIGINT);
    // Joined before run is destroyed, as the thread still reads through it.
    reader.join();
    EXPECT_EQ(run.Errors(), "");
}

// A well-formed statistics line: the default floating format and CR LF.
bool IsStatisticsLine(std::string_view line) {
    // 26 bytes: the blank, digit, point, 16 digits, E, sign and 3 digits make 24, and CR LF adds
    // two. The steps of 26 in these tests rest on this.
    static const std::regex format(" [0-9]\\.[0-9]{16}E[+-][0-9]{3}\r\n");
    return std::regex_match(line.begin(), line.end(), format);
}

TEST(FaultMatrix, AMillionSilentGamesKeepTheirMemory) {
    Running run;
    run.Answer("s\n");
    ASSERT_EQ(run.Read(kPromptBytes).size(), kPromptBytes);
    long early = 0;
    for (int part = 0; part < 10; ++part) {
        std::string lines = run.Read(26 * 100000);
        ASSERT_EQ(lines.size(), 26u * 100000);
        // Samples every 997th line, 101 of each 100000, and a line of another length would put the
        // later samples out of step.
        for (std::size_t at = 0; at < lines.size(); at += 26 * 997)
            ASSERT_TRUE(IsStatisticsLine(std::string_view(lines).substr(at, 26))) << at;
        // Taken after the first 100000 games, so that memory the program takes while starting up
        // is not counted as growth.
        if (part == 0) early = run.ResidentKilobytes();
    }
    long late = run.ResidentKilobytes();
    EXPECT_GT(early, 0);
    // Over the remaining 900000 games even one byte lost per game would come to some 878 kB, far
    // past the 64 allowed.
    EXPECT_LE(late, early + 64) << "resident memory grew from " << early << " kB to " << late
                                << " kB";
    // Silent games don't end by themselves; losing the reader stops them, with status 101.
    run.CloseOutput();
    EXPECT_EQ(run.Wait(), 101);
}

TEST(FaultMatrix, MemcheckFindsNothingInATracedGameAndAThousandSilentOnes) {
#ifdef PASIANSSI_SANITIZE
    GTEST_SKIP() << "memcheck does not run programs built with AddressSanitizer";
#endif
    if (std::system("command -v valgrind >/dev/null") != 0)
        GTEST_SKIP() << "valgrind is not installed";
    std::string answers = "t\n";
    for (int i = 0; i < 1000; ++i) answers += "x\n";
    RunResult run = RunExecutable(answers + "l\n", "",
                                  "valgrind -q --error-exitcode=99 --leak-check=full "
                                  "--errors-for-leak-kinds=definite,indirect");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The statistics value of the traced game continues the last line of its trace.
    static const std::regex value(" [0-9]\\.[0-9]{16}E[+-][0-9]{3}");
    int values = 0;
    // The length is tested first, since a shorter line has no 24 characters to step back over.
    for (const std::string& line : Lines(run.out))
        values += line.size() >= 24 && std::regex_match(line.end() - 24, line.end(), value);
    // One value from the traced game and 1000 from the silent ones.
    EXPECT_EQ(values, 1001) << "one statistics value a game";
}

}  // namespace
