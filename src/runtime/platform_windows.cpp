// The platform on Windows, by the calls the program was written for: GetStdHandle once for each
// standard handle, ReadFile and WriteFile, GetLastError after a failed read, GetConsoleMode and
// GetConsoleOutputCP after a short write, HeapAlloc on the process heap, GetTickCount and
// ExitProcess; processor faults arrive as structured exceptions.
#include <windows.h>

#include "runtime/platform.h"
#include "runtime/process.h"
#include "runtime/windows_calls.h"

WindowsCalls& Calls() {
    static WindowsCalls calls = {::ReadFile,       ::WriteFile,          ::GetLastError,
                                 ::GetConsoleMode, ::GetConsoleOutputCP, ::HeapAlloc};
    return calls;
}

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

const void* startFrame = nullptr;

// Where a run-time error was raised, or a fault happened: the registers there. Windows keeps
// no chain of frame pointers; its unwinder walks the calls from the registers and the unwind
// tables of the code.
CONTEXT errorContext;

// The registers as they are after the active call of context returns. False at the outermost.
bool Unwind(CONTEXT& context) {
    DWORD64 imageBase;
    PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(context.Rip, &imageBase, nullptr);
    if (function == nullptr) {  // a leaf: the return address is on top of the stack
        context.Rip = *reinterpret_cast<const DWORD64*>(context.Rsp);
        context.Rsp += 8;
    } else {
        void* handlerData;
        DWORD64 establisherFrame;
        RtlVirtualUnwind(UNW_FLAG_NHANDLER, imageBase, context.Rip, function, &context,
                         &handlerData, &establisherFrame, nullptr);
    }
    return context.Rip != 0;
}

constexpr DWORD kBrokenPipe = 109;  // ERROR_BROKEN_PIPE: the writer of the input has gone

// The number a failed read leaves in ioError, by the platform's error code.
std::uint16_t ReadErrorNumber(DWORD code) {
    if (code >= 19 && code <= 31) return static_cast<std::uint16_t>(code + 131);
    switch (code) {
        case 32:
        case 145:
        case 183:
            return 5;
        case 112:
            return 101;
        case 206:
            return 3;
        default:
            return static_cast<std::uint16_t>(code);
    }
}

// Consoles with these output code pages count characters, not bytes, in what a write took.
bool CountsCharacters(UINT codePage) {
    switch (codePage) {
        case 1200:
        case 1201:
        case 12000:
        case 12001:
        case 65000:
        case 65001:
            return true;
        default:
            return false;
    }
}

bool IsProcessorFault(DWORD code) {
    switch (code) {
        case EXCEPTION_ACCESS_VIOLATION:
        case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
        case EXCEPTION_DATATYPE_MISALIGNMENT:
        case EXCEPTION_FLT_DENORMAL_OPERAND:
        case EXCEPTION_FLT_DIVIDE_BY_ZERO:
        case EXCEPTION_FLT_INEXACT_RESULT:
        case EXCEPTION_FLT_INVALID_OPERATION:
        case EXCEPTION_FLT_OVERFLOW:
        case EXCEPTION_FLT_STACK_CHECK:
        case EXCEPTION_FLT_UNDERFLOW:
        case EXCEPTION_ILLEGAL_INSTRUCTION:
        case EXCEPTION_IN_PAGE_ERROR:
        case EXCEPTION_INT_DIVIDE_BY_ZERO:
        case EXCEPTION_INT_OVERFLOW:
        case EXCEPTION_PRIV_INSTRUCTION:
        case EXCEPTION_STACK_OVERFLOW:
            return true;
        default:
            return false;
    }
}

std::uint16_t FaultNumber(DWORD code) {
    switch (code) {
        case EXCEPTION_INT_DIVIDE_BY_ZERO:
            return kDivisionByZero;
        case EXCEPTION_STACK_OVERFLOW:
            return kStackOverflow;
        case EXCEPTION_FLT_OVERFLOW:
            return kFloatOverflow;
        case EXCEPTION_FLT_UNDERFLOW:
            return kFloatUnderflow;
        case EXCEPTION_FLT_INVALID_OPERATION:
            return kFloatInvalid;
        case EXCEPTION_FLT_DIVIDE_BY_ZERO:
            return kFloatDivisionByZero;
        case EXCEPTION_ACCESS_VIOLATION:
            return kAccessViolation;
        default:
            return kOtherFault;
    }
}

