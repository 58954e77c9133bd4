// A census report's fields: their names, each spelled here alone, and where each stands in a
// report. The JSON writer, the reader and its streaming guard all take them from here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "rules.h"

namespace field {

constexpr const char* kFrom = "from";
constexpr const char* kTo = "to";
constexpr const char* kFair = "fair";
constexpr const char* kFirst = "first";
constexpr const char* kSeed = "seed";
constexpr const char* kRules = "rules";
constexpr const char* kPasses = "passes";
constexpr const char* kHidden = "hidden";
constexpr const char* kSlots = "slots";
constexpr const char* kPart = "part";
constexpr const char* kK = "k";
constexpr const char* kN = "n";
constexpr const char* kGames = "games";
constexpr const char* kWins = "wins";
constexpr const char* kWinPercentage = "winPercentage";
constexpr const char* kWilson95 = "wilson95";
constexpr const char* kEndings = "endings";
constexpr const char* kCardsPlayed = "cardsPlayed";
constexpr const char* kWinsByPass = "winsByPass";
constexpr const char* kMaxIterations = "maxIterations";
constexpr const char* kDigest = "digest";
constexpr const char* kMerged = "merged";
constexpr const char* kSeconds = "seconds";
constexpr const char* kGamesPerSecond = "gamesPerSecond";
constexpr const char* kKernel = "kernel";
constexpr const char* kJobs = "jobs";
constexpr const char* kDone = "done";

// A field of one of the report's objects, as messages name it: "rules.passes".
std::string Path(const char* object, const char* name);

// Where a value stands in a report: a field of the report, a field of one of its objects, or an
// entry of one of its lists.
enum class Shape { Value, Object, List };

// A field, its place and its own bounds: what its value may be whatever the report's other
// fields say. The reader narrows them where fields must agree (a range's end above its start,
// the wins within the games).
struct Field {
    const char* name;
    Shape shape;
    // A whole number's bounds; a list's, for each of its entries.
    std::uint64_t least = 0;
    std::uint64_t most = UINT64_MAX;
    std::size_t entries = 0;         // the most a list holds
    std::vector<Field> fields = {};  // the fields of an object
};

// Every field that a census writes into a report, and no other, in the order it writes them.
const std::vector<Field>& All();
// The field at a path, "games" or "rules.hidden", which must be one of them.
const Field& Of(const std::string& path);

// A sweep of every rule set the census can play: every slots and hidden cards that leave a card
// to the hand.
constexpr std::size_t kMostRuleSets = kDeckCards * (kDeckCards + 1) / 2;
// The longest string of a report is its kernel's name.
constexpr std::size_t kMostStringBytes = 64;

}  // namespace field
