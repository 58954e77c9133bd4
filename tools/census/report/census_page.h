// The census as one page: the odds, how the games ended, the charts, a sweep's heatmap with each
// rule set's figures, and example deals played in place by the player that pasianssi-replay's
// page shares. Self-contained: styles, script, charts and data inside, nothing asked of another
// address; the same report makes the same bytes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "report_view.h"
#include "trace.h"

// A deal of the census that ended one way, named ("tick 12", "fair deck 3") and traced as the
// program plays it.
struct Example {
    GameEnd ending;
    std::string deal;
    RunGame game;
};

// The examples a page shows: the first deals of its range that end each way.
constexpr int kExamplesPerEnding = 3;

// Why the page of these reports can show no traced game, in one sentence; none when it can:
// a census of one rule set on the program's table (its slots and hidden cards) with a pass
// limit.
std::optional<std::string> WhyNoExamples(const CensusRun& run, bool sweep);

// The page of a census of one rule set, of a sweep's rule sets or of a merge; its data is the
// report as --json writes it.
std::string CensusPage(const ReportView& view, const std::vector<Example>& examples);
