/*
 * Builds the table of a report's fields, with their shapes, bounds and list sizes, and finds
 * fields in it by dotted path. All makes the table at its first call and returns that same one
 * afterwards; Of walks it a name at a time. Both hand out references into the one static table, so
 * a caller may keep a field's address, as the streaming guard does while it reads.
 */
#include "report_fields.h"

#include <algorithm>
#include <stdexcept>

#include "census.h"
#include "outcome.h"

namespace field {

std::string Path(const char* object, const char* name) {
    return std::string(object) + "." + name;
}

const std::vector<Field>& All() {
    static const std::vector<Field> fields = [] {
        constexpr std::uint64_t kAny = UINT64_MAX;
        // Both bounds are inclusive: from ends at kTicks - 1 and to begins at 1, so a range of
        // length 1 fits at either end of the scale.
        const auto whole = [](const char* name, std::uint64_t least, std::uint64_t most) {
            return Field{name, Shape::Value, least, most};
        };
        const auto value = [](const char* name) { return Field{name, Shape::Value}; };
        // Taken from kEndingNames, so an ending added there becomes a field of the endings object
        // with no change here.
        std::vector<Field> endings;
        for (const EndingNames& names : kEndingNames) endings.push_back(value(names.key));
        return std::vector<Field>{
            whole(kFrom, 0, kTicks - 1),
            whole(kTo, 1, kTicks),
            whole(kFair, 1, kAny),
            whole(kFirst, 0, kAny),
            whole(kSeed, 0, kAny),
            {kRules,
             Shape::Object,
             0,
             kAny,
             0,
             {whole(kPasses, 1, kMostPasses), whole(kHidden, 0, kDeckCards - 1),
              whole(kSlots, 0, kDeckCards - 1)}},
            {kPart,
             Shape::Object,
             0,
             kAny,
             0,
             {whole(kK, 1, kAny), whole(kN, 1, kAny), whole(kFrom, 0, kTicks - 1),
              whole(kTo, 1, kTicks), whole(kFair, 1, kAny), whole(kFirst, 0, kAny)}},
            value(kGames),
            value(kWins),
            value(kWinPercentage),
            {kWilson95, Shape::List, 0, kAny, 2},
            {kEndings, Shape::Object, 0, kAny, 0, endings},
            {kCardsPlayed, Shape::List, 0, kAny, kDeckCards + 1},
            {kWinsByPass, Shape::List, 0, kAny, kMostPasses},
            whole(kMaxIterations, 0, UINT16_MAX),
            value(kDigest),
            whole(kMerged, 1, kAny),
            value(kSeconds),
            // A rate is held as a double, which is exact for whole numbers up to 2^53: far more
            // games a second than any machine plays.
            whole(kGamesPerSecond, 0, std::uint64_t{1} << 53),
            value(kKernel),
            whole(kJobs, 1, kMostJobs),
            value(kDone)};
    }();
    return fields;
}

const Field& Of(const std::string& path) {
    const std::vector<Field>* fields = &All();
    const Field* field = nullptr;
    // For "rules.hidden" the first round finds rules and moves on to its fields, the second finds
    // hidden there, and from becomes 13, past the size of 12. Even an empty path gets one round,
    // so field is set or the function has thrown. A field without fields of its own ends the walk:
    // "games.x" throws.
    for (std::size_t from = 0; from <= path.size();) {
        const std::size_t dot = std::min(path.find('.', from), path.size());
        const std::string name = path.substr(from, dot - from);
        const auto found = std::find_if(fields->begin(), fields->end(),
                                        [&](const Field& f) { return name == f.name; });
        if (found == fields->end()) throw std::logic_error("no report field " + path);
        field = &*found;
        fields = &field->fields;
        from = dot + 1;
    }
    return *field;
}

}  // namespace field
