// The census kernel against the engine that plays any rules, from any bytes: a deck (a
// permutation the bytes choose, the deal of a tick or a fair deck) and up to four rule sets. The
// kernel plays the deck on every vector unit this machine has, under each rule set alone and,
// for deals of ticks and fair decks, under all of them in one sweep; every outcome must be the
// reference's.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <vector>

#include "fair.h"
#include "kernel.h"
#include "reference.h"
#include "rules_engine.h"

namespace {

// The fuzzer's bytes, taken from the front; zeros once they run out.
struct Bytes {
    const std::uint8_t* data;
    std::size_t size;

    std::uint8_t Next() {
        if (size == 0) return 0;
        --size;
        return *data++;
    }
    std::uint64_t Word(int bytes) {
        std::uint64_t word = 0;
        for (int i = 0; i < bytes; ++i) word = word << 8 | Next();
        return word;
    }
};

// Up to four rule sets, each of any slots and hidden cards that leave a card to the hand, and
// any pass limit or none.
std::vector<Rules> RuleSetsOf(Bytes& in) {
    std::vector<Rules> ruleSets;
    for (int count = 1 + in.Next() % 4; count > 0; --count) {
        Rules rules;
        rules.slots = in.Next() % kDeckCards;
        rules.hidden = in.Next() % (kDeckCards - rules.slots);
        rules.passes = in.Next() % (kMostPasses + 1);
        ruleSets.push_back(rules);
    }
    return ruleSets;
}

void Expect(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static bool prepared = (PrepareEngine(), true);
    (void)prepared;
    Bytes in{data, size};
    const int kind = in.Next() % 3;
    const std::vector<Rules> ruleSets = RuleSetsOf(in);
    const std::size_t sets = ruleSets.size();
    std::uint8_t deck[1][kDeckCards];
    const std::uint32_t tick = static_cast<std::uint32_t>(in.Word(4));
    const std::uint64_t seed = in.Word(8), index = in.Word(8);
    if (kind == 0) {
        std::iota(deck[0], deck[0] + kDeckCards, 1);
        for (int i = kDeckCards - 1; i > 0; --i)
            std::swap(deck[0][i], deck[0][in.Next() % (i + 1)]);
    } else if (kind == 1) {
        auto dealt = DeckOfTick(tick);
        std::copy(dealt.begin(), dealt.end(), deck[0]);
    } else {
        kernel::FairDeck(seed, index, deck[0]);
    }
    std::vector<DealOutcome> reference;
    for (const Rules& rules : ruleSets) reference.push_back(PlayByRules(deck[0], rules));
    for (std::int64_t target : kernel::KernelTargets()) {
        kernel::UseKernelTarget(target);
        std::vector<DealOutcome> swept(sets);
        if (kind == 1) kernel::SweepTicks(tick, 1, swept.data(), ruleSets);
        if (kind == 2) kernel::SweepFair(seed, index, 1, swept.data(), ruleSets);
        for (std::size_t r = 0; r < sets; ++r) {
            DealOutcome alone;
            kernel::PlayDecks(deck, 1, &alone, ruleSets[r]);
            Expect(alone == reference[r]);
            if (kind != 0) Expect(swept[r] == reference[r]);
        }
    }
    kernel::UseKernelTarget(0);
    return 0;
}
