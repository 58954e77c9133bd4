#include "runtime/process.h"

#include <cstdint>

#include "runtime/platform.h"

namespace {

std::uint16_t errorNumber = 0;
std::uintptr_t errorPlace = 0;  // 0: no run-time error has occurred
const void* errorFrame = nullptr;
std::uint32_t exitStatus = 0;

// The frame of RunProgram: the walk through the callers of a failure ends there.
const std::uintptr_t* startFrame = nullptr;

constexpr int kMaxCallerLines = 9;

void WriteHex(std::uintptr_t address) {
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
    auto frame = static_cast<const std::uintptr_t*>(errorFrame);
    for (int lines = 0; lines < kMaxCallerLines && frame != nullptr && frame < startFrame;
         ++lines) {
        std::uintptr_t returnAddress = frame[1];
        if (returnAddress == 0) break;
        WriteAddressLine(returnAddress);
        auto caller = reinterpret_cast<const std::uintptr_t*>(frame[0]);
        if (caller <= frame || reinterpret_cast<std::uintptr_t>(caller) % sizeof(void*) != 0) break;
        frame = caller;
    }
    WriteText(errorOutput, 0, "");
    EndLine(errorOutput);
}

}  // namespace

void RunProgram(void (*programEntry)()) {
    startFrame = static_cast<const std::uintptr_t*>(__builtin_frame_address(0));
    StartPlatform(startFrame);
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
    if (errorPlace != 0) WriteReport();
    WriteOut(output);
    WriteOut(errorOutput);
    ExitWithStatus(exitStatus);
}

void RaiseRunTimeError(std::uint16_t number) {
    RunTimeError(number, __builtin_return_address(0),
                 *static_cast<void* const*>(__builtin_frame_address(0)));
}
