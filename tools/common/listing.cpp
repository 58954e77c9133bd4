#include "listing.h"

#include <algorithm>

#include "display/texts.h"
#include "table/cards.h"

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The line read from the front, part by part.
class Line {
  public:
    Line(std::string_view text, bool strict) : text_(text), strict_(strict) {}

    // A number: strictly right-aligned in `width` columns (up to `width` blanks, then one to
    // three digits that fill the columns); leniently digits alone. -1 for none, and 1000 for any
    // number above it; the digits as written go to digits.
    int Number(std::size_t width, std::string_view& digits) {
        std::size_t blanks = 0;
        if (strict_)
            while (blanks < width && at_ + blanks < text_.size() && text_[at_ + blanks] == ' ')
                ++blanks;
        std::size_t count = 0;
        while (at_ + blanks + count < text_.size() && IsDigit(text_[at_ + blanks + count])) ++count;
        if (count == 0 || (strict_ && (count > 3 || blanks + count < width))) return -1;
        digits = text_.substr(at_ + blanks, count);
        int value = 0;
        for (char c : digits) value = std::min(value * 10 + (c - '0'), 1000);
        at_ += blanks + count;
        return value;
    }

    // Leniently, the blanks between the parts.
    void Blanks() {
        if (!strict_)
            while (at_ < text_.size() && IsListingBlank(text_[at_])) ++at_;
    }

    // A suit's name: strictly its six-character field after two blanks; leniently its letters,
    // then a blank. 0 for none.
    int Suit() {
        for (int suit = 1; suit <= kSuits; ++suit) {
            std::string_view name = texts::kSuitNames[suit];
            std::string_view field(texts::kSuitNames[suit], 6);
            if (strict_ ? Rest().substr(0, 2) == "  " && Rest().substr(2, 6) == field
                        : Rest().starts_with(name) && Rest().size() > name.size() &&
                              IsListingBlank(Rest()[name.size()])) {
                at_ += strict_ ? 8 : name.size();
                return suit;
            }
        }
        return 0;
    }

    bool Take(char c) {
        if (at_ >= text_.size() || text_[at_] != c) return false;
        ++at_;
        return true;
    }

    std::string_view Rest() const { return text_.substr(std::min(at_, text_.size())); }
    std::size_t At() const { return at_; }
    void Back(std::size_t at) { at_ = at; }

  private:
    std::string_view text_;
    bool strict_;
    std::size_t at_ = 0;
};

}  // namespace

bool IsListingBlank(char c) {
    return c == ' ' || c == '\t' || c == '\0';
}

ListingLine ReadListingLine(std::string_view text, bool strict, int expected) {
    ListingLine line;
    Line in(text, strict);
    auto misfit = [&](ListingPart part, std::size_t at) {
        line.misfit = part;
        line.at = at;
        return line;
    };
    in.Blanks();
    // The position and its ':', which a lenient reading may go without.
    const std::size_t start = in.At();
    int position = in.Number(3, line.positionDigits);
    if (position >= 0 && in.Take(':')) {
        if (position != expected) return misfit(ListingPart::PositionOrder, in.At() - 1);
    } else if (strict) {
        if (position < 0) return misfit(ListingPart::Position, start);
        if (position != expected) return misfit(ListingPart::PositionOrder, in.At());
        return misfit(ListingPart::Colon, in.At());
    } else {
        line.positionDigits = {};
        in.Back(start);
    }
    in.Blanks();
    const std::size_t suitAt = in.At();
    line.suit = in.Suit();
    if (line.suit == 0) return misfit(ListingPart::Suit, suitAt);
    in.Blanks();
    const std::size_t rankAt = in.At();
    line.rank = in.Number(3, line.rankDigits);
    const std::size_t rankEnd = in.At();
    in.Blanks();
    if (line.rank < 0 || (!strict && !in.Rest().empty())) return misfit(ListingPart::Rank, rankAt);
    if (line.rank < 2 || line.rank > kTopRank) return misfit(ListingPart::RankOutOfRange, rankEnd);
    line.length = in.At();
    return line;
}
