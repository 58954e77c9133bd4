// The reports of censuses over parts of a range summed into the report of the whole, and sweeps'
// reports the same way rule set by rule set.
#pragma once

#include <string>
#include <vector>

#include "report.h"

// Reads the reports of files and sums them: the parts of each rule set must cover one range
// without a gap or an overlap, and every rule set the same range of the same deals. Throws
// BadInput naming the file and what does not fit. Says in sweep whether the whole is a sweep's:
// of more than one rule set, or of sweeps' reports.
std::vector<Counted> MergeReports(const std::vector<std::string>& files, bool& sweep);
