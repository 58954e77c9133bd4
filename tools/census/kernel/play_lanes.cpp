// Play in vector lanes: one game a lane, all lanes a step at a time, and a lane whose game
// ended takes the next deck when the lanes are refilled. Every pile is a mask of deck positions
// (kernel.h says how). A step plays one card, or ends an iteration of the play loop, with a turn of
// the hand or a new pass where the rules make one; no lane ever branches.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "census/kernel/play_lanes.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "fair.h"
#include "kernel.h"

HWY_BEFORE_NAMESPACE();
namespace play_lanes {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using D = hn::ScalableTag<std::uint64_t>;
using V = hn::Vec<D>;
using M = hn::Mask<D>;

constexpr int kGroupLanes = 8;  // at most, in 512 bits
constexpr int kGroups = 4;      // whose steps overlap; kernel.h says what was measured
constexpr int kSuccessorPlanes = 6;
constexpr int kCompletePosition = kDeckCards;
constexpr std::uint64_t kAllComplete = std::uint64_t{0xF} << kCompletePosition;

// The games of one group of lanes, one game a lane, as the step works on them in registers.
struct Lanes {
    V next;          // the next card of each suit, past the deck when it is complete
    V slots;         // apurivi
    V hidden;        // piilopino
    V hand;          // kasipakka and nakyvakasipakka
    V turned;        // hand cards in it are nakyvakasipakka
    V counts;        // kierros in the upper half, the iterations in the lower
    V onHand;        // the step before played from the hand, or exhausted it
    V live;          // a game is in the lane
    V playedInPass;  // with no pass limit: a card was played since the pass began
};

// The rules as the lanes use them: the piles of the deal, and the most counts before the last
// pass, which they never pass when there is no limit.
constexpr int kPassShift = 32;
struct LaneRules {
    std::uint64_t slots, hidden, hand;
    std::uint64_t beforeLastPass;
};

LaneRules ForLanes(const Rules& rules) {
    auto first = [](int positions) { return (std::uint64_t{1} << positions) - 1; };
    LaneRules lane;
    lane.slots = first(rules.slots);
    lane.hidden = first(rules.slots + rules.hidden) & ~lane.slots;
    lane.hand = first(kDeckCards) & ~lane.slots & ~lane.hidden;
    lane.beforeLastPass = rules.passes == kUnlimitedPasses
                              ? std::uint64_t{std::numeric_limits<std::int64_t>::max()}
                              : (static_cast<std::uint64_t>(rules.passes) << kPassShift) - 1;
    return lane;
}

// What the step only reads, kept in memory: the position of the card of the same suit one
// rank up, in bit planes. A suit complete has a next card all the same, at a position past the
// deck's, kCompletePosition + its index, which no pile holds: the successor of its card of rank
// 15. So the next cards are always one a suit; the game is won when they are all past the deck,
// and they are all in piilopino only when no suit is complete.
struct SuccessorPlanes {
    alignas(64) std::uint64_t plane[kSuccessorPlanes][kGroupLanes];
};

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
// one before, and past them for the group's loads, which read a group's lanes whole.
constexpr int kWaitingRoom = kBatchDeals + kGroups * kGroupLanes + kGroupLanes;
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
    constexpr int kSideBySide = 8;  // 4 measured as fast, 1 and 2 slower
    int i = 0;
    for (; i + kSideBySide <= count; i += kSideBySide)
        Prepare<kSideBySide>(decks + i, outcomes + i, w, left + i);
    for (; i < count; ++i) Prepare<1>(decks + i, outcomes + i, w, left + i);
#endif
    w.count = left + count;
    w.taken = 0;
}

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
// vector operations (twelve more a group step: 25 ns a deal; twelve more additions: 7.6), so it
// subtracts and spreads the sign instead.
HWY_INLINE V GreaterLanes(D d, V a, V b) {
    const hn::RebindToSigned<D> di;
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX3
    return hn::BitCast(d, hn::ShiftRight<63>(hn::BitCast(di, hn::Sub(b, a))));
#else
    return hn::VecFromMask(d, hn::RebindMask(d, hn::Gt(hn::BitCast(di, a), hn::BitCast(di, b))));
#endif
}

