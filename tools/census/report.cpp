/*
 * Turns a census's run and totals into text, JSON or sweep output, and reads a JSON report back
 * into the same two structures. The writers share Wins, Percentage and WilsonInterval, so one
 * census shows the same odds in each form, and CountsJson builds the fields that a full report and
 * a sweep cell have in common. The odds are divided by the number of games, so the writers expect
 * totals of at least one game.
 */
#include "report.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "kernel.h"
#include "rules_engine.h"

namespace {

// Indexed by the number of a GameEnd, so the order must follow that enumeration. JsonReport and
// ReadJsonReport both use these keys.
const char* const kEndingKeys[kEndings] = {"passLimit", "won", "hidden", "stuck"};

std::string Hex(std::uint64_t value) {
    // Sixteen digits and the terminator; 255 becomes 00000000000000ff.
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
    // vsnprintf returns the length that the full text would have, or a negative number on failure.
    // The clamp cuts a longer text to its first 255 characters and makes a failure add nothing.
    text.append(line, static_cast<std::size_t>(std::clamp(length, 0, int{sizeof line} - 1)));
}

// Counts only the deals this run played itself: 5000 of them in 2 seconds give 2500. Without a
// measured time the rate is 0 instead of a division by zero.
double Rate(const CensusRun& run) {
    return run.seconds > 0 ? static_cast<double>(run.playedNow) / run.seconds : 0;
}

std::uint64_t Wins(const CensusTotals& totals) {
    return totals.endings[static_cast<int>(GameEnd::Won)];
}

double Percentage(const CensusTotals& totals) {
    return 100.0 * static_cast<double>(Wins(totals)) / static_cast<double>(totals.games);
}

// The passes in which games were won, up to the last of them or to the pass limit.
int PassesToReport(const CensusRun& run, const CensusTotals& totals) {
    // With a limit of 3 and the last win in pass 2 the result is 3, so passes without a win are
    // listed too.
    int last = run.rules.passes;
    for (int p = 1; p <= kMostPasses; ++p)
        if (totals.winsByPass[p] != 0 && p > last) last = p;
    return last;
}

nlohmann::ordered_json RulesJson(const Rules& rules) {
    nlohmann::ordered_json json;
    if (rules.passes == kUnlimitedPasses)
        json["passes"] = "unlimited";
    else
        json["passes"] = rules.passes;
    json["hidden"] = rules.hidden;
    json["slots"] = rules.slots;
    return json;
}

nlohmann::ordered_json CountsJson(const CensusRun& run, const CensusTotals& t) {
    double low, high;
    WilsonInterval(Wins(t), t.games, low, high);
    nlohmann::ordered_json report;
    // Fair decks are written as a count and a first deck: from 100 to 150 becomes fair 50, first
    // 100. The presence of "fair" tells ReadJsonReport which form it has.
    if (run.fairSeed) {
        report["fair"] = run.to - run.from;
        report["first"] = run.from;
        report["seed"] = *run.fairSeed;
    } else {
        report["from"] = run.from;
        report["to"] = run.to;
    }
    report["rules"] = RulesJson(run.rules);
    report["games"] = t.games;
    report["wins"] = Wins(t);
    report["winPercentage"] = Percentage(t);
    report["wilson95"] = {low, high};
    return report;
}

}  // namespace

std::string WhatWasPlayed(const CensusRun& run) {
    // A range that starts past deck 0 names both ends, since a count alone would not tell which
    // decks were played.
    if (run.fairSeed && run.from != 0)
        return "fair decks " + std::to_string(run.from) + " .. " + std::to_string(run.to - 1) +
               " of seed " + std::to_string(*run.fairSeed);
    if (run.fairSeed)
        return std::to_string(run.to - run.from) + " fair decks of seed " +
               std::to_string(*run.fairSeed);
    return "the deals of ticks " + std::to_string(run.from) + " .. " + std::to_string(run.to - 1);
}

void WilsonInterval(std::uint64_t wins, std::uint64_t games, double& low, double& high) {
    // The 97.5% point of the normal distribution, which leaves 2.5% on either side. For 0 wins in
    // 100 games, centre and half are both about 0.0185, so the interval runs from 0 to about 3.70
    // percent and does not shrink to a point. games must not be 0.
    const double z = 1.959963984540054;
    double n = static_cast<double>(games);
    double p = static_cast<double>(wins) / n;
    double denominator = 1 + z * z / n;
    double centre = (p + z * z / (2 * n)) / denominator;
    double half = z / denominator * std::sqrt(p * (1 - p) / n + z * z / (4 * n * n));
    // The bounds are kept within 0 and 1 against rounding before they become percentages.
    low = 100 * std::max(0.0, centre - half);
    high = 100 * std::min(1.0, centre + half);
}

