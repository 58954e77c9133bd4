/*
 * Turns text into a deck of 56 card numbers and plays the traced game of that deck. ReadDeck
 * splits the text into lines, finds where the cards begin and has ReadListingLine take the card
 * lines apart; the first one that does not fit ends the reading with an error naming it. Execute
 * gathers a bounded amount of input, hands it to ReadDeck and throws BadInput when no deck comes
 * back, so a game is traced from a complete deck or not at all.
 */
#include "deck.h"

#include <algorithm>
#include <vector>

#include "display/texts.h"
#include "files.h"
#include "listing.h"
#include "reference.h"
#include "runs.h"
#include "shown.h"
#include "tool.h"

namespace {

constexpr std::string_view kHeading = texts::kDeckHeading;
constexpr std::string_view kDealt = texts::kDealt;

// The name of suit 0..3, without the padding the program writes.
std::string_view NameOfSuit(int suit) {
    // The names of the four suits start at index 1 of the table, hence the shift.
    return texts::kSuitNames[suit + 1];
}

std::string NotACard(std::string_view line, std::string_view why) {
    std::string message(1, '\'');
    return message.append(Shown(line)).append("' is not a card: ").append(why);
}

std::string CardName(int number) {
    return std::string(NameOfSuit((number - 1) / kRanks)) + " " +
           std::to_string((number - 1) % kRanks + 2);
}

}  // namespace

DeckReading ReadDeck(std::string_view text) {
    std::vector<std::string_view> lines;
    // at may equal the size, so a text ending in a newline yields one more, empty line, which the
    // card loop skips.
    for (std::size_t at = 0; at <= text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        at = end + 1;
    }
    // Without a heading first stays 0 and cards are expected from the top of the text.
    std::size_t first = 0;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == kHeading) {
            first = i + 1;
            break;
        }

    DeckReading reading{false, false, {}, ""};
    auto refuse = [&](std::size_t index, const std::string& why) {
        reading.error = "line " + std::to_string(index + 1) + ": " + why;
        return reading;
    };
    int firstLine[kDeckCards + 1] = {};  // the line of each card number read, from 1
    int cards = 0;
    std::size_t last = first;
    for (std::size_t i = first; i < lines.size() && lines[i] != kDealt; ++i) {
        std::string_view line = lines[i];
        while (!line.empty() && IsListingBlank(line.front())) line.remove_prefix(1);
        if (line.empty()) continue;
        // Blank lines do not move last, so a deck that stops short is reported at its last card.
        last = i;
        ListingLine listed = ReadListingLine(line, false, cards + 1);
        switch (listed.misfit) {
            case ListingPart::PositionOrder:
                return refuse(i, "position " + Shown(listed.positionDigits) + " where " +
                                     std::to_string(cards + 1) + " was expected");
            case ListingPart::Rank:
                return refuse(i, NotACard(line, "a rank 2..15 is expected after " +
                                                    std::string(NameOfSuit(listed.suit - 1))));
            case ListingPart::RankOutOfRange:
                return refuse(i, "rank " + Shown(listed.rankDigits) + " is not one of 2..15");
            case ListingPart::None:
                break;
            default:
                return refuse(i, NotACard(line,
                                          "a suit (hertta, ruutu, risti or pata) and a rank "
                                          "2..15 are expected"));
        }
        // Checked before the store below, which would otherwise write past the end of the deck.
        if (cards == kDeckCards) return refuse(i, "a 57th card; a deck has 56");
        // Numbers run 1..56, suit by suit: suit 3 with rank 12 is 2 * 14 + 11 = 39, and
        // CardName(39) gets back suit index 38 / 14 = 2 and rank 38 % 14 + 2 = 12.
        int number = (listed.suit - 1) * kRanks + listed.rank - 1;
        if (firstLine[number] != 0)
            return refuse(i, CardName(number) + " a second time (first on line " +
                                 std::to_string(firstLine[number]) + ")");
        firstLine[number] = static_cast<int>(i + 1);
        reading.deck[static_cast<std::size_t>(cards++)] = static_cast<std::uint8_t>(number);
    }
    if (cards < kDeckCards) {
        // Set before refuse, which returns a copy of reading.
        reading.endsEarly = true;
        return refuse(last,
                      "the deck ends after " + std::to_string(cards) + " cards; a deck has 56");
    }
    reading.ok = true;
    return reading;
}

namespace {

// A deck is read from at most the first mebibyte of its file: enough for a deck listing after
// thousands of the program's lines, and a bound on what an endless input costs.
constexpr std::size_t kMostDeckBytes = 1 << 20;

}  // namespace

// The traced game of a deck a person gives; a deck that is not one is refused with one line.
int Execute(const kind::Deck& run) {
    const std::string& file = run.file;
    Input input(file);
    std::string text;
    // Runs until the text exceeds the limit, so a file of exactly that size still counts as whole.
    while (text.size() <= kMostDeckBytes && input.ReadMore(text, 65536)) {
    }
    bool whole = text.size() <= kMostDeckBytes;
    // A line cut in the middle could pass for another card, "hertta 12" for "hertta 1". With no
    // newline found, npos + 1 wraps to 0 and the text becomes empty.
    if (!whole) text.resize(text.rfind('\n', kMostDeckBytes) + 1);  // its whole lines
    DeckReading reading = ReadDeck(text);
    if (!reading.ok && reading.endsEarly && !whole)
        throw BadInput(InputName(file) + ": no whole deck in its first " +
                       Mebibytes(kMostDeckBytes));
    if (!reading.ok) throw BadInput(InputName(file) + ": " + reading.error);
    WriteOutput("-", TraceDeck(reading.deck.data(), run.passes));
    return kDone;
}
