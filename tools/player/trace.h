// A run of pasianssi as its output tells it: the silent games by their statistics lines, and each
// traced game step by step, with the table as it stands after every step. The trace is followed,
// not played again: each message moves the cards it names, and every table display of the trace
// is checked against the table held at that point.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "table/cards.h"
#include "tool.h"

struct TraceCard {
    int suit;  // 1 hertta, 2 ruutu, 3 risti, 4 pata
    int rank;  // 2..15

    bool operator==(const TraceCard&) const = default;
};

struct TraceTable {
    int foundation[kSuits + 1] = {0, 1, 1, 1,
                                  1};  // the top rank of each suit's foundation; 1 = base card
    std::optional<TraceCard> slots[kSlots + 1];  // apurivi, slots 1..8
    std::vector<TraceCard> hidden;               // piilopino, top first
    std::vector<TraceCard> hand;                 // kasipakka, top first
    std::vector<TraceCard> visible;              // nakyvakasipakka, top first
    int kierros = 1;
    int played = 0;  // cards on the foundations
};

enum class StepKind { Deal, FromApurivi, Turn, FromHand, NewPass, End };

struct TraceStep {
    StepKind kind;
    std::string text;  // the step's own text, as the trace writes it but for NULs and line ends
    TraceTable table;  // after the step
};

struct TracedGame {
    int line;  // of the input, where the game's deck listing begins
    std::vector<TraceCard> deck;
    std::vector<TraceStep> steps;  // the deal first, the verdict last
    std::string statistics;        // the win percentage as written
    std::string verdict;
};

// A traced game, or the silent games between two traced ones: how many, and the win percentage
// after the last of them.
struct RunGame {
    bool traced;
    std::uint64_t silentGames;
    std::string statistics;
    TracedGame game;
};

// The input does not fit: the line of the input and what was expected there.
struct TraceError : BadInput {
    using BadInput::BadInput;
};

// Appends up to the given count of bytes of the output to text; false at its end.
using TraceSource = std::function<bool(std::string& text, std::size_t count)>;

// Reads what pasianssi writes (any run: prompts, silent and traced games, by any pass limit) or
// what pasianssi-census --show or --deck writes, a piece at a time, and hands each game of the
// run to take as it has been read (the silent games between two traced ones once they end): it
// keeps one game at a time. Throws TraceError when the input does not fit.
void ReadRun(const TraceSource& more, const std::function<void(const RunGame&)>& take);
// The games of a whole output.
std::vector<RunGame> ReadRun(std::string_view output);

std::string CardText(const TraceCard& card);
