// The deck listing of a traced game, a line a card from the top: " 12:  hertta 12", the position
// right-aligned in three columns and ':', the suit's six-character name (padded with NULs) after
// two blanks, and the rank right-aligned in three columns. The replay reads it strictly, column
// for column, from the trace; the census reads a deck a person gives leniently, by the same
// grammar: any blanks (NULs and tabs among them) between the parts, and the position and its
// ':' may be left out ("hertta 12").
#pragma once

#include <cstddef>
#include <string_view>

// The part of a listing line that does not fit.
enum class ListingPart {
    None,
    Position,        // no position where one must stand (strict)
    PositionOrder,   // a position other than the one expected
    Colon,           // no ':' after the position (strict)
    Suit,            // no suit name where one must stand
    Rank,            // no rank after the suit, or more than the rank (lenient)
    RankOutOfRange,  // a rank that is not 2..15
};

struct ListingLine {
    ListingPart misfit = ListingPart::None;
    std::size_t at = 0;  // where the misfit starts: before the part, or after a number read whole
    std::string_view positionDigits, rankDigits;  // as the line writes them
    int suit = 0;                                 // 1..4
    int rank = 0;                                 // 2..15
    std::size_t length = 0;                       // of what was read, when it fits
};

// The blanks that a lenient reading passes over.
bool IsListingBlank(char c);

// Reads a listing line from the front of text: strictly as the program writes it (what follows
// the rank is the caller's), or leniently a whole line without its line end. A position other
// than `expected` does not fit.
ListingLine ReadListingLine(std::string_view text, bool strict, int expected);
