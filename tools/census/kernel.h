// The census kernel: the outcome of a deal worked out from its order of cards alone, many deals
// side by side in vector lanes, with the table held as bit masks instead of piles of records.
// It keeps no global state, so any number of threads may use it at once. Its results equal
// those of the program's own engine deal by deal; the census checks that again on every run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "outcome.h"
#include "table/cards.h"

// A deck is the card number at each deck position, top card first. Card numbers run 1..56 by
// suit, then rank: hertta 2..15 are 1..14, ruutu 15..28, risti 29..42, pata 43..56, so that a
// card's number is (suit - 1) * 14 + rank - 1 and the card one rank up is the next number,
// except after rank 15.

// The rules a game is played by: the program's, or others, to learn what each rule is worth.
// The deal lays deck positions 1..slots into apurivi, the next `hidden` into piilopino (the last
// of them on top) and the rest into kasipakka (the next position on top); play is the
// program's, with `passes` passes through the hand in place of five.
constexpr int kUnlimitedPasses = 0;
constexpr int kMostPasses = 99;

struct Rules {
    int passes = kPasses;  // 1..kMostPasses, or kUnlimitedPasses
    int hidden = kHiddenCards;
    int slots = kSlots;

    bool operator==(const Rules&) const = default;
};

constexpr Rules kProgramRules{};

// Only a pass limit ends a game at it, and only no limit leaves a game stuck.
constexpr bool CanEnd(const Rules& rules, GameEnd ending) {
    if (ending == GameEnd::PassLimit) return rules.passes != kUnlimitedPasses;
    if (ending == GameEnd::Stuck) return rules.passes == kUnlimitedPasses;
    return true;
}

// The deal leaves at least one card in the hand.
constexpr bool Dealable(const Rules& rules) {
    return rules.slots >= 0 && rules.hidden >= 0 && rules.slots + rules.hidden < kDeckCards;
}

