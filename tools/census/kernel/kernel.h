// The census kernel: the outcome of a deal worked out from its order of cards alone, many deals
// side by side in vector lanes, with the table held as bit masks instead of piles of records.
// It keeps no global state, so any number of threads may use it at once. Its results equal
// those of the program's own engine deal by deal; the census checks that again on every run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "outcome.h"
#include "rules.h"
#include "table/cards.h"

namespace kernel {

// How a game is held in a lane, and the step that plays it: step-inl.h. What play costs, and what
// was tried and kept or dropped, with figures: NOTES.md beside this file.

// The outcomes of the deals of ticks first .. first + count - 1 (modulo 2^32), each the first
// game of a run whose tick counter reads that tick.
void PlayTicks(std::uint32_t first, std::uint32_t count, DealOutcome* outcomes,
               const Rules& rules = kProgramRules);

// Plays decks, each given as above.
void PlayDecks(const std::uint8_t (*decks)[kDeckCards], std::size_t count, DealOutcome* outcomes,
               const Rules& rules = kProgramRules);

// The outcomes of fair decks first .. first + count - 1 of the seed (fair.h), each dealt as play
// needs it.
void PlayFair(std::uint64_t seed, std::uint64_t first, std::size_t count, DealOutcome* outcomes,
              const Rules& rules = kProgramRules);

// The outcomes of the same deals under each of several rule sets, those of rule set r from
// outcomes + r * count: each deal is drawn, shuffled and prepared once for all of them.
void SweepTicks(std::uint32_t first, std::uint32_t count, DealOutcome* outcomes,
                std::span<const Rules> ruleSets);
void SweepFair(std::uint64_t seed, std::uint64_t first, std::size_t count, DealOutcome* outcomes,
               std::span<const Rules> ruleSets);

// The draws Random(56) of a batch of deals of consecutive ticks, draw k of deal d at
// draws[k][d], and the decks that the shuffle makes of the draws of the batch's first deals. A
// draw is a byte, so that the shuffle reads those of eight decks in one load.
constexpr int kBatchDeals = 256;
struct BatchDraws {
    // A row is a little longer than the batch, so that the 56 draws of a deal, one a row, do
    // not all fall into the few sets of the first-level cache that a stride of a power of two
    // reaches.
    alignas(64) std::uint8_t draws[kDeckCards][kBatchDeals + 64];
    // Where the draws are made: of each regenerated word, what words k and k + 1 give.
    alignas(64) std::uint32_t mixed[kDeckCards][kBatchDeals + 16];
};
void DrawBatch(std::uint32_t first, BatchDraws& batch);
void ShuffleBatch(const BatchDraws& batch, int count, std::uint8_t (*decks)[kDeckCards]);

// The vector units the kernel is built for and this processor has, one bit each as Highway
// numbers them, the widest first; the one in use, by name; and a way to choose another (0: the
// widest again).
std::vector<std::int64_t> KernelTargets();
const char* KernelTarget();
void UseKernelTarget(std::int64_t target);

}  // namespace kernel
