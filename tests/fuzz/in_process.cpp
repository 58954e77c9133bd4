#include "in_process.h"

#include <sanitizer/asan_interface.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "main/main_loop.h"
#include "runtime/console.h"
#include "runtime/platform.h"
#include "runtime/process.h"

namespace {

// What a run has written to one stream, into a buffer of its limit's size.
struct Written {
    char* bytes;
    std::size_t size;
    std::size_t limit;
};

// The run under way: what it reads, what it has written and taken, and where it ends.
struct Run {
    std::string_view answers;
    std::size_t read = 0;
    std::uint32_t tick = 0;
    int games = 0;
    int maxGames = 0;
    Written output, errors;
    InProcessRun* result;
    std::jmp_buf end;
};
Run* run = nullptr;

// Card memory, kept from run to run: a fresh block from malloc costs more than the game that takes
// it. The blocks are handed out in order from one run to the next and poisoned between runs, so a
// block used after its run ends is still caught, and one used past its end as well. They are held
// in plain data, never destroyed, so that they stay reachable to the end of the process.
struct Block {
    void* bytes;
    std::size_t size;
};
constexpr std::size_t kMostBlocks = 4096;  // a run that takes more leaks card records
Block blocks[kMostBlocks];
std::size_t blocksMade = 0;
std::size_t blocksTaken = 0;

// More than the program ever writes to standard error: a report of a run-time error.
constexpr std::size_t kErrorLimit = 4096;

}  // namespace

void StartPlatform(const void*) {}

PlatformHandle StandardHandle(StandardStream stream) {
    return static_cast<PlatformHandle>(stream);
}

std::int32_t ReadBytes(PlatformHandle, char* buffer, std::int32_t size, std::uint16_t&) {
    std::string_view rest = run->answers.substr(run->read);
    auto count = std::min(rest.size(), static_cast<std::size_t>(size));
    std::memcpy(buffer, rest.data(), count);
    run->read += count;
    return static_cast<std::int32_t>(count);
}

bool WriteBytes(PlatformHandle handle, const char* bytes, std::int32_t count) {
    bool toOutput = handle == static_cast<PlatformHandle>(StandardStream::Output);
    Written& to = toOutput ? run->output : run->errors;
    auto size = static_cast<std::size_t>(count);
    if (size > to.limit - to.size) return false;
    std::memcpy(to.bytes + to.size, bytes, size);
    to.size += size;
    return true;
}

// Read once at the start of every game: past the cap, what was written is handed over and the
// run ends.
std::uint32_t TickCount() {
    if (++run->games > run->maxGames) {
        WriteOut(output);
        std::longjmp(run->end, 1);
    }
    std::uint32_t tick = run->tick;
    run->tick += 2;
    return tick;
}

void* AllocateBlock(std::size_t size) {
    if (blocksTaken == kMostBlocks) std::abort();
    if (blocksTaken == blocksMade) blocks[blocksMade++] = {std::malloc(size), size};
    Block& block = blocks[blocksTaken++];
    if (block.size != size) {
        std::free(block.bytes);
        block = {std::malloc(size), size};
    }
    ASAN_UNPOISON_MEMORY_REGION(block.bytes, size);
    return block.bytes;
}

int EnclosingCalls(const void*, std::uintptr_t[], int) {
    return 0;
}

std::uintptr_t CodeBase() {
    return 0;
}

void RaiseRunTimeError(std::uint16_t number) {
    RunTimeError(number, __builtin_return_address(0), nullptr);
}

void ExitWithStatus(std::uint32_t status) {
    run->result->status = static_cast<int>(status);
    std::longjmp(run->end, 1);
}

void RunInProcess(std::string_view answers, std::uint32_t firstTick, int maxGames,
                  std::size_t outputLimit, InProcessRun& result) {
    Run current;
    current.answers = answers;
    current.tick = firstTick;
    current.maxGames = maxGames;
    if (result.outputBytes.size() < outputLimit) result.outputBytes.resize(outputLimit);
    if (result.errorBytes.size() < kErrorLimit) result.errorBytes.resize(kErrorLimit);
    current.output = {result.outputBytes.data(), 0, outputLimit};
    current.errors = {result.errorBytes.data(), 0, kErrorLimit};
    blocksTaken = 0;
    current.result = &result;
    result.status = kCutOff;
    run = &current;
    // Nothing with a destructor lives between here and the longjmp back.
    if (setjmp(current.end) == 0) {
        ResetProgramState();
        RunProgram(MainLoop);
    }
    result.output = {current.output.bytes, current.output.size};
    result.errors = {current.errors.bytes, current.errors.size};
    result.cardRecords = static_cast<int>(blocksTaken);
    for (std::size_t i = 0; i < blocksTaken; ++i)
        ASAN_POISON_MEMORY_REGION(blocks[i].bytes, blocks[i].size);
    run = nullptr;
}
