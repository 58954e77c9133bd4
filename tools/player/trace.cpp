#include "trace.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "display/texts.h"
#include "listing.h"
#include "shown.h"
#include "table/cards.h"

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// The program's texts as they stand in what it writes, each line with its CR LF.
std::string Line(std::string_view text) {
    return std::string(text) + "\r\n";
}
const std::string kPrompt = Line(texts::kAskTrace) +
                            Line(std::string(texts::kAskSilent) + texts::kAskSilentEnd) +
                            Line(texts::kAskQuit);
const std::string kListing = Line(texts::kDeckHeading);
const std::string kDealt = Line(texts::kDealt);
constexpr std::string_view kFromApurivi = texts::kFromApurivi;
constexpr std::string_view kToFoundation = texts::kToFoundation;
constexpr std::string_view kRefill = texts::kRefill;
const std::string kRefilled = Line(texts::kRefilled);
const std::string kTurn = Line(texts::kTurn);
constexpr std::string_view kFromHand = texts::kFromHand;
const std::string kToFoundationFromHand = Line(texts::kToFoundationFromHand);
constexpr std::string_view kNewPass = texts::kNewPass;
const std::string kNewPassEnd = Line(std::string(texts::kNewPassOrdinal) + texts::kNewPassRound);
constexpr std::string_view kFoundations = texts::kFoundations;
constexpr std::string_view kVisible = texts::kVisible;
const std::string kApurivi = Line(texts::kApurivi);
// Suit s as the trace writes it: six characters, padded with NULs.
std::string_view SuitField(int suit) {
    return {texts::kSuitNames[suit], 6};
}
const std::string kVerdicts[] = {Line(texts::kPassLimitReached), Line(texts::kWon),
                                 Line(texts::kNextCardsHidden)};

// A traced game takes tens of kilobytes even with 99 passes; more than this is not a game.
constexpr std::size_t kMostGameBytes = 1 << 20;
constexpr std::size_t kReadBytes = 1 << 16;

// The trace's text as a table shows it: NULs as blanks, line ends dropped.
std::string Printable(std::string_view bytes) {
    std::string text;
    for (char c : bytes)
        if (c == '\0')
            text += ' ';
        else if (c != '\r' && c != '\n')
            text += c;
    return text;
}

// The output read front to back, a piece at a time: a game is read from a window that holds all
// of it, and what has been read is let go. Every failure names the line where the reading
// stands.
class Reader {
  public:
    explicit Reader(const TraceSource& more) : more_(more) {}

    // Lets go of what has been read, and reads on until the window holds the longest game.
    void Refill() {
        if (ended_ || buffer_.size() - at_ >= kMostGameBytes) return;
        buffer_.erase(0, at_);
        at_ = 0;
        while (!ended_ && buffer_.size() < kMostGameBytes) ended_ = !more_(buffer_, kReadBytes);
        if (!sawLineEnd_) {
            std::size_t newline = buffer_.find('\n');
            sawLineEnd_ = newline != std::string::npos;
            lfAlone_ = sawLineEnd_ && (newline == 0 || buffer_[newline - 1] != '\r');
        }
    }

    bool AtEnd() const { return at_ == buffer_.size(); }
    int Line() const { return line_; }
    bool Sees(std::string_view literal) const { return Rest().starts_with(literal); }

    [[noreturn]] void Fail(const std::string& expected) const { FailAt(line_, expected); }

    // Fails where the text parts from literal: on the first line that differs.
    [[noreturn]] void FailLiteral(std::string_view literal, const std::string& expected) const {
        std::string_view rest = Rest();
        std::size_t same = 0;
        while (same < literal.size() && same < rest.size() && literal[same] == rest[same]) ++same;
        std::string_view matched = literal.substr(0, same);
        std::size_t lastEnd = matched.rfind('\n');
        int lines = static_cast<int>(std::count(matched.begin(), matched.end(), '\n'));
        FailAt(line_ + lines, expected, lastEnd == std::string_view::npos ? 0 : lastEnd + 1);
    }

    std::string_view Take(std::size_t count) {
        std::string_view taken = Rest().substr(0, count);
        line_ += static_cast<int>(std::count(taken.begin(), taken.end(), '\n'));
        at_ += taken.size();
        return taken;
    }

    void Expect(std::string_view literal, const std::string& what) {
        if (!Sees(literal)) FailLiteral(literal, what);
        Take(literal.size());
    }

    // A decimal integer right-aligned in width, written whole when longer.
    int Number(std::size_t width, const std::string& what) {
        std::string_view rest = Rest();
        std::size_t blanks = 0;
        while (blanks < width && blanks < rest.size() && rest[blanks] == ' ') ++blanks;
        std::size_t digits = 0;
        while (blanks + digits < rest.size() &&
               std::isdigit(static_cast<unsigned char>(rest[blanks + digits])))
            ++digits;
        if (digits == 0 || digits > 3 || (blanks + digits < width)) Fail(what);
        int value = 0;
        for (char c : Take(blanks + digits).substr(blanks)) value = value * 10 + (c - '0');
        return value;
    }

