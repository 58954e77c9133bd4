// The few calls in which the platforms differ, each implemented once per platform
// (platform_linux.cpp, platform_windows.cpp) and chosen by the build. Nothing above this file
// knows which platform it runs on.
#pragma once

#include <cstddef>
#include <cstdint>

// A file descriptor, or a Windows HANDLE.
using PlatformHandle = std::intptr_t;

enum class StandardStream { Input, Output, Error };

// The run-time error numbers of the processor faults, as both platforms report them.
constexpr std::uint16_t kDivisionByZero = 200;
constexpr std::uint16_t kStackOverflow = 202;
constexpr std::uint16_t kFloatOverflow = 205;
constexpr std::uint16_t kFloatUnderflow = 206;
constexpr std::uint16_t kFloatInvalid = 207;
constexpr std::uint16_t kFloatDivisionByZero = 208;
constexpr std::uint16_t kAccessViolation = 216;
constexpr std::uint16_t kOtherFault = 255;

// Makes the process ready for the program: processor faults become run-time errors, and a
// reader that has gone away is a failed write rather than the end of the process. startFrame
// is the frame of the start-up code, the outermost that a report names.
void StartPlatform(const void* startFrame);

PlatformHandle StandardHandle(StandardStream stream);

// Reads up to size bytes into buffer. Returns the count delivered, 0 at the end of input (a
// writer that has gone away included), or -1 with error set to the number for ioError.
std::int32_t ReadBytes(PlatformHandle handle, char* buffer, std::int32_t size,
                       std::uint16_t& error);

// Hands count bytes to the platform in one call. False when it failed or took fewer, except
// where the platform counts a short write as complete.
bool WriteBytes(PlatformHandle handle, const char* bytes, std::int32_t count);

// The millisecond tick counter since the system started, modulo 2^32.
std::uint32_t TickCount();

// A block of size bytes, or nullptr when the platform gives no more memory.
void* AllocateBlock(std::size_t size);

// The return addresses of the active calls that enclose position (where a run-time error was
// raised or a fault happened), innermost first, up to the one into the start-up code; at most
// max of them. Returns their count.
int EnclosingCalls(const void* position, std::uintptr_t addresses[], int max);

// Where the program's code is loaded: report addresses are taken relative to it, so that they
// are the same in every run of a build.
std::uintptr_t CodeBase();

// Raises run-time error number at the point its caller has reached, in the caller's active call.
// Deliberately not [[noreturn]]: the return address must stay inside the caller. How the active
// call is found is the platform's.
void RaiseRunTimeError(std::uint16_t number);

[[noreturn]] void ExitWithStatus(std::uint32_t status);
