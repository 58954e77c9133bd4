/*
 * Lays out a computed ReportView as plain text. A sweep becomes one SweepLine for each rule set
 * and nothing more; otherwise the first rule set is written in full, from its rules and odds
 * through endings, passes and cards to how the run was made. The figures come ready from the view,
 * and only the lengths of the bars are worked out here.
 */
#include "text_report.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include <fmt/format.h>

#include "rule_names.h"

namespace {

std::string SweepLine(const RuleSetView& view) {
    const Rules& rules = view.rules();
    return fmt::format(
        "slots {:>2} hidden {:>2} passes {}: won {} of {}, {:.4f} % (95% interval {:.4f} % .. "
        "{:.4f} %){}\n",
        rules.slots, rules.hidden, PassesName(rules.passes), view.wins, view.counted.totals.games,
        view.winPercentage, view.low, view.high,
        view.programRules ? "  <- the program's rules" : "");
}

}  // namespace

std::string TextReport(const ReportView& view) {
    std::string text;
    // The inserter appends to text itself, so format_to through out and += on text can be mixed
    // and the pieces stay in the order they are written.
    auto out = std::back_inserter(text);
    if (view.sweep) {
        for (const RuleSetView& ruleSet : view.ruleSets) text += SweepLine(ruleSet);
        return text;
    }
    // A view that is not a sweep must hold a rule set, since this and run() both take the first
    // without a check; an empty sweep has already returned an empty text.
    const RuleSetView& figures = view.ruleSets[0];
    const CensusRun& run = view.run();
    const CensusTotals& t = figures.counted.totals;
    std::string what = WhatWasPlayed(run.played);
    // The cast matters because toupper is undefined for a negative char other than EOF.
    what[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(what[0])));
    fmt::format_to(out, "{}: {} games\n", what, t.games);
    if (run.played.part) {
        std::string part = WhichPart(run.played);
        // The first letter is overwritten and not converted, so the line reads right only while
        // WhichPart's text begins with a p.
        part[0] = 'P';
        fmt::format_to(out, "{}\n", part);
    }
    fmt::format_to(out, "Rules: {}{}\n", Describe(figures.rules()),
                   figures.programRules ? " (the program's)" : "");
    fmt::format_to(out, "Won {}, {:.4f} % (95% interval {:.4f} % .. {:.4f} %)\n", figures.wins,
                   figures.winPercentage, figures.low, figures.high);
    text += "How the games ended:\n";
    for (const EndingFigure& ending : figures.endings)
        fmt::format_to(out, "  {:<24} {:>12}\n",
                       kEndingNames[static_cast<int>(ending.ending)].label, ending.games);
    text += "Games won in each pass, and the odds with at most that many passes:\n";
    for (const PassFigure& pass : figures.passes)
        fmt::format_to(out, "  {:>2} {:>12} {:>9.4f} %\n", pass.pass, pass.won, pass.oddsSoFar);
    text += "Cards played to the foundations:\n";
    // Starting at 1 and not 0 keeps the division below defined when every count is zero; all the
    // bars are then empty.
    std::uint64_t most = 1;
    for (std::uint64_t n : t.cardsPlayed) most = std::max(most, n);
    for (int c = 0; c <= kDeckCards; ++c) {
        // A bar of 50 marks for the most games, rounded up so that no count shows as none; in
        // 128 bits, since a merged report may count more games than 64 bits hold 50 times.
        __extension__ using u128 = unsigned __int128;
        // With a most of 1000, a count of 1 gives (50 + 999) / 1000 = 1 mark, 500 gives 25, 1000
        // gives the full 50 and 0 gives none. As no count exceeds most, no bar outgrows its column
        // of 50.
        const auto bar = static_cast<std::size_t>((u128{t.cardsPlayed[c]} * 50 + most - 1) / most);
        fmt::format_to(out, "  {:>2} | {:<50} {:>12}\n", c, std::string(bar, '#'),
                       t.cardsPlayed[c]);
    }
    fmt::format_to(
        out, "Longest game: {} iterations of the play loop{}\n", t.maxIterations,
        figures.programRules ? fmt::format(" (the rules allow {})", kProgramMostIterations) : "");
    fmt::format_to(out, "Digest of the outcomes: {}\n", figures.digest);
    // A run's check, kernel and jobs are told only when running is set; without it the report is
    // described as a merge, with the time its runs took and no rate.
    if (run.running) {
        const std::uint32_t every = run.running->checkEvery;
        fmt::format_to(out, "Checked on {}: {}, no difference\n",
                       figures.programRules ? "the program's engine" : "the reference of the rules",
                       every == 1 ? "every deal" : fmt::format("1 deal in {}", every));
        fmt::format_to(out, "Elapsed {:.2f} s, {:.0f} games per second ({} kernel, {} jobs)\n",
                       view.seconds, view.gamesPerSecond, run.kernel, run.running->jobs);
    } else {
        fmt::format_to(out, "Merged from {} {}, whose runs took {:.2f} s in all\n", run.merged,
                       run.merged == 1 ? "report" : "reports", view.seconds);
    }
    return text;
}
