// Decks made ready for the lanes: of each deck, the position of every card's successor in bit
// planes and the positions of the first next cards, in the encoding of step-inl.h.

// Highway includes this file once for each vector unit it builds the kernel for.
#if defined(CENSUS_KERNEL_PREPARE_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef CENSUS_KERNEL_PREPARE_INL_H_
#undef CENSUS_KERNEL_PREPARE_INL_H_
#else
#define CENSUS_KERNEL_PREPARE_INL_H_
#endif

#include <hwy/highway.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "census/kernel/lanes-inl.h"
#include "census/kernel/step-inl.h"
#include "kernel.h"

HWY_BEFORE_NAMESPACE();
namespace kernel::play_lanes {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// The bit planes of 64 bytes: bit p of plane k is bit k of byte p.
HWY_INLINE void BitPlanes(const std::uint8_t bytes[64], std::uint64_t planes[], int count) {
#if HWY_TARGET == HWY_SCALAR
    for (int k = 0; k < count; ++k) {
        planes[k] = 0;
        for (int p = 0; p < 64; ++p) planes[k] |= std::uint64_t{bytes[p] >> k & 1u} << p;
    }
#else
    const hn::ScalableTag<std::uint8_t> d8;
    const std::size_t lanes = hn::Lanes(d8);
    for (int k = 0; k < count; ++k) {
        std::uint8_t bits[8];
        for (std::size_t p = 0; p < 64; p += lanes) {
            auto bit = hn::Set(d8, static_cast<std::uint8_t>(1u << k));
            hn::StoreMaskBits(d8, hn::TestBit(hn::LoadU(d8, bytes + p), bit), bits + p / 8);
        }
        std::memcpy(&planes[k], bits, sizeof bits);
    }
#endif
}

// The card number one rank up in the same suit, by card number; after rank 15, a number past
// the deck's for the suit complete, whose position is kCompletePosition + the suit's index.
constexpr int kCompleteNumber = kDeckCards + 1;
constexpr auto kSuccessorNumber = [] {
    std::array<std::uint8_t, 64> successor{};
    for (int number = 1; number <= kDeckCards; ++number)
        successor[number] = static_cast<std::uint8_t>(
            number % kRanks == 0 ? kCompleteNumber + number / kRanks - 1 : number + 1);
    return successor;
}();

// The positions by card number that no deck changes: those of the suits complete; 0 for none.
constexpr auto kPositionsPastTheDeck = [] {
    std::array<std::uint8_t, 64> position{};
    for (int suit = 0; suit < kSuits; ++suit)
        position[kCompleteNumber + suit] = static_cast<std::uint8_t>(kCompletePosition + suit);
    return position;
}();

// The deck position of the successor of the card at each position.
HWY_INLINE void Successors(const std::uint8_t deck[kDeckCards], const std::uint8_t positionOf[64],
                           std::uint8_t successors[64]) {
    for (int position = 0; position < kDeckCards; ++position)
        successors[position] = positionOf[kSuccessorNumber[deck[position]]];
}

// The card numbers of rank 2, the first next card of each suit.
constexpr std::uint64_t kFirstNumbers = [] {
    std::uint64_t numbers = 0;
    for (int first = 1; first < kDeckCards; first += kRanks) numbers |= std::uint64_t{1} << first;
    return numbers;
}();

// The decks prepared for play and waiting for a lane, in the order of the run, laid out so that
// a group of lanes loads the next few in one go: of waiting deck i, the successor planes, the
// next cards and the address of its outcome. There is room for a batch and the leftovers of the
// one before, or for the decks of a sweep's chunk, and past them for the group's loads, which
// read a group's lanes whole. Only the part in use is ever touched.
constexpr int kSweepDeals = 16 * kBatchDeals;
constexpr int kWaitingRoom = kSweepDeals + kGroups * kGroupLanes + kGroupLanes;
struct Waiting {
    alignas(64) std::uint64_t plane[kSuccessorPlanes][kWaitingRoom];
    alignas(64) std::uint64_t next[kWaitingRoom];
    alignas(64) std::uint64_t outcome[kWaitingRoom];
    int count = 0;  // decks taken .. count - 1 wait
    int taken = 0;
};

// Prepares kDecks decks side by side into waiting decks at .. at + kDecks - 1: the card
// positions of each are stored a byte at a time, and read back whole, which waits for the
// stores; side by side, the waits overlap.
template <int kDecks>
void Prepare(const std::uint8_t (*decks)[kDeckCards], DealOutcome* outcomes, Waiting& w, int at) {
    alignas(64) std::uint8_t positionOf[kDecks][64];  // by card number
    for (int i = 0; i < kDecks; ++i)
        std::memcpy(positionOf[i], kPositionsPastTheDeck.data(), sizeof positionOf[i]);
    for (int position = 0; position < kDeckCards; ++position)
        for (int i = 0; i < kDecks; ++i)
            positionOf[i][decks[i][position]] = static_cast<std::uint8_t>(position);
    for (int i = 0; i < kDecks; ++i) {
        alignas(64) std::uint8_t successors[64] = {};
        Successors(decks[i], positionOf[i], successors);
        std::uint64_t planes[kSuccessorPlanes];
        BitPlanes(successors, planes, kSuccessorPlanes);
        for (int k = 0; k < kSuccessorPlanes; ++k) w.plane[k][at + i] = planes[k];
        std::uint64_t next = 0;
        for (std::uint64_t first = kFirstNumbers; first != 0; first &= first - 1)
            next |= std::uint64_t{1} << positionOf[i][std::countr_zero(first)];
        w.next[at + i] = next;
        w.outcome[at + i] = reinterpret_cast<std::uintptr_t>(outcomes + i);
    }
}

#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX3_DL
// AVX-512's own intrinsics, below: Debian's Highway (1.0.3) has no BitShuffle, which later
// releases add, and which would say vpshufbitqmb's gathering of the bit planes in Highway's
// words; the folds of lanes beside it are written for the same target alone.

// The Or of two choices of the 128-bit blocks of a and b, two of a's, then two of b's.
template <int kOne, int kOther>
HWY_INLINE __m512i OrOfBlocks(__m512i a, __m512i b) {
    return _mm512_or_si512(_mm512_shuffle_i64x2(a, b, kOne), _mm512_shuffle_i64x2(a, b, kOther));
}

// The Or of the eight lanes of each of six vectors, in every lane of its own, folded two and
// three vectors at a time: fewer instructions than folding each alone.
HWY_INLINE void OrsOfLanes(const __m512i x[6], __m512i ors[6]) {
    constexpr int kLowerHalves = _MM_SHUFFLE(1, 0, 1, 0), kUpperHalves = _MM_SHUFFLE(3, 2, 3, 2);
    // Of x[0] in the lower half, x[1] in the upper, and so on.
    __m512i ab = OrOfBlocks<kLowerHalves, kUpperHalves>(x[0], x[1]);
    __m512i cd = OrOfBlocks<kLowerHalves, kUpperHalves>(x[2], x[3]);
    __m512i ef = OrOfBlocks<kLowerHalves, kUpperHalves>(x[4], x[5]);
    // Of x[0] .. x[3] a block each; of x[4] and x[5] two blocks each.
    __m512i abcd = OrOfBlocks<_MM_SHUFFLE(2, 0, 2, 0), _MM_SHUFFLE(3, 1, 3, 1)>(ab, cd);
    __m512i eeff = _mm512_or_si512(ef, _mm512_shuffle_i64x2(ef, ef, _MM_SHUFFLE(2, 3, 0, 1)));
    // Both lanes of a block the same.
    abcd = _mm512_or_si512(abcd, _mm512_shuffle_epi32(abcd, _MM_PERM_BADC));
    eeff = _mm512_or_si512(eeff, _mm512_shuffle_epi32(eeff, _MM_PERM_BADC));
    ors[0] = _mm512_shuffle_i64x2(abcd, abcd, _MM_SHUFFLE(0, 0, 0, 0));
    ors[1] = _mm512_shuffle_i64x2(abcd, abcd, _MM_SHUFFLE(1, 1, 1, 1));
    ors[2] = _mm512_shuffle_i64x2(abcd, abcd, _MM_SHUFFLE(2, 2, 2, 2));
    ors[3] = _mm512_shuffle_i64x2(abcd, abcd, _MM_SHUFFLE(3, 3, 3, 3));
    ors[4] = _mm512_shuffle_i64x2(eeff, eeff, _MM_SHUFFLE(0, 0, 0, 0));
    ors[5] = _mm512_shuffle_i64x2(eeff, eeff, _MM_SHUFFLE(2, 2, 2, 2));
}

// A one shifted by the card number at each of the positions past the deck.
alignas(64) constexpr auto kPastTheDeck = [] {
    std::array<std::uint64_t, 8> lanes{};
    for (int suit = 0; suit < kSuits; ++suit)
        lanes[suit] = std::uint64_t{1} << (kCompleteNumber + suit);
    return lanes;
}();

// Prepares one deck into waiting deck `at`, in vector registers: the positions by card number,
// stored a byte at a time, would cost more than all the rest. Instead, bit k of the positions
// as a mask by card number, in every lane: the Or of a one shifted by the card number at each
// position that has bit k set. Each plane then looks its bits up by the successor's number, and
// the next cards theirs by the card's own, in one instruction (vpshufbitqmb, of AVX-512 BITALG,
// which every x86 target from AVX3_DL up has, as it has VBMI).
HWY_INLINE void PrepareInLanes(const std::uint8_t deck[kDeckCards], DealOutcome* outcome,
                               Waiting& w, int at) {
    // Eight positions a row, the last row past the deck; bit k of a position is bit k of its
    // lane for k < 3, and bit k - 3 of its row for the rest.
    constexpr int kRows = kDeckCards / 8 + 1;
    const __m512i one = _mm512_set1_epi64(1);
    __m512i row[kRows];
    for (int j = 0; j + 1 < kRows; ++j) {
        __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(deck + 8 * j));
        row[j] = _mm512_sllv_epi64(one, _mm512_cvtepu8_epi64(eight));
    }
    row[kRows - 1] = _mm512_load_si512(kPastTheDeck.data());
    __m512i any = _mm512_setzero_si512();
    for (const __m512i& r : row) any = _mm512_or_si512(any, r);

