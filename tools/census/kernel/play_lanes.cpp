// Play in vector lanes: one game a lane, all lanes a step at a time, and a lane whose game
// ended takes the next deck when the lanes are refilled. The step is in step-inl.h, the decks'
// preparation in prepare-inl.h; here, the groups of lanes, their refills and the entry points.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "census/kernel/play_lanes.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <span>

#include "census/kernel/lanes-inl.h"
#include "census/kernel/prepare-inl.h"
#include "census/kernel/step-inl.h"
#include "fair.h"
#include "kernel.h"

HWY_BEFORE_NAMESPACE();
namespace kernel::play_lanes {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// A group of lanes: its games, what play reads of each, and where the outcome of each goes.
struct Group {
    Lanes s;
    SuccessorPlanes successors;
    alignas(64) std::uint64_t outcome[kGroupLanes];  // addresses
};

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

// Plays the decks waiting in w, and those that more(w) adds when few are left, in groups of lanes
// whose steps do not depend on each other and so overlap. A game that ends stays in its lane,
// frozen, until the lanes are refilled, every few steps: a test after every step
// whether a game ended would be mispredicted about one step in six.
template <bool kUnlimited, class More>
void PlayLanes(const Rules& played, Waiting& w, More more) {
    // Longer games pay for refilling less often: with no pass limit or more passes than the
    // program's, every 16 steps; by the program's rules, every 12 (NOTES.md).
    const int refillSteps = kUnlimited || played.passes > kPasses ? 16 : 12;
    const D d;
    const int lanes = static_cast<int>(hn::Lanes(d));
    HWY_DASSERT(lanes <= kGroupLanes);
    const LaneRules rules = ForLanes(played);
    const V beforeLastPass = hn::Set(d, rules.beforeLastPass);
    DealOutcome scratch;
    Group groups[kGroups];
    for (Group& g : groups) {
        g.s = EmptyLanes(d);
        g.successors = {};
        std::fill(std::begin(g.outcome), std::end(g.outcome),
                  reinterpret_cast<std::uintptr_t>(&scratch));
    }
    for (;;) {
        if (w.count - w.taken < kGroups * lanes) more(w);
        bool playing = false;
        for (Group& g : groups) {
            // The games whose iterations the last step ended are retired now, not a round later.
            FinishIteration<kUnlimited>(d, g.s, beforeLastPass);
            Retire<kUnlimited>(d, g, beforeLastPass);
            playing |= StartGames(d, g, w, rules);
        }
        if (!playing) break;
        for (int step = 0; step < refillSteps; ++step)
            for (Group& g : groups) Step<kUnlimited>(d, g.s, g.successors, beforeLastPass);
    }
}

template <class More>
void PlayWaiting(const Rules& rules, Waiting& w, More more) {
    if (rules.passes == kUnlimitedPasses)
        PlayLanes<true>(rules, w, more);
    else
        PlayLanes<false>(rules, w, more);
}

// Plays `count` decks, which deal(first, n) gives n at a time. The lanes go on from one batch of
// decks to the next, and each batch is prepared as the lanes need it, so that only the last
// games of the run leave lanes idle, and the waiting decks stay in the first-level cache.
template <class Deal>
void PlayDealt(std::size_t count, const Rules& rules, DealOutcome* outcomes, Deal deal) {
    Waiting w;
    std::size_t dealt = 0;
    PlayWaiting(rules, w, [&](Waiting& waiting) {
        if (dealt == count) return;
        int more = static_cast<int>(std::min<std::size_t>(kBatchDeals, count - dealt));
        PrepareMore(deal(dealt, more), more, outcomes + dealt, waiting);
        dealt += static_cast<std::size_t>(more);
    });
}

// Plays `count` decks under each rule set, those of rule set r into outcomes + r * count: a
// chunk of decks is dealt and prepared once, then played under every rule set in turn, which
// costs a chunk's last games the lanes they leave idle.
template <class Deal>
void SweepDealt(std::size_t count, std::span<const Rules> ruleSets, DealOutcome* outcomes,
                Deal deal) {
    Waiting chunk;
    for (std::size_t first = 0; first < count; first += kSweepDeals) {
        const int decks = static_cast<int>(std::min<std::size_t>(kSweepDeals, count - first));
        chunk.count = chunk.taken = 0;
        for (int dealt = 0; dealt < decks; dealt += kBatchDeals) {
            const int more = std::min(kBatchDeals, decks - dealt);
            PrepareMore(deal(first + static_cast<std::size_t>(dealt), more), more,
                        outcomes + first + dealt, chunk);
        }
        for (std::size_t r = 0; r < ruleSets.size(); ++r) {
            DealOutcome* cell = outcomes + r * count + first;
            for (int i = 0; i < decks; ++i)
                chunk.outcome[i] = reinterpret_cast<std::uintptr_t>(cell + i);
            chunk.taken = 0;
            PlayWaiting(ruleSets[r], chunk, [](Waiting&) {});
        }
    }
}

void PlayDecks(const std::uint8_t (*decks)[kDeckCards], std::size_t count, DealOutcome* outcomes,
               const Rules& rules) {
    PlayDealt(count, rules, outcomes, [decks](std::size_t first, int) { return decks + first; });
}

// The decks of ticks first.., drawn and shuffled a batch at a time, as deal(first, n) gives them.
struct TickDecks {
    explicit TickDecks(std::uint32_t from) : first(from) {}

