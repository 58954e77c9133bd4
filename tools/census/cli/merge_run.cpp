// The reports of runs over parts of a range, summed into the report of the whole.
#include "merge.h"
#include "runs.h"

int Execute(const kind::Merge& run) {
    bool sweep = false;
    const std::vector<Counted> merged = MergeReports(run.reports, sweep);
    return WriteReports(run.output, merged, sweep);
}
