// Run-time errors: the report's layout and its addresses, the exit status, memory that cannot
// be had and processor faults, each in a child process that runs the program's start-up.
#include <fcntl.h>
#include <unistd.h>

#include <ostream>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "harness.h"
#include "processor_faults.h"
#include "runtime/checked_console.h"
#include "runtime/process.h"
#include "table/cards.h"

namespace {

// The link leads to whichever process opens it, so the path is resolved once into testProgram,
// which names this executable for other processes too.
const std::string kSelf = "/proc/self/exe";
std::string testProgram;

// Only descriptor 1 is redirected; the report on the error stream still gets through to the
// parent.
void WriteOnFullDevice() {
    int full = open("/dev/full", O_WRONLY);
    dup2(full, STDOUT_FILENO);
}

// Without noipa the compiler could inline this body into its caller, and the report would lose the
// frame the test looks for.
[[gnu::noipa]] void WriteStatement() {
    PutText("lost");
    PutLineEnd();
}

void FailInEntry() {
    WriteOnFullDevice();
    // This only fills the buffer. The write, and with it the run-time error, comes with the line
    // end, still inside this function's frame.
    PutText("lost");
    PutLineEnd();
}

void FailInCalledProcedure() {
    WriteOnFullDevice();
    WriteStatement();
    // Would show in the output if the run went on after the failed write.
    PutText("not reached");
}

void TakeCardWithoutMemory() {
    // Set in the child, so allocations of the test process itself aren't refused.
    refuseMemory = true;
    Pile card;
    TakeCard(card);
    PutText("not reached");
    PutLineEnd();
}

// Addresses are kept as eight hexadecimal digits without the dollar sign. The callers don't
// include the repeated place line.
struct Report {
    int number;
    std::string place;
    std::vector<std::string> callers;
};

// Parses a report and checks its layout: the header, the place again, the callers, an empty line.
Report ParseReport(const std::string& err) {
    std::vector<std::string> lines = Lines(err);
    // The number -1 matches no expected error, so a report with a broken layout also fails the
    // caller's own checks.
    Report report{-1, "", {}};
    std::smatch match;
    EXPECT_GE(lines.size(), 3u) << err;
    if (lines.size() < 3) return report;
    EXPECT_TRUE(err.ends_with("\r\n\r\n")) << "every report ends with an empty line";
    EXPECT_TRUE(
        std::regex_match(lines[0], match, std::regex("Runtime error ([0-9]+) at \\$([0-9A-F]{8})")))
        << lines[0];
    if (match.empty()) return report;
    report.number = std::stoi(match[1]);
    report.place = match[2];
    EXPECT_EQ(lines[1], "  $" + report.place);
    // Skips the header and the place line in front and the empty line at the end; a report of four
    // lines has one caller. substr(3) drops the two blanks and the dollar sign.
    for (std::size_t i = 2; i + 1 < lines.size(); ++i) {
        EXPECT_TRUE(std::regex_match(lines[i], std::regex("  \\$[0-9A-F]{8}"))) << lines[i];
        report.callers.push_back(lines[i].substr(3));
    }
    EXPECT_LE(report.callers.size(), 9u);
    EXPECT_EQ(lines.back(), "");
    return report;
}

class RunTimeErrors : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        char path[4096];
        ssize_t n = readlink(kSelf.c_str(), path, sizeof path);
        // readlink adds no terminating zero and returns -1 on failure, so the length comes from n
        // and a failure leaves the path empty.
        testProgram.assign(path, n > 0 ? static_cast<size_t>(n) : 0);
    }
};

TEST_F(RunTimeErrors, FailedWriteInTheEntryHasOneCallerLine) {
    RunResult run = RunProgramInChild("", {0}, FailInEntry);
    EXPECT_EQ(run.status, 101);
    EXPECT_EQ(run.out, "");
    Report report = ParseReport(run.err);
    EXPECT_EQ(report.number, 101);
    EXPECT_EQ(FunctionAt(testProgram, report.place), "FailInEntry");
    // A fatal check, because the next line indexes the vector.
    ASSERT_EQ(report.callers.size(), 1u);
    EXPECT_EQ(FunctionAt(testProgram, report.callers[0]), "RunProgram");
}

TEST_F(RunTimeErrors, FailedWriteInACalledProcedureNamesItAndItsCallers) {
    RunResult run = RunProgramInChild("", {0}, FailInCalledProcedure);
    EXPECT_EQ(run.status, 101);
    Report report = ParseReport(run.err);
    EXPECT_EQ(FunctionAt(testProgram, report.place), "WriteStatement");
    // Callers are listed from the innermost outwards, ending at RunProgram.
    ASSERT_EQ(report.callers.size(), 2u);
    EXPECT_EQ(FunctionAt(testProgram, report.callers[0]), "FailInCalledProcedure");
    EXPECT_EQ(FunctionAt(testProgram, report.callers[1]), "RunProgram");
}

TEST_F(RunTimeErrors, NoMemoryForACardIs203InTheAllocator) {
    RunResult run = RunProgramInChild("", {0}, TakeCardWithoutMemory);
    EXPECT_EQ(run.status, 203);
    EXPECT_EQ(run.out, "");
    Report report = ParseReport(run.err);
    EXPECT_EQ(report.number, 203);
    // The place is where the refusal was noticed, not the code that wanted the card; that one
    // follows as the first caller.
    EXPECT_EQ(FunctionAt(testProgram, report.place), "AllocateMemory");
    ASSERT_GE(report.callers.size(), 2u);
    EXPECT_EQ(FunctionAt(testProgram, report.callers[0]), "TakeCard");
}

struct Fault {
    const char* name;
    void (*entry)();
    int number;
    const char* function;
};

void PrintTo(const Fault& c, std::ostream* os) {
    *os << c.name;
}

// The fixture is inherited for its suite set-up, which fills testProgram before FunctionAt needs
// it.
class ProcessorFaults : public RunTimeErrors, public testing::WithParamInterface<Fault> {};

TEST_P(ProcessorFaults, EndThroughTheReportAtTheFaultingInstruction) {
    RunResult run = RunProgramInChild("", {0}, GetParam().entry);
    // The error number serves as the exit status as well, so one expected value covers both
    // checks.
    EXPECT_EQ(run.status, GetParam().number);
    Report report = ParseReport(run.err);
    EXPECT_EQ(report.number, GetParam().number);
    EXPECT_EQ(FunctionAt(testProgram, report.place), GetParam().function);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ProcessorFaults,
    testing::Values(Fault{"AccessViolation", AccessViolation, 216, "TouchUnmappedMemory"},
                    Fault{"IntegerDivision", IntegerDivision, 200, "DivideByZero"},
                    Fault{"StackOverflow", StackOverflow, 202, "Recurse"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunTimeErrors, UnwritableErrorStreamStillGivesTheNumber) {
    // The redirections close both output streams. The failed write then has nowhere to report to,
    // and the exit status alone carries 101.
    RunResult run = RunExecutable("l\n", ">&- 2>&-");
    EXPECT_EQ(run.status, 101);
    EXPECT_EQ(run.err, "");
}

}  // namespace