alignas(16) char faultStack[65536];
std::uint16_t faultNumber;
const void* faultPlace;

[[noreturn]] void ReportFault() {
    RunTimeError(faultNumber, faultPlace, &errorContext);
}

// A processor fault ends the run like any run-time error, at the faulting instruction. The
// program handles no exception of its own, so the first word of a fault is the last. The report
// is written on a stack of its own: a stack overflow leaves too little of the program's.
LONG WINAPI OnFault(EXCEPTION_POINTERS* fault) {
    DWORD code = fault->ExceptionRecord->ExceptionCode;
    if (!IsProcessorFault(code)) return EXCEPTION_CONTINUE_SEARCH;
    errorContext = *fault->ContextRecord;
    faultNumber = FaultNumber(code);
    faultPlace = fault->ExceptionRecord->ExceptionAddress;
    asm volatile("mov %0, %%rsp\n\tsub $32, %%rsp\n\tcall *%1"  // 32 bytes of home space
                 :
                 : "r"(faultStack + sizeof faultStack), "r"(ReportFault)
                 : "memory");
    __builtin_unreachable();
}

}  // namespace

void RaiseRunTimeError(std::uint16_t number) {
    RtlCaptureContext(&errorContext);
    Unwind(errorContext);  // to the caller, at the point it has reached
    RunTimeError(number, reinterpret_cast<const void*>(errorContext.Rip), &errorContext);
}

int EnclosingCalls(const void* position, std::uintptr_t addresses[], int max) {
    if (position == nullptr) return 0;
    CONTEXT context = *static_cast<const CONTEXT*>(position);
    int count = 0;
    while (count < max && Unwind(context) && context.Rsp <= reinterpret_cast<DWORD64>(startFrame))
        addresses[count++] = context.Rip;
    return count;
}

void StartPlatform(const void* frame) {
    startFrame = frame;
    AddVectoredExceptionHandler(1, OnFault);
}

PlatformHandle StandardHandle(StandardStream stream) {
    DWORD which = stream == StandardStream::Input    ? STD_INPUT_HANDLE
                  : stream == StandardStream::Output ? STD_OUTPUT_HANDLE
                                                     : STD_ERROR_HANDLE;
    return reinterpret_cast<PlatformHandle>(GetStdHandle(which));
}

std::int32_t ReadBytes(PlatformHandle handle, char* buffer, std::int32_t size,
                       std::uint16_t& error) {
    DWORD count = 0;
    if (Calls().readFile(reinterpret_cast<HANDLE>(handle), buffer, static_cast<DWORD>(size), &count,
                         nullptr))
        return static_cast<std::int32_t>(count);
    DWORD code = Calls().getLastError();
    if (code == kBrokenPipe) return 0;
    error = ReadErrorNumber(code);
    return -1;
}

bool WriteBytes(PlatformHandle handle, const char* bytes, std::int32_t count) {
    DWORD written = 0;
    auto console = reinterpret_cast<HANDLE>(handle);
    if (!Calls().writeFile(console, bytes, static_cast<DWORD>(count), &written, nullptr))
        return false;
    if (written == static_cast<DWORD>(count)) return true;
    DWORD mode;
    return Calls().getConsoleMode(console, &mode) && CountsCharacters(Calls().getConsoleOutputCP());
}

std::uint32_t TickCount() {
    return GetTickCount();
}

void* AllocateBlock(std::size_t size) {
    return Calls().heapAlloc(GetProcessHeap(), 0, size);
}

std::uintptr_t CodeBase() {
    return reinterpret_cast<std::uintptr_t>(&__ImageBase);
}

void ExitWithStatus(std::uint32_t status) {
    ExitProcess(status);
}
