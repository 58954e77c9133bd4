// The census's report in JSON, for a program: one report, or a sweep's array of them; and the
// JSON read back, checked as a census could have written it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "report.h"

// The report as one line of JSON; a census stopped part-way says how far it got.
std::string JsonReport(const CensusRun& run, const CensusTotals& totals);

// Reads what JsonReport or SweepJson wrote: the report of a census or the array of a sweep's,
// as the text is parsed, each value checked where it stands against the fields a report has, in
// time linear in the text and holding one report's fields at a time. Each is checked as the
// census could have written it: whole numbers in their bounds, rules that can be played, and
// counts that agree with each other and with the range. Throws
// BadInput naming the report, the field and what is wrong with it.
std::vector<Counted> ReadJsonReports(std::string_view text);

// A sweep's reports, one for each rule set, as a JSON array.
std::string SweepJson(const std::vector<Counted>& cells);