// How play holds a game, in vector lanes. A card keeps its deck position as its name for the
// whole game, and every pile is the set of positions it holds, a 64-bit mask in which bit p
// stands for deck position p + 1. The deal gives apurivi the lowest `slots` bits, piilopino the
// next `hidden` and the hand the rest: bits 0..7, 8..15 and 16..55 under the program's rules.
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
//
// What play costs, measured on one core of an AVX-512 machine (Zen 5) with BM_KernelPlay and
// BM_KernelDeal, the later figures with the old and the new kernel run at once, one on each
// core, then the other way round. Play is bound by its vector operations, which do not all cost
// the same: twelve more independent ones a step of a group cost, in ns a deal, 7.6 as
// additions, 6.4 as shifts, 10.3 as masked shifts, 9.3 as masks made vectors and 25 as
// comparisons into mask registers; nine more stores cost 3, nine loads 2, twelve register
// copies 2.5.
// - Kept: the step's conditions as vectors of all-ones lanes, only comparisons making masks
//   (110 -> 98 ns a deal); the three cards that a step may play found from the piles as the step
//   finds them, beside its decisions rather than after them, and the successor's bits joined
//   in a tree (-> 92); three groups of lanes (87; two 92, four no faster, one 162: a group's
//   steps wait on each other); eight decks prepared side by side, whose positions, stored a byte
//   at a time, are read back whole (-> 84); conditions used once as masked selects, and a card
//   of rank 15 its own successor, so that no bit plane says "none" (-> 80).
//   Then, with the whole deal measured: ended games left frozen in their lanes and replaced
//   every 8 steps, by expanding loads from the waiting decks, instead of a test after every
//   step, which was mispredicted about one step in six, and the lanes going on from one batch
//   to the next, each batch prepared as they need it (a deal 146 -> 125 ns; play alone stayed
//   at 78); the successor looked up before the step decides to play (-1 %); the draws of 256
//   deals at a time from 16 vectors of seeding chains, in rows padded off the cache's few sets
//   (-> 122; without the padding 128); with no pass limit, the step asks nothing of a last
//   pass, which never comes (no limit 13.7 -> 14.3 million games a second with 2 jobs, 0.92 x
//   the program's rules).
//   Then, counting the step loop's instructions (objdump) beside the times: the successor's
//   position shifting a one into place, six masked shifts (121 -> 117 instructions, 75.5 ->
//   73.7 ns); a suit complete given a next card past the deck, so that a game won ends at once
//   and NextCardsHidden counts no bits (-> 115); the top card converted back without Highway's
//   fix-up for values out of range (-> 111, 76.5 -> 69.5 ns); every lane writing its game's
//   outcome at a refill to an address it keeps, so that the refill picks no lanes (a deal
//   116.5 -> 113.0); kierros and the iterations in one vector (one load and store fewer, as
//   many instructions); HandStep's tests shared with the run down the hand (-> 109, 70.9 ->
//   68.8) and one select each for the turned positions and piilopino (-> 107); the end tests
//   joined as masks (-> 106, and with no pass limit 110 -> 103; as fast); the decks shuffled
//   eight side by side (a deck 28 -> 24 ns).
//   Then, with play at 71 ns a deal, 18 % of it preparing decks, most of that the positions by
//   card number stored a byte at a time: the decks prepared in vector registers, bit k of the
//   positions as a mask by card number looked up by each successor's number (vpshufbitqmb;
//   play 71.3 -> 66.0 ns, a deal 114.6 -> 105.8, the preparation 9 % of play), the Ors of their
//   lanes folded six vectors together (-1.5 ns); fair decks dealt a batch at a time as play
//   takes them instead of a block's 3.6 MB of decks first (fair decks 17.0 -> 18.4 million games a
//   second with 2 jobs, best of 3, the program's rules 17.1 -> 17.7).
//   Then, with play at 65.5 ns a deal: every condition of the step a vector made by a subtraction
//   and its sign spread across the lane, no comparison into a mask register (-> 62.1); the end
//   of an iteration and the end tests at the start of the next step, which finds the fit of the
//   new top of nakyvakasipakka anyway, with one vector, onHand, for what the step before leaves
//   (-> 57.9); the refill's lanes loaded whole and expanded in registers, not from memory (61.1
//   -> 58.2); refills every 12 steps (58.3 -> 56.6); four groups (56.6 -> 54.9, five as fast);
//   the last pass asked once a step, before the iteration's end adds to the counts (55.1 ->
//   52.8, one instruction fewer: the answer is off the decisions' path). With no pass limit, a
//   game stuck found by the end tests from its turned positions (107 -> 101 instructions a group
//   step; 18.2 -> 18.6 million games a second), and refills every 16 steps.
// - Tried and dropped: refilling every 4, 6 or 12 steps (133, 127, 124 ns a deal against 125),
//   or each group at its own step of the eight (131); copies of the groups in locals for the
//   compiler to keep in registers, two groups or three (a deal 144 and 137 against 125: the
//   copies cost more than the loads and stores they save); the shuffle of the next batch done in
//   slices between steps, to run beside them (153); the top card's fit carried from one step to
//   the next (the compiler added as many copies as it saved); the outcomes written as packed
//   bytes (a loop of its own, slower); the kernel built with clang 14 (as fast); the positions'
//   loop unrolled (1 % faster, dropped for the side by side preparation). Later, at 111
//   instructions: apurivi, piilopino and the hand as one mask of the cards not played (as many
//   instructions: GCC added as many register copies as it saved operations; with no pass limit 116
//   against 110); the top card of nakyvakasipakka found first and its fit tested on it (112,
//   slower: its conversion waits on the decisions' path); two groups, or two or three kept in
//   locals (201 instructions for two group steps, but play 83 ns against 73: two groups' steps wait
//   on each other; three 105 a group step, 82 ns); four groups (as fast); the kernel built with
//   clang 14 (101 instructions, but a deal 151 ns against 117); decks prepared 4 or 16 side by side
//   (as fast, slower); refilling every 6, 10 or 12 steps (as fast); the mapping of a draw
//   multiplying by 7 as 8 x - x (as fast: the draws are not bound by the multipliers); fair decks
//   shuffled eight side by side (15.2 against 15.6 million games a second), or seeded by SplitMix64
//   in lanes (as fast). Later, at 103 instructions a group step: the planes read from memory by
//   the tests themselves (inline assembly; GCC then kept the three groups in registers, 97
//   instructions a group step with 14 register copies: play 5 % faster alone, but the census 1 to
//   3 % slower); the first masked shift of the successor as a choice of two constants, and a new
//   pass as a select that keeps (GCC made the same code); the draws stored as bytes, so that the
//   shuffle reads those of eight decks in one load (the shuffle 1.4 ns faster, the draws 1 to 2.5
//   slower from narrowing them); the shuffle of a batch in slices between the seeding steps of
//   the next, to run beside them (a deal 137-148 -> 158-166 ns, measured on a loaded machine).
//   Later, from 66 to 55 ns a deal: the planes read from memory by the tests themselves, the
//   card as their first operand (6 instructions fewer, as fast); the masked shifts made in place
//   by inline assembly (GCC copied as much); the successor's position as the Or of the least of
//   each plane's bit and 2^k, then one variable shift (no mask register; as fast); the top card
//   by its leading zeros (Highway's AVX3 targets do not enable AVX-512 CD); the decisions taken
//   on the lanes live before the end tests, their effects masked after (11 instructions more,
//   as fast); outcomes written by one scatter into outcomes of 8 bytes (0.5 % faster); the
//   deck's positions taken from its lanes as loaded, with no moves across lanes (as fast);
//   GCC's scheduling before register allocation (1 %); two draws a load in the shuffle (the
//   shuffle 22.6 -> 21.7 ns, the census as fast).

// The outcomes of the deals of ticks first .. first + count - 1 (modulo 2^32), each the first
// game of a run whose tick counter reads that tick.
void PlayTicks(std::uint32_t first, std::uint32_t count, DealOutcome* outcomes,
               const Rules& rules = kProgramRules);

// Plays decks, each given as above.
void PlayDecks(const std::uint8_t (*decks)[kDeckCards], std::size_t count, DealOutcome* outcomes,
               const Rules& rules = kProgramRules);

// The draws Random(56) of a batch of deals of consecutive ticks, draw k of deal d at
// draws[k][d], and the decks that the shuffle makes of the draws of the batch's first deals.
constexpr int kBatchDeals = 256;
struct BatchDraws {
    // A row is a little longer than the batch, so that the 56 draws of a deal, one a row, do
    // not all fall into the few sets of the first-level cache that a stride of 1 KiB reaches.
    alignas(64) std::uint32_t draws[kDeckCards][kBatchDeals + 16];
};
void DrawBatch(std::uint32_t first, BatchDraws& batch);
void ShuffleBatch(const BatchDraws& batch, int count, std::uint8_t (*decks)[kDeckCards]);

// The vector units the kernel is built for and this processor has, one bit each as Highway
// numbers them, the widest first; the one in use, by name; and a way to choose another (0: the
// widest again).
std::vector<std::int64_t> KernelTargets();
const char* KernelTarget();
void UseKernelTarget(std::int64_t target);