    // A suit's six-character name field in width w (w - 6 blanks first), then its rank in width
    // r: card text is 7 and 3, the refill 7 and 4, the deck listing 8 and 3.
    TraceCard Card(std::size_t nameWidth, std::size_t rankWidth) {
        std::size_t blanks = nameWidth - 6;
        if (!Sees(std::string(blanks, ' '))) Fail("a card");
        std::string_view field = Rest().substr(blanks, 6);
        int suit = 1;
        while (suit <= 4 && field != SuitField(suit)) ++suit;
        if (suit > 4) Fail("a card");
        Take(nameWidth);
        int rank = Number(rankWidth, "the rank of a card");
        if (rank < 2 || rank > kTopRank) Fail("a rank 2..15");
        return {suit, rank};
    }

    std::string_view Rest() const { return std::string_view(buffer_).substr(at_); }

    // count bytes from offset on, or fewer where the text ends.
    std::string_view Peek(std::size_t offset, std::size_t count) const {
        std::string_view rest = Rest();
        return offset < rest.size() ? rest.substr(offset, count) : std::string_view();
    }

  private:
    [[noreturn]] void FailAt(int line, const std::string& expected, std::size_t skip = 0) const {
        std::string_view rest = Rest().substr(std::min(skip, Rest().size()));
        std::string found;
        if (!rest.empty())
            found = "'" + Escaped(rest.substr(0, 30)) + "'";
        else if (ended_)
            found = "the end of the input";
        else
            found = "a game longer than any game the program writes (" +
                    std::to_string(kMostGameBytes >> 20) + " MiB)";
        std::string hint = lfAlone_ ? "; the program ends its lines with CR LF, and this input "
                                      "has LF alone"
                                    : "";
        throw TraceError("line " + std::to_string(line) + ": expected " + expected + ", found " +
                         found + hint);
    }

    const TraceSource& more_;
    std::string buffer_;
    std::size_t at_ = 0;
    bool ended_ = false;
    bool sawLineEnd_ = false;
    bool lfAlone_ = false;
    int line_ = 1;
};

// The win percentage as the program writes it: " 1.2345678901234567E+001" and CR LF.
bool IsPercentage(std::string_view rest) {
    auto digits = [&](std::size_t from, std::size_t count) {
        return std::all_of(rest.begin() + from, rest.begin() + from + count,
                           [](char c) { return c >= '0' && c <= '9'; });
    };
    return rest.size() >= 26 && rest[0] == ' ' && digits(1, 1) && rest[2] == '.' && digits(3, 16) &&
           rest[19] == 'E' && (rest[20] == '+' || rest[20] == '-') && digits(21, 3) &&
           rest.substr(24, 2) == kLineEnd;
}

// Follows one traced game from its deck listing to its verdict. passLimit is the run's: the
// pass at which a game ended by the pass limit, once one has (0 before).
class Game {
  public:
    Game(Reader& in, int& passLimit) : in_(in), passLimit_(passLimit) {}

    TracedGame Read() {
        game_.line = in_.Line();
        in_.Expect(kListing, "the deck listing");
        bool seen[kSuits + 1][kTopRank + 1] = {};
        for (int position = 1; position <= kDeckCards; ++position) {
            TraceCard card = ListedCard(position);
            if (seen[card.suit][card.rank]) in_.Fail("a card not yet in the deck");
            seen[card.suit][card.rank] = true;
            in_.Expect(kLineEnd, "the end of the listing line");
            game_.deck.push_back(card);
        }
        in_.Expect(kDealt, "'" + std::string(texts::kDealt) + "'");
        // The deal: apurivi, then piilopino with its last card on top, then the hand.
        constexpr int kLaidOut = kSlots + kHiddenCards;
        for (int slot = 1; slot <= kSlots; ++slot) table_.slots[slot] = game_.deck[slot - 1];
        for (int position = kLaidOut; position > kSlots; --position)
            table_.hidden.push_back(game_.deck[position - 1]);
        table_.hand.assign(game_.deck.begin() + kLaidOut, game_.deck.end());
        Step(StepKind::Deal, texts::kDealt);
        CheckTable();
        for (;;) {
            if (in_.Sees(kFromApurivi)) {
                FromApurivi();
            } else if (in_.Sees(kTurn)) {
                Turn();
            } else if (in_.Sees(kFromHand)) {
                FromHand();
            } else if (in_.Sees(kNewPass)) {
                NewPass();
            } else {
                End();
                return game_;
            }
        }
    }