// The top card of nakyvakasipakka fits: of the turned cards, those that fit and those that do
// not are disjoint masks, and the one that holds the highest card is the larger number.
HWY_INLINE V VisibleTopFits(D d, V next, V hand, V turned) {
    V visible = hn::And(hand, turned);
    return GreaterLanes(d, hn::And(next, visible), hn::AndNot(next, visible));
}

// kierros is the last pass: the counts are past the most before it.
HWY_INLINE V InLastPass(D d, const Lanes& s, V beforeLastPass) {
    return GreaterLanes(d, s.counts, beforeLastPass);
}

// The last pass is over and no card can move: the top of nakyvakasipakka does not fit where
// this is asked.
HWY_INLINE V LastPassOver(D d, const Lanes& s, V beforeLastPass) {
    // kasipakka, and the slot cards that fit: (hand & ~turned) | (next & slots)
    V movable = hn::Or(hn::AndNot(s.turned, s.hand), hn::And(s.next, s.slots));
    return hn::AndNot(GreaterLanes(d, movable, hn::Zero(d)), InLastPass(d, s, beforeLastPass));
}

// Every next card is past the deck: as the next cards are one a suit, and the suits complete
// have the four highest positions, the next cards are then the highest number they can be.
HWY_INLINE V Won(D d, V next) {
    return GreaterLanes(d, next, hn::Set(d, kAllComplete - 1));
}

// TooManyRounds: the last pass is over, and the game is not won.
HWY_INLINE V TooManyRounds(D d, const Lanes& s, V beforeLastPass) {
    return hn::AndNot(Won(d, s.next), LastPassOver(d, s, beforeLastPass));
}