    const __m512i numbers = _mm512_maskz_loadu_epi8((std::uint64_t{1} << kDeckCards) - 1, deck);
    const __m512i successors =
        _mm512_permutexvar_epi8(numbers, _mm512_loadu_si512(kSuccessorNumber.data()));
    __m512i bit[kSuccessorPlanes];
    for (int k = 0; k < 3; ++k) {
        __mmask8 lanes = 0;
        for (int lane = 0; lane < 8; ++lane)
            lanes |= static_cast<__mmask8>((lane >> k & 1) << lane);
        bit[k] = _mm512_maskz_mov_epi64(lanes, any);
    }
    for (int k = 3; k < kSuccessorPlanes; ++k) {
        bit[k] = _mm512_setzero_si512();
        for (int j = 0; j < kRows; ++j)
            if (j >> (k - 3) & 1) bit[k] = _mm512_or_si512(bit[k], row[j]);
    }
    static_assert(kSuccessorPlanes == 6);
    OrsOfLanes(bit, bit);
    for (int k = 0; k < kSuccessorPlanes; ++k)
        w.plane[k][at] = _mm512_bitshuffle_epi64_mask(bit[k], successors);
    w.next[at] = _mm512_bitshuffle_epi64_mask(_mm512_set1_epi64(kFirstNumbers), numbers);
    w.outcome[at] = reinterpret_cast<std::uintptr_t>(outcome);
}
#endif

