// pasianssi-census: plays the deal of every tick value in a range and reports the odds of the
// game; lists the deals of one ending; shows one deal, or a deck a person gives, traced as the
// program plays it; plays fair decks for the odds of the patience itself; sweeps rule sets; sums
// the reports of parts of a range; plays a fixed range as a benchmark whose counts and digest
// tell whether play has changed.
#include <cstdio>

#include "command_line.h"
#include "deck.h"
#include "files.h"
#include "merge.h"
#include "reference.h"
#include "report.h"
#include "runs.h"
#include "tool.h"

namespace {

// A deck is read from at most the first mebibyte of its file: enough for a deck listing after
// thousands of the program's lines, and a bound on what an endless input costs.
constexpr std::size_t kMostDeckBytes = 1 << 20;

// The traced game of a deck a person gives; a deck that is not one is refused with one line.
std::string TraceGivenDeck(const std::string& file, int passes) {
    Input input(file);
    std::string text;
    while (text.size() <= kMostDeckBytes && input.ReadMore(text, 65536)) {
    }
    bool whole = text.size() <= kMostDeckBytes;
    if (!whole) text.resize(text.rfind('\n', kMostDeckBytes) + 1);  // its whole lines
    DeckReading reading = ReadDeck(text);
    if (!reading.ok && reading.endsEarly && !whole)
        throw BadInput(InputName(file) + ": no whole deck in its first " +
                       Mebibytes(kMostDeckBytes));
    if (!reading.ok) throw BadInput(InputName(file) + ": " + reading.error);
    return TraceDeck(reading.deck.data(), passes);
}

int Run(int argc, char** argv) {
    Arguments args;
    if (!ParseArguments(argc, argv, args)) return kDone;
    int passes = args.played.rules.passes;
    if (args.show) {
        WriteOutput("-", TraceTick(*args.show, passes));
        return kDone;
    }
    if (!args.deck.empty()) {
        WriteOutput("-", TraceGivenDeck(args.deck, passes));
        return kDone;
    }
    if (!args.merge.empty()) {
        const std::vector<Counted> merged = MergeReports(args.merge);
        return WriteReports(args, merged, merged.size() != 1);
    }
    if (args.dryRun) return SayWhatWouldBePlayed(args);
    PrepareEngine();
    try {
        if (args.listed) return ListDeals(args);
        return CensusOfRuleSets(args);
    } catch (const Disagreement& error) {
        std::fprintf(stderr, "pasianssi-census: %s\n", error.what());
        return kDifference;
    }
}

}  // namespace

int main(int argc, char** argv) {
    return RunTool("pasianssi-census", [&] { return Run(argc, argv); });
}
