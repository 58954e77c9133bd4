#include "report.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "rules_engine.h"

namespace {

// printf into a string.
[[gnu::format(printf, 2, 3)]] void Append(std::string& text, const char* format, ...) {
    char line[256];
    va_list items;
    va_start(items, format);
    int length = std::vsnprintf(line, sizeof line, format, items);
    va_end(items);
    text.append(line, static_cast<std::size_t>(std::clamp(length, 0, int{sizeof line} - 1)));
}

}  // namespace

std::string DigestText(std::uint64_t digest) {
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, digest);
    return text;
}

double GamesPerSecond(const CensusRun& run) {
    return run.seconds > 0 ? static_cast<double>(run.playedNow) / run.seconds : 0;
}

std::uint64_t Wins(const CensusTotals& totals) {
    return totals.endings[static_cast<int>(GameEnd::Won)];
}

double WinPercentage(const CensusTotals& totals) {
    return 100.0 * static_cast<double>(Wins(totals)) / static_cast<double>(totals.games);
}

int PassesReported(const Rules& rules, const CensusTotals& totals) {
    int last = rules.passes;
    for (int p = 1; p <= kMostPasses; ++p)
        if (totals.winsByPass[p] != 0 && p > last) last = p;
    return last;
}

std::string WhatWasPlayed(const Played& played) {
    std::string from = std::to_string(played.from), last = std::to_string(played.to - 1);
    if (played.fairSeed && played.from != 0)
        return "fair decks " + from + " .. " + last + " of seed " +
               std::to_string(*played.fairSeed);
    if (played.fairSeed)
        return std::to_string(played.to - played.from) + " fair decks of seed " +
               std::to_string(*played.fairSeed);
    return "the deals of ticks " + from + " .. " + last;
}

std::string PartName(const PartOfWhole& part) {
    return "part " + std::to_string(part.k) + " of " + std::to_string(part.n);
}

std::string WhichPart(const Played& played) {
    return PartName(*played.part) + " of " + WhatWasPlayed(WholeOf(played));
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

std::vector<GameEnd> EndingsOf(const Rules& rules) {
    std::vector<GameEnd> endings;
    for (GameEnd e : {GameEnd::Won, GameEnd::PassLimit, GameEnd::NextCardsHidden, GameEnd::Stuck})
        if (CanEnd(rules, e)) endings.push_back(e);
    return endings;
}

std::string Fixed(double value, int decimals) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string TextReport(const CensusRun& run, const CensusTotals& t) {
    const Rules& rules = run.played.rules;
    double low, high;
    WilsonInterval(Wins(t), t.games, low, high);
    std::string what = WhatWasPlayed(run.played);
    what[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(what[0])));
    std::string text;
    Append(text, "%s: %" PRIu64 " games\n", what.c_str(), t.games);
    if (run.played.part) {
        std::string part = WhichPart(run.played);
        part[0] = 'P';
        Append(text, "%s\n", part.c_str());
    }
    Append(text, "Rules: %s%s\n", Describe(rules).c_str(),
           rules == kProgramRules ? " (the program's)" : "");
    Append(text, "Won %" PRIu64 ", %.4f %% (95%% interval %.4f %% .. %.4f %%)\n", Wins(t),
           WinPercentage(t), low, high);
    text += "How the games ended:\n";
    for (GameEnd e : {GameEnd::Won, GameEnd::PassLimit, GameEnd::NextCardsHidden, GameEnd::Stuck})
        if (e != GameEnd::Stuck || rules.passes == kUnlimitedPasses)
            Append(text, "  %-24s %12" PRIu64 "\n", kEndingNames[static_cast<int>(e)].label,
                   t.endings[static_cast<int>(e)]);
    text += "Games won in each pass, and the odds with at most that many passes:\n";
    std::uint64_t wonSoFar = 0;
    for (int p = 1; p <= PassesReported(rules, t); ++p) {
        wonSoFar += t.winsByPass[p];
        Append(text, "  %2d %12" PRIu64 " %9.4f %%\n", p, t.winsByPass[p],
               100.0 * static_cast<double>(wonSoFar) / static_cast<double>(t.games));
    }
    text += "Cards played to the foundations:\n";
    std::uint64_t most = 1;
    for (std::uint64_t n : t.cardsPlayed) most = std::max(most, n);
    for (int c = 0; c <= kDeckCards; ++c) {
        int bar = static_cast<int>((t.cardsPlayed[c] * 50 + most - 1) / most);
        Append(text, "  %2d | %-50s %12" PRIu64 "\n", c,
               std::string(static_cast<std::size_t>(bar), '#').c_str(), t.cardsPlayed[c]);
    }
    std::string allowed = " (the rules allow " + std::to_string(kProgramMostIterations) + ")";
    Append(text, "Longest game: %u iterations of the play loop%s\n", t.maxIterations,
           rules == kProgramRules ? allowed.c_str() : "");
    Append(text, "Digest of the outcomes: %s\n", DigestText(t.digest).c_str());
    if (run.running) {
        const std::uint32_t every = run.running->checkEvery;
        std::string checked = every == 1 ? "every deal" : "1 deal in " + std::to_string(every);
        Append(text, "Checked on %s: %s, no difference\n",
               rules == kProgramRules ? "the program's engine" : "the reference of the rules",
               checked.c_str());
    }
    if (!run.running)
        Append(text, "Merged from %" PRIu64 " %s, whose runs took %.2f s in all\n", run.merged,
               run.merged == 1 ? "report" : "reports", run.seconds);
    else
        Append(text, "Elapsed %.2f s, %.0f games per second (%s kernel, %d jobs)\n", run.seconds,
               GamesPerSecond(run), run.kernel.c_str(), run.running->jobs);
    return text;
}

std::string SweepLine(const CensusRun& run, const CensusTotals& t) {
    const Rules& rules = run.played.rules;
    double low, high;
    WilsonInterval(Wins(t), t.games, low, high);
    std::string line;
    Append(line,
           "slots %2d hidden %2d passes %s: won %" PRIu64 " of %" PRIu64
           ", %.4f %% (95%% interval %.4f %% .. %.4f %%)%s\n",
           rules.slots, rules.hidden, PassesName(rules.passes).c_str(), Wins(t), t.games,
           WinPercentage(t), low, high, rules == kProgramRules ? "  <- the program's rules" : "");
    return line;
}
