// Fair decks, their random words drawn in vector lanes: one lane a deck. The generator of a
// deck is xoshiro256**, whose steps are shifts, rotations and XORs, and a bounded draw below m
// (m at most 56) is the upper half of a 64-by-6-bit product, made of two 32-bit products. The
// rare draw that Lemire's method would draw again is told apart, and its deck made again by the
// scalar code, which the lanes equal draw for draw everywhere else.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "census/kernel/fair.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

#include <algorithm>
#include <bit>
#include <utility>

#include "fair.h"

namespace kernel::fair {
// The four words of the generator of deck `index`: SplitMix64 outputs 4 index + 1 .. 4 index + 4.
void SeedWords(std::uint64_t seed, std::uint64_t index, std::uint64_t words[4]);
}  // namespace kernel::fair

HWY_BEFORE_NAMESPACE();
namespace kernel::fair {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using D = hn::ScalableTag<std::uint64_t>;
using V = hn::Vec<D>;

constexpr int kVectors = 4;    // vectors of decks side by side
constexpr int kMostLanes = 8;  // in 512 bits
constexpr int kMostDecks = kVectors * kMostLanes;

template <int kBits>
HWY_INLINE V RotateLeft(V x) {
    return hn::RotateRight<64 - kBits>(x);  // one instruction on AVX-512
}

struct Generators {
    V s0[kVectors], s1[kVectors], s2[kVectors], s3[kVectors];
};

// xoshiro256**'s next word: rotl(s1 * 5, 7) * 9, with the products made of shifts.
HWY_INLINE V Next(Generators& g, int v) {
    V five = hn::Add(hn::ShiftLeft<2>(g.s1[v]), g.s1[v]);
    V rotated = RotateLeft<7>(five);
    V result = hn::Add(hn::ShiftLeft<3>(rotated), rotated);
    V t = hn::ShiftLeft<17>(g.s1[v]);
    g.s2[v] = hn::Xor(g.s2[v], g.s0[v]);
    g.s3[v] = hn::Xor(g.s3[v], g.s1[v]);
    g.s1[v] = hn::Xor(g.s1[v], g.s2[v]);
    g.s0[v] = hn::Xor(g.s0[v], g.s3[v]);
    g.s2[v] = hn::Xor(g.s2[v], t);
    g.s3[v] = RotateLeft<45>(g.s3[v]);
    return result;
}

// The upper and lower halves of word * range, for a range below 2^6: the product of each
// 32-bit half of the word with the range is below 2^38.
HWY_INLINE void Product([[maybe_unused]] D d, V word, std::uint32_t range, V& upper, V& lower) {
#if HWY_TARGET == HWY_SCALAR
    __extension__ using u128 = unsigned __int128;
    u128 product = u128{hn::GetLane(word)} * range;
    upper = hn::Set(d, static_cast<std::uint64_t>(product >> 64));
    lower = hn::Set(d, static_cast<std::uint64_t>(product));
#else
    const hn::Repartition<std::uint32_t, D> d32;
    const auto factor = hn::Set(d32, range);
    V low = hn::MulEven(hn::BitCast(d32, word), factor);
    V high = hn::MulEven(hn::BitCast(d32, hn::ShiftRight<32>(word)), factor);
    upper = hn::ShiftRight<32>(hn::Add(high, hn::ShiftRight<32>(low)));
    lower = hn::Add(hn::ShiftLeft<32>(high), low);
#endif
}

// Fisher-Yates by the draws, decks first .. first + kDecks - 1 of the group side by side, so
// that the exchanges of one overlap those of the others.
constexpr int kSideBySide = 4;

template <int kDecks>
HWY_INLINE void Shuffle(const std::uint64_t (*draws)[kMostDecks], int first,
                        std::uint8_t (*decks)[kDeckCards]) {
    for (int deck = 0; deck < kDecks; ++deck)
        for (int i = 0; i < kDeckCards; ++i)
            decks[first + deck][i] = static_cast<std::uint8_t>(i + 1);
    for (int k = kDeckCards - 1; k > 0; --k)
        for (int deck = 0; deck < kDecks; ++deck)
            std::swap(decks[first + deck][k], decks[first + deck][draws[k][first + deck]]);
}

void FairDecks(std::uint64_t seed, std::uint64_t first, std::size_t count,
               std::uint8_t (*decks)[kDeckCards]) {
    const D d;
    const int lanes = static_cast<int>(hn::Lanes(d));
    const int group = kVectors * lanes;
    alignas(64) std::uint64_t words[4][kMostDecks];
    alignas(64) std::uint64_t draws[kDeckCards][kMostDecks];
    for (std::size_t start = 0; start < count; start += static_cast<std::size_t>(group)) {
        int decksNow = static_cast<int>(std::min<std::size_t>(count - start, group));
        for (int j = 0; j < group; ++j) {
            std::uint64_t seedWords[4];
            SeedWords(seed, first + start + static_cast<std::size_t>(j), seedWords);
            for (int w = 0; w < 4; ++w) words[w][j] = seedWords[w];
        }
        Generators g;
        for (int v = 0; v < kVectors; ++v) {
            g.s0[v] = hn::Load(d, words[0] + v * lanes);
            g.s1[v] = hn::Load(d, words[1] + v * lanes);
            g.s2[v] = hn::Load(d, words[2] + v * lanes);
            g.s3[v] = hn::Load(d, words[3] + v * lanes);
        }
        // The least lower half of a product: below 64 only where some word is one that
        // Lemire's method may draw again.
        V least = hn::Set(d, ~std::uint64_t{0});
        for (int k = kDeckCards - 1; k > 0; --k) {
            for (int v = 0; v < kVectors; ++v) {
                V upper, lower;
                Product(d, Next(g, v), static_cast<std::uint32_t>(k + 1), upper, lower);
                hn::Store(upper, d, draws[k] + v * lanes);
                least = hn::Min(least, lower);
            }
        }
        int j = 0;
        for (; j + kSideBySide <= decksNow; j += kSideBySide)
            Shuffle<kSideBySide>(draws, j, decks + start);
        for (; j < decksNow; ++j) Shuffle<1>(draws, j, decks + start);
        if (!hn::AllTrue(d, hn::Ne(hn::ShiftRight<6>(least), hn::Zero(d))))
            for (int j = 0; j < decksNow; ++j)
                FairDeck(seed, first + start + static_cast<std::size_t>(j), decks[start + j]);
    }
}

}  // namespace HWY_NAMESPACE
}  // namespace kernel::fair
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kernel {

namespace {

std::uint64_t SplitMix64(std::uint64_t& state) {
    return SplitMix64Finaliser(state += kFairGolden);
}

struct Xoshiro256 {
    std::uint64_t s[4];

    std::uint64_t Next() {
        std::uint64_t result = std::rotl(s[1] * 5, 7) * 9;
        std::uint64_t t = s[1] << 17;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= t;
        s[3] = std::rotl(s[3], 45);
        return result;
    }

    // A value below range, every one equally likely: the upper half of a 128-bit product, with
    // the few products that would favour some values drawn again.
    std::uint64_t Below(std::uint64_t range) {
        __extension__ using u128 = unsigned __int128;
        u128 product = u128{Next()} * range;
        auto low = static_cast<std::uint64_t>(product);
        if (low < range) {
            std::uint64_t threshold = (0 - range) % range;
            while (low < threshold) {
                product = u128{Next()} * range;
                low = static_cast<std::uint64_t>(product);
            }
        }
        return static_cast<std::uint64_t>(product >> 64);
    }
};

}  // namespace

void fair::SeedWords(std::uint64_t seed, std::uint64_t index, std::uint64_t words[4]) {
    std::uint64_t state = seed + 4 * index * kFairGolden;
    for (int w = 0; w < 4; ++w) words[w] = SplitMix64(state);
}

void FairDeck(std::uint64_t seed, std::uint64_t index, std::uint8_t deck[kDeckCards]) {
    Xoshiro256 random;
    fair::SeedWords(seed, index, random.s);
    for (int i = 0; i < kDeckCards; ++i) deck[i] = static_cast<std::uint8_t>(i + 1);
    for (int k = kDeckCards - 1; k > 0; --k)
        std::swap(deck[k], deck[random.Below(static_cast<std::uint64_t>(k) + 1)]);
}

namespace fair {
HWY_EXPORT(FairDecks);
}  // namespace fair

void FairDecks(std::uint64_t seed, std::uint64_t first, std::size_t count,
               std::uint8_t (*decks)[kDeckCards]) {
    HWY_DYNAMIC_DISPATCH(fair::FairDecks)(seed, first, count, decks);
}

}  // namespace kernel
#endif
