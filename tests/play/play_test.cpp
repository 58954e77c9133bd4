// The rules of play: the worked examples, the edge cases of every rule, and invariants over
// many deals.
#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "main/run_state.h"
#include "play/end_tests.h"
#include "play/moves.h"
#include "table/cards.h"
#include "table_harness.h"

namespace {

using namespace std::string_literals;
using Cards_ = std::vector<CardSpec>;

// Replaces every table display in a trace by "[table]", so that the messages around the
// displays can be compared; the displays themselves are checked byte for byte elsewhere.
std::string WithoutTables(const std::string& trace, int* tables = nullptr) {
    std::string result;
    int count = 0;
    std::size_t pos = 0;
    // Copies the text before each display and puts the marker in the display's place. A display
    // runs from "Peruspakat:" to the last slot card after "Apurivi:" and its CRLF, which together
    // are 10 bytes.
    for (std::size_t start; (start = trace.find("Peruspakat:", pos)) != std::string::npos;) {
        result += trace.substr(pos, start - pos) + "[table]";
        pos = trace.find("Apurivi:\r\n", start) + 10;
        // The line of slot cards has no line end, so the next message follows it directly and the
        // end must be found by form. A card takes 12 bytes, as in " ruutu. 10  ": byte 0 is a
        // space, byte 9 the last digit of the rank, and bytes 10 and 11 are spaces.
        auto isCard = [&](std::size_t at) {
            return at + 12 <= trace.size() && trace[at] == ' ' &&
                   trace.compare(at + 10, 2, "  ") == 0 && trace[at + 9] >= '0' &&
                   trace[at + 9] <= '9';
        };
        while (isCard(pos)) pos += 12;
        ++count;
    }
    if (tables != nullptr) *tables = count;
    return result + trace.substr(pos);
}

// Cards of other suits that can never fit while their foundations stay at the base card.
void FillOtherSlotsWithDeadCards() {
    // Gives suits 2 to 4 and ranks 9 to 15, no card twice: slot 1 gets suit 3 rank 10, slot 8 suit
    // 4 rank 10. Only empty slots are filled, so a test sets its own slots before the call. Suit 1
    // is left free for the test.
    for (int j = 1; j <= kSlots; ++j)
        if (IsEmpty(apurivi[j])) apurivi[j] = MakePile({{2 + j % 3, 9 + j % 7}});
}

TEST(Moves, WorkedExampleOfFourIterations) {
    ClearTable();
    SetFoundation(1, 4);
    apurivi[2] = MakePile({{1, 7}});
    FillOtherSlotsWithDeadCards();
    piilopino = MakePile({{1, 8}, {1, 11}, {4, 12}, {3, 13}});
    kasipakka = MakePile({{1, 9}, {1, 5}, {1, 6}, {1, 13}, {1, 12}});
    std::string trace = CaptureOutput([] {
        // Iteration 1 turns 9 and 5 and plays 5. Iteration 2 turns and plays 6, which makes the 7
        // in slot 2 playable. Iteration 3 plays 7 and its refill 8, then the visible 9 without
        // turning. Iteration 4 turns 13 and 12, neither fits, and the used-up hand starts pass 2.
        for (int iteration = 1; iteration <= 4; ++iteration) {
            PlayFromApurivi();
            HandStep();
        }
    });
    EXPECT_EQ(Visible(WithoutTables(trace)),
              "Selataan kasipakkaa, kasipakasta kaannettiin: \r\n"
              " hertta  9 hertta  5Nostetaan kasipakasta hertta  5 peruspakkaan\r\n"
              "[table]Selataan kasipakkaa, kasipakasta kaannettiin: \r\n"
              " hertta  6Nostetaan kasipakasta hertta  6 peruspakkaan\r\n"
              "[table]Nostetaan apurivista hertta  7 peruspakkaan....ja piilopinosta hertta   8 "
              "tilalle.\r\n"
              "[table]Nostetaan apurivista hertta  8 peruspakkaan....ja piilopinosta hertta  11 "
              "tilalle.\r\n"
              "[table]Nostetaan kasipakasta hertta  9 peruspakkaan\r\n"
              "[table]Selataan kasipakkaa, kasipakasta kaannettiin: \r\n"
              " hertta 13 hertta 12Kasipakan selauksessa alkaa2.skierros.\r\n");
    // The visible pile is turned over as a whole, so 13, which was turned first, is on top again.
    EXPECT_EQ(Cards(kasipakka), (Cards_{{1, 13}, {1, 12}}));
    EXPECT_TRUE(IsEmpty(nakyvakasipakka));
    EXPECT_EQ(kierros, 2);
    EXPECT_EQ(Cards(apurivi[2]), (Cards_{{1, 11}}));
    EXPECT_EQ(peruspakat[1]->rank, 9);
}

TEST(Moves, FitsOnlyTheNextCardOfItsOwnSuit) {
    ClearTable();
    SetFoundation(2, 6);
    SetFoundation(4, 15);
    // An empty pile is a null pointer and fits nowhere, so an empty slot can be asked about like a
    // full one.
    EXPECT_FALSE(Fits(nullptr));
    EXPECT_TRUE(Fits(MakePile({{2, 7}})));
    EXPECT_FALSE(Fits(MakePile({{2, 8}})));
    EXPECT_FALSE(Fits(MakePile({{1, 7}})));
    EXPECT_TRUE(Fits(MakePile({{3, 2}})));
    EXPECT_FALSE(Fits(MakePile({{4, 15}}))) << "a complete foundation asks for 16";
}

TEST(Moves, LowestFittingSlotFirstAndTheSearchStartsAgainAtSlotOne) {
    ClearTable();
    SetFoundation(1, 4);
    apurivi[1] = MakePile({{1, 6}});
    apurivi[3] = MakePile({{3, 2}});
    apurivi[5] = MakePile({{1, 5}});
    // Slot 3 goes first because the hertta 6 in slot 1 does not fit on 4. Once slot 5 has given
    // hertta 5, the search must go back to slot 1 to find the 6 playable.
    std::string trace = CaptureOutput(PlayFromApurivi);
    EXPECT_EQ(Visible(WithoutTables(trace)),
              "Nostetaan apurivista risti.  2 peruspakkaan.[table]"
              "Nostetaan apurivista hertta  5 peruspakkaan.[table]"
              "Nostetaan apurivista hertta  6 peruspakkaan.[table]");
    for (int j = 1; j <= kSlots; ++j)
        EXPECT_TRUE(IsEmpty(apurivi[j])) << "no refill without piilopino";
    // Without a refill the table display continues the line of the move.
    EXPECT_TRUE(
        trace.starts_with("Nostetaan apurivista risti\0  2 peruspakkaan.Peruspakat:1\r\n"s));
}

TEST(Moves, ARefillThatFitsIsPlayedAtOnce) {
    ClearTable();
    SetFoundation(1, 4);
    apurivi[4] = MakePile({{1, 5}});
    FillOtherSlotsWithDeadCards();
    // Hertta 6 comes into the slot that hertta 5 left and fits on it, so both go in a single call;
    // ruutu 9 then ends it.
    piilopino = MakePile({{1, 6}, {2, 9}});
    std::string trace = CaptureOutput(PlayFromApurivi);
    EXPECT_EQ(
        Visible(WithoutTables(trace)),
        "Nostetaan apurivista hertta  5 peruspakkaan....ja piilopinosta hertta   6 tilalle.\r\n"
        "[table]Nostetaan apurivista hertta  6 peruspakkaan....ja piilopinosta ruutu.   9 "
        "tilalle.\r\n"
        "[table]");
    EXPECT_EQ(Cards(apurivi[4]), (Cards_{{2, 9}}));
    EXPECT_TRUE(IsEmpty(piilopino));
}

TEST(Moves, HandStepPlaysAVisibleCardMadePlayableWithoutTurning) {
    ClearTable();
    SetFoundation(3, 5);
    // The first three cards fit one after another, each uncovering the next, and pata 9 ends the
    // step. The ruutu 2 in the hand would fit too, but a step that has played a visible card does
    // not turn any.
    nakyvakasipakka = MakePile({{3, 6}, {3, 7}, {1, 2}, {4, 9}});
    kasipakka = MakePile({{2, 2}});
    FillOtherSlotsWithDeadCards();
    std::string trace = CaptureOutput(HandStep);
    EXPECT_EQ(Visible(WithoutTables(trace)),
              "Nostetaan kasipakasta risti.  6 peruspakkaan\r\n[table]"
              "Nostetaan kasipakasta risti.  7 peruspakkaan\r\n[table]"
              "Nostetaan kasipakasta hertta  2 peruspakkaan\r\n[table]");
    EXPECT_EQ(Cards(nakyvakasipakka), (Cards_{{4, 9}}));
    EXPECT_EQ(Cards(kasipakka), (Cards_{{2, 2}})) << "nothing was turned";
}

TEST(Moves, TurningTheLastCardThatFitsPlaysItAndTheNextStepFindsTheHandEmpty) {
    ClearTable();
    FillOtherSlotsWithDeadCards();
    // Turning stops at a card that fits, even the last one, and the change of pass then waits for
    // the next step. When the last card does not fit, as in the worked example, the pass changes
    // within the same step.
    kasipakka = MakePile({{4, 9}, {1, 2}});
    std::string trace = CaptureOutput(HandStep);
    EXPECT_EQ(Visible(WithoutTables(trace)),
              "Selataan kasipakkaa, kasipakasta kaannettiin: \r\n"
              " pata..  9 hertta  2Nostetaan kasipakasta hertta  2 peruspakkaan\r\n[table]");
    EXPECT_TRUE(IsEmpty(kasipakka));
    // Now nothing fits and the hand is used up: the second pass begins without turning.
    trace = CaptureOutput(HandStep);
    EXPECT_EQ(trace, "Kasipakan selauksessa alkaa2.skierros.\r\n");
    EXPECT_EQ(Cards(kasipakka), (Cards_{{4, 9}}));
}

TEST(Moves, HandStepAfterTheLastCardLeftASlotDoesNothing) {
    ClearTable();
    for (int s = 2; s <= 4; ++s) SetFoundation(s, 15);
    SetFoundation(1, 14);
    apurivi[6] = MakePile({{1, 15}});
    // The hand and the visible pile are both empty, so the HandStep after the last move must not
    // start a pass: kierros stays 1 and nothing is written.
    std::string trace = CaptureOutput(PlayGame);
    EXPECT_EQ(Visible(WithoutTables(trace)), "Nostetaan apurivista hertta 15 peruspakkaan.[table]");
    EXPECT_TRUE(AllComplete());
    EXPECT_FALSE(TooManyRounds());
    EXPECT_EQ(kierros, 1);
    EXPECT_EQ(CaptureOutput(HandStep), "");
}

// A table on which the named end test must give the expected answer.
struct EndCase {
    const char* name;
    void (*build)();
    bool tooManyRounds;
    bool allComplete;
    bool nextCardsHidden;
};

void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

class EndTests : public testing::TestWithParam<EndCase> {};

TEST_P(EndTests, AnswerWithoutChangingAnything) {
    // ClearTable comes first, so a build function states only what differs from a cleared table.
    ClearTable();
    GetParam().build();
    EXPECT_EQ(TooManyRounds(), GetParam().tooManyRounds);
    EXPECT_EQ(AllComplete(), GetParam().allComplete);
    EXPECT_EQ(NextCardsHidden(), GetParam().nextCardsHidden);
    EXPECT_EQ(CaptureOutput([] {
                  TooManyRounds();
                  AllComplete();
                  NextCardsHidden();
              }),
              "");
}

void Stuck(std::uint8_t pass) {
    // With pass 5 this meets the conditions of TooManyRounds: the hand is empty after ClearTable,
    // no slot card fits, and neither does the visible ruutu 9. The cases with pass 4, a hand card,
    // a fitting slot or a fitting visible card each undo one condition.
    kierros = pass;
    FillOtherSlotsWithDeadCards();
    nakyvakasipakka = MakePile({{2, 9}});
}

INSTANTIATE_TEST_SUITE_P(
    Tables, EndTests,
    testing::Values(EndCase{"FifthPassStuck", [] { Stuck(5); }, true, false, false},
                    EndCase{"FourthPassStuck", [] { Stuck(4); }, false, false, false},
                    EndCase{"FifthPassHandLeft",
                            [] {
                                Stuck(5), kasipakka = MakePile({{2, 9}});
                            },
                            false, false, false},
                    EndCase{"FifthPassSlotFits",
                            [] {
                                Stuck(5), apurivi[1] = MakePile({{1, 2}});
                            },
                            false, false, false},
                    EndCase{"FifthPassVisibleFits",
                            [] {
                                // Stuck must run first, as it sets nakyvakasipakka itself and
                                // would overwrite the fitting card.
                                Stuck(5), nakyvakasipakka = MakePile({{3, 2}});
                            },
                            false, false, false},
                    EndCase{"Complete",
                            [] {
                                // A finished game in pass 5 counts as complete and not as one
                                // round too many.
                                kierros = 5;
                                for (int s = 1; s <= 4; ++s) SetFoundation(s, 15);
                            },
                            false, true, false},
                    EndCase{
                        "HiddenBelowTheTop",
                        [] {
                            // The four cards of rank 2 lie second, third, fifth and sixth from the
                            // top with others among them, so the search must go through the whole
                            // pile.
                            piilopino = MakePile({{2, 9}, {1, 2}, {2, 2}, {4, 7}, {3, 2}, {4, 2}});
                        },
                        false, false, true},
                    EndCase{"ThreeHiddenOneComplete",
                            [] {
                                // A complete suit has no next card that could be hidden, so the
                                // three others are not enough for this ending.
                                SetFoundation(1, 15);
                                piilopino = MakePile({{2, 2}, {3, 2}, {4, 2}});
                            },
                            false, false, false},
                    EndCase{"HiddenAndFifthPass",
                            [] {
                                Stuck(5), piilopino = MakePile({{1, 2}, {2, 2}, {3, 2}, {4, 2}});
                            },
                            true, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlayGame, AllRankTwoCardsHiddenEndsAfterOnePassLine) {
    ClearTable();
    piilopino = MakePile({{1, 2}, {2, 2}, {3, 2}, {4, 2}, {1, 3}, {2, 3}, {3, 3}, {4, 3}});
    // Slots 1 to 4 get rank 4 of suits 1 to 4, slots 5 to 8 rank 5. With 8 hidden cards and 40 in
    // the hand these are the 56 cards of a deal.
    for (int j = 1; j <= kSlots; ++j) apurivi[j] = MakePile({{1 + (j - 1) % 4, 4 + (j - 1) / 4}});
    Pile hand = nullptr;
    // MoveTop lays each card on top, so the hand is built from the bottom up: pata 15 first,
    // hertta 6 last and therefore turned first.
    for (int s = 4; s >= 1; --s)
        for (int rank = 15; rank >= 6; --rank) {
            Pile card = MakePile({{s, rank}});
            MoveTop(card, hand);
        }
    kasipakka = hand;
    auto before = Cards(kasipakka);
    std::string trace = CaptureOutput(PlayGame);
    auto lines = Lines(trace);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(trace.ends_with("\r\n"));
    EXPECT_EQ(lines[0], "Selataan kasipakkaa, kasipakasta kaannettiin: ");
    // A turned card writes 10 bytes: a space, six characters of name and three of rank. The pass
    // message follows on the same line.
    EXPECT_EQ(lines[1].size(), 40u * 10 + "Kasipakan selauksessa alkaa2.skierros."s.size());
    EXPECT_TRUE(Visible(lines[1]).ends_with(" pata.. 15Kasipakan selauksessa alkaa2.skierros."));
    EXPECT_EQ(Visible(lines[1].substr(0, 20)), " hertta  6 hertta  7");
    EXPECT_TRUE(NextCardsHidden());
    EXPECT_FALSE(TooManyRounds());
    // The hand runs out in the first iteration, and HandStep starts pass 2 before the end tests
    // are made, so the game ends with kierros at 2.
    EXPECT_EQ(kierros, 2);
    EXPECT_EQ(Cards(kasipakka), before) << "the second pass turns the cards in the same order";
}

TEST(PlayGame, OneSuitCompleteAndTheOthersHiddenGoesOnToTheFifthPass) {
    ClearTable();
    SetFoundation(1, 15);
    // Nothing can ever be played here: the three rank 2 cards stay hidden because no slot is
    // freed. The complete suit keeps NextCardsHidden false, so the game has to run through its
    // passes.
    piilopino = MakePile({{2, 2}, {3, 2}, {4, 2}, {2, 3}});
    for (int j = 1; j <= kSlots; ++j) apurivi[j] = MakePile({{2 + (j - 1) % 3, 4 + (j - 1) / 3}});
    kasipakka = MakePile({{4, 9}, {3, 12}, {2, 15}});
    std::string trace = CaptureOutput(PlayGame);
    EXPECT_TRUE(TooManyRounds());
    EXPECT_FALSE(NextCardsHidden());
    EXPECT_EQ(kierros, 5);
    for (char pass : {'2', '3', '4', '5'})
        EXPECT_NE(trace.find("alkaa"s + pass + ".skierros.\r\n"), std::string::npos);
    // In pass 5 the used-up hand is not turned over again, so no sixth pass is announced and the
    // turned cards stay visible.
    EXPECT_EQ(trace.find("alkaa6"), std::string::npos);
    // The fifth pass ends with its turned cards on a line left open.
    EXPECT_TRUE(Visible(trace).ends_with("kaannettiin: \r\n pata..  9 risti. 12 ruutu. 15"));
}

// The play loop as PlayGame runs it, counting iterations and noting where each pass begins.
struct PlayRecord {
    int iterations = 0;
    std::vector<int> passStarts;
};

PlayRecord PlayCounting() {
    PlayRecord record;
    do {
        ++record.iterations;
        // Read before the moves, since HandStep may raise kierros; passStarts then holds the
        // iteration in which the new pass began.
        std::uint8_t pass = kierros;
        PlayFromApurivi();
        HandStep();
        if (kierros != pass) record.passStarts.push_back(record.iterations);
    } while (!TooManyRounds() && !AllComplete() && !NextCardsHidden());
    return record;
}

int CardsOnFoundations() {
    int played = 0;
    // The base card has rank 1 and was not played, so a foundation at 15 counts 14 cards.
    for (int s = 1; s <= kSuits; ++s) played += peruspakat[s]->rank - 1;
    return played;
}

TEST(PlayGame, TheDealOfTickThousandEndsAfterTheFifthPass) {
    DealFromTick(1000);
    // The first iteration turns eleven cards and plays risti 2.
    std::string first = CaptureOutput([] {
        PlayFromApurivi();
        HandStep();
    });
    EXPECT_EQ(
        Visible(WithoutTables(first)),
        "Selataan kasipakkaa, kasipakasta kaannettiin: \r\n"
        " ruutu.  7 hertta 11 ruutu.  5 pata..  4 hertta 10 ruutu. 12 risti. 15 risti. 12"
        " pata..  3 risti.  8 risti.  2Nostetaan kasipakasta risti.  2 peruspakkaan\r\n[table]");
    ReleaseCards();

    DealFromTick(1000);
    PlayRecord record;
    int tables = 0;
    std::string trace = CaptureOutput([&] { record = PlayCounting(); });
    WithoutTables(trace, &tables);
    EXPECT_EQ(record.passStarts, (std::vector<int>{6, 11, 19, 25}));
    EXPECT_EQ(record.iterations, 33);
    EXPECT_TRUE(TooManyRounds());
    // The tops 15, 4, 15 and 12 checked below give 14 + 3 + 14 + 11 = 42. Each card played is
    // followed by one table display, hence 42 displays as well.
    EXPECT_EQ(CardsOnFoundations(), 42);
    EXPECT_EQ(tables, 42);
    int headers = 0;
    for (std::size_t at = 0; (at = trace.find("Selataan kasipakkaa", at)) != std::string::npos;
         ++at)
        ++headers;
    // One fewer than the 33 iterations: one hand step turned no card.
    EXPECT_EQ(headers, 32);
    Cards_ tops;
    for (int s = 1; s <= kSuits; ++s) tops.push_back({peruspakat[s]->suit, peruspakat[s]->rank});
    EXPECT_EQ(tops, (Cards_{{1, 15}, {2, 4}, {3, 15}, {4, 12}}));
    EXPECT_TRUE(IsEmpty(kasipakka) && IsEmpty(piilopino));
    Cards_ slots;
    for (int j = 1; j <= kSlots; ++j)
        if (!IsEmpty(apurivi[j])) slots.push_back(Cards(apurivi[j]).at(0));
    EXPECT_TRUE(IsEmpty(apurivi[1]) && IsEmpty(apurivi[2]) && IsEmpty(apurivi[3]));
    EXPECT_EQ(slots, (Cards_{{2, 10}, {2, 9}, {2, 14}, {2, 15}, {2, 8}}));
    // With 42 cards played and 5 in the slots, these 9 complete the 56. The game is stuck because
    // the next cards, ruutu 5 and pata 13, both lie here below the top.
    EXPECT_EQ(
        Cards(nakyvakasipakka),
        (Cards_{{4, 14}, {2, 6}, {4, 13}, {4, 15}, {2, 13}, {2, 11}, {2, 12}, {2, 5}, {2, 7}}));
    ReleaseCards();
}

// Every record lies in exactly one pile: the table holds 60 distinct records.
void ExpectEveryCardOnce() {
    std::vector<const Card*> seen;
    auto add = [&](Pile pile) {
        for (; pile != nullptr; pile = pile->next) seen.push_back(pile);
    };
    for (int s = 1; s <= kSuits; ++s) add(peruspakat[s]);
    for (int j = 1; j <= kSlots; ++j) {
        ASSERT_LE(Cards(apurivi[j]).size(), 1u);
        add(apurivi[j]);
    }
    add(piilopino);
    add(kasipakka);
    add(nakyvakasipakka);
    // Sorting puts equal pointers side by side, which adjacent_find needs. The 60 records are the
    // 56 dealt cards and the four base cards.
    std::sort(seen.begin(), seen.end());
    ASSERT_EQ(seen.size(), 60u);
    ASSERT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
}

TEST(PlayGame, HundredThousandDealsEndWithinSixtyIterations) {
    int won = 0, fivePasses = 0, hidden = 0, longest = 0;
    for (std::uint32_t tick = 0; tick < 100000; ++tick) {
        DealFromTick(tick);
        int iterations = PlayGame();
        ASSERT_LE(iterations, 60) << tick;
        longest = std::max(longest, iterations);
        ExpectEveryCardOnce();
        ASSERT_LE(kierros, 5);
        // TooManyRounds and NextCardsHidden can both hold, as in the case HiddenAndFifthPass; the
        // order of the branches counts such a game under five passes.
        if (TooManyRounds())
            ++fivePasses;
        else if (AllComplete())
            ++won;
        else
            ++hidden;
        // The last branch above counts a game as hidden without testing it; this assertion makes
        // sure that one of the three endings really holds.
        ASSERT_TRUE(TooManyRounds() || AllComplete() || NextCardsHidden());
        // The next deal follows CollectCards with no ReleaseCards between, so this loop also tries
        // a long chain of deals, and a card lost or doubled on the way would show in
        // ExpectEveryCardOnce.
        CollectCards();
    }
    ReleaseCards();
    // The three counts are printed but only their sum is asserted, so a shift between the endings
    // shows in this line alone.
    std::printf(
        "ticks 0..99999: %d won, %d after five passes, %d with the next cards hidden; "
        "longest game %d iterations\n",
        won, fivePasses, hidden, longest);
    EXPECT_EQ(won + fivePasses + hidden, 100000);
}

TEST(PlayGame, PlaysExactlyAsTheCountingLoop) {
    for (std::uint32_t tick : {0u, 1000u, 4242u, 99999u, 0xFFFFFFFFu}) {
        DealFromTick(tick);
        PlayRecord record;
        // The figures of the tick 1000 test come from PlayCounting, so they speak for PlayGame
        // only while both loops write the same bytes in the same number of iterations.
        std::string counted = CaptureOutput([&] { record = PlayCounting(); });
        ReleaseCards();
        DealFromTick(tick);
        int iterations = 0;
        EXPECT_EQ(CaptureOutput([&] { iterations = PlayGame(); }), counted) << tick;
        EXPECT_EQ(iterations, record.iterations);
        ReleaseCards();
    }
}

}  // namespace