std::string TextReport(const CensusRun& run, const CensusTotals& t) {
    double low, high;
    WilsonInterval(Wins(t), t.games, low, high);
    std::string what = WhatWasPlayed(run);
    // toupper is undefined for negative values, hence the cast to unsigned char. A text that
    // starts with a digit stays as it is.
    what[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(what[0])));
    std::string text;
    Append(text, "%s: %" PRIu64 " games\n", what.c_str(), t.games);
    Append(text, "Rules: %s%s\n", Describe(run.rules).c_str(),
           run.rules == kProgramRules ? " (the program's)" : "");
    Append(text, "Won %" PRIu64 ", %.4f %% (95%% interval %.4f %% .. %.4f %%)\n", Wins(t),
           Percentage(t), low, high);
    text += "How the games ended:\n";
    // The reference of the rules ends a game as Stuck only when passes are unlimited, so under a
    // limit that line is left out.
    for (GameEnd e : {GameEnd::Won, GameEnd::PassLimit, GameEnd::NextCardsHidden, GameEnd::Stuck})
        if (e != GameEnd::Stuck || run.rules.passes == kUnlimitedPasses)
            Append(text, "  %-24s %12" PRIu64 "\n", kEndingNames[static_cast<int>(e)],
                   t.endings[static_cast<int>(e)]);
    text += "Games won in each pass, and the odds with at most that many passes:\n";
    // A running sum: with 10 wins in pass 1 and 5 in pass 2 of 100 games, the lines show 10 % and
    // then 15 %.
    std::uint64_t wonSoFar = 0;
    for (int p = 1; p <= PassesToReport(run, t); ++p) {
        wonSoFar += t.winsByPass[p];
        Append(text, "  %2d %12" PRIu64 " %9.4f %%\n", p, t.winsByPass[p],
               100.0 * static_cast<double>(wonSoFar) / static_cast<double>(t.games));
    }
    text += "Cards played to the foundations:\n";
    // Starts at 1 so that the division below holds even when every count is 0.
    std::uint64_t most = 1;
    for (std::uint64_t n : t.cardsPlayed) most = std::max(most, n);
    for (int c = 0; c <= kDeckCards; ++c) {
        // Rounded up, so that a count above 0 shows at least one mark: with most at 1000, a count
        // of 1 gives 1049 / 1000 = 1 and a count of 1000 gives 50.
        int bar = static_cast<int>((t.cardsPlayed[c] * 50 + most - 1) / most);
        Append(text, "  %2d | %-50s %12" PRIu64 "\n", c,
               std::string(static_cast<std::size_t>(bar), '#').c_str(), t.cardsPlayed[c]);
    }
    Append(text, "Longest game: %u iterations of the play loop%s\n", t.maxIterations,
           run.rules == kProgramRules ? " (the rules allow 60)" : "");
    Append(text, "Digest of the outcomes: %s\n", Hex(t.digest).c_str());
    if (run.checkEvery != 0) {
        std::string checked =
            run.checkEvery == 1 ? "every deal" : "1 deal in " + std::to_string(run.checkEvery);
        Append(text, "Checked on %s: %s, no difference\n",
               run.rules == kProgramRules ? "the program's engine" : "the reference of the rules",
               checked.c_str());
    }
    Append(text, "Elapsed %.2f s, %.0f games per second (%s kernel, %d jobs)\n", run.seconds,
           Rate(run), KernelTarget(), run.jobs);
    return text;
}

std::string JsonReport(const CensusRun& run, const CensusTotals& t) {
    nlohmann::ordered_json report = CountsJson(run, t);
    for (int e = 0; e < kEndings; ++e) report["endings"][kEndingKeys[e]] = t.endings[e];
    report["cardsPlayed"] = t.cardsPlayed;
    // The JSON array starts with pass 1, while winsByPass is indexed by the pass itself; the
    // reader shifts it back by one.
    report["winsByPass"] =
        std::vector<std::uint64_t>(t.winsByPass + 1, t.winsByPass + 1 + PassesToReport(run, t));
    report["maxIterations"] = t.maxIterations;
    // Kept as text, because a JSON reader that holds numbers as doubles would lose digits of
    // values above 2^53.
    report["digest"] = Hex(t.digest);
    report["seconds"] = run.seconds;
    report["gamesPerSecond"] = static_cast<std::uint64_t>(std::round(Rate(run)));
    report["kernel"] = KernelTarget();
    report["jobs"] = run.jobs;
    return report.dump() + "\n";
}

