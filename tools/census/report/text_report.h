// The census's report in text, for a person: a census's odds with their interval, how the games
// ended, how far they got; a sweep's, a line a rule set.
#pragma once

#include <string>

#include "report_view.h"

std::string TextReport(const ReportView& view);
