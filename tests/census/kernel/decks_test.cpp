// Decks that do not come from the program's shuffle: fair decks for the odds of the patience,
// and decks that a person gives.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "census/vector_units.h"
#include "deck.h"
#include "fair.h"
#include "kernel.h"

namespace {

// Draws decks 1000 to 1099 in one call, then each alone, so a deck that depended on its place in
// the batch or on the decks before it would differ.
TEST(FairDecks, EachDeckDependsOnTheSeedAndItsNumberAlone) {
    std::uint8_t together[100][kDeckCards], apart[1][kDeckCards], other[1][kDeckCards];
    kernel::FairDecks(7, 1000, 100, together);
    for (int d = 0; d < 100; ++d) {
        kernel::FairDecks(7, 1000 + d, 1, apart);
        EXPECT_TRUE(std::equal(apart[0], apart[0] + kDeckCards, together[d])) << d;
        // Indexed by card number, with slot 0 unused. The range check stands before the lookup, so
        // a number past 56 never indexes the array; 56 different numbers in 1..56 are a whole
        // deck.
        bool seen[kDeckCards + 1] = {};
        for (std::uint8_t number : together[d]) {
            ASSERT_TRUE(number >= 1 && number <= kDeckCards && !seen[number]);
            seen[number] = true;
        }
    }
    kernel::FairDecks(8, 1000, 1, other);
    EXPECT_FALSE(std::equal(other[0], other[0] + kDeckCards, together[0]));
}

class FairLanes : public OnVectorUnit {};

// The decks drawn in vector lanes are those of the scalar draws, in groups of any size.
TEST_P(FairLanes, AreTheDecksOfTheScalarDraws) {
    for (std::uint64_t seed : {0ull, 7ull, 0xFFFFFFFFFFFFFFFFull}) {
        // These odd counts leave a remainder for any even number of lanes: 4099, for example, is
        // 4096 and 3 more.
        for (std::size_t count : {1u, 3u, 33u, 4099u}) {
            std::vector<std::uint8_t[kDeckCards]> lanes(count);
            kernel::FairDecks(seed, 123456789, count, lanes.data());
            for (std::size_t d = 0; d < count; ++d) {
                std::uint8_t one[kDeckCards];
                kernel::FairDeck(seed, 123456789 + d, one);
                ASSERT_TRUE(std::equal(one, one + kDeckCards, lanes[d]))
                    << "seed " << seed << ", " << count << " decks, deck " << d;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryVectorUnit, FairLanes, testing::ValuesIn(kernel::KernelTargets()),
                         VectorUnitName);

// Every card equally likely at the top and at the bottom, and every order of the top two cards:
// chi-square statistics against their 0.1% critical values (55 and 3079 degrees of freedom).
TEST(FairDecks, EveryOrderIsEquallyLikely) {
    const int decks = 560000;
    // Cards are numbered from 1, hence 57 places. A pair is stored at first * 57 + second, so 3
    // above 5 is cell 176 and no two ordered pairs share a cell.
    std::vector<double> top(kDeckCards + 1), bottom(kDeckCards + 1), pairs(57 * 57);
    std::uint8_t batch[1000][kDeckCards];
    for (int first = 0; first < decks; first += 1000) {
        kernel::FairDecks(20261211, static_cast<std::uint64_t>(first), 1000, batch);
        for (const auto& deck : batch) {
            ++top[deck[0]];
            ++bottom[deck[kDeckCards - 1]];
            ++pairs[deck[0] * 57 + deck[1]];
        }
    }
    auto chiSquare = [](const std::vector<double>& counts, double expected) {
        double sum = 0;
        // Cells with no count are passed over, since some can never be filled: index 0, and a card
        // paired with itself. Index 0 of the top cards alone would otherwise add 10000 to the sum.
        for (double n : counts)
            if (n > 0) sum += (n - expected) * (n - expected) / expected;
        return sum;
    };
    EXPECT_LT(chiSquare(top, decks / 56.0), 93.2);
    EXPECT_LT(chiSquare(bottom, decks / 56.0), 93.2);
    // The second card is one of the 55 left, so there are 56 * 55 = 3080 ordered pairs, each
    // expected about 182 times.
    EXPECT_LT(chiSquare(pairs, decks / (56.0 * 55.0)), 3326.0);
}

// Each suit takes 14 numbers in a row and ranks start at 2: 1 is hertta 2, 15 is ruutu 2 and 56 is
// pata 15.
std::string PlainDeck(const std::vector<int>& order) {
    const char* suits[] = {"hertta", "ruutu", "risti", "pata"};
    std::string text;
    for (int number : order)
        text += std::string(suits[(number - 1) / 14]) + " " +
                std::to_string((number - 1) % 14 + 2) + "\n";
    return text;
}

std::vector<int> Sorted() {
    std::vector<int> order;
    for (int number = 1; number <= kDeckCards; ++number) order.push_back(number);
    return order;
}

TEST(ReadDeck, ReadsPlainLinesAndTheListingOfATrace) {
    std::vector<int> order = Sorted();
    // Swapping the ends makes the expected deck differ from the sorted one, so the order of the
    // lines has to be kept.
    std::swap(order[0], order[55]);
    DeckReading plain = ReadDeck(PlainDeck(order));
    ASSERT_TRUE(plain.ok) << plain.error;
    EXPECT_EQ(plain.deck[0], 56);
    EXPECT_EQ(plain.deck[55], 1);

    std::string listing =
        "Syota \"l\" jos haluat kokonaan lopettaa simuloinnin\r\n"
        "Arpomasi pakka paalimmaisesta kortista lahtien:\r\n";
    for (int p = 1; p <= kDeckCards; ++p) {
        int number = order[static_cast<std::size_t>(p - 1)];
        // The shorter names are filled up with NUL characters to six. The length given to
        // std::string below keeps them; without it the text would stop at the first NUL.
        const char* names[] = {"hertta", "ruutu\0", "risti\0", "pata\0\0"};
        char line[32];
        std::snprintf(line, sizeof line, "%3d:  ", p);
        listing += line + std::string(names[(number - 1) / 14], 6);
        std::snprintf(line, sizeof line, "%3d\r\n", (number - 1) % 14 + 2);
        listing += line;
    }
    // Text after the 56th card must not spoil the deck, whereas one more card does, as the
    // refusals below show.
    listing += "Jaan kortit poytaan niin aloitetaan peli\r\nPeruspakat:1\r\n";
    DeckReading traced = ReadDeck(listing);
    ASSERT_TRUE(traced.ok) << traced.error;
    EXPECT_EQ(traced.deck, plain.deck);
}

TEST(ReadDeck, RefusesWhatIsNotADeckNamingTheLine) {
    struct Case {
        std::string text;
        std::string error;
    };
    std::string sorted = PlainDeck(Sorted());
    std::string twice = sorted;
    // Both strings are nine characters long, so the deck keeps its 56 lines and only the repeated
    // card is wrong.
    twice.replace(twice.find("hertta 3\n"), 9, "hertta 2\n");
    std::string listing = " 1:  hertta  2\n 3:  hertta  3\n";
    // Messages are compared whole. Blank lines count towards the line number, a deck cut short
    // names its last line, and a 57th card is reported as one too many even though it also repeats
    // hertta 2.
    for (const Case& c : {
             Case{"", "line 1: the deck ends after 0 cards; a deck has 56"},
             Case{sorted.substr(0, sorted.rfind("pata 15")),
                  "line 55: the deck ends after 55 cards; a deck has 56"},
             Case{sorted + "hertta 2\n", "line 57: a 57th card; a deck has 56"},
             Case{twice, "line 2: hertta 2 a second time (first on line 1)"},
             Case{"hertta 16\n", "line 1: rank 16 is not one of 2..15"},
             Case{"\n\nherta 5\n",
                  "line 3: 'herta 5' is not a card: a suit (hertta, ruutu, risti or "
                  "pata) and a rank 2..15 are expected"},
             Case{"pata five\n",
                  "line 1: 'pata five' is not a card: a rank 2..15 is expected after pata"},
             Case{listing, "line 2: position 3 where 2 was expected"},
         }) {
        DeckReading reading = ReadDeck(c.text);
        EXPECT_FALSE(reading.ok);
        EXPECT_EQ(reading.error, c.error);
    }
}

}  // namespace
