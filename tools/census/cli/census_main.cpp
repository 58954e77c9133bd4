// pasianssi-census: plays the deal of every tick value in a range and reports the odds of the
// game; lists the deals of one ending; shows one deal, or a deck a person gives, traced as the
// program plays it; plays fair decks for the odds of the patience itself; sweeps rule sets; sums
// the reports of parts of a range; plays a fixed range as a benchmark whose counts and digest
// tell whether play has changed.
#include <cstdio>
#include <optional>
#include <variant>

#include "census.h"
#include "command_line.h"
#include "runs.h"
#include "tool.h"

namespace {

int Census(int argc, char** argv) {
    const std::optional<KindOfRun> run = ParseArguments(argc, argv);
    if (!run) return kDone;
    try {
        return std::visit([](const auto& kind) { return Execute(kind); }, *run);
    } catch (const Disagreement& error) {
        std::fprintf(stderr, "pasianssi-census: %s\n", error.what());
        return kDifference;
    }
}

}  // namespace

int main(int argc, char** argv) {
    return RunTool("pasianssi-census", [&] { return Census(argc, argv); });
}
