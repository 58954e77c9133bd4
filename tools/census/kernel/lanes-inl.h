// Operations on lanes of 64-bit masks that play needs and Highway does not have, or has at a cost
// that play cannot pay on some vector unit.

// Highway includes this file once for each vector unit it builds the kernel for.
#if defined(CENSUS_KERNEL_LANES_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef CENSUS_KERNEL_LANES_INL_H_
#undef CENSUS_KERNEL_LANES_INL_H_
#else
#define CENSUS_KERNEL_LANES_INL_H_
#endif

#include <hwy/highway.h>

#include <bit>
#include <cstdint>
#include <cstring>

HWY_BEFORE_NAMESPACE();
namespace kernel::play_lanes {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using D = hn::ScalableTag<std::uint64_t>;
using V = hn::Vec<D>;
using M = hn::Mask<D>;

// A group of lanes is one vector of games; the steps of kGroups groups overlap (NOTES.md says
// what was measured).
constexpr int kGroupLanes = 8;  // at most, in 512 bits
constexpr int kGroups = 4;

// The lowest set bit of x alone.
HWY_INLINE V LowestBit(D d, V x) {
    return hn::And(x, hn::Sub(hn::Zero(d), x));
}

// The highest set bit of x alone, for an x of at most four bits (a few of the next cards): x
// as a floating value, its mantissa cleared, which rounding cannot carry into its exponent, is
// the power of two of its highest bit.
HWY_INLINE V HighestBit(D d, V x) {
    const hn::Rebind<double, D> df;
    const hn::RebindToSigned<D> di;
    V exponent = hn::And(hn::BitCast(d, hn::ConvertTo(df, hn::BitCast(di, x))),
                         hn::Set(d, 0xFFF0000000000000ull));
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX3
    // One instruction: a power of two below 2^63 needs none of the fix-up for values out of
    // range that Highway's conversion adds (four more).
    return V{_mm512_cvttpd_epi64(hn::BitCast(df, exponent).raw)};
#else
    return hn::BitCast(d, hn::ConvertTo(di, hn::BitCast(df, exponent)));
#endif
}

// All-ones lanes where a > b, for a and b below 2^63: b - a is then negative. The step keeps
// its conditions as such lanes, for logic and selects between vectors, three inputs at once.
// AVX-512 compares only into mask registers, and there a comparison costs play as much as three
// vector operations (NOTES.md), so it subtracts and spreads the sign instead.
HWY_INLINE V GreaterLanes(D d, V a, V b) {
    const hn::RebindToSigned<D> di;
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX3
    return hn::BitCast(d, hn::ShiftRight<63>(hn::BitCast(di, hn::Sub(b, a))));
#else
    return hn::VecFromMask(d, hn::RebindMask(d, hn::Gt(hn::BitCast(di, a), hn::BitCast(di, b))));
#endif
}

// x shifted left by kBits where the mask holds; AVX-512 does it in one instruction.
template <int kBits>
HWY_INLINE V ShiftLeftWhere(M mask, V x) {
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX3
    return V{_mm512_mask_slli_epi64(x.raw, mask.raw, x.raw, kBits)};
#else
    return hn::IfThenElse(mask, hn::ShiftLeft<kBits>(x), x);
#endif
}

HWY_INLINE std::uint64_t LaneBits(D d, M mask) {
    std::uint8_t bytes[8] = {};
    hn::StoreMaskBits(d, mask, bytes);
    std::uint64_t bits;
    std::memcpy(&bits, bytes, sizeof bits);
    return bits;
}

HWY_INLINE M LaneMask(D d, std::uint64_t bits) {
    std::uint8_t bytes[8];
    std::memcpy(bytes, &bits, sizeof bytes);
    return hn::LoadMaskBits(d, bytes);
}

// The lanes where `mask` holds take the values at `from` in order; the others keep theirs.
// AVX-512 loads a group's lanes whole and expands them in a register (vpexpandq from memory, as
// one instruction, is slower: NOTES.md); the other targets go lane by lane.
HWY_INLINE V ExpandLoad([[maybe_unused]] D d, M mask, V keep, const std::uint64_t* from) {
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX3
    return V{_mm512_mask_expand_epi64(keep.raw, mask.raw, _mm512_loadu_si512(from))};
#else
    alignas(64) std::uint64_t lanes[kGroupLanes];
    hn::Store(keep, d, lanes);
    for (std::uint64_t bits = LaneBits(d, mask); bits != 0; bits &= bits - 1)
        lanes[std::countr_zero(bits)] = *from++;
    return hn::Load(d, lanes);
#endif
}

}  // namespace HWY_NAMESPACE
}  // namespace kernel::play_lanes
HWY_AFTER_NAMESPACE();

#endif
