/*
 * Holds what the kinds of run share: the options to play with, the list of rule sets to play and
 * the writing of results. CellsOf pairs each rule set with totals still empty, and WriteReports
 * takes such cells and builds its outputs from them.
 */
#include "runs.h"

#include <string>
#include <vector>

#include "chart.h"
#include "files.h"
#include "json_report.h"
#include "kernel.h"
#include "system.h"
#include "text_report.h"
#include "tool.h"

namespace {

CensusRun RunOf(const Deals& deals) {
    CensusRun run;
    run.played = deals.played;
    run.running = deals.running;
    run.kernel = kernel::KernelTarget();
    return run;
}

}  // namespace

CensusOptions OptionsOf(const Running& running) {
    CensusOptions options;
    options.running = running;
    options.interrupted = StopAtInterrupt();
    return options;
}

std::vector<Counted> CellsOf(const Deals& deals) {
    const CensusRun run = RunOf(deals);
    if (!IsSweep(deals)) return {{run, {}}};
    std::vector<Counted> cells;
    // Slots vary slowest: slots 3..4 with hidden 0..1 give (3,0), (3,1), (4,0), (4,1), less those
    // that cannot be dealt.
    for (int slots = deals.slots.first; slots <= deals.slots.last; ++slots) {
        for (int hidden = deals.hidden.first; hidden <= deals.hidden.last; ++hidden) {
            Counted cell{run, {}};
            cell.run.played.rules.slots = slots;
            cell.run.played.rules.hidden = hidden;
            // The cell of a rule set that leaves no hand stays blank in the heatmap.
            if (Dealable(cell.run.played.rules)) cells.push_back(cell);
        }
    }
    return cells;
}

int WriteReports(const Output& output, const std::vector<Counted>& cells, bool sweep,
                 const std::vector<Example>& examples) {
    // One view feeds the report, the chart and the page, so they show the same figures. An empty
    // svg or html name means that output was not asked for.
    const ReportView view = ViewOf(cells, sweep);
    WriteOutput(output.report, output.json ? JsonReport(view) : TextReport(view));
    if (!output.svg.empty()) WriteOutput(output.svg, ChartOf(view));
    if (!output.html.empty()) WriteOutput(output.html, CensusPage(view, examples));
    return kDone;
}
