// The program's own engine as the census uses it: the game that the first game of a run plays
// when its tick counter reads a given value, or when its shuffle hands over a given deck. It
// keeps the engine's global state, so one thread at a time may use it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "outcome.h"
#include "rules.h"

// Readies the engine for silent play of single deals; once per process.
void PrepareEngine();

// Plays the deal of tick, or a deck, silently and clears the table again.
DealOutcome PlayTickOnEngine(std::uint32_t tick);
DealOutcome PlayDeckOnEngine(const std::uint8_t deck[kDeckCards]);

// The deck that the program's shuffle makes for the first game of a run whose tick counter reads
// tick.
std::array<std::uint8_t, kDeckCards> DeckOfTick(std::uint32_t tick);

// The traced game of the deal of tick, or of a deck, byte for byte as the program writes it
// after the prompt; with another pass limit, as it would write it with that limit.
std::string TraceTick(std::uint32_t tick, int passes = kProgramRules.passes);
std::string TraceDeck(const std::uint8_t deck[kDeckCards], int passes = kProgramRules.passes);
