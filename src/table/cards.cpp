/*
 * Circulates card records between the piles and the pool: TakeCard draws on the pool before
 * allocating, and CollectCards sends the table's cards back for reuse.
 */
#include "table/cards.h"

#include <cstring>
#include <new>

#include "display/texts.h"
#include "runtime/memory.h"

Pile peruspakat[5];
Pile apurivi[9];
Pile piilopino;
Pile kasipakka;
Pile nakyvakasipakka;
Pile pakka;
Pile cardPool;

std::int16_t deckSize;
std::uint8_t kierros;
SuitName suitNames[5];

void ReversePile(Pile& pile) {
    Pile reversed = nullptr;
    while (!IsEmpty(pile)) MoveTop(pile, reversed);
    pile = reversed;
}

// Overwrites ref, so a card still in it would be lost. A reused record keeps its old suit and
// rank.
void TakeCard(Pile& ref) {
    if (IsEmpty(cardPool)) {
        ref = new (AllocateMemory(sizeof(Card))) Card{};
    } else {
        ref = cardPool;
        cardPool = ref->next;
    }
    ref->next = nullptr;
}

void EmptyPiles() {
    for (Pile& pile : peruspakat) pile = nullptr;
    for (Pile& pile : apurivi) pile = nullptr;
    piilopino = kasipakka = nakyvakasipakka = pakka = cardPool = nullptr;
}

void CollectCards() {
    for (int s = 1; s <= kSuits; ++s)
        while (!IsEmpty(peruspakat[s])) MoveTop(peruspakat[s], cardPool);
    // A slot holds at most one card, so one move clears it; an empty slot is left alone.
    for (int j = 1; j <= kSlots; ++j) MoveTop(apurivi[j], cardPool);
    while (!IsEmpty(kasipakka)) MoveTop(kasipakka, cardPool);
    while (!IsEmpty(nakyvakasipakka)) MoveTop(nakyvakasipakka, cardPool);
    while (!IsEmpty(piilopino)) MoveTop(piilopino, cardPool);
}

void FillSuitNames() {
    for (int s = 1; s <= kSuits; ++s) std::memcpy(suitNames[s], texts::kSuitNames[s], 6);
}
