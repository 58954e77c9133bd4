/*
 * Makes the moves of a game on the shared piles, in steps that the play loop repeats until an end
 * test holds. Slots are played out first; then HandStep plays the visible card, turns the hand for
 * one that fits, or starts a new pass. Trace mode only adds writing around the moves, which stay
 * the same.
 */
#include "play/moves.h"

#include "display/table_display.h"
#include "display/texts.h"
#include "main/run_state.h"
#include "play/end_tests.h"
#include "runtime/checked_console.h"

bool FindFittingSlot(std::uint16_t& slot) {
    for (std::uint16_t i = 1; i <= kSlots; ++i) {
        if (Fits(apurivi[i])) {
            slot = i;
            return true;
        }
    }
    return false;
}

// Every search starts again at slot 1, so a lower slot made playable by a move goes next.
void PlayFromApurivi() {
    std::uint16_t s;
    while (FindFittingSlot(s)) {
        Card& c = *apurivi[s];
        if (mode == kTrace) {
            PutText(texts::kFromApurivi);
            WriteCard(c);
            PutText(texts::kToFoundation);
            PutEnd();
        }
        MoveTop(apurivi[s], peruspakat[c.suit]);
        // Once piilopino is used up the slot stays empty, and Fits is false for it.
        if (!IsEmpty(piilopino)) {
            if (mode == kTrace) {
                const Card& r = *piilopino;
                PutText(texts::kRefill);
                PutField(suitNames[r.suit], 7);
                PutInt(r.rank, 4);
                PutText(texts::kRefilled);
                PutLineEnd();
            }
            MoveTop(piilopino, apurivi[s]);
        }
        if (mode == kTrace) ShowTable();
    }
}

void HandStep() {
    if (Fits(nakyvakasipakka)) {
        PlayFromVisible();
        return;
    }
    // The slots may just have completed the last foundation; the hand is then left unturned.
    if (AllComplete()) return;
    TurnHand();
    if (Fits(nakyvakasipakka)) {
        PlayFromVisible();
        return;
    }
    // Leaves kierros at lastPass: the end test compares for equality and would miss a higher
    // number.
    if (TooManyRounds()) return;
    // Turning the pile back undoes the reversal of the first turning, so the next pass meets the
    // unplayed cards in the same order.
    ++kierros;
    if (mode == kTrace) {
        PutText(texts::kNewPass);
        PutInt(kierros);
        PutText(texts::kNewPassOrdinal);
        PutText(texts::kNewPassRound);
        PutLineEnd();
    }
    while (!IsEmpty(nakyvakasipakka)) MoveTop(nakyvakasipakka, kasipakka);
}

// Turns until a card fits or the hand is used up; the fitting card is left on top, unplayed.
void TurnHand() {
    if (IsEmpty(kasipakka)) return;
    if (mode == kTrace) {
        PutText(texts::kTurn);
        PutLineEnd();
    }
    // Moves a card before testing, which the check for an empty hand above allows.
    do {
        MoveTop(kasipakka, nakyvakasipakka);
        if (mode == kTrace) {
            WriteCard(*nakyvakasipakka);
            PutEnd();
        }
    } while (!Fits(nakyvakasipakka) && !IsEmpty(kasipakka));
}

void PlayFromVisible() {
    while (Fits(nakyvakasipakka)) {
        Card& c = *nakyvakasipakka;
        if (mode == kTrace) {
            PutText(texts::kFromHand);
            WriteCard(c);
            PutText(texts::kToFoundationFromHand);
            PutLineEnd();
        }
        MoveTop(nakyvakasipakka, peruspakat[c.suit]);
        if (mode == kTrace) ShowTable();
    }
}
