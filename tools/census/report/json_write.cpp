// The census's report written as JSON, its fields in the order of the report's table.
#include <cmath>
#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "json_report.h"
#include "report_fields.h"
#include "report_json.h"
#include "rule_names.h"

namespace {

// No pass limit is written as a name instead of the internal value, and ReadRules accepts exactly
// these two forms.
nlohmann::ordered_json RulesJson(const Rules& rules) {
    nlohmann::ordered_json json;
    if (rules.passes == kUnlimitedPasses)
        json[field::kPasses] = kUnlimitedName;
    else
        json[field::kPasses] = rules.passes;
    json[field::kHidden] = rules.hidden;
    json[field::kSlots] = rules.slots;
    return json;
}

// Which part of which whole the deals are, the whole written as the report writes its deals.
nlohmann::ordered_json PartJson(const Played& played) {
    // The caller must have checked that there is a part. The seed is not repeated here, as the
    // report's own seed field holds for the whole too.
    const PartOfWhole& part = *played.part;
    nlohmann::ordered_json json;
    json[field::kK] = part.k;
    json[field::kN] = part.n;
    if (played.fairSeed) {
        json[field::kFair] = part.to - part.from;
        json[field::kFirst] = part.from;
    } else {
        json[field::kFrom] = part.from;
        json[field::kTo] = part.to;
    }
    return json;
}

}  // namespace

// ordered_json keeps fields in the order they are first assigned, so the order of these statements
// is the order of the output. ReadReport calls this as well, to check a report against its own
// counts, so a field added here must also be accepted there.
nlohmann::ordered_json ReportJson(const RuleSetView& view) {
    const CensusRun& run = view.counted.run;
    const Played& played = run.played;
    const CensusTotals& t = view.counted.totals;
    nlohmann::ordered_json report;
    if (played.fairSeed) {
        report[field::kFair] = played.to - played.from;
        report[field::kFirst] = played.from;
        report[field::kSeed] = *played.fairSeed;
    } else {
        report[field::kFrom] = played.from;
        report[field::kTo] = played.to;
    }
    report[field::kRules] = RulesJson(played.rules);
    if (played.part) report[field::kPart] = PartJson(played);
    report[field::kGames] = t.games;
    report[field::kWins] = view.wins;
    report[field::kWinPercentage] = view.winPercentage;
    report[field::kWilson95] = {view.low, view.high};
    for (int e = 0; e < kEndings; ++e) report[field::kEndings][kEndingNames[e].key] = t.endings[e];
    report[field::kCardsPlayed] = t.cardsPlayed;
    // Assigned as an empty array first, so that a view with no passes gives [] and the field is
    // still present.
    report[field::kWinsByPass] = nlohmann::ordered_json::array();
    for (const PassFigure& pass : view.passes) report[field::kWinsByPass].push_back(pass.won);
    report[field::kMaxIterations] = t.maxIterations;
    report[field::kDigest] = view.digest;
    // A merged report says what it merged, and claims no rate, kernel or jobs it did not see.
    if (!run.running) report[field::kMerged] = run.merged;
    report[field::kSeconds] = run.seconds;
    // From here on the fields belong to a run alone; a merged report ends with its seconds.
    if (!run.running) return report;
    // Rounded to a whole number because the reader accepts nothing else for this field.
    report[field::kGamesPerSecond] = static_cast<std::uint64_t>(std::round(run.gamesPerSecond));
    report[field::kKernel] = run.kernel;
    report[field::kJobs] = run.running->jobs;
    if (run.doneTo) report[field::kDone] = *run.doneTo;
    return report;
}

std::string JsonReport(const ReportView& view) {
    // A single report needs at least one rule set in the view. A sweep stays an array even when it
    // holds just one, which is how a reader tells the two apart.
    if (!view.sweep) return ReportJson(view.ruleSets[0]).dump() + "\n";
    nlohmann::ordered_json sweep = nlohmann::ordered_json::array();
    for (const RuleSetView& ruleSet : view.ruleSets) sweep.push_back(ReportJson(ruleSet));
    return sweep.dump() + "\n";
}