// The try block spans the whole body, so a parse error, an absent field and a value of the wrong
// type all leave as std::runtime_error. After a throw, run and t may be partly filled and must not
// be used.
void ReadJsonReport(const std::string& text, CensusRun& run, CensusTotals& t) try {
    auto report = nlohmann::json::parse(text);
    // Cleared first, so that fields not read below, such as the seconds and the jobs, hold their
    // defaults and not a former report's values.
    run = CensusRun{};
    t = CensusTotals{};
    if (report.contains("fair")) {
        run.fairSeed = report.at("seed").get<std::uint64_t>();
        run.from = report.at("first").get<std::uint64_t>();
        run.to = run.from + report.at("fair").get<std::uint64_t>();
    } else {
        run.from = report.at("from").get<std::uint64_t>();
        run.to = report.at("to").get<std::uint64_t>();
    }
    const auto& rules = report.at("rules");
    // A string other than "unlimited" falls through to get<int>, which throws for it.
    run.rules.passes = rules.at("passes").is_string() && rules.at("passes") == "unlimited"
                           ? kUnlimitedPasses
                           : rules.at("passes").get<int>();
    run.rules.hidden = rules.at("hidden").get<int>();
    run.rules.slots = rules.at("slots").get<int>();
    t.games = report.at("games").get<std::uint64_t>();
    for (int e = 0; e < kEndings; ++e)
        t.endings[e] = report.at("endings").at(kEndingKeys[e]).get<std::uint64_t>();
    auto cards = report.at("cardsPlayed").get<std::vector<std::uint64_t>>();
    auto wins = report.at("winsByPass").get<std::vector<std::uint64_t>>();
    // Checked before the copies, which write into arrays of fixed size. cardsPlayed must have an
    // entry for each count from 0 to kDeckCards; winsByPass may be shorter, and the passes it
    // lacks stay 0.
    if (cards.size() != kDeckCards + 1 || wins.size() > kMostPasses)
        throw std::runtime_error("its counts are not a census's");
    std::copy(cards.begin(), cards.end(), t.cardsPlayed);
    std::copy(wins.begin(), wins.end(), t.winsByPass + 1);
    t.maxIterations = report.at("maxIterations").get<std::uint32_t>();
    t.digest = std::stoull(report.at("digest").get<std::string>(), nullptr, 16);
} catch (const nlohmann::json::exception& error) {
    // Its message without the library's number of the error: "key 'from' not found".
    std::string what = error.what();
    throw std::runtime_error(what.substr(what.find("] ") + 2));
}

std::string SweepLine(const CensusRun& run, const CensusTotals& t) {
    double low, high;
    WilsonInterval(Wins(t), t.games, low, high);
    std::string line;
    // Built by a single Append, so the whole line has to fit in its 255 characters.
    Append(line,
           "slots %2d hidden %2d passes %s: won %" PRIu64 " of %" PRIu64
           ", %.4f %% (95%% interval %.4f %% .. %.4f %%)%s\n",
           run.rules.slots, run.rules.hidden,
           run.rules.passes == kUnlimitedPasses ? "unlimited"
                                                : std::to_string(run.rules.passes).c_str(),
           Wins(t), t.games, Percentage(t), low, high,
           run.rules == kProgramRules ? "  <- the program's rules" : "");
    return line;
}

// The array keeps the order of cells. A cell holds the shared counts and the digest, without the
// endings, the cards played or the wins by pass of a full report.
std::string SweepJson(const std::vector<std::pair<CensusRun, CensusTotals>>& cells) {
    nlohmann::ordered_json sweep = nlohmann::ordered_json::array();
    for (const auto& [run, totals] : cells) {
        nlohmann::ordered_json cell = CountsJson(run, totals);
        cell["digest"] = Hex(totals.digest);
        sweep.push_back(cell);
    }
    return sweep.dump() + "\n";
}
