// What the census keeps of one deal: how its game ended, how far it got, how long it took.
#pragma once

#include <cstdint>

#include "play/end_tests.h"

// How a game ends: by one of the program's end tests, or stuck: under rules with no limit on
// the passes, a pass through the hand that played no card would be played again forever.
enum class GameEnd : std::uint8_t { PassLimit, Won, NextCardsHidden, Stuck };
constexpr int kEndings = 4;

// The program's endings are the first three, in its order.
static_assert(static_cast<int>(GameEnd::PassLimit) == static_cast<int>(Ending::PassLimit) &&
              static_cast<int>(GameEnd::Won) == static_cast<int>(Ending::Won) &&
              static_cast<int>(GameEnd::NextCardsHidden) ==
                  static_cast<int>(Ending::NextCardsHidden));

// The longest game the program's rules allow, in iterations of the play loop.
constexpr int kProgramMostIterations = 60;

struct DealOutcome {
    GameEnd ending;
    std::uint8_t cardsPlayed;  // to the foundations, 0..56
    std::uint16_t iterations;  // of the play loop, at most kProgramMostIterations
    std::uint8_t pass;         // kierros when the game ended

    bool operator==(const DealOutcome&) const = default;
};

// How each ending is named, indexed by GameEnd: in the text report, as the key of the JSON
// report, and by --list.
struct EndingNames {
    const char* label;
    const char* key;
    const char* listed;
};
constexpr EndingNames kEndingNames[kEndings] = {{"pass limit reached", "passLimit", "pass-limit"},
                                                {"won", "won", "won"},
                                                {"next cards hidden", "hidden", "hidden"},
                                                {"stuck", "stuck", "stuck"}};
