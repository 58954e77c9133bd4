// What the command line would play, in one line, for a job script to check it before it
// submits anything.
#include <string>

#include "files.h"
#include "rule_names.h"
#include "runs.h"
#include "tool.h"

int Execute(const kind::DryRun& run) {
    const Played& played = run.deals.played;
    std::string line = "would play " + WhatWasPlayed(played);
    if (played.part) line += " (" + WhichPart(played) + ")";
    if (IsSweep(run.deals))
        line += " by " + std::to_string(CellsOf(run.deals).size()) + " rule sets\n";
    else
        line += " by the rules " + Describe(played.rules) + "\n";
    WriteOutput("-", line);
    return kDone;
}
