// The program run inside the fuzzer's own process: a platform of its own behind the platform
// seam, with the answers and the tick taken from the fuzzer's input, what the program writes kept
// in bounded buffers, card memory counted, and the end of the run returning here instead of
// ending the process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

struct InProcessRun {
    int status;               // the exit status, or kCutOff
    std::string_view output;  // what it wrote to standard output, at most the limit
    std::string_view errors;  // what it wrote to standard error
    int cardRecords;          // the blocks of card memory it took
    std::vector<char> outputBytes, errorBytes;  // where the two are kept, until the next run
};

// The status of a run cut off at the start of a game past the cap: a run of silent games never
// ends by itself.
constexpr int kCutOff = -1;

// Runs the program into result, whose buffers are kept from run to run (a fresh buffer for every
// run costs more than the run), from a new process's state on answers, its games reading the ticks
// firstTick, firstTick + 2, ... (never the complement of the tick before, which would go on with
// the draws of the game before instead of seeding them anew); at most maxGames games and
// outputLimit bytes of output (a write past it fails, as a full disk would).
void RunInProcess(std::string_view answers, std::uint32_t firstTick, int maxGames,
                  std::size_t outputLimit, InProcessRun& result);
