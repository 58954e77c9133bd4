// Play in vector lanes: one game a lane, all lanes a step at a time, and a lane that ends its
// game takes the next deck. Every pile is a mask of deck positions (kernel.h says how). A step
// plays one card, or ends an iteration of the play loop, with a turn of the hand or a new pass
// where the rules make one; no lane ever branches.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "census/play_lanes.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "kernel.h"

HWY_BEFORE_NAMESPACE();
namespace play_lanes {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using D = hn::ScalableTag<std::uint64_t>;
using V = hn::Vec<D>;
using M = hn::Mask<D>;

constexpr int kGroupLanes = 8;  // at most, in 512 bits
constexpr int kSuccessorPlanes = 7;
// The successor of a card of rank 15: a position past every deck, bit 6 of its byte, which
// sets the plane that says "none".
constexpr std::uint8_t kNoSuccessor = 0x40;

// The games of one group of lanes, one game a lane, as the step works on them in registers.
struct Lanes {
    V next;    // the next card of each suit not complete
    V slots;   // apurivi
    V hidden;  // piilopino
    V hand;    // kasipakka and nakyvakasipakka
    V turned;  // hand cards in it are nakyvakasipakka
    V kierros, iterations;
    V visibleRun;    // playing down nakyvakasipakka
    V live;          // a game is in the lane
    V playedInPass;  // with no pass limit: a card was played since the pass began
};

// The rules as the lanes use them: the piles of the deal, and the last pass, which kierros
// never reaches when there is no limit.
struct LaneRules {
    std::uint64_t slots, hidden, hand;
    std::uint64_t lastPass;
};

LaneRules ForLanes(const Rules& rules) {
    auto first = [](int positions) { return (std::uint64_t{1} << positions) - 1; };
    LaneRules lane;
    lane.slots = first(rules.slots);
    lane.hidden = first(rules.slots + rules.hidden) & ~lane.slots;
    lane.hand = first(kDeckCards) & ~lane.slots & ~lane.hidden;
    lane.lastPass = static_cast<std::uint64_t>(rules.passes);  // 0 when unlimited
    return lane;
}

// What the step only reads, kept in memory: the position of the card of the same suit one
// rank up, in bit planes (bits 0..5, and plane 6 for the cards of rank 15, which have none).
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

// The card number one rank up in the same suit, by card number; 0 above rank 15.
constexpr auto kSuccessorNumber = [] {
    std::array<std::uint8_t, 64> successor{};
    for (int number = 1; number <= kDeckCards; ++number)
        successor[number] = number % kRanks == 0 ? 0 : static_cast<std::uint8_t>(number + 1);
    return successor;
}();

// The deck position of the card one rank up from the card at each position, or kNoSuccessor.
HWY_INLINE void Successors(const std::uint8_t deck[kDeckCards], const std::uint8_t positionOf[64],
                           std::uint8_t successors[64]) {
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX3_DL
    // Every x86 target from AVX3_DL up has VBMI. Two lookups in tables of 64 bytes, each one
    // instruction: the card number one rank up, then its position.
    __m512i cards = _mm512_maskz_loadu_epi8((std::uint64_t{1} << kDeckCards) - 1, deck);
    __m512i numbers = _mm512_permutexvar_epi8(cards, _mm512_loadu_si512(kSuccessorNumber.data()));
    _mm512_storeu_si512(successors,
                        _mm512_permutexvar_epi8(numbers, _mm512_loadu_si512(positionOf)));
#else
    for (int position = 0; position < kDeckCards; ++position)
        successors[position] = positionOf[kSuccessorNumber[deck[position]]];
#endif
}

// What a deck gives its game before play: the successor planes and the next cards.
struct Start {
    std::uint64_t successorPlane[kSuccessorPlanes];
    std::uint64_t next;
};

Start Prepare(const std::uint8_t deck[kDeckCards]) {
    alignas(64) std::uint8_t positionOf[64] = {kNoSuccessor};  // by card number; 0 for none
    for (int position = 0; position < kDeckCards; ++position)
        positionOf[deck[position]] = static_cast<std::uint8_t>(position);
    alignas(64) std::uint8_t successors[64] = {};
    Successors(deck, positionOf, successors);
    Start start;
    BitPlanes(successors, start.successorPlane, kSuccessorPlanes);
    start.next = 0;
    for (int lowest = 1; lowest < kDeckCards; lowest += kRanks)
        start.next |= std::uint64_t{1} << positionOf[lowest];
    return start;
}

// The index of the highest set bit of x, exact while x's bits lie within 53 places: the
// exponent of x as a floating value.
HWY_INLINE V HighestBit(D d, V x) {
    const hn::Rebind<double, D> df;
    const hn::RebindToSigned<D> di;
    V bits = hn::BitCast(d, hn::ConvertTo(df, hn::BitCast(di, x)));
    return hn::Sub(hn::ShiftRight<52>(bits), hn::Set(d, 1023));
}

// The top card of nakyvakasipakka fits: of the turned cards, those that fit and those that do
// not are disjoint masks, and the one that holds the highest card is the larger number.
HWY_INLINE M VisibleTopFits(D d, V next, V hand, V turned) {
    const hn::RebindToSigned<D> di;
    V visible = hn::And(hand, turned);
    return hn::RebindMask(d, hn::Gt(hn::BitCast(di, hn::And(next, visible)),
                                    hn::BitCast(di, hn::AndNot(next, visible))));
}

// The last pass is over and no card can move: the top of nakyvakasipakka does not fit where
// this is asked.
HWY_INLINE M TooManyRounds(D d, const Lanes& s, V lastPassNumber) {
    const V zero = hn::Zero(d);
    // kasipakka, and the slot cards that fit: (hand & ~turned) | (next & slots)
    V movable = hn::Or(hn::AndNot(s.turned, s.hand), hn::And(s.next, s.slots));
    M lastPass = hn::Eq(s.kierros, lastPassNumber);
    // lastPass && movable == 0 && next != 0
    return hn::And(hn::And(lastPass, hn::Eq(movable, zero)), hn::Ne(s.next, zero));
}

// One step of every live game of the group. Returns the lanes whose game it ended. With no
// limit on the passes (kUnlimited), a game whose pass played no card ends there, stuck.
//
// How the engine's procedures show in the step:
//   PlayGame         an iteration: a step inApurivi, then steps on the hand up to endIteration
//   PlayFromApurivi  fromSlot: a fitting slot card played, its slot refilled from piilopino
//   HandStep         handStep: topFits plays; else turn (TurnHand); else newPass
//   PlayFromVisible  fromHand, then inRun (visibleRun) while the card under it fits
//   the end tests    TooManyRounds, won (AllComplete), hiddenAll (NextCardsHidden), stuck
template <bool kUnlimited>
HWY_INLINE M Step(D d, Lanes& s, const SuccessorPlanes& successors, V lastPassNumber) {
    const V zero = hn::Zero(d);
    const V one = hn::Set(d, 1);
    const M live = hn::MaskFromVec(s.live);
    M inRun = hn::And(live, hn::Ne(s.visibleRun, zero));  // live && visibleRun
    M inApurivi = hn::AndNot(inRun, live);                // live && !inRun

    // PlayFromApurivi plays the fitting slot cards of the lowest slot first, but the order
    // changes only the trace: a fitting card fits until it is played, whatever else is played
    // meanwhile, and the refills come from piilopino in its own order whichever slot they fill.
    // So any fitting slot card will do.
    V slotCards = hn::And(s.next, s.slots);
    M fromSlot = hn::And(inApurivi, hn::Ne(slotCards, zero));  // inApurivi && slotCards != 0

    // HandStep, or the rest of PlayFromVisible. The hand is turned when its top does not fit
    // and the game is not complete, up to the first fitting card, which is then on top, or to
    // its end, when the top still does not fit.
    M handStep = hn::AndNot(fromSlot, inApurivi);  // inApurivi && !fromSlot
    M onHand = hn::Or(handStep, inRun);
    M topFits = VisibleTopFits(d, s.next, s.hand, s.turned);
    // handStep && next != 0 && !topFits
    M turn = hn::AndNot(topFits, hn::And(handStep, hn::Ne(s.next, zero)));
    V fitting = hn::And(s.next, hn::AndNot(s.turned, s.hand));  // next & kasipakka
    M found = hn::Ne(fitting, zero);
    // Turned: every position up to the lowest fitting one (all of them when none fits).
    s.turned = hn::IfThenElse(turn, hn::Xor(fitting, hn::Sub(fitting, one)), s.turned);
    M fits = hn::Or(topFits, hn::And(turn, found));  // topFits || (turn && found)
    M fromHand = hn::And(onHand, fits);
    M handDone = hn::AndNot(fits, onHand);  // onHand && !fits: HandStep ends without playing

    // A new pass when the turn found nothing to play and TooManyRounds does not hold. Such a
    // turn came from apurivi with no slot card fitting and the game not complete, and it
    // turned the whole hand: of TooManyRounds only the last pass is left to ask.
    M lastPass = hn::Eq(s.kierros, lastPassNumber);
    M exhausted = hn::AndNot(found, turn);        // turn && !found
    M newPass = hn::AndNot(lastPass, exhausted);  // exhausted && !lastPass
    M stuck = hn::FirstN(d, 0);
    if constexpr (kUnlimited) {
        stuck = hn::AndNot(hn::MaskFromVec(s.playedInPass), exhausted);  // exhausted && !played
        newPass = hn::AndNot(stuck, newPass);
        s.playedInPass = hn::IfThenZeroElse(newPass, s.playedInPass);
    }
    s.kierros = hn::IfThenElse(newPass, hn::Add(s.kierros, one), s.kierros);
    s.turned = hn::IfThenZeroElse(newPass, s.turned);

    // The card played; its successor takes its place among the next cards.
    M play = hn::Or(fromSlot, fromHand);
    if constexpr (kUnlimited) s.playedInPass = hn::Or(s.playedInPass, hn::VecFromMask(d, play));
    V top = hn::And(s.next, hn::And(s.hand, s.turned));  // next & nakyvakasipakka
    V position = hn::IfThenElseZero(play, HighestBit(d, hn::IfThenElse(fromSlot, slotCards, top)));
    V card = hn::IfThenElseZero(play, hn::Shl(one, position));
    V successor = zero;
    for (int k = 0; k < kSuccessorPlanes - 1; ++k)
        successor = hn::Or(successor,
                           hn::IfThenElseZero(hn::TestBit(hn::Load(d, successors.plane[k]), card),
                                              hn::Set(d, std::uint64_t{1} << k)));
    // 1 << successor, or nothing after a card of rank 15
    successor =
        hn::IfThenZeroElse(hn::TestBit(hn::Load(d, successors.plane[kSuccessorPlanes - 1]), card),
                           hn::Shl(one, successor));
    // next ^ (card | (play ? successor : 0))
    s.next = hn::Xor(s.next, hn::Or(card, hn::IfThenElseZero(play, successor)));
    s.hand = hn::AndNot(card, s.hand);  // hand & ~card

    // The emptied slot takes the top card of piilopino, its highest position: hidden &
    // hidden >> 1 is piilopino without its top (its positions run unbroken), and the Xor of the
    // two is that top.
    V hidden = hn::IfThenElse(fromSlot, hn::And(s.hidden, hn::ShiftRight<1>(s.hidden)), s.hidden);
    s.slots = hn::Or(hn::AndNot(card, s.slots), hn::Xor(s.hidden, hidden));
    s.hidden = hidden;
    // A card played from the hand ends the iteration when the card below it does not fit,
    // at once rather than in a step of its own.
    M runGoesOn = hn::And(fromHand, VisibleTopFits(d, s.next, s.hand, s.turned));
    s.visibleRun = hn::IfThenElseZero(runGoesOn, one);
    // handDone || (fromHand && !runGoesOn)
    M endIteration = hn::Or(handDone, hn::AndNot(runGoesOn, fromHand));

    // The end tests after an iteration; the top of nakyvakasipakka does not fit here.
    s.iterations = hn::IfThenElse(endIteration, hn::Add(s.iterations, one), s.iterations);
    M won = hn::Eq(s.next, zero);
    M hiddenAll = hn::Eq(hn::PopulationCount(hn::And(s.next, s.hidden)), hn::Set(d, 4));
    // endIteration && (TooManyRounds || won || hiddenAll || stuck)
    M ends = hn::Or(hn::Or(TooManyRounds(d, s, lastPassNumber), won), hiddenAll);
    if constexpr (kUnlimited) ends = hn::Or(ends, stuck);
    return hn::And(endIteration, ends);
}

// How the games that a step ended ended, by the end tests in their order; a game that none of
// them ended is stuck.
template <bool kUnlimited>
HWY_INLINE V Endings(D d, const Lanes& s, V lastPassNumber) {
    auto end = [d](GameEnd e) { return hn::Set(d, static_cast<std::uint64_t>(e)); };
    V hiddenOrStuck = end(GameEnd::NextCardsHidden);
    if constexpr (kUnlimited) {
        M hiddenAll = hn::Eq(hn::PopulationCount(hn::And(s.next, s.hidden)), hn::Set(d, 4));
        hiddenOrStuck = hn::IfThenElse(hiddenAll, hiddenOrStuck, end(GameEnd::Stuck));
    }
    return hn::IfThenElse(
        TooManyRounds(d, s, lastPassNumber), end(GameEnd::PassLimit),
        hn::IfThenElse(hn::Eq(s.next, hn::Zero(d)), end(GameEnd::Won), hiddenOrStuck));
}

// The decks waiting for a lane, and the deal played in each lane of the two groups.
struct Queue {
    const Start* starts;
    std::size_t count;
    std::size_t taken = 0;
    int running = 0;
    std::size_t deal[2 * kGroupLanes];
};

HWY_INLINE std::uint64_t LaneBits(D d, M mask) {
    std::uint8_t bytes[8] = {};
    hn::StoreMaskBits(d, mask, bytes);
    std::uint64_t bits;
    std::memcpy(&bits, bytes, sizeof bits);
    return bits;
}

HWY_INLINE Lanes EmptyLanes(D d) {
    const V zero = hn::Zero(d);
    return Lanes{zero, zero, zero, zero, zero, zero, zero, zero, zero, zero};
}

// The outcomes of the games that ended in a group, whose first lane is lane `first`.
template <bool kUnlimited>
HWY_INLINE void Retire(D d, const Lanes& s, M ended, Queue& q, int first, V lastPassNumber,
                       DealOutcome* outcomes) {
    // The cards played are those no longer in apurivi, piilopino or the hand.
    V left = hn::PopulationCount(hn::Or(hn::Or(s.slots, s.hidden), s.hand));
    V played = hn::Sub(hn::Set(d, kDeckCards), left);
    alignas(64) std::uint64_t packed[kGroupLanes];
    V passAndIterations = hn::Or(hn::ShiftLeft<16>(s.iterations), hn::ShiftLeft<32>(s.kierros));
    hn::Store(hn::Or(hn::Or(Endings<kUnlimited>(d, s, lastPassNumber), hn::ShiftLeft<8>(played)),
                     passAndIterations),
              d, packed);
    for (std::uint64_t bits = LaneBits(d, ended); bits != 0; bits &= bits - 1) {
        int lane = std::countr_zero(bits);
        outcomes[q.deal[first + lane]] = {static_cast<GameEnd>(packed[lane] & 0xFF),
                                          static_cast<std::uint8_t>(packed[lane] >> 8),
                                          static_cast<std::uint16_t>(packed[lane] >> 16),
                                          static_cast<std::uint8_t>(packed[lane] >> 32)};
        --q.running;
    }
}

// The lanes that hold no game take the next decks, while there are any; the vectors are set
// lane by lane where they stay, so that no game leaves the registers.
HWY_INLINE void StartGames(D d, Lanes& s, SuccessorPlanes& successors, M empty, Queue& q, int first,
                           const LaneRules& rules) {
    const V laneIndex = hn::Iota(d, 0);
    M started = hn::FirstN(d, 0);
    for (std::uint64_t bits = LaneBits(d, empty); bits != 0 && q.taken < q.count;
         bits &= bits - 1) {
        int lane = std::countr_zero(bits);
        const Start& start = q.starts[q.taken];
        q.deal[first + lane] = q.taken++;
        ++q.running;
        M here = hn::Eq(laneIndex, hn::Set(d, static_cast<std::uint64_t>(lane)));
        started = hn::Or(started, here);
        s.next = hn::IfThenElse(here, hn::Set(d, start.next), s.next);
        for (int k = 0; k < kSuccessorPlanes; ++k) {
            std::uint64_t* plane = successors.plane[k];
            hn::Store(hn::IfThenElse(here, hn::Set(d, start.successorPlane[k]), hn::Load(d, plane)),
                      d, plane);
        }
    }
    s.live = hn::VecFromMask(d, hn::Or(hn::AndNot(empty, hn::MaskFromVec(s.live)), started));
    s.slots = hn::IfThenElse(started, hn::Set(d, rules.slots), s.slots);
    s.hidden = hn::IfThenElse(started, hn::Set(d, rules.hidden), s.hidden);
    s.hand = hn::IfThenElse(started, hn::Set(d, rules.hand), s.hand);
    s.turned = hn::IfThenZeroElse(started, s.turned);
    s.kierros = hn::IfThenElse(started, hn::Set(d, 1), s.kierros);
    s.iterations = hn::IfThenZeroElse(started, s.iterations);
    s.visibleRun = hn::IfThenZeroElse(started, s.visibleRun);
    s.playedInPass = hn::IfThenZeroElse(started, s.playedInPass);
}

// One step of a group's games; the lanes whose game ends take the next decks.
template <bool kUnlimited>
HWY_INLINE void StepGroup(D d, Lanes& s, SuccessorPlanes& successors, Queue& q, int first,
                          const LaneRules& rules, V lastPassNumber, DealOutcome* outcomes) {
    M ended = Step<kUnlimited>(d, s, successors, lastPassNumber);
    if (hn::AllFalse(d, ended)) return;
    Retire<kUnlimited>(d, s, ended, q, first, lastPassNumber, outcomes);
    StartGames(d, s, successors, ended, q, first, rules);
}

// The decks are prepared first, all in one go, and then played in two groups of lanes, whose
// steps do not depend on each other and so overlap.
template <bool kUnlimited>
void PlayPrepared(const std::vector<Start>& starts, const LaneRules& rules, DealOutcome* outcomes) {
    const D d;
    const int lanes = static_cast<int>(hn::Lanes(d));
    HWY_DASSERT(lanes <= kGroupLanes);
    const V lastPassNumber = hn::Set(d, rules.lastPass);
    Queue q{starts.data(), starts.size(), 0, 0, {}};
    Lanes one = EmptyLanes(d), two = EmptyLanes(d);
    SuccessorPlanes successorsOne{}, successorsTwo{};
    StartGames(d, one, successorsOne, hn::FirstN(d, lanes), q, 0, rules);
    StartGames(d, two, successorsTwo, hn::FirstN(d, lanes), q, lanes, rules);
    while (q.running > 0) {
        StepGroup<kUnlimited>(d, one, successorsOne, q, 0, rules, lastPassNumber, outcomes);
        StepGroup<kUnlimited>(d, two, successorsTwo, q, lanes, rules, lastPassNumber, outcomes);
    }
}

void PlayDecks(const std::uint8_t (*decks)[kDeckCards], std::size_t count, DealOutcome* outcomes,
               const Rules& rules) {
    std::vector<Start> starts(count);
    for (std::size_t i = 0; i < count; ++i) starts[i] = Prepare(decks[i]);
    if (rules.passes == kUnlimitedPasses)
        PlayPrepared<true>(starts, ForLanes(rules), outcomes);
    else
        PlayPrepared<false>(starts, ForLanes(rules), outcomes);
}

}  // namespace HWY_NAMESPACE
}  // namespace play_lanes
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace play_lanes {
HWY_EXPORT(PlayDecks);
}  // namespace play_lanes

void PlayDecks(const std::uint8_t (*decks)[kDeckCards], std::size_t count, DealOutcome* outcomes,
               const Rules& rules) {
    HWY_DYNAMIC_DISPATCH(play_lanes::PlayDecks)(decks, count, outcomes, rules);
}
#endif
