// The console layer on Windows, with the platform's answers faked: what ReadFile, WriteFile,
// GetLastError, GetConsoleMode and GetConsoleOutputCP answer for a console, a file or a pipe.
#include <windows.h>

#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "answer_lines.h"
#include "runtime/console.h"
#include "runtime/windows_calls.h"

namespace {

// The fakes are plain functions without a context argument, so their answers and their records
// live in this one object. SetUp replaces it before each test.
struct Platform {
    std::vector<std::string> writes;  // the bytes of each WriteFile
    // The default exceeds any count in use, so a write is complete unless a test lowers it.
    DWORD takes = UINT_MAX;           // the most bytes a WriteFile reports written
    bool writeFails = false;
    bool console = false;  // GetConsoleMode succeeds
    UINT codePage = 850;
    int consoleQuestions = 0;        // calls of GetConsoleMode and GetConsoleOutputCP
    std::vector<std::string> fills;  // what each ReadFile delivers, then the end of input
    std::size_t nextFill = 0;
    // Looked at only once the fills are used up; at 0 the input ends normally instead.
    DWORD readFailure = 0;  // when not 0, the ReadFile after the fills fails with it
    DWORD readSize = 0;     // what the last ReadFile asked for
    DWORD lastError = 0;
} platform;

// A refused write returns FALSE and records nothing. A short write returns TRUE with a smaller
// count, so the caller has to compare the counts to notice it.
BOOL WINAPI FakeWriteFile(HANDLE, LPCVOID bytes, DWORD count, LPDWORD written, LPOVERLAPPED) {
    if (platform.writeFails) {
        platform.lastError = ERROR_INVALID_HANDLE;
        return FALSE;
    }
    *written = count < platform.takes ? count : platform.takes;
    // Records everything that was offered, even when fewer bytes are reported as written.
    platform.writes.emplace_back(static_cast<const char*>(bytes), count);
    return TRUE;
}

// Each call uses up one fill, however short, which gives a test control over where the buffer runs
// empty. Bytes beyond the requested size are dropped, not kept for the next call.
BOOL WINAPI FakeReadFile(HANDLE, LPVOID buffer, DWORD size, LPDWORD delivered, LPOVERLAPPED) {
    platform.readSize = size;
    *delivered = 0;
    if (platform.nextFill < platform.fills.size()) {
        const std::string& fill = platform.fills[platform.nextFill++];
        fill.copy(static_cast<char*>(buffer), size);
        *delivered = static_cast<DWORD>(fill.size() < size ? fill.size() : size);
        return TRUE;
    }
    // Success with a count of zero is how ReadFile reports the end of a file.
    if (platform.readFailure == 0) return TRUE;
    platform.lastError = platform.readFailure;
    return FALSE;
}

DWORD WINAPI FakeGetLastError() {
    return platform.lastError;
}

// Failing stands for a handle that is a file or a pipe. The call is counted either way, so tests
// can check that the question wasn't asked at all.
BOOL WINAPI FakeGetConsoleMode(HANDLE, LPDWORD mode) {
    ++platform.consoleQuestions;
    if (!platform.console) {
        platform.lastError = ERROR_INVALID_HANDLE;
        return FALSE;
    }
    *mode = ENABLE_PROCESSED_OUTPUT;
    return TRUE;
}

UINT WINAPI FakeGetConsoleOutputCP() {
    ++platform.consoleQuestions;
    return platform.codePage;
}

class WindowsConsole : public testing::Test {
  protected:
    void SetUp() override {
        // The table is saved before any entry is replaced, because TearDown puts this copy back
        // for the tests that follow.
        saved_ = Calls();
        Calls().readFile = FakeReadFile;
        Calls().writeFile = FakeWriteFile;
        Calls().getLastError = FakeGetLastError;
        Calls().getConsoleMode = FakeGetConsoleMode;
        Calls().getConsoleOutputCP = FakeGetConsoleOutputCP;
        // Reset before the channels are opened, so nothing from an earlier test can reach them.
        platform = Platform{};
        OpenChannel(input, Direction::Input, 0);
        OpenChannel(output, Direction::Output, 1);
        ioError = 0;
    }
    void TearDown() override {
        Calls() = saved_;
        ioError = 0;
    }

