// The ticks of the deals that end so, one a line, in rising order.
#include <cinttypes>
#include <cstdio>
#include <string>

#include "files.h"
#include "reference.h"
#include "runs.h"
#include "tool.h"

int Execute(const kind::List& run) {
    PrepareEngine();
    std::uint64_t count = 0;
    CensusOptions options = OptionsOf(run.deals.running);
    options.listed[static_cast<int>(run.listed)] = true;
    options.onListed = [&](std::uint64_t tick, GameEnd) {
        Print(std::to_string(tick) + "\n");
        // Returning false stops the run: with a limit of 3 the third tick is printed and then ends
        // it.
        return ++count < run.limit;
    };
    CensusTotals totals;
    const Played& played = run.deals.played;
    std::uint64_t doneTo = RunCensus(played, played.from, options, totals);
    FinishOutput();
    // A run stopped by its limit may also end short of the range, so the count tells that apart
    // from an interruption.
    if (doneTo < played.to && count < run.limit) {
        std::fprintf(stderr, "interrupted: the ticks listed are those below %" PRIu64 "\n", doneTo);
        return kInterrupted;
    }
    return kDone;
}