// Not NextCardsHidden: some next card is outside piilopino, or past the deck.
HWY_INLINE V NextCardShown(D d, const Lanes& s) {
    return GreaterLanes(d, hn::AndNot(s.hidden, s.next), hn::Zero(d));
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

// The position of the successor of each lane's card as a mask: a one shifted left by 2^k
// where bit k of the position is set.
template <std::size_t... k>
HWY_INLINE V SuccessorOf(D d, const SuccessorPlanes& planes, V card, std::index_sequence<k...>) {
    V successor = hn::Set(d, 1);
    ((successor =
          ShiftLeftWhere<1 << k>(hn::TestBit(hn::Load(d, planes.plane[k]), card), successor)),
     ...);
    return successor;
}

// Ends the iteration that the step before ended, and the games that the end tests then end. A
// step on the hand ends its iteration unless it plays a card and the card under it fits, which
// this step knows first anyway: a step that exhausts the hand leaves a top that does not fit,
// either as a new pass leaves nakyvakasipakka empty, or as the whole hand turned shows a top
// that neither fitted as the top nor was found in kasipakka. A game won ends at once, in its
// iteration's middle when its last card came from apurivi: the rest of that iteration would
// only find it won. Says where the top of nakyvakasipakka fits; leaves the lanes as if the
// step before had done all this, so that it may be asked again.
template <bool kUnlimited>
HWY_INLINE V FinishIteration(D d, Lanes& s, V beforeLastPass) {
    V topFits = VisibleTopFits(d, s.next, s.hand, s.turned);
    V endIteration = hn::AndNot(topFits, s.onHand);
    V won = hn::And(Won(d, s.next), s.live);
    // No end test holds: not NextCardsHidden, nor TooManyRounds, here without its "not won",
    // which the Or with won makes needless; with no limit on the passes, the game is not stuck:
    // only a pass that played no card ends by turning the whole hand with no new pass, which
    // leaves every position turned, the highest bit too.
    V noEndTest = NextCardShown(d, s);
    if constexpr (kUnlimited) {
        const hn::RebindToSigned<D> di;
        noEndTest =
            hn::AndNot(hn::BitCast(d, hn::BroadcastSignBit(hn::BitCast(di, s.turned))), noEndTest);
    } else {
        noEndTest = hn::AndNot(LastPassOver(d, s, beforeLastPass), noEndTest);
    }
    // Subtracting a lane of all ones adds one.
    s.counts = hn::Sub(s.counts, hn::Or(endIteration, won));
    s.live = hn::AndNot(hn::Or(won, hn::AndNot(noEndTest, endIteration)), s.live);
    s.onHand = hn::And(topFits, s.onHand);
    return topFits;
}

// One step of every live game of the group; a game that ends leaves its lane not live, and
// the steps after leave the lane as it is until it takes the next deck. With no limit on the
// passes (kUnlimited), a game whose pass played no card is stuck, and ends with its iteration.
//
// How the engine's procedures show in the step:
//   PlayGame         an iteration: a step inApurivi, then steps on the hand up to its end,
//                    which the next step finishes (FinishIteration)
//   PlayFromApurivi  fromSlot: a fitting slot card played, its slot refilled from piilopino
//   HandStep         onHand: topFits plays; else turn (TurnHand); else exhausted, newPass
//   PlayFromVisible  fromHand, then onHand again while the card under it fits
//   the end tests    TooManyRounds, won (AllComplete), hiddenAll (NextCardsHidden), stuck
template <bool kUnlimited>
HWY_INLINE void Step(D d, Lanes& s, const SuccessorPlanes& successors, V beforeLastPass) {
    const V zero = hn::Zero(d);
    const V one = hn::Set(d, 1);
    // Asked before FinishIteration adds the iteration to the counts, so that its end tests ask
    // the same: an iteration leaves the pass as it was.
    const V lastPass = InLastPass(d, s, beforeLastPass);
    V topFits = FinishIteration<kUnlimited>(d, s, beforeLastPass);
    // A run goes on only in a live lane, and only where the top of nakyvakasipakka fits.
    V inApurivi = hn::AndNot(s.onHand, s.live);

    // PlayFromApurivi plays the fitting slot cards of the lowest slot first, but the order
    // changes only the trace: a fitting card fits until it is played, whatever else is played
    // meanwhile, and the refills come from piilopino in its own order whichever slot they fill.
    // So any fitting slot card will do.
    V slotCards = hn::And(s.next, s.slots);
    V fromSlot = hn::And(GreaterLanes(d, slotCards, zero), inApurivi);

    // HandStep, or the rest of PlayFromVisible. The hand is turned when its top does not fit,
    // up to the first fitting card, which is then on top, or to its end, when the top still
    // does not fit; then HandStep ends without playing.
    V onHand = hn::AndNot(fromSlot, s.live);
    V topCard = HighestBit(d, hn::And(s.next, hn::And(s.hand, s.turned)));  // when it fits
    V turn = hn::AndNot(topFits, onHand);
    V fitting = hn::And(s.next, hn::AndNot(s.turned, s.hand));  // next & kasipakka
    V found = GreaterLanes(d, fitting, zero);
    V fromHand = hn::And(onHand, hn::Or(topFits, found));
    V exhausted = hn::AndNot(found, turn);

    // A new pass when the turn found nothing to play and TooManyRounds does not hold. Such a
    // turn came from apurivi with no slot card fitting and the game not complete, and it
    // turned the whole hand: of TooManyRounds only the last pass is left to ask.
    // With no limit, no pass is the last, and a pass that played no card ends the game.
    V newPass;
    if constexpr (kUnlimited) {
        newPass = hn::And(s.playedInPass, exhausted);
        s.playedInPass = hn::AndNot(newPass, s.playedInPass);
    } else {
        newPass = hn::AndNot(lastPass, exhausted);
    }
    // Turned: every position up to the lowest fitting one, all of them when none fits, and
    // none when a new pass begins.
    s.turned = hn::IfVecThenElse(turn, hn::AndNot(newPass, hn::Xor(fitting, hn::Sub(fitting, one))),
                                 s.turned);

    // The card played; its successor takes its place among the next cards.
    V play = hn::Or(fromSlot, fromHand);
    if constexpr (kUnlimited) s.playedInPass = hn::Or(s.playedInPass, play);
    // The three cards that may be played are all known from the piles as the step found them,
    // so that finding them waits for none of the decisions above but fromSlot: a slot card, the
    // top of nakyvakasipakka, or the first fitting card of kasipakka, which the turn brings on
    // top. Its successor is looked up before the step knows whether it plays, off the
    // decisions' path; what the step changes is masked by `play` after.
    V candidate = hn::IfVecThenElse(hn::AndNot(fromSlot, topFits), topCard,
                                    LowestBit(d, hn::IfVecThenElse(fromSlot, slotCards, fitting)));
    V successor =
        SuccessorOf(d, successors, candidate, std::make_index_sequence<kSuccessorPlanes>{});
    V card = hn::And(play, candidate);
    s.next = hn::Xor(s.next, hn::And(play, hn::Or(candidate, successor)));
    s.hand = hn::AndNot(card, s.hand);

    // The emptied slot takes the top card of piilopino, its highest position: hidden &
    // hidden >> 1 is piilopino without its top (its positions run unbroken), and the Xor of the
    // two is that top.
    V hidden = hn::AndNot(hn::AndNot(hn::ShiftRight<1>(s.hidden), fromSlot), s.hidden);
    s.slots = hn::Or(hn::AndNot(card, s.slots), hn::Xor(s.hidden, hidden));
    s.hidden = hidden;
    s.onHand = onHand;
    // A pass, in the upper half of the counts.
    s.counts = hn::Sub(s.counts, hn::ShiftLeft<kPassShift>(newPass));
}

// How the games that a step ended ended, by the end tests in their order; a game that none of
// them ended is stuck.
template <bool kUnlimited>
HWY_INLINE V Endings(D d, const Lanes& s, V beforeLastPass) {
    auto end = [d](GameEnd e) { return hn::Set(d, static_cast<std::uint64_t>(e)); };
    V hiddenOrStuck = end(GameEnd::NextCardsHidden);
    if constexpr (kUnlimited) {
        hiddenOrStuck = hn::IfVecThenElse(NextCardShown(d, s), end(GameEnd::Stuck), hiddenOrStuck);
    }
    return hn::IfVecThenElse(TooManyRounds(d, s, beforeLastPass), end(GameEnd::PassLimit),
                             hn::IfVecThenElse(Won(d, s.next), end(GameEnd::Won), hiddenOrStuck));
}

// A group of lanes: its games, what play reads of each, and where the outcome of each goes.
struct Group {
    Lanes s;
    SuccessorPlanes successors;
    alignas(64) std::uint64_t outcome[kGroupLanes];  // addresses
};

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
// AVX-512 loads a group's lanes whole and expands them (vpexpandq from a register: from memory,
// as one instruction, play took 4 % longer); the other targets go lane by lane.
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

HWY_INLINE Lanes EmptyLanes(D d) {
    const V zero = hn::Zero(d);
    return Lanes{zero, zero, zero, zero, zero, zero, zero, zero, zero};
}

// Writes the outcome of the game in every lane, so that no branch waits on which games
// ended: a game that ended writes its own; a game still played writes one that it overwrites
// when it ends; a game that ended before writes its own again, as it stays frozen; a lane that
// never had a game writes into a scratch outcome.
template <bool kUnlimited>
HWY_INLINE void Retire(D d, const Group& g, V beforeLastPass) {
    const Lanes& s = g.s;
    // The cards played are those no longer in apurivi, piilopino or the hand.
    V left = hn::PopulationCount(hn::Or(hn::Or(s.slots, s.hidden), s.hand));
    V played = hn::Sub(hn::Set(d, kDeckCards), left);
    alignas(64) std::uint64_t packed[kGroupLanes];
    static_assert(kPassShift == 32);
    V passAndIterations = hn::Or(hn::ShiftLeft<16>(hn::And(s.counts, hn::Set(d, 0xFFFF))),
                                 hn::And(s.counts, hn::Set(d, 0xFFFFFFFF00000000ull)));
    hn::Store(hn::Or(hn::Or(Endings<kUnlimited>(d, s, beforeLastPass), hn::ShiftLeft<8>(played)),
                     passAndIterations),
              d, packed);
    for (int lane = 0; lane < static_cast<int>(hn::Lanes(d)); ++lane)
        *reinterpret_cast<DealOutcome*>(g.outcome[lane]) = {
            static_cast<GameEnd>(packed[lane] & 0xFF), static_cast<std::uint8_t>(packed[lane] >> 8),
            static_cast<std::uint16_t>(packed[lane] >> 16),
            static_cast<std::uint8_t>(packed[lane] >> 32)};
}

// The lanes with no game take the next waiting decks, as many as there are. Says whether the
// group plays a game.
HWY_INLINE bool StartGames(D d, Group& g, Waiting& w, const LaneRules& rules) {
    Lanes& s = g.s;
    std::uint64_t free = LaneBits(d, hn::Not(hn::MaskFromVec(s.live)));
    const int left = w.count - w.taken;
    while (std::popcount(free) > left) free &= ~(std::uint64_t{1} << (63 - std::countl_zero(free)));
    const M started = LaneMask(d, free);
    for (int k = 0; k < kSuccessorPlanes; ++k) {
        std::uint64_t* plane = g.successors.plane[k];
        hn::Store(ExpandLoad(d, started, hn::Load(d, plane), &w.plane[k][w.taken]), d, plane);
    }
    hn::Store(ExpandLoad(d, started, hn::Load(d, g.outcome), &w.outcome[w.taken]), d, g.outcome);
    s.next = ExpandLoad(d, started, s.next, &w.next[w.taken]);
    w.taken += std::popcount(free);
    s.live = hn::Or(s.live, hn::VecFromMask(d, started));
    s.slots = hn::IfThenElse(started, hn::Set(d, rules.slots), s.slots);
    s.hidden = hn::IfThenElse(started, hn::Set(d, rules.hidden), s.hidden);
    s.hand = hn::IfThenElse(started, hn::Set(d, rules.hand), s.hand);
    s.turned = hn::IfThenZeroElse(started, s.turned);
    s.counts = hn::IfThenElse(started, hn::Set(d, std::uint64_t{1} << kPassShift), s.counts);
    s.onHand = hn::IfThenZeroElse(started, s.onHand);
    s.playedInPass = hn::IfThenZeroElse(started, s.playedInPass);
    return !hn::AllFalse(d, hn::MaskFromVec(s.live));
}

// Plays `count` decks, which deal(first, n) gives n at a time, in groups of lanes whose steps
// do not depend on each other and so overlap. A game that ends stays in its lane, frozen, until
// the lanes are refilled, every kRefillSteps steps: a test after every step whether a game
// ended would be mispredicted about one step in six. The lanes go on from one batch of decks to
// the next, and each batch is prepared as the lanes need it, so that only the last games of the
// run leave lanes idle, and the waiting decks stay in the first-level cache.
template <bool kUnlimited, class Deal>
void Play(std::size_t count, const Rules& played, DealOutcome* outcomes, Deal deal) {
    // With no pass limit, games are a fifth longer, and refilling less often pays: a deal there
    // 100.8 ns at 12 steps, 96.9 at 16; by the program's rules 91.4 at 12, 92.6 at 16.
    constexpr int kRefillSteps = kUnlimited ? 16 : 12;
    const D d;
    const int lanes = static_cast<int>(hn::Lanes(d));
    HWY_DASSERT(lanes <= kGroupLanes);
    const LaneRules rules = ForLanes(played);
    const V beforeLastPass = hn::Set(d, rules.beforeLastPass);
    Waiting w;
    DealOutcome scratch;
    Group groups[kGroups];
    for (Group& g : groups) {
        g.s = EmptyLanes(d);
        g.successors = {};
        std::fill(std::begin(g.outcome), std::end(g.outcome),
                  reinterpret_cast<std::uintptr_t>(&scratch));
    }
    for (std::size_t dealt = 0;;) {
        if (w.count - w.taken < kGroups * lanes && dealt < count) {
            int more = static_cast<int>(std::min<std::size_t>(kBatchDeals, count - dealt));
            PrepareMore(deal(dealt, more), more, outcomes + dealt, w);
            dealt += static_cast<std::size_t>(more);
        }
        bool playing = false;
        for (Group& g : groups) {
            // The games whose iterations the last step ended are retired now, not a round later.
            FinishIteration<kUnlimited>(d, g.s, beforeLastPass);
            Retire<kUnlimited>(d, g, beforeLastPass);
            playing |= StartGames(d, g, w, rules);
        }
        if (!playing) break;
        for (int step = 0; step < kRefillSteps; ++step)
            for (Group& g : groups) Step<kUnlimited>(d, g.s, g.successors, beforeLastPass);
    }
}

template <class Deal>
void PlayDealt(std::size_t count, const Rules& rules, DealOutcome* outcomes, Deal deal) {
    if (rules.passes == kUnlimitedPasses)
        Play<true>(count, rules, outcomes, deal);
    else
        Play<false>(count, rules, outcomes, deal);
}

void PlayDecks(const std::uint8_t (*decks)[kDeckCards], std::size_t count, DealOutcome* outcomes,
               const Rules& rules) {
    PlayDealt(count, rules, outcomes, [decks](std::size_t first, int) { return decks + first; });
}

void PlayTicks(std::uint32_t first, std::uint32_t count, DealOutcome* outcomes,
               const Rules& rules) {
    BatchDraws batch;
    std::uint8_t decks[kBatchDeals][kDeckCards];
    PlayDealt(count, rules, outcomes, [&](std::size_t deal, int deals) {
        DrawBatch(static_cast<std::uint32_t>(first + deal), batch);
        ShuffleBatch(batch, deals, decks);
        return decks;
    });
}

void PlayFair(std::uint64_t seed, std::uint64_t first, std::size_t count, DealOutcome* outcomes,
              const Rules& rules) {
    std::uint8_t decks[kBatchDeals][kDeckCards];
    PlayDealt(count, rules, outcomes, [&](std::size_t deal, int deals) {
        FairDecks(seed, first + deal, static_cast<std::size_t>(deals), decks);
        return decks;
    });
}

}  // namespace HWY_NAMESPACE
}  // namespace play_lanes
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace play_lanes {
HWY_EXPORT(PlayDecks);
HWY_EXPORT(PlayTicks);
HWY_EXPORT(PlayFair);
}  // namespace play_lanes

void PlayTicks(std::uint32_t first, std::uint32_t count, DealOutcome* outcomes,
               const Rules& rules) {
    HWY_DYNAMIC_DISPATCH(play_lanes::PlayTicks)(first, count, outcomes, rules);
}

void PlayDecks(const std::uint8_t (*decks)[kDeckCards], std::size_t count, DealOutcome* outcomes,
               const Rules& rules) {
    HWY_DYNAMIC_DISPATCH(play_lanes::PlayDecks)(decks, count, outcomes, rules);
}

void PlayFair(std::uint64_t seed, std::uint64_t first, std::size_t count, DealOutcome* outcomes,
              const Rules& rules) {
    HWY_DYNAMIC_DISPATCH(play_lanes::PlayFair)(seed, first, count, outcomes, rules);
}
#endif