  private:
    // The card of a listing line, read as the listing's grammar reads it, column for column; a
    // line that does not fit is refused where it parts from the grammar.
    TraceCard ListedCard(int position) {
        const ListingLine line = ReadListingLine(in_.Rest(), true, position);
        if (line.misfit == ListingPart::None) {
            in_.Take(line.length);
            return {line.suit, line.rank};
        }
        in_.Take(line.at);
        switch (line.misfit) {
            case ListingPart::Colon:
                in_.Fail("':' after the position");
            case ListingPart::Suit:
                in_.Fail("a card");
            case ListingPart::Rank:
                in_.Fail("the rank of a card");
            case ListingPart::RankOutOfRange:
                in_.Fail("a rank 2..15");
            default:
                in_.Fail("position " + std::to_string(position));
        }
    }

    void Step(StepKind kind, std::string text) {
        game_.steps.push_back({kind, std::move(text), table_});
    }

    bool Fits(const TraceCard& card) const { return table_.foundation[card.suit] + 1 == card.rank; }

    void ToFoundation(const TraceCard& card) {
        if (!Fits(card)) in_.Fail("a card that fits its foundation, not " + CardText(card));
        table_.foundation[card.suit] = card.rank;
        ++table_.played;
    }

    void FromApurivi() {
        in_.Expect(kFromApurivi, "a move");
        TraceCard card = in_.Card(7, 3);
        int slot = 1;
        while (slot <= kSlots && table_.slots[slot] != card) ++slot;
        if (slot > kSlots) in_.Fail("a card of apurivi, not " + CardText(card));
        in_.Expect(kToFoundation, "' peruspakkaan.'");
        ToFoundation(card);
        table_.slots[slot].reset();
        std::string text = std::string(kFromApurivi) + " " + CardText(card) + texts::kToFoundation;
        if (!table_.hidden.empty()) {
            in_.Expect(kRefill, "the refill from piilopino");
            TraceCard refill = in_.Card(7, 4);
            if (refill != table_.hidden.front())
                in_.Fail("the top card of piilopino, " + CardText(table_.hidden.front()));
            in_.Expect(kRefilled, "' tilalle.'");
            table_.slots[slot] = refill;
            table_.hidden.erase(table_.hidden.begin());
            text += std::string(kRefill) + " " + CardText(refill) + texts::kRefilled;
        }
        Step(StepKind::FromApurivi, text);
        CheckTable();
    }

    // The turned cards stand on one line after the header, up to the message that follows.
    void Turn() {
        in_.Expect(kTurn, "the turning of the hand");
        std::string text = texts::kTurn;
        text.pop_back();  // the blank stands before each card turned
        do {
            TraceCard card = in_.Card(7, 3);
            if (table_.hand.empty() || table_.hand.front() != card)
                in_.Fail(table_.hand.empty()
                             ? "no more turned cards, the hand is used up"
                             : "the top card of kasipakka, " + CardText(table_.hand.front()));
            table_.hand.erase(table_.hand.begin());
            table_.visible.insert(table_.visible.begin(), card);
            text += " " + CardText(card);
        } while (in_.Rest().size() > 1 && in_.Rest()[0] == ' ' &&
                 std::islower(static_cast<unsigned char>(in_.Rest()[1])));
        Step(StepKind::Turn, text);
    }

    void FromHand() {
        in_.Expect(kFromHand, "a move");
        TraceCard card = in_.Card(7, 3);
        if (table_.visible.empty() || table_.visible.front() != card)
            in_.Fail("the top card of nakyvakasipakka");
        in_.Expect(kToFoundationFromHand, "' peruspakkaan'");
        ToFoundation(card);
        table_.visible.erase(table_.visible.begin());
        Step(StepKind::FromHand,
             std::string(kFromHand) + " " + CardText(card) + texts::kToFoundationFromHand);
        CheckTable();
    }

    void NewPass() {
        in_.Expect(kNewPass, "a new pass");
        int pass = in_.Number(1, "the number of the pass");
        if (passLimit_ != 0 && pass > passLimit_)
            in_.Fail("no pass beyond the pass limit of the run, " + std::to_string(passLimit_));
        if (pass != table_.kierros + 1) in_.Fail("pass " + std::to_string(table_.kierros + 1));
        in_.Expect(kNewPassEnd, "'.skierros.'");
        table_.kierros = pass;
        for (const TraceCard& card : table_.visible) table_.hand.insert(table_.hand.begin(), card);
        table_.visible.clear();
        Step(StepKind::NewPass, std::string(kNewPass) + std::to_string(pass) +
                                    texts::kNewPassOrdinal + texts::kNewPassRound);
    }

