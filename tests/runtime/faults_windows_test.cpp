// Processor faults on Windows: structured exceptions end the run through the report, at the
// faulting instruction, with the numbers the faults have on every platform. Each fault happens in
// a child process: this test program started again with the fault named in its environment.
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "processor_faults.h"
#include "runtime/process.h"

// The linker defines this symbol at the start of the loaded module, so its address is the load
// address.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

struct Fault {
    const char* name;
    void (*entry)();
    std::uint32_t number;
    const void* function;  // where the fault happens
};

void PrintTo(const Fault& c, std::ostream* os) {
    *os << c.name;
}

// Defined ahead of inChild, whose initializer walks it: objects in one source file are initialized
// in order of definition.
const Fault kFaults[] = {
    {"AccessViolation", AccessViolation, 216, reinterpret_cast<const void*>(TouchUnmappedMemory)},
    {"IntegerDivision", IntegerDivision, 200, reinterpret_cast<const void*>(DivideByZero)},
    {"StackOverflow", StackOverflow, 202, reinterpret_cast<const void*>(Recurse)}};

const char* const kVariable = "PASIANSSI_TEST_FAULT";

// In the child, the program runs with the named fault as its entry, before the tests start.
[[maybe_unused]] const bool inChild = [] {
    char name[64];
    // Returns 0 when the variable isn't set, as in the parent, which then goes on to run its
    // tests.
    if (GetEnvironmentVariableA(kVariable, name, sizeof name) == 0) return false;
    for (const Fault& fault : kFaults)
        if (std::string(name) == fault.name) RunProgram(fault.entry);
    // Reached for an unknown name, or if RunProgram came back. Status 1 is none of the expected
    // numbers, so the test fails instead of the child running the whole suite.
    ExitProcess(1);
}();

struct ChildRun {
    DWORD status;
    std::string err;
};

ChildRun RunChild(const char* fault) {
    // TRUE makes both pipe ends inheritable, as the child needs for its output.
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    HANDLE readEnd, writeEnd;
    EXPECT_TRUE(CreatePipe(&readEnd, &writeEnd, &inherited, 0));
    // The child has no use for the read end, so this one is taken out of the inheritance again.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    // The child receives a copy of this process's environment, so the variable is set just for the
    // start and removed right after it.
    SetEnvironmentVariableA(kVariable, fault);
    PROCESS_INFORMATION child{};
    BOOL started = CreateProcessA(self, nullptr, nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                  &startup, &child);
    SetEnvironmentVariableA(kVariable, nullptr);
    // While this process still held a write end, the pipe would never report its end and the loop
    // below would wait forever.
    CloseHandle(writeEnd);
    ChildRun run{0, ""};
    EXPECT_TRUE(started);
    char chunk[512];
    DWORD count;
    // The pipe is drained before the wait; a child blocked on a full pipe would never exit.
    while (ReadFile(readEnd, chunk, sizeof chunk, &count, nullptr) && count > 0)
        run.err.append(chunk, count);
    CloseHandle(readEnd);
    // Without a child the process handles are null, and there is nothing to wait for or close.
    if (!started) return run;
    WaitForSingleObject(child.hProcess, INFINITE);
    GetExitCodeProcess(child.hProcess, &run.status);
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
    return run;
}

class ProcessorFaults : public testing::TestWithParam<Fault> {};

TEST_P(ProcessorFaults, EndThroughTheReportAtTheFaultingInstruction) {
    ChildRun run = RunChild(GetParam().name);
    EXPECT_EQ(run.status, GetParam().number);
    std::smatch match;
    // The \2 demands that the second line repeat the address captured from the header.
    ASSERT_TRUE(std::regex_search(
        run.err, match, std::regex("^Runtime error ([0-9]+) at \\$([0-9A-F]{8})\r\n  \\$\\2\r\n")))
        << run.err;
    EXPECT_EQ(std::stoul(match[1]), GetParam().number);
    EXPECT_TRUE(run.err.ends_with("\r\n\r\n")) << run.err;
    // The report gives addresses relative to the start of the module, so the function's address is
    // reduced in the same way. The load address can then differ between parent and child.
    auto function = reinterpret_cast<std::uintptr_t>(GetParam().function) -
                    reinterpret_cast<std::uintptr_t>(&__ImageBase);
    std::uintptr_t place = std::stoul(match[2], nullptr, 16);
    // No symbol lookup here: the place counts as inside the function when it lies within 64 bytes
    // of its start.
    EXPECT_GE(place, function);
    EXPECT_LT(place, function + 64) << "the faulting instruction lies in " << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Kinds, ProcessorFaults, testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
