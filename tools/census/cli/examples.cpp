/*
 * Finds a few example deals for each ending a finished census counted, by playing its range again
 * with a callback that collects them. The census's totals say beforehand how many deals there are
 * to find, so the callback can stop the run at the last one. The deals found are then traced one
 * by one and come back grouped by ending.
 */
#include "examples.h"

#include <algorithm>
#include <array>
#include <optional>

#include "fair.h"
#include "reference.h"

std::optional<std::vector<Example>> FindExamples(const Counted& census, CensusOptions options) {
    const Played& played = census.run.played;
    // Each ending the census counted, until its first few deals are found; the census stops
    // when the last is.
    std::array<std::vector<std::uint64_t>, kEndings> found;
    std::size_t wanted = 0;
    for (int e = 0; e < kEndings; ++e) {
        const std::uint64_t games = census.totals.endings[e];
        options.listed[e] = games != 0;
        // An ending with fewer games than kExamplesPerEnding adds just those it has; otherwise
        // have could never reach wanted.
        wanted += static_cast<std::size_t>(std::min<std::uint64_t>(games, kExamplesPerEnding));
    }
    std::size_t have = 0;
    options.onListed = [&](std::uint64_t deal, GameEnd ending) {
        std::vector<std::uint64_t>& deals = found[static_cast<int>(ending)];
        if (deals.size() < kExamplesPerEnding) {
            deals.push_back(deal);
            ++have;
        }
        return have < wanted;
    };
    CensusTotals ignored;
    // With nothing wanted the range is not played, and the result is an empty list rather than no
    // value.
    if (wanted != 0) RunCensus(played, played.from, options, ignored);
    // The census counted every ending it lists, so only an interruption leaves one unfound.
    if (have < wanted) return {};

    std::vector<Example> examples;
    for (int e = 0; e < kEndings; ++e) {
        for (std::uint64_t deal : found[e]) {
            std::string trace;
            std::string name;
            // In a fair census the deal is the index of a shuffled deck; otherwise it is a tick.
            if (played.fairSeed) {
                std::uint8_t deck[kDeckCards];
                kernel::FairDeck(*played.fairSeed, deal, deck);
                trace = TraceDeck(deck, played.rules.passes);
                name = "fair deck " + std::to_string(deal);
            } else {
                trace = TraceTick(static_cast<std::uint32_t>(deal), played.rules.passes);
                name = "tick " + std::to_string(deal);
            }
            examples.push_back({static_cast<GameEnd>(e), name, ReadRun(trace).at(0)});
        }
    }
    return examples;
}
