// The rules of the game as one step of every game in a group of lanes. A step plays one card, or
// ends an iteration of the play loop, with a turn of the hand or a new pass where the rules make
// one; no lane ever branches.
//
// How a game is held in a lane. A card keeps its deck position as its name for the whole game,
// and every pile is the set of positions it holds, a 64-bit mask in which bit p stands for deck
// position p + 1. The deal gives apurivi the lowest `slots` bits, piilopino the next `hidden` and
// the hand the rest: bits 0..7, 8..15 and 16..55 under the program's rules.
// - piilopino: its top is its highest bit (the deal lays its last position on top).
// - The hand is kasipakka and nakyvakasipakka together, one mask cut in two by a mask of turned
//   positions: the hand's cards inside it are nakyvakasipakka, the rest kasipakka. kasipakka's
//   top is its lowest bit (the deal lays the next position on top); nakyvakasipakka's top is its
//   highest bit, the card turned last.
// - The hand never changes order: a turn moves cards from the top of kasipakka to the top of
//   nakyvakasipakka one by one, so the turned positions are always all those below some
//   position, and a new pass puts nakyvakasipakka back as it was, which empties the turned mask.
//   Playing a card only takes its bit out of the hand. So one turned mask is enough.
// - The next cards: one mask holding the position of the next card of every suit; a suit
//   complete has its own position past the deck's (bits 56..59), so that the game is won when
//   the mask holds those four alone.
// - kierros and the iterations of the play loop: one counter, kierros in the upper half.

// Highway includes this file once for each vector unit it builds the kernel for.
#if defined(CENSUS_KERNEL_STEP_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef CENSUS_KERNEL_STEP_INL_H_
#undef CENSUS_KERNEL_STEP_INL_H_
#else
#define CENSUS_KERNEL_STEP_INL_H_
#endif

#include <hwy/highway.h>

#include <cstdint>
#include <limits>
#include <utility>

#include "census/kernel/lanes-inl.h"
#include "outcome.h"
#include "rules.h"
#include "table/cards.h"