    std::uint32_t first;
    BatchDraws batch;
    std::uint8_t decks[kBatchDeals][kDeckCards];

    const std::uint8_t (*operator()(std::size_t deal, int deals))[kDeckCards] {
        DrawBatch(static_cast<std::uint32_t>(first + deal), batch);
        ShuffleBatch(batch, deals, decks);
        return decks;
    }
};

// The fair decks of a seed from first.., as deal(first, n) gives them.
struct FairDecksOf {
    FairDecksOf(std::uint64_t of, std::uint64_t from) : seed(of), first(from) {}

    std::uint64_t seed, first;
    std::uint8_t decks[kBatchDeals][kDeckCards];

    const std::uint8_t (*operator()(std::size_t deal, int deals))[kDeckCards] {
        FairDecks(seed, first + deal, static_cast<std::size_t>(deals), decks);
        return decks;
    }
};

void PlayTicks(std::uint32_t first, std::uint32_t count, DealOutcome* outcomes,
               const Rules& rules) {
    TickDecks ticks{first};
    PlayDealt(count, rules, outcomes, std::ref(ticks));
}

void PlayFair(std::uint64_t seed, std::uint64_t first, std::size_t count, DealOutcome* outcomes,
              const Rules& rules) {
    FairDecksOf fair{seed, first};
    PlayDealt(count, rules, outcomes, std::ref(fair));
}

void SweepTicks(std::uint32_t first, std::uint32_t count, DealOutcome* outcomes,
                std::span<const Rules> ruleSets) {
    TickDecks ticks{first};
    SweepDealt(count, ruleSets, outcomes, std::ref(ticks));
}

void SweepFair(std::uint64_t seed, std::uint64_t first, std::size_t count, DealOutcome* outcomes,
               std::span<const Rules> ruleSets) {
    FairDecksOf fair{seed, first};
    SweepDealt(count, ruleSets, outcomes, std::ref(fair));
}

}  // namespace HWY_NAMESPACE
}  // namespace kernel::play_lanes
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kernel {

namespace play_lanes {
HWY_EXPORT(PlayDecks);
HWY_EXPORT(PlayTicks);
HWY_EXPORT(PlayFair);
HWY_EXPORT(SweepTicks);
HWY_EXPORT(SweepFair);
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

void SweepTicks(std::uint32_t first, std::uint32_t count, DealOutcome* outcomes,
                std::span<const Rules> ruleSets) {
    HWY_DYNAMIC_DISPATCH(play_lanes::SweepTicks)(first, count, outcomes, ruleSets);
}

void SweepFair(std::uint64_t seed, std::uint64_t first, std::size_t count, DealOutcome* outcomes,
               std::span<const Rules> ruleSets) {
    HWY_DYNAMIC_DISPATCH(play_lanes::SweepFair)(seed, first, count, outcomes, ruleSets);
}

}  // namespace kernel
#endif
