// The charts of a census, each a self-contained SVG image.
#pragma once

#include <string>
#include <vector>

#include "report_view.h"

// How the games ended: a bar for each way the rules let a game end, with its games and share.
std::string EndingsChart(const RuleSetView& view, const std::string& title);

// How many cards the games played to the foundations.
std::string HistogramChart(const RuleSetView& view, const std::string& title);

// The odds of a win by the most passes through the hand, from a census with no pass limit.
std::string PassLimitChart(const RuleSetView& view, const std::string& title);

// The odds of a win for every rule set of a sweep, by slots and hidden cards.
std::string HeatmapChart(const ReportView& view, const std::string& played);

// The chart of a report: how many cards were played, with no pass limit the odds by pass limit,
// and for a sweep's rule sets the heatmap.
std::string ChartOf(const ReportView& view);