HWY_BEFORE_NAMESPACE();
namespace kernel::play_lanes {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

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

HWY_INLINE Lanes EmptyLanes(D d) {
    const V zero = hn::Zero(d);
    return Lanes{zero, zero, zero, zero, zero, zero, zero, zero, zero};
}

// The rules as the lanes use them: the piles of the deal, and the most counts before the last
// pass, which they never pass when there is no limit.
constexpr int kPassShift = 32;
struct LaneRules {
    std::uint64_t slots, hidden, hand;
    std::uint64_t beforeLastPass;
};

inline LaneRules ForLanes(const Rules& rules) {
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

// What a step does in each lane, decided from the piles as the step finds them.
struct Move {
    V fromSlot;   // PlayFromApurivi plays a slot card
    V onHand;     // HandStep, or the rest of PlayFromVisible
    V turn;       // the hand is turned (TurnHand)
    V fitting;    // the cards of kasipakka that fit, which the turn goes up to
    V newPass;    // the turn found nothing, and a new pass begins
    V play;       // a card is played: the candidate
    V candidate;  // the card played where one is
};

// Decides the step of every lane, after FinishIteration has said where the top of
// nakyvakasipakka fits, and whether kierros was the last pass before it.
template <bool kUnlimited>
HWY_INLINE Move Decide(D d, const Lanes& s, V topFits, V lastPass) {
    const V zero = hn::Zero(d);
    Move m;
    // A run goes on only in a live lane, and only where the top of nakyvakasipakka fits.
    V inApurivi = hn::AndNot(s.onHand, s.live);

    // PlayFromApurivi plays the fitting slot cards of the lowest slot first, but the order
    // changes only the trace: a fitting card fits until it is played, whatever else is played
    // meanwhile, and the refills come from piilopino in its own order whichever slot they fill.
    // So any fitting slot card will do.
    V slotCards = hn::And(s.next, s.slots);
    m.fromSlot = hn::And(GreaterLanes(d, slotCards, zero), inApurivi);

    // HandStep, or the rest of PlayFromVisible. The hand is turned when its top does not fit,
    // up to the first fitting card, which is then on top, or to its end, when the top still
    // does not fit; then HandStep ends without playing.
    m.onHand = hn::AndNot(m.fromSlot, s.live);
    V topCard = HighestBit(d, hn::And(s.next, hn::And(s.hand, s.turned)));  // when it fits
    m.turn = hn::AndNot(topFits, m.onHand);
    m.fitting = hn::And(s.next, hn::AndNot(s.turned, s.hand));  // next & kasipakka
    V found = GreaterLanes(d, m.fitting, zero);
    V fromHand = hn::And(m.onHand, hn::Or(topFits, found));
    V exhausted = hn::AndNot(found, m.turn);

    // A new pass when the turn found nothing to play and TooManyRounds does not hold. Such a
    // turn came from apurivi with no slot card fitting and the game not complete, and it
    // turned the whole hand: of TooManyRounds only the last pass is left to ask.
    // With no limit, no pass is the last, and a pass that played no card ends the game.
    if constexpr (kUnlimited)
        m.newPass = hn::And(s.playedInPass, exhausted);
    else
        m.newPass = hn::AndNot(lastPass, exhausted);

    m.play = hn::Or(m.fromSlot, fromHand);
    // The three cards that may be played are all known from the piles as the step found them,
    // so that finding them waits for none of the decisions above but fromSlot: a slot card, the
    // top of nakyvakasipakka, or the first fitting card of kasipakka, which the turn brings on
    // top. Its successor is looked up before the step knows whether it plays, off the
    // decisions' path; what the step changes is masked by `play` after.
    m.candidate =
        hn::IfVecThenElse(hn::AndNot(m.fromSlot, topFits), topCard,
                          LowestBit(d, hn::IfVecThenElse(m.fromSlot, slotCards, m.fitting)));
    return m;
}

// Carries out the step that Decide decided.
template <bool kUnlimited>
HWY_INLINE void Apply(D d, const Move& m, const SuccessorPlanes& successors, Lanes& s) {
    if constexpr (kUnlimited)
        s.playedInPass = hn::Or(hn::AndNot(m.newPass, s.playedInPass), m.play);
    // Turned: every position up to the lowest fitting one, all of them when none fits, and
    // none when a new pass begins.
    const V one = hn::Set(d, 1);
    s.turned = hn::IfVecThenElse(
        m.turn, hn::AndNot(m.newPass, hn::Xor(m.fitting, hn::Sub(m.fitting, one))), s.turned);

    // The card played; its successor takes its place among the next cards.
    V successor =
        SuccessorOf(d, successors, m.candidate, std::make_index_sequence<kSuccessorPlanes>{});
    V card = hn::And(m.play, m.candidate);
    s.next = hn::Xor(s.next, hn::And(m.play, hn::Or(m.candidate, successor)));
    s.hand = hn::AndNot(card, s.hand);

    // The emptied slot takes the top card of piilopino, its highest position: hidden &
    // hidden >> 1 is piilopino without its top (its positions run unbroken), and the Xor of the
    // two is that top.
    V hidden = hn::AndNot(hn::AndNot(hn::ShiftRight<1>(s.hidden), m.fromSlot), s.hidden);
    s.slots = hn::Or(hn::AndNot(card, s.slots), hn::Xor(s.hidden, hidden));
    s.hidden = hidden;
    s.onHand = m.onHand;
    // A pass, in the upper half of the counts.
    s.counts = hn::Sub(s.counts, hn::ShiftLeft<kPassShift>(m.newPass));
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
    // Asked before FinishIteration adds the iteration to the counts, so that its end tests ask
    // the same: an iteration leaves the pass as it was.
    const V lastPass = InLastPass(d, s, beforeLastPass);
    const V topFits = FinishIteration<kUnlimited>(d, s, beforeLastPass);
    Apply<kUnlimited>(d, Decide<kUnlimited>(d, s, topFits, lastPass), successors, s);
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

}  // namespace HWY_NAMESPACE
}  // namespace kernel::play_lanes
HWY_AFTER_NAMESPACE();

#endif
