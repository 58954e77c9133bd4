// Each kind of run the command line makes, carried out; and what they share: how a run plays
// its deals and where its report goes. Each returns the tool's exit status.
#pragma once

#include <vector>

#include "census.h"
#include "census_page.h"
#include "command_line.h"
#include "report.h"

int Execute(const kind::Census& run);
int Execute(const kind::List& run);
int Execute(const kind::Show& run);
int Execute(const kind::Deck& run);
int Execute(const kind::Merge& run);
int Execute(const kind::DryRun& run);

// How every run that plays deals plays them: its workers, its checks, and a stop at SIGINT or
// SIGTERM, which it says in *interrupted.
CensusOptions OptionsOf(const Running& running);

// The rule sets a run plays, a cell each: its own, or those of a sweep that leave a card to the
// hand, in the order of the sweep's report.
std::vector<Counted> CellsOf(const Deals& deals);

// The report of one rule set, or of every rule set of a sweep, and its chart and page when they
// are asked, the page with the examples given.
int WriteReports(const Output& output, const std::vector<Counted>& cells, bool sweep,
                 const std::vector<Example>& examples = {});
