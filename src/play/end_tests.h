// How a game ends, and the play loop that runs until it does.
#pragma once

#include <cstdint>

// The pass through the hand after which it is not turned again: the fifth in the program. The
// census changes it to trace games by other rules.
extern std::uint8_t lastPass;

// Every foundation has reached rank 15.
bool AllComplete();

// The last pass (lastPass) is over and no card can move.
bool TooManyRounds();

// The next card of every suit lies in piilopino, out of reach.
bool NextCardsHidden();

enum class Ending { PassLimit, Won, NextCardsHidden };

// Which test ended the game, asked in the order that decides the verdict.
Ending GameEnding();

// Plays a freshly dealt table until one of the three tests holds. Returns the number of
// iterations of the play loop, at most 60.
int PlayGame();
