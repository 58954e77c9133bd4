// The draws of a batch of deals, in vector lanes: one lane a deal. The seeding chain of MT19937
// is a run of dependent steps, so several vectors of chains go side by side to keep the
// multipliers busy. A deal's 56 draws need only words 0..56 and 397..452 of its chain: output k
// mixes words k, k + 1 and 397 + k, and is made as soon as word 397 + k exists.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "census/kernel/draws.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

#include <array>
#include <cstdint>

#include "kernel.h"

HWY_BEFORE_NAMESPACE();
namespace kernel::draws {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

constexpr int kChains = 16;  // vectors of chains in flight: 8 are slower (NOTES.md)
constexpr std::uint32_t kShift = 397;
constexpr std::uint32_t kLastWord = kShift + kDeckCards - 1;

template <class D, class V>
HWY_INLINE V SeedStep(D d, V word, std::uint32_t i) {
    return hn::Add(hn::Mul(hn::Set(d, 1812433253u), hn::Xor(word, hn::ShiftRight<30>(word))),
                   hn::Set(d, i));
}

// The part of regenerated word k that words k and k + 1 give: all but the XOR with word 397 + k.
template <class D, class V>
HWY_INLINE V Mixed(D d, V word, V nextWord) {
    const V upperBit = hn::Set(d, 0x80000000u);
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX3
    // A select of bits, one vpternlogd; elsewhere Highway's selects take whole lanes.
    V y = hn::IfVecThenElse(upperBit, word, nextWord);
#else
    V y = hn::Or(hn::And(word, upperBit), hn::AndNot(upperBit, nextWord));
#endif
    y = hn::ShiftRight<1>(y);
    return hn::IfThenElse(hn::TestBit(nextWord, hn::Set(d, 1u)),
                          hn::Xor(y, hn::Set(d, 0x9908B0DFu)), y);
}

// Tempers an output and maps it to 0..55 as Random(56) does: the upper half of the 64-bit
// product 56 × y, stored as a byte at `to`. Vector units multiply the even lanes into 64 bits
// (vpmuludq), so the odd lanes are multiplied apart and the upper halves gathered: four
// operations, where staying within 32 bits, as 7 × (y >> 29) + (7 × (y mod 2^29)) >> 29, takes
// eight, and the bytes come with the gathering.
template <class D, class V>
HWY_INLINE void Draw(D d, V y, std::uint8_t* to) {
    y = hn::Xor(y, hn::ShiftRight<11>(y));
    y = hn::Xor(y, hn::And(hn::ShiftLeft<7>(y), hn::Set(d, 0x9D2C5680u)));
    y = hn::Xor(y, hn::And(hn::ShiftLeft<15>(y), hn::Set(d, 0xEFC60000u)));
    y = hn::Xor(y, hn::ShiftRight<18>(y));
    const hn::Rebind<std::uint8_t, D> d8;
#if HWY_TARGET == HWY_SCALAR  // no 64-bit products of 32-bit lanes
    V seven = hn::Set(d, 7u);
    V whole = hn::Mul(seven, hn::ShiftRight<29>(y));
    V part = hn::ShiftRight<29>(hn::Mul(seven, hn::And(y, hn::Set(d, 0x1FFFFFFFu))));
    hn::StoreU(hn::DemoteTo(d8, hn::BitCast(hn::RebindToSigned<D>(), hn::Add(whole, part))), d8,
               to);
#else
    const hn::Repartition<std::uint64_t, D> d64;
    const V cards = hn::Set(d, static_cast<std::uint32_t>(kDeckCards));
    auto upper = [&](V x) { return hn::BitCast(d, hn::ShiftRight<32>(hn::BitCast(d64, x))); };
    V even = hn::BitCast(d, hn::MulEven(y, cards));
    V odd = hn::BitCast(d, hn::MulEven(upper(y), cards));
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX3_DL
    // One permute of bytes (VBMI) gathers the draws from both.
    alignas(64) static constexpr auto kUppers = [] {
        std::array<std::uint8_t, 64> index{};
        for (int lane = 0; lane < 16; ++lane)
            index[lane] = static_cast<std::uint8_t>((lane % 2) * 64 + (lane / 2) * 8 + 4);
        return index;
    }();
    __m512i draws = _mm512_permutex2var_epi8(even.raw, _mm512_load_si512(kUppers.data()), odd.raw);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm512_castsi512_si128(draws));
#else
    V draws = hn::OddEven(odd, upper(even));
    hn::StoreU(hn::DemoteTo(d8, hn::BitCast(hn::RebindToSigned<D>(), draws)), d8, to);
#endif
#endif
}

void DrawBatch(std::uint32_t first, BatchDraws& batch) {
    const hn::ScalableTag<std::uint32_t> d;
    using V = hn::Vec<decltype(d)>;
    const int lanes = static_cast<int>(hn::Lanes(d));
    for (int group = 0; group < kBatchDeals; group += kChains * lanes) {
        V word[kChains];
        for (int c = 0; c < kChains; ++c)
            word[c] = hn::Iota(d, first + static_cast<std::uint32_t>(group + c * lanes));
        for (std::uint32_t i = 1; i <= kDeckCards; ++i) {
            for (int c = 0; c < kChains; ++c) {
                V previous = word[c];
                word[c] = SeedStep(d, word[c], i);
                hn::Store(Mixed(d, previous, word[c]), d, &batch.mixed[i - 1][group + c * lanes]);
            }
        }
        for (std::uint32_t i = kDeckCards + 1; i < kShift; ++i)
            for (int c = 0; c < kChains; ++c) word[c] = SeedStep(d, word[c], i);
        for (std::uint32_t i = kShift; i <= kLastWord; ++i) {
            // Unrolled, so that the chains stay in registers rather than in an array in memory.
#pragma GCC unroll 16
            for (int c = 0; c < kChains; ++c) {
                word[c] = SeedStep(d, word[c], i);
                const int deal = group + c * lanes;
                Draw(d, hn::Xor(word[c], hn::Load(d, &batch.mixed[i - kShift][deal])),
                     &batch.draws[i - kShift][deal]);
            }
        }
    }
}

}  // namespace HWY_NAMESPACE
}  // namespace kernel::draws
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kernel {

namespace draws {
HWY_EXPORT(DrawBatch);
}  // namespace draws

void DrawBatch(std::uint32_t first, BatchDraws& batch) {
    HWY_DYNAMIC_DISPATCH(draws::DrawBatch)(first, batch);
}

}  // namespace kernel
#endif
