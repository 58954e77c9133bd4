// The kinds of run that play deals: a census of one rule set or a sweep of several, which a
// checkpoint carries over an interruption; and a listing of the deals of one ending. Each returns
// the tool's exit status.
#pragma once

#include <vector>

#include "command_line.h"
#include "report.h"

int CensusOfRuleSets(const Arguments& args);
int ListDeals(const Arguments& args);

// The report of one rule set, or of every rule set of a sweep, and its chart when one is asked.
int WriteReports(const Arguments& args, const std::vector<Counted>& cells, bool sweep);

// What the command line would play, in one line, for a job script to check it before it
// submits anything.
int SayWhatWouldBePlayed(const Arguments& args);
