// The kinds of run that play deals: a census of one rule set, which a checkpoint carries over an
// interruption; a sweep of rule sets; and a listing of the deals of one ending. Each returns the
// tool's exit status.
#pragma once

#include "command_line.h"

int CensusOfOneRuleSet(const Arguments& args);
int SweepRuleSets(const Arguments& args);
int ListDeals(const Arguments& args);

// What the command line would play, in one line, for a job script to check it before it
// submits anything.
int SayWhatWouldBePlayed(const Arguments& args);
