// The deck listing's one grammar, read strictly as the program writes it and leniently as a
// person may give it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "listing.h"

namespace {

// Every line is read with 12 as the position it should carry, so 11 misfits in both readings,
// while a lenient line may leave the position out.
TEST(Listing, ReadsOneGrammarStrictlyAndLeniently) {
    struct Case {
        std::string text;
        bool strict;
        ListingPart misfit;
        // Counted from the start of the text: where the misfitting part begins or, for a number
        // that reads well but is out of order or range, just past its digits, so " 11:" gives 3.
        std::size_t at;  // of the misfit
        int suit, rank;  // when it fits
    };
    // The length is given because a plain literal would end at the NUL: two spaces, five letters
    // and the NUL make 8.
    const std::string ruutu("  ruutu\0", 8);
    for (const Case& c : std::vector<Case>{
             {" 12:" + ruutu + " 14\r\n", true, ListingPart::None, 0, 2, 14},
             {"12:" + ruutu + " 14", true, ListingPart::Position, 0, 0, 0},
             {" 12:" + ruutu + " 14", false, ListingPart::None, 0, 2, 14},
             {"hertta 2", false, ListingPart::None, 0, 1, 2},
             {" 12;" + ruutu + " 14", true, ListingPart::Colon, 3, 0, 0},
             {" 11:" + ruutu + " 14", true, ListingPart::PositionOrder, 3, 0, 0},
             {"11: ruutu 14", false, ListingPart::PositionOrder, 2, 0, 0},
             {" 12: ruutu  14", true, ListingPart::Suit, 4, 0, 0},
             {"herttas 2", false, ListingPart::Suit, 0, 0, 0},
             {" 12:" + ruutu + "  x", true, ListingPart::Rank, 12, 0, 0},
             {"pata 12 x", false, ListingPart::Rank, 5, 0, 0},
             {" 12:" + ruutu + " 16", true, ListingPart::RankOutOfRange, 15, 0, 0},
             {"pata 99999999999", false, ListingPart::RankOutOfRange, 16, 0, 0},
         }) {
        SCOPED_TRACE(c.text + (c.strict ? " (strict)" : " (lenient)"));
        ListingLine line = ReadListingLine(c.text, c.strict, 12);
        EXPECT_EQ(line.misfit, c.misfit);
        // A misfit row's suit and rank are mere fillers, so they are not compared.
        if (c.misfit != ListingPart::None) {
            EXPECT_EQ(line.at, c.at);
            continue;
        }
        EXPECT_EQ(line.suit, c.suit);
        EXPECT_EQ(line.rank, c.rank);
    }
}

}  // namespace
