/*
 * Runs the program between set-up and one exit path. RunProgram opens the channels and calls the
 * entry; a normal return and RunTimeError both finish in EndRun, which reports a recorded error,
 * writes out the channels and exits. The error variables carry the outcome, so they must be set
 * before EndRun.
 */
#include "runtime/process.h"

#include <cstdint>

#include "runtime/platform.h"

namespace {

std::uint16_t errorNumber = 0;
std::uintptr_t errorPlace = 0;  // 0: no run-time error has occurred
// Opaque here: a frame pointer on Linux, a register context on Windows, interpreted by
// EnclosingCalls.
const void* errorFrame = nullptr;
std::uint32_t exitStatus = 0;

constexpr int kMaxCallerLines = 9;

void WriteHex(std::uintptr_t address) {
    // The offset is cut to its low 32 bits to fit eight digits: 0x1A2B prints as 00001A2B.
    auto relative = static_cast<std::uint32_t>(address - CodeBase());
    char hex[8];
    for (int i = 7; i >= 0; --i, relative >>= 4) hex[i] = "0123456789ABCDEF"[relative & 15];
    WriteText(errorOutput, 0, std::string_view(hex, sizeof hex));
}

void WriteAddressLine(std::uintptr_t address) {
    WriteText(errorOutput, 0, "  $");
    WriteHex(address);
    EndLine(errorOutput);
}

// The header, the place again, the return addresses of the calls enclosing errorFrame
// innermost first up to the start-up code, and an empty line.
void WriteReport() {
    WriteText(errorOutput, 0, "Runtime error ");
    WriteInt(errorOutput, 0, errorNumber);
    WriteText(errorOutput, 0, " at $");
    WriteHex(errorPlace);
    EndLine(errorOutput);
    WriteAddressLine(errorPlace);
    std::uintptr_t callers[kMaxCallerLines];
    int count = EnclosingCalls(errorFrame, callers, kMaxCallerLines);
    for (int i = 0; i < count; ++i) WriteAddressLine(callers[i]);
    WriteText(errorOutput, 0, "");
    EndLine(errorOutput);
}

}  // namespace

void RunProgram(void (*programEntry)()) {
    errorNumber = 0;
    errorPlace = 0;
    errorFrame = nullptr;
    exitStatus = 0;
    // This frame bounds the walk in EnclosingCalls, so it is recorded before programEntry can
    // fail.
    StartPlatform(__builtin_frame_address(0));
    OpenChannel(input, Direction::Input, StandardHandle(StandardStream::Input));
    OpenChannel(output, Direction::Output, StandardHandle(StandardStream::Output));
    OpenChannel(errorOutput, Direction::Output, StandardHandle(StandardStream::Error));
    ioError = 0;
    programEntry();
    EndRun();
}

void RunTimeError(std::uint16_t number, const void* place, const void* frame) {
    errorNumber = number;
    errorPlace = reinterpret_cast<std::uintptr_t>(place);
    errorFrame = frame;
    exitStatus = errorNumber;
    EndRun();
}

void EndRun() {
    // A null place gives no report, though the exit status still carries the error number.
    if (errorPlace != 0) WriteReport();
    WriteOut(output);
    WriteOut(errorOutput);
    ExitWithStatus(exitStatus);
}
