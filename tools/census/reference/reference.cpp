#include "reference.h"

#include <utility>

#include "main/main_loop.h"
#include "main/run_state.h"
#include "runtime/checked_console.h"
#include "runtime/process.h"
#include "runtime/random.h"
#include "table/cards.h"
#include "table/deal.h"

namespace {

std::uint32_t dealTick = 0;
std::uint32_t DealTick() {
    return dealTick;
}

// As at the start of a run: the first draw seeds the generator from the tick.
void StartDeal(std::uint32_t tick) {
    dealTick = tick;
    tickSource = DealTick;
    ResetRandomSource();
}

// The shuffle's order handed over instead of drawn.
void DealHandedDeck(const std::uint8_t deck[kDeckCards]) {
    std::int16_t numbers[kMaxDeck + 1];
    for (int i = 0; i < kDeckCards; ++i) numbers[i + 1] = deck[i];
    DealGivenDeck(numbers);
}

// What the traced game writes is kept here instead of going to standard output, so that the
// census writes it, and reports a failure to write it, as it does all it writes.
std::string traced;

void KeepWritten(TextChannel& channel) {
    traced.append(channel.buffer, static_cast<std::size_t>(channel.bufPos));
    channel.bufPos = 0;
}

template <class Dealing>
std::string PlayTracedGame(Dealing dealing, int passes) {
    lastPass = static_cast<std::uint8_t>(passes);
    OpenChannel(output, Direction::Output, -1);
    output.transfer = output.flush = KeepWritten;
    OpenChannel(errorOutput, Direction::Output, 2);
    // A fresh run's statistics, but the card records of the games played before kept for reuse:
    // the table's reset would drop them.
    const Pile pool = cardPool;
    ResetTable();
    cardPool = pool;
    mode = kTrace;
    dealing();
    PlayGame();
    Ending ending = GameEnding();
    CountGame(ending);
    PutFloat(winPercentage);
    PutLineEnd();
    WriteVerdict(ending);
    CollectCards();
    mode = 0;
    lastPass = static_cast<std::uint8_t>(kProgramRules.passes);
    return std::exchange(traced, {});
}

DealOutcome PlayDealt() {
    DealOutcome outcome{};
    outcome.iterations = static_cast<std::uint16_t>(PlayGame());
    outcome.ending = static_cast<GameEnd>(GameEnding());
    outcome.pass = kierros;
    for (int s = 1; s <= kSuits; ++s)
        outcome.cardsPlayed =
            static_cast<std::uint8_t>(outcome.cardsPlayed + peruspakat[s]->rank - 1);
    CollectCards();
    return outcome;
}

}  // namespace

void PrepareEngine() {
    ResetTable();
    mode = 0;
}

DealOutcome PlayTickOnEngine(std::uint32_t tick) {
    StartDeal(tick);
    DealGame();
    return PlayDealt();
}

DealOutcome PlayDeckOnEngine(const std::uint8_t deck[kDeckCards]) {
    DealHandedDeck(deck);
    return PlayDealt();
}

std::array<std::uint8_t, kDeckCards> DeckOfTick(std::uint32_t tick) {
    StartDeal(tick);
    ShuffleDeck();
    std::array<std::uint8_t, kDeckCards> deck;
    for (std::uint8_t& number : deck) {
        number = static_cast<std::uint8_t>((pakka->suit - 1) * kRanks + pakka->rank - 1);
        MoveTop(pakka, cardPool);
    }
    return deck;
}

std::string TraceTick(std::uint32_t tick, int passes) {
    StartDeal(tick);
    return PlayTracedGame(DealGame, passes);
}

std::string TraceDeck(const std::uint8_t deck[kDeckCards], int passes) {
    return PlayTracedGame([deck] { DealHandedDeck(deck); }, passes);
}