    // The win percentage, continuing whatever line the trace left open, and the verdict, which
    // must be the one that the table calls for.
    void End() {
        if (!IsPercentage(in_.Rest()))
            in_.Fail("a move, a turning of the hand, a new pass or the win percentage");
        game_.statistics = std::string(in_.Take(24));
        in_.Take(2);
        bool complete = table_.played == kDeckCards;
        int verdict = 0;
        while (verdict < 3 && !in_.Sees(kVerdicts[verdict])) ++verdict;
        if (verdict == 3) in_.Fail("a verdict");
        // The pass limit shows where a game ends by it: this run's, when one has before.
        bool passLimit = table_.hand.empty() && (passLimit_ == 0 || table_.kierros == passLimit_);
        if ((verdict == 1) != complete || (verdict == 0 && !passLimit))
            in_.Fail("the verdict that the table calls for");
        if (verdict == 0) passLimit_ = table_.kierros;
        game_.verdict = Printable(in_.Take(kVerdicts[verdict].size()));
        Step(StepKind::End, game_.verdict);
    }

    // A table display, checked against the table held: the top card of every foundation, the
    // top of nakyvakasipakka and the cards of apurivi in slot order.
    void CheckTable() {
        in_.Expect(kFoundations, "the table display");
        for (int suit = 1; suit <= 4; ++suit) {
            if (in_.Number(0, "foundation " + std::to_string(suit)) != suit)
                in_.Fail("foundation " + std::to_string(suit));
            in_.Expect(kLineEnd, "the end of the line");
            in_.Expect(SuitField(2), "the label of foundation " + std::to_string(suit));
            if (in_.Number(4, "the suit of foundation " + std::to_string(suit)) != suit)
                in_.Fail("the suit of foundation " + std::to_string(suit));
            std::string_view field = in_.Peek(1, 6);
            int rank = table_.foundation[suit];
            if (rank == 1) {
                if (field != SuitField(suit))
                    in_.Fail("the base card of foundation " + std::to_string(suit));
                in_.Take(7);
                if (in_.Number(3, "rank 1") != 1)
                    in_.Fail("rank 1 on foundation " + std::to_string(suit));
            } else if (in_.Card(7, 3) != TraceCard{suit, rank}) {
                in_.Fail(CardText({suit, rank}) + " on top of foundation " + std::to_string(suit));
            }
            in_.Expect("  ", "two blanks");
        }
        in_.Expect(kVisible, "'Nakyvakasipakka:'");
        if (!table_.visible.empty()) {
            if (in_.Card(7, 3) != table_.visible.front())
                in_.Fail(CardText(table_.visible.front()) + " on top of nakyvakasipakka");
            in_.Expect("  ", "two blanks");
        }
        in_.Expect(kLineEnd, "the end of the line");
        in_.Expect(kApurivi, "'Apurivi:'");
        for (int slot = 1; slot <= kSlots; ++slot) {
            if (!table_.slots[slot]) continue;
            if (in_.Card(7, 3) != *table_.slots[slot])
                in_.Fail(CardText(*table_.slots[slot]) + " in slot " + std::to_string(slot));
            in_.Expect("  ", "two blanks");
        }
    }

    Reader& in_;
    int& passLimit_;
    TracedGame game_;
    TraceTable table_;
};

}  // namespace

std::string CardText(const TraceCard& card) {
    return std::string(texts::kSuitNames[card.suit]) + " " + std::to_string(card.rank);
}

void ReadRun(const TraceSource& more, const std::function<void(const RunGame&)>& take) {
    Reader in(more);
    RunGame silent{false, 0, "", {}};  // the silent games since the last traced one
    int passLimit = 0;
    in.Refill();
    if (in.AtEnd())
        throw TraceError(
            "line 1: expected the prompt, found an empty input; pasianssi always "
            "writes its prompt first");
    for (; !in.AtEnd(); in.Refill()) {
        if (in.Sees(kPrompt)) {
            in.Take(kPrompt.size());
        } else if (in.Sees(kListing)) {
            if (silent.silentGames != 0) take(silent);
            silent.silentGames = 0;
            take({true, 0, "", Game(in, passLimit).Read()});
        } else if (IsPercentage(in.Rest())) {
            ++silent.silentGames;
            silent.statistics = std::string(in.Take(24));
            in.Take(2);
        } else {
            in.FailLiteral(kPrompt,
                           "the prompt, a traced game or the win percentage of a silent game");
        }
    }
    if (silent.silentGames != 0) take(silent);
}

std::vector<RunGame> ReadRun(std::string_view output) {
    bool given = false;
    std::vector<RunGame> run;
    ReadRun(
        [&](std::string& text, std::size_t) {
            if (given) return false;
            text.append(output);
            given = true;
            return !output.empty();
        },
        [&](const RunGame& game) { run.push_back(game); });
    return run;
}
