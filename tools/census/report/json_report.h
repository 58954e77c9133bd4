// The census's report in JSON, for a program: one report, or a sweep's array of them; and the
// JSON read back, checked as a census could have written it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "report_view.h"

// The report as one line of JSON: a census's report, or a sweep's array of one a rule set; a
// census stopped part-way says how far it got.
std::string JsonReport(const ReportView& view);

// Reads what JsonReport wrote: the report of a census or the array of a sweep's, as the text is
// parsed, each value checked where it stands against the fields a report has, in time linear in
// the text and holding one report's fields at a time. Each is checked as the census could have
// written it: whole numbers in their bounds, rules that can be played, counts that agree with
// each other and with the range, and every other figure the one JsonReport writes for them. Throws
// BadInput naming the report, the field and what is wrong with it. Says in *sweep, when asked,
// whether it was a sweep's array, of one rule set or more.
std::vector<Counted> ReadJsonReports(std::string_view text, bool* sweep = nullptr);
