#include "kernel.h"

#include <hwy/targets.h>

#include <cstdint>
#include <cstring>
#include <utility>

namespace kernel {

namespace {

// Every position is exchanged with one drawn from the whole deck, in position order. The
// decks are shuffled side by side, so that the exchanges of one overlap those of the others,
// and the draws of eight decks are read in each load.
template <int kDecks>
void Shuffle(const BatchDraws& batch, int first, std::uint8_t (*decks)[kDeckCards]) {
    constexpr int kLoads = (kDecks + 7) / 8;
    for (int deck = 0; deck < kDecks; ++deck)
        for (int i = 0; i < kDeckCards; ++i) decks[deck][i] = static_cast<std::uint8_t>(i + 1);
    for (int i = 0; i < kDeckCards; ++i) {
        std::uint64_t draws[kLoads] = {};
        std::memcpy(draws, &batch.draws[i][first], kDecks);
        for (int deck = 0; deck < kDecks; ++deck)
            std::swap(decks[deck][i], decks[deck][draws[deck / 8] >> 8 * (deck % 8) & 0xFF]);
    }
}

}  // namespace

void ShuffleBatch(const BatchDraws& batch, int count, std::uint8_t (*decks)[kDeckCards]) {
    // With the draws read eight a load, 16 decks side by side shuffle fastest (NOTES.md).
    constexpr int kSideBySide = 16;
    int deal = 0;
    for (; deal + kSideBySide <= count; deal += kSideBySide)
        Shuffle<kSideBySide>(batch, deal, decks + deal);
    for (; deal < count; ++deal) Shuffle<1>(batch, deal, decks + deal);
}

// Highway's dispatch calls the best of the targets that are both built and supported, which is
// the first of this list.
std::vector<std::int64_t> KernelTargets() {
    return hwy::SupportedAndGeneratedTargets();
}

const char* KernelTarget() {
    return hwy::TargetName(KernelTargets().front());
}

void UseKernelTarget(std::int64_t target) {
    hwy::SetSupportedTargetsForTest(target);
}

}  // namespace kernel