  private:
    WindowsCalls saved_;
};

TEST_F(WindowsConsole, AStatementIsOneWriteFileInPiecesOf256) {
    // The first statement fits in one write of 14 bytes. The second has 400 bytes and goes out as
    // 256 and 144.
    WriteText(output, 0, "Apurivi:");
    WriteInt(output, 4, 12);
    EndLine(output);
    WriteText(output, 0, std::string(200, 'a'));
    WriteText(output, 0, std::string(200, 'b'));
    EndWrite(output);
    EXPECT_EQ(platform.writes, (std::vector<std::string>{
                                   "Apurivi:  12\r\n", std::string(200, 'a') + std::string(56, 'b'),
                                   std::string(144, 'b')}));
    EXPECT_EQ(ioError, 0);
    EXPECT_EQ(platform.consoleQuestions, 0) << "the console is asked after a short write only";
}

// The statement is 7 bytes long, "Syota" and the line end, but only 3 are reported written. That
// passes for complete on a console with one of the six listed code pages; with 850 or 437, or when
// the handle is no console, it is error 101.
TEST_F(WindowsConsole, AShortWriteIsCompleteOnlyOnAConsoleThatCountsCharacters) {
    struct Case {
        bool console;
        UINT codePage;
        std::uint16_t ioError;
    };
    for (Case c :
         {Case{true, 65001, 0}, Case{true, 65000, 0}, Case{true, 1200, 0}, Case{true, 1201, 0},
          Case{true, 12000, 0}, Case{true, 12001, 0}, Case{true, 850, kWriteFailed},
          Case{true, 437, kWriteFailed}, Case{false, 65001, kWriteFailed}}) {
        platform.takes = 3;
        platform.console = c.console;
        platform.codePage = c.codePage;
        // A case that ends in 101 would otherwise make the items of the next one do nothing.
        ioError = 0;
        WriteText(output, 0, "Syota");
        EndLine(output);
        EXPECT_EQ(ioError, c.ioError) << c.console << " " << c.codePage;
        // The buffer is emptied whether the short write was accepted or not, so no byte is sent
        // again with the next statement.
        EXPECT_EQ(output.bufPos, 0);
    }
}

TEST_F(WindowsConsole, AFailedWriteFileLeaves101) {
    platform.writeFails = true;
    WriteText(output, 0, "Syota");
    EndLine(output);
    EXPECT_EQ(ioError, kWriteFailed);
    // A write that fails outright is an error on any handle, so there is nothing to ask the
    // console.
    EXPECT_EQ(platform.consoleQuestions, 0);
}

// WindowsConsole already derives from testing::Test, so the parameter comes in through the
// interface class; TestWithParam would add a second Test base.
class WindowsAnswerLines : public WindowsConsole, public testing::WithParamInterface<LineCase> {};

TEST_P(WindowsAnswerLines, ReadCharThenSkipLine) {
    platform.fills = GetParam().fills;
    EXPECT_EQ(ReadAnswers(GetParam().answers.size()), GetParam().answers);
    EXPECT_EQ(ioError, 0);
    EXPECT_EQ(platform.readSize, 256u);
}

INSTANTIATE_TEST_SUITE_P(Rules, WindowsAnswerLines, testing::ValuesIn(kAnswerLineCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A broken pipe means the writer has gone, which is a normal end and leaves 0. Some codes are
// translated, such as 19 to 150 and 112 to 101, and others pass through, such as 6. The number
// keeps 16 bits only: 70000 becomes 4464.
TEST_F(WindowsConsole, AFailedReadFileLeavesItsNumberAndABrokenPipeEndsTheInput) {
    struct Case {
        DWORD code;
        std::uint16_t ioError;
    };
    for (Case c : {Case{ERROR_BROKEN_PIPE, 0}, Case{6, 6}, Case{18, 18}, Case{19, 150},
                   Case{31, 162}, Case{32, 5}, Case{112, 101}, Case{145, 5}, Case{183, 5},
                   Case{206, 3}, Case{1000, 1000}, Case{70000, 70000 & 0xFFFF}}) {
        platform.readFailure = c.code;
        // Each case begins on a newly opened channel, with no error pending from the case before.
        OpenChannel(input, Direction::Input, 0);
        ioError = 0;
        EXPECT_EQ(ReadChar(input), kEndOfInput) << c.code;
        EXPECT_EQ(ioError, c.ioError) << c.code;
        // ReadChar returns the same value in every case, so InputEnded has to separate the real
        // end from a failed read.
        EXPECT_EQ(InputEnded(input), c.ioError == 0) << c.code;
    }
    ioError = 0;
}

}  // namespace
