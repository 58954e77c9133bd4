#include "report_fields.h"

#include "outcome.h"

namespace field {

std::string Path(const char* object, const char* name) {
    return std::string(object) + "." + name;
}

const std::vector<Field>& All() {
    static const std::vector<Field> fields = [] {
        std::vector<std::string> endings;
        for (const EndingNames& names : kEndingNames) endings.push_back(names.key);
        return std::vector<Field>{{kFrom, Shape::Value},
                                  {kTo, Shape::Value},
                                  {kFair, Shape::Value},
                                  {kFirst, Shape::Value},
                                  {kSeed, Shape::Value},
                                  {kRules, Shape::Object, 0, {kPasses, kHidden, kSlots}},
                                  {kPart, Shape::Object, 0, {kK, kN, kFrom, kTo, kFair, kFirst}},
                                  {kGames, Shape::Value},
                                  {kWins, Shape::Value},
                                  {kWinPercentage, Shape::Value},
                                  {kWilson95, Shape::List, 2},
                                  {kEndings, Shape::Object, 0, endings},
                                  {kCardsPlayed, Shape::List, kDeckCards + 1},
                                  {kWinsByPass, Shape::List, kMostPasses},
                                  {kMaxIterations, Shape::Value},
                                  {kDigest, Shape::Value},
                                  {kMerged, Shape::Value},
                                  {kSeconds, Shape::Value},
                                  {kGamesPerSecond, Shape::Value},
                                  {kKernel, Shape::Value},
                                  {kJobs, Shape::Value},
                                  {kDone, Shape::Value}};
    }();
    return fields;
}

}  // namespace field
