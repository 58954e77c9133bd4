#include "in_process.h"

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "main/main_loop.h"
#include "runtime/console.h"
#include "runtime/platform.h"
#include "runtime/process.h"

namespace {

// The run under way: what it reads, what it has written and taken, and where it ends.
struct Run {
    std::string_view answers;
    std::size_t read = 0;
    std::uint32_t tick = 0;
    int games = 0;
    int maxGames = 0;
    std::size_t outputLimit = 0;
    InProcessRun* result;
    std::jmp_buf end;
};
Run* run = nullptr;
std::vector<void*> blocks;  // of card memory, the run's; kept from run to run for its capacity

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
    std::string& to = toOutput ? run->result->output : run->result->errors;
    std::size_t limit = toOutput ? run->outputLimit : kErrorLimit;
    if (to.size() + static_cast<std::size_t>(count) > limit) return false;
    to.append(bytes, static_cast<std::size_t>(count));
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
    void* block = std::malloc(size);
    blocks.push_back(block);
    return block;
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
    current.outputLimit = outputLimit;
    blocks.clear();
    current.result = &result;
    result.status = kCutOff;
    result.output.clear();
    result.output.reserve(outputLimit);
    result.errors.clear();
    run = &current;
    // Nothing with a destructor lives between here and the longjmp back.
    if (setjmp(current.end) == 0) {
        ResetProgramState();
        RunProgram(MainLoop);
    }
    result.cardRecords = static_cast<int>(blocks.size());
    for (void* block : blocks) std::free(block);
    run = nullptr;
}
