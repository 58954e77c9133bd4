// What every part of the census shares: how a deck is numbered, the rules a deal is played by,
// and which endings they allow.
#pragma once

#include "outcome.h"
#include "table/cards.h"

// A deck is the card number at each deck position, top card first. Card numbers run 1..56 by
// suit, then rank: hertta 2..15 are 1..14, ruutu 15..28, risti 29..42, pata 43..56, so that a
// card's number is (suit - 1) * 14 + rank - 1 and the card one rank up is the next number,
// except after rank 15.

// The rules a game is played by: the program's, or others, to learn what each rule is worth.
// The deal lays deck positions 1..slots into apurivi, the next `hidden` into piilopino (the last
// of them on top) and the rest into kasipakka (the next position on top); play is the
// program's, with `passes` passes through the hand in place of five.
constexpr int kUnlimitedPasses = 0;
constexpr int kMostPasses = 99;

struct Rules {
    int passes = kPasses;  // 1..kMostPasses, or kUnlimitedPasses
    int hidden = kHiddenCards;
    int slots = kSlots;

    bool operator==(const Rules&) const = default;
};

constexpr Rules kProgramRules{};

// Only a pass limit ends a game at it, and only no limit leaves a game stuck.
constexpr bool CanEnd(const Rules& rules, GameEnd ending) {
    if (ending == GameEnd::PassLimit) return rules.passes != kUnlimitedPasses;
    if (ending == GameEnd::Stuck) return rules.passes == kUnlimitedPasses;
    return true;
}

// The deal leaves at least one card in the hand.
constexpr bool Dealable(const Rules& rules) {
    return rules.slots >= 0 && rules.hidden >= 0 && rules.slots + rules.hidden < kDeckCards;
}
