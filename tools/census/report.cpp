#include "report.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "kernel.h"

namespace {

const char* const kEndingKeys[kEndings] = {"fivePasses", "won", "hidden"};

std::string Hex(std::uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, value);
    return text;
}

// printf into a string.
[[gnu::format(printf, 2, 3)]] void Append(std::string& text, const char* format, ...) {
    char line[256];
    va_list items;
    va_start(items, format);
    int length = std::vsnprintf(line, sizeof line, format, items);
    va_end(items);
    text.append(line, static_cast<std::size_t>(std::clamp(length, 0, int{sizeof line} - 1)));
}

double Rate(const CensusRun& run) {
    return run.seconds > 0 ? static_cast<double>(run.playedNow) / run.seconds : 0;
}

std::uint64_t Wins(const CensusTotals& totals) {
    return totals.endings[static_cast<int>(Ending::Won)];
}

double Percentage(const CensusTotals& totals) {
    return 100.0 * static_cast<double>(Wins(totals)) / static_cast<double>(totals.games);
}

}  // namespace

std::string WhatWasPlayed(const CensusRun& run) {
    if (run.fairSeed)
        return std::to_string(run.to - run.from) + " fair decks of seed " +
               std::to_string(*run.fairSeed);
    return "the deals of ticks " + std::to_string(run.from) + " .. " + std::to_string(run.to - 1);
}

void WilsonInterval(std::uint64_t wins, std::uint64_t games, double& low, double& high) {
    const double z = 1.959963984540054;
    double n = static_cast<double>(games);
    double p = static_cast<double>(wins) / n;
    double denominator = 1 + z * z / n;
    double centre = (p + z * z / (2 * n)) / denominator;
    double half = z / denominator * std::sqrt(p * (1 - p) / n + z * z / (4 * n * n));
    low = 100 * std::max(0.0, centre - half);
    high = 100 * std::min(1.0, centre + half);
}

std::string TextReport(const CensusRun& run, const CensusTotals& t) {
    double low, high;
    WilsonInterval(Wins(t), t.games, low, high);
    std::string what = WhatWasPlayed(run);
    what[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(what[0])));
    std::string text;
    Append(text, "%s: %" PRIu64 " games\n", what.c_str(), t.games);
    Append(text, "Won %" PRIu64 ", %.4f %% (95%% interval %.4f %% .. %.4f %%)\n", Wins(t),
           Percentage(t), low, high);
    text += "How the games ended:\n";
    for (Ending e : {Ending::Won, Ending::FivePasses, Ending::NextCardsHidden})
        Append(text, "  %-24s %12" PRIu64 "\n", kEndingNames[static_cast<int>(e)],
               t.endings[static_cast<int>(e)]);
    text += "Cards played to the foundations:\n";
    std::uint64_t most = 1;
    for (std::uint64_t n : t.cardsPlayed) most = std::max(most, n);
    for (int c = 0; c <= kDeckCards; ++c) {
        int bar = static_cast<int>((t.cardsPlayed[c] * 50 + most - 1) / most);
        Append(text, "  %2d | %-50s %12" PRIu64 "\n", c,
               std::string(static_cast<std::size_t>(bar), '#').c_str(), t.cardsPlayed[c]);
    }
    Append(text, "Longest game: %u iterations of the play loop (the rules allow 60)\n",
           t.maxIterations);
    Append(text, "Digest of the outcomes: %s\n", Hex(t.digest).c_str());
    std::string checked =
        run.checkEvery == 1 ? "every deal" : "1 deal in " + std::to_string(run.checkEvery);
    Append(text, "Checked on the program's engine: %s, no difference\n", checked.c_str());
    Append(text, "Elapsed %.2f s, %.0f games per second (%s kernel, %d jobs)\n", run.seconds,
           Rate(run), KernelTarget(), run.jobs);
    return text;
}

std::string JsonReport(const CensusRun& run, const CensusTotals& t) {
    double low, high;
    WilsonInterval(Wins(t), t.games, low, high);
    nlohmann::ordered_json report;
    if (run.fairSeed) {
        report["fair"] = run.to - run.from;
        report["seed"] = *run.fairSeed;
    } else {
        report["from"] = run.from;
        report["to"] = run.to;
    }
    report["games"] = t.games;
    report["wins"] = Wins(t);
    report["winPercentage"] = Percentage(t);
    report["wilson95"] = {low, high};
    for (int e = 0; e < kEndings; ++e) report["endings"][kEndingKeys[e]] = t.endings[e];
    report["cardsPlayed"] = t.cardsPlayed;
    report["maxIterations"] = t.maxIterations;
    report["digest"] = Hex(t.digest);
    report["seconds"] = run.seconds;
    report["gamesPerSecond"] = static_cast<std::uint64_t>(std::round(Rate(run)));
    report["kernel"] = KernelTarget();
    report["jobs"] = run.jobs;
    return report.dump() + "\n";
}
