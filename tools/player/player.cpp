/*
 * Turns the games of a run into script data for a page. PlayerData writes a traced game as a list
 * of steps, each with its whole table, so that a step can be shown without replaying those before
 * it; a stretch of silent games becomes a count and its statistics. Card, Cards and Table build
 * the JSON, and both the data and the verdicts pass through ScriptSafe on their way out.
 */
#include "player.h"

#include <nlohmann/json.hpp>

#include "display/texts.h"

namespace {

using nlohmann::json;

json Card(const TraceCard& card) {
    return json::array({card.suit, card.rank});
}

json Cards(const std::vector<TraceCard>& cards) {
    json list = json::array();
    for (const TraceCard& card : cards) list.push_back(Card(card));
    return list;
}

const char* KindName(StepKind kind) {
    switch (kind) {
        case StepKind::Deal:
            return "deal";
        case StepKind::FromApurivi:
            return "apurivi";
        case StepKind::Turn:
            return "turn";
        case StepKind::FromHand:
            return "hand";
        case StepKind::NewPass:
            return "pass";
        case StepKind::End:
            return "end";
    }
    return "";
}

json Table(const TraceTable& table) {
    json slots = json::array();
    // Slots count from 1, and an empty one is written as null rather than left out, so that slot 3
    // stays at index 2 whatever the others hold.
    for (int slot = 1; slot <= kSlots; ++slot)
        slots.push_back(table.slots[slot] ? Card(*table.slots[slot]) : json());
    return {{"foundations",
             {table.foundation[1], table.foundation[2], table.foundation[3], table.foundation[4]}},
            {"slots", slots},
            {"hidden", Cards(table.hidden)},
            {"hand", Cards(table.hand)},
            {"visible", Cards(table.visible)},
            {"kierros", table.kierros},
            {"played", table.played}};
}

}  // namespace

std::string ScriptSafe(const std::string& json) {
    std::string safe;
    for (char c : json) {
        // In JSON a "<" can stand only within a string, where the escape reads back as the same
        // character, so the data is unchanged for the script.
        if (c == '<')
            safe += "\\u003c";
        else
            safe += c;
    }
    return safe;
}

std::string PlayerScript() {
    const json verdicts = {{"won", texts::kWon},
                           {"passLimit", texts::kPassLimitReached},
                           {"hidden", texts::kNextCardsHidden}};
    return "const verdicts = " + ScriptSafe(verdicts.dump()) + ";\n" + std::string(kPlayerJs);
}

// A traced game step by step, or the silent games between two traced ones.
std::string PlayerData(const RunGame& game) {
    json data;
    if (!game.traced) {
        data = {{"traced", false}, {"games", game.silentGames}, {"statistics", game.statistics}};
    } else {
        json steps = json::array();
        for (const TraceStep& step : game.game.steps)
            steps.push_back(
                {{"kind", KindName(step.kind)}, {"text", step.text}, {"table", Table(step.table)}});
        data = {{"traced", true},
                {"line", game.game.line},
                {"statistics", game.game.statistics},
                {"verdict", game.game.verdict},
                {"steps", steps}};
    }
    return ScriptSafe(data.dump());
}
