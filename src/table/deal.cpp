/*
 * Turns a random order of card numbers into the opening table. The shuffle permutes 1..deckSize,
 * BuildDeck makes the chain pakka from the result, and DealTable hands it out from the top.
 * DealTable overwrites the foundations, so they must be empty by then.
 */
#include "table/deal.h"

#include <cstdint>

#include "display/texts.h"
#include "main/run_state.h"
#include "runtime/checked_console.h"
#include "runtime/random.h"
#include "table/cards.h"

namespace {

void WriteListingLine(int position, int suit, int rank) {
    PutInt(position, 3);
    PutChar(':');
    PutField(suitNames[suit], 8);
    PutInt(rank, 3);
    PutLineEnd();
}

}  // namespace

void ShuffleDeck() {
    Randomize();
    ShuffleSeeded();
}

// Every position is exchanged with one drawn from the whole table, not from the rest of it.
void ShuffleSeeded() {
    std::int16_t numbers[kMaxDeck + 1];
    for (int i = 1; i <= deckSize; ++i) numbers[i] = static_cast<std::int16_t>(i);
    for (int i = 1; i <= deckSize; ++i) {
        // Random gives 0..deckSize-1, so j may equal i, which leaves the number in place.
        int j = Random(deckSize) + 1;
        std::int16_t kept = numbers[i];
        numbers[i] = numbers[j];
        numbers[j] = kept;
    }
    BuildDeck(numbers);
}

void BuildDeck(const std::int16_t numbers[]) {
    if (mode == kTrace) {
        PutText(texts::kDeckHeading);
        PutLineEnd();
    }
    for (int i = 1; i <= deckSize; ++i) {
        int v = numbers[i];
        // Each suit takes 14 numbers in a row: 14 gives suit 1, rank 15, and 15 gives suit 2, rank
        // 2.
        int suit = (v - 1) / kRanks + 1;
        int rank = v - kRanks * (suit - 1) + 1;
        if (mode == kTrace) WriteListingLine(i, suit, rank);
        Pile card;
        TakeCard(card);
        card->suit = static_cast<std::uint8_t>(suit);
        card->rank = static_cast<std::uint8_t>(rank);
        card->next = nullptr;
        MoveTop(card, pakka);
    }
    // Each card was pushed on top, so the last number lies there until this reversal.
    ReversePile(pakka);
    if (mode == kTrace) {
        PutText(texts::kDealt);
        PutLineEnd();
    }
}

void DealTable() {
    for (int s = 1; s <= kSuits; ++s) {
        TakeCard(peruspakat[s]);
        peruspakat[s]->rank = 1;
        peruspakat[s]->suit = static_cast<std::uint8_t>(s);
    }
    for (int k = 1; k <= kSlots; ++k) MoveTop(pakka, apurivi[k]);
    // Each move lands on top, so position 16 ends uppermost.
    for (int k = 1; k <= kHiddenCards; ++k) MoveTop(pakka, piilopino);
    kasipakka = pakka;
    pakka = nullptr;
}
