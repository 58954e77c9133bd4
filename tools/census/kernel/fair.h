// Fair decks: every order of the 56 cards equally likely, for the odds of the patience itself.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernel.h"

namespace kernel {

// Deck i of seed S is shuffled by Fisher-Yates with Lemire's unbiased bounded draws from
// xoshiro256** (Blackman and Vigna), whose state is outputs 4i + 1 .. 4i + 4 of SplitMix64
// seeded with S: it depends on S and i alone, the same on any machine.
void FairDecks(std::uint64_t seed, std::uint64_t first, std::size_t count,
               std::uint8_t (*decks)[kDeckCards]);

// The same decks one at a time, with no vector unit: the reference that the lanes are held to.
void FairDeck(std::uint64_t seed, std::uint64_t index, std::uint8_t deck[kDeckCards]);

constexpr std::uint64_t kFairGolden = 0x9E3779B97F4A7C15;

// SplitMix64's finaliser: a bijection of 64-bit words that spreads every bit over all of them.
constexpr std::uint64_t SplitMix64Finaliser(std::uint64_t x) {
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
    return x ^ (x >> 31);
}

}  // namespace kernel
