// The platform on Linux: read and write on file descriptors 0, 1 and 2, the boot-time clock, the
// C++ allocator and _exit; processor faults arrive as signals.
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <new>

#include "runtime/platform.h"
#include "runtime/process.h"

namespace {

const std::uintptr_t* startFrame = nullptr;

extern "C" const char __executable_start[];

std::uint16_t FaultNumber(int signal, const siginfo_t* info, std::uintptr_t stackPointer) {
    auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    switch (signal) {
        case SIGSEGV:
        case SIGBUS:
            // A fault just below the stack pointer, on the program's stack, is a stack overflow.
            if (address + 65536 >= stackPointer && address <= stackPointer + 4096 &&
                reinterpret_cast<const std::uintptr_t*>(address) < startFrame)
                return kStackOverflow;
            return kAccessViolation;
        case SIGFPE:
            switch (info->si_code) {
                case FPE_INTDIV:
                    return kDivisionByZero;
                case FPE_FLTOVF:
                    return kFloatOverflow;
                case FPE_FLTUND:
                    return kFloatUnderflow;
                case FPE_FLTINV:
                    return kFloatInvalid;
                case FPE_FLTDIV:
                    return kFloatDivisionByZero;
                default:
                    return kOtherFault;
            }
        default:
            return kOtherFault;
    }
}

// A processor fault ends the run like any run-time error, at the faulting instruction. Runs on
// its own stack so that a stack overflow can be reported; uses only write and _exit.
void OnFault(int signal, siginfo_t* info, void* context) {
    const auto& registers = static_cast<ucontext_t*>(context)->uc_mcontext.gregs;
    auto stackPointer = static_cast<std::uintptr_t>(registers[REG_RSP]);
    auto frame = reinterpret_cast<const void*>(registers[REG_RBP]);
    if (reinterpret_cast<std::uintptr_t>(frame) < stackPointer) frame = nullptr;
    RunTimeError(FaultNumber(signal, info, stackPointer),
                 reinterpret_cast<const void*>(registers[REG_RIP]), frame);
}

alignas(16) char faultStack[65536];

void InstallFaultHandlers() {
    stack_t stack{};
    stack.ss_sp = faultStack;
    stack.ss_size = sizeof faultStack;
    sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_sigaction = OnFault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) sigaction(signal, &action, nullptr);
}

}  // namespace

// A position is a frame of the chain of saved frame pointers, which every function of the
// program keeps.
void RaiseRunTimeError(std::uint16_t number) {
    RunTimeError(number, __builtin_return_address(0),
                 *static_cast<void* const*>(__builtin_frame_address(0)));
}

int EnclosingCalls(const void* position, std::uintptr_t addresses[], int max) {
    auto frame = static_cast<const std::uintptr_t*>(position);
    int count = 0;
    while (count < max && frame != nullptr && frame < startFrame) {
        std::uintptr_t returnAddress = frame[1];
        if (returnAddress == 0) break;
        addresses[count++] = returnAddress;
        auto caller = reinterpret_cast<const std::uintptr_t*>(frame[0]);
        if (caller <= frame || reinterpret_cast<std::uintptr_t>(caller) % sizeof(void*) != 0) break;
        frame = caller;
    }
    return count;
}

void StartPlatform(const void* frame) {
    startFrame = static_cast<const std::uintptr_t*>(frame);
    signal(SIGPIPE, SIG_IGN);
    InstallFaultHandlers();
}

PlatformHandle StandardHandle(StandardStream stream) {
    switch (stream) {
        case StandardStream::Input:
            return STDIN_FILENO;
        case StandardStream::Output:
            return STDOUT_FILENO;
        default:
            return STDERR_FILENO;
    }
}

std::int32_t ReadBytes(PlatformHandle handle, char* buffer, std::int32_t size,
                       std::uint16_t& error) {
    ssize_t count;
    do {
        count = read(static_cast<int>(handle), buffer, static_cast<std::size_t>(size));
    } while (count < 0 && errno == EINTR);
    if (count < 0) error = static_cast<std::uint16_t>(errno);
    return static_cast<std::int32_t>(count);
}

bool WriteBytes(PlatformHandle handle, const char* bytes, std::int32_t count) {
    ssize_t written;
    do {
        written = write(static_cast<int>(handle), bytes, static_cast<std::size_t>(count));
    } while (written < 0 && errno == EINTR);
    return written == count;
}

std::uint32_t TickCount() {
    timespec now;
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.tv_sec) * 1000 +
                                      static_cast<std::uint64_t>(now.tv_nsec) / 1000000);
}

void* AllocateBlock(std::size_t size) {
    return ::operator new(size, std::nothrow);
}

std::uintptr_t CodeBase() {
    return reinterpret_cast<std::uintptr_t>(__executable_start);
}

#ifdef PASIANSSI_COVERAGE
extern "C" void __gcov_dump();
#endif

void ExitWithStatus(std::uint32_t status) {
#ifdef PASIANSSI_COVERAGE
    __gcov_dump();  // _exit runs no exit handlers, and so would lose a coverage build's counts
#endif
    _exit(static_cast<int>(status));
}