// Keeps the decks still waiting and prepares `count` more after them, whose outcomes go to
// `outcomes` on.
HWY_INLINE void PrepareMore(const std::uint8_t (*decks)[kDeckCards], int count,
                            DealOutcome* outcomes, Waiting& w) {
    const int left = w.count - w.taken;
    auto keep = [&](std::uint64_t* column) {
        std::memmove(column, column + w.taken, static_cast<std::size_t>(left) * sizeof *column);
    };
    for (auto& plane : w.plane) keep(plane);
    keep(w.next);
    keep(w.outcome);
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX3_DL
    for (int i = 0; i < count; ++i) PrepareInLanes(decks[i], outcomes + i, w, left + i);
#else
    constexpr int kSideBySide = 8;  // as fast as 4, faster than 1 or 2 (NOTES.md)
    int i = 0;
    for (; i + kSideBySide <= count; i += kSideBySide)
        Prepare<kSideBySide>(decks + i, outcomes + i, w, left + i);
    for (; i < count; ++i) Prepare<1>(decks + i, outcomes + i, w, left + i);
#endif
    w.count = left + count;
    w.taken = 0;
}

}  // namespace HWY_NAMESPACE
}  // namespace kernel::play_lanes
HWY_AFTER_NAMESPACE();

#endif
