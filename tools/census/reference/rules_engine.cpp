/*
 * Simulates one game from deck to outcome. The constructor deals the deck into slots, a hidden
 * pile and a hand; Play then alternates between playing every slot card that fits and taking one
 * step with the hand, until a stop condition holds. Apart from stuck_, those conditions are worked
 * out afresh from the piles, and End asks them again to name the ending. Cards are numbered from
 * 1, and 0 stands for no card.
 */
#include "rules_engine.h"

namespace {

// Cards run suit by suit: with 13 ranks, card 1 is suit 0, rank 2, and card 15 is suit 1, rank 3.
int SuitOf(int card) {
    return (card - 1) / kRanks;
}

int RankOf(int card) {
    return (card - 1) % kRanks + 2;
}

// A pile of cards, its top last.
struct Pile {
    std::uint8_t cards[kDeckCards];
    int size = 0;

    bool Empty() const { return size == 0; }
    int Top() const { return size > 0 ? cards[size - 1] : 0; }
    void Push(int card) { cards[size++] = static_cast<std::uint8_t>(card); }
    // The pile must not be empty; callers test Empty or Top first.
    int Pop() { return cards[--size]; }
};

class Game {
  public:
    Game(const std::uint8_t deck[kDeckCards], const Rules& rules) : rules_(rules) {
        for (int& top : foundation_) top = 1;
        int position = 0;
        for (int s = 0; s < rules.slots; ++s) slot_[s] = deck[position++];
        for (int h = 0; h < rules.hidden; ++h) hidden_.Push(deck[position++]);
        // Pushed from the deck's end, so the first card left after the slots and hidden pile is on
        // top and is turned first.
        for (int last = kDeckCards - 1; last >= position; --last) hand_.Push(deck[last]);
    }

    DealOutcome Play() {
        int iterations = 0;
        do {
            ++iterations;
            PlayFromApurivi();
            HandStep();
        } while (!TooManyRounds() && !AllComplete() && !NextCardsHidden() && !stuck_);
        DealOutcome outcome{End(), 0, static_cast<std::uint16_t>(iterations),
                            static_cast<std::uint8_t>(pass_)};
        for (int top : foundation_)
            outcome.cardsPlayed = static_cast<std::uint8_t>(outcome.cardsPlayed + top - 1);
        return outcome;
    }

  private:
    // A foundation starts at 1, so the first card that fits it has rank 2.
    bool Fits(int card) const { return card != 0 && foundation_[SuitOf(card)] + 1 == RankOf(card); }

    void ToFoundation(int card) {
        foundation_[SuitOf(card)] = RankOf(card);
        playedThisPass_ = true;
    }

    // The lowest slot whose card fits, or -1.
    int FittingSlot() const {
        for (int s = 0; s < rules_.slots; ++s)
            if (Fits(slot_[s])) return s;
        return -1;
    }

    void PlayFromApurivi() {
        // The search restarts at slot 0 after each play, because the card just played may let a
        // lower slot fit.
        for (int s; (s = FittingSlot()) >= 0;) {
            ToFoundation(slot_[s]);
            slot_[s] = hidden_.Empty() ? 0 : hidden_.Pop();
        }
    }

    void HandStep() {
        if (Fits(visible_.Top())) return PlayFromVisible();
        if (AllComplete()) return;
        TurnHand();
        if (Fits(visible_.Top())) return PlayFromVisible();
        // Returns before pass_ is raised, so that the loop's test and End still see the last pass.
        if (TooManyRounds()) return;
        // With no limit, a pass that played no card would be the same pass again.
        if (rules_.passes == kUnlimitedPasses && !playedThisPass_) {
            stuck_ = true;
            return;
        }
        // No card fitted, so TurnHand has emptied the hand. Moving the visible pile back card by
        // card restores its order: the card turned first is on top again.
        ++pass_;
        playedThisPass_ = false;
        while (!visible_.Empty()) hand_.Push(visible_.Pop());
    }

    void TurnHand() {
        if (hand_.Empty()) return;
        do visible_.Push(hand_.Pop());
        while (!Fits(visible_.Top()) && !hand_.Empty());
    }

    void PlayFromVisible() {
        while (Fits(visible_.Top())) ToFoundation(visible_.Pop());
    }

    bool AllComplete() const {
        for (int top : foundation_)
            if (top != kTopRank) return false;
        return true;
    }

    bool TooManyRounds() const {
        return pass_ == rules_.passes && hand_.Empty() && !Fits(visible_.Top()) &&
               FittingSlot() < 0 && !AllComplete();
    }

    // A suit has at most one next card, so a count of kSuits means that every suit waits for a
    // hidden card. Hidden cards come out only when a slot is played, so nothing can move any more.
    bool NextCardsHidden() const {
        int fitting = 0;
        for (int i = 0; i < hidden_.size; ++i) fitting += Fits(hidden_.cards[i]);
        return fitting == kSuits;
    }

    GameEnd End() const {
        if (TooManyRounds()) return GameEnd::PassLimit;
        if (AllComplete()) return GameEnd::Won;
        if (NextCardsHidden()) return GameEnd::NextCardsHidden;
        return GameEnd::Stuck;
    }

    const Rules rules_;
    int foundation_[kSuits];     // the top rank of each suit's foundation; 1 for none yet
    int slot_[kDeckCards] = {};  // apurivi: the card in each slot, 0 for none
    Pile hidden_;                // piilopino
    Pile hand_;                  // kasipakka
    Pile visible_;               // nakyvakasipakka
    int pass_ = 1;               // kierros
    bool playedThisPass_ = false;
    bool stuck_ = false;
};

}  // namespace

DealOutcome PlayByRules(const std::uint8_t deck[kDeckCards], const Rules& rules) {
    return Game(deck, rules).Play();
}
