/*
 * Builds the HTML of a census report by joining strings: small helpers turn a rule set's figures
 * into phrases and tables, section builders wrap those, and CensusPage puts the sections into a
 * template. One rule set gets sections on endings, passes and cards; a sweep gets a heatmap and a
 * folded entry for each rule set. The example buttons carry positions in the example data, and
 * each entry's id carries the pair the heatmap writes on its cell, so these must change together.
 * The view must hold at least one rule set.
 */
#include "census_page.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <nlohmann/json.hpp>

#include "census_assets.h"
#include "chart.h"
#include "html.h"
#include "json_report.h"
#include "player.h"
#include "rule_names.h"

namespace {

// A share in percent with the text report's four decimals.
std::string Percent(double value) {
    // NaN stands for a share of nothing and becomes words, so no "nan %" reaches the reader.
    return std::isnan(value) ? "no games" : Fixed(value, 4) + " %";
}

std::string Interval(const RuleSetView& view) {
    // The count of games is tested here, not the bounds, so an empty rule set reads "no games"
    // once instead of as a range between two bounds.
    if (view.counted.totals.games == 0) return "no games";
    return "95 % interval " + Percent(view.low) + " .. " + Percent(view.high);
}

std::string Odds(const RuleSetView& view) {
    return Percent(view.winPercentage) + " (" + Interval(view) + ")";
}

std::string RulesName(const Rules& rules) {
    return "slots " + std::to_string(rules.slots) + ", hidden " + std::to_string(rules.hidden);
}

std::string EndingsTable(const RuleSetView& view) {
    std::string rows;
    // The ending's numeric value is the index into kEndingNames, so that table must keep the order
    // of the GameEnd values.
    for (const EndingFigure& ending : view.endings)
        rows += Row({kEndingNames[static_cast<int>(ending.ending)].label,
                     std::to_string(ending.games), Percent(ending.percent)});
    return Table("How the games ended", {"ending", "games", "share"}, rows);
}

std::string PassesTable(const RuleSetView& view) {
    std::string rows;
    // The second column counts the wins of that pass alone, while the third is cumulative: it
    // takes in the wins of the earlier passes too.
    for (const PassFigure& pass : view.passes)
        rows += Row({std::to_string(pass.pass), std::to_string(pass.won), Percent(pass.oddsSoFar)});
    return Table("Games won in each pass, and the odds with at most that many passes",
                 {"pass", "games won in it", "odds with at most that many passes"}, rows);
}

std::string CardsTable(const RuleSetView& view) {
    std::string rows;
    // Both ends count: a game may play no card or the whole deck, so cardsPlayed and cardsPercent
    // need kDeckCards + 1 entries, 57 for a deck of 56.
    for (int c = 0; c <= kDeckCards; ++c)
        rows += Row({std::to_string(c), std::to_string(view.counted.totals.cardsPlayed[c]),
                     Percent(view.cardsPercent[c])});
    return Table("Games by the cards they played to the foundations", {"cards", "games", "share"},
                 rows);
}

std::string Longest(const RuleSetView& view) {
    // The limit is quoted for the program's rules alone, because kProgramMostIterations is tied to
    // them; under other rules the count stands by itself.
    return std::to_string(view.counted.totals.maxIterations) + " iterations of the play loop" +
           (view.programRules ? " (the rules allow " + std::to_string(kProgramMostIterations) + ")"
                              : "");
}

// The first figure a reader sees: the odds of winning, large.
std::string OddsSection(const ReportView& view) {
    // Writes the large figure, then its interval and the raw counts behind it. The text in "of"
    // goes into the markup as it is, so callers must pass text that needs no escaping.
    const auto odds = [](const RuleSetView& ruleSet, const std::string& of) {
        return "<p class=\"odds\"><span class=\"big\">" + Percent(ruleSet.winPercentage) +
               "</span> " + of + "</p>\n<p>" + Interval(ruleSet) + "; won " +
               std::to_string(ruleSet.wins) + " of " +
               std::to_string(ruleSet.counted.totals.games) + " games.</p>\n";
    };
    const std::vector<RuleSetView>& cells = view.ruleSets;
    if (!view.sweep) return odds(cells[0], "of the games won");
    // The comparison is strict, so of several rule sets with the same best percentage the first in
    // the view's order is named.
    const auto best = std::max_element(cells.begin(), cells.end(), [](auto& a, auto& b) {
        return a.winPercentage < b.winPercentage;
    });
    std::string inner =
        odds(*best, "of the games won with " + RulesName(best->rules()) +
                        ", the best of the sweep's " + std::to_string(cells.size()) + " rule sets");
    // Adds the program's own odds for comparison. A sweep that does not cover those rules gets no
    // such line, and when they are also the best, their odds appear in both places.
    for (const RuleSetView& cell : cells)
        if (cell.programRules)
            inner += "<p>The program's rules, " + RulesName(kProgramRules) + ": " + Odds(cell) +
                     ".</p>\n";
    return inner;
}

// What was played and how: a sweep's run is all its rule sets'.
std::string PlayedSection(const ReportView& view) {
    const CensusRun& run = view.run();
    const Played& played = run.played;
    const RuleSetView& first = view.ruleSets[0];
    // The range leaves out its end, so the difference is the number of deals: from 100 to 350 is
    // 250 of them.
    std::string list = Item("Deals", WhatWasPlayed(played) + ", " +
                                         std::to_string(played.to - played.from) + " of them");
    if (played.part) list += Item("Part", WhichPart(played));
    // The longest game and the digest belong to one rule set, so a sweep points to the entries
    // written by CellFigures instead and gives only the span of its rules here.
    if (!view.sweep) {
        list +=
            Item("Rules", Describe(played.rules) + (first.programRules ? " (the program's)" : ""));
        list += Item("Longest game", Longest(first));
        list += Item("Digest", first.digest);
    } else {
        // The first and the last rule set, by slots and then hidden cards.
        const auto [lowest, highest] =
            std::minmax_element(view.ruleSets.begin(), view.ruleSets.end(), [](auto& a, auto& b) {
                return std::pair(a.rules().slots, a.rules().hidden) <
                       std::pair(b.rules().slots, b.rules().hidden);
            });
        // The pairs above compare slots first and hidden cards only on a tie, so 3 slots with 9
        // hidden comes before 4 slots with 0. The result does not depend on the order of the rule
        // sets in the view.
        list +=
            Item("Rules", "passes " + PassesName(played.rules.passes) + "; " +
                              std::to_string(view.ruleSets.size()) +
                              " rule sets of slots and hidden cards, from " +
                              RulesName(lowest->rules()) + " to " + RulesName(highest->rules()) +
                              ", each leaving a card to the hand");
        list += Item("Digest", "each rule set's, with its figures");
    }
    // Only a census that was run has a kernel, jobs and a rate to tell of. Without run.running the
    // report is described as a merge, and nothing here may read through it.
    if (run.running) {
        // An interval of 1 is worded as "every deal"; an interval of 64 would read "1 deal in 64".
        const std::uint32_t every = run.running->checkEvery;
        list += Item("Ran", Fixed(view.seconds, 2) + " s, " + Fixed(view.gamesPerSecond, 0) +
                                " games a second, on the " + run.kernel + " kernel with " +
                                std::to_string(run.running->jobs) + " jobs");
        list += Item("Checked", (every == 1 ? std::string("every deal")
                                            : "1 deal in " + std::to_string(every)) +
                                    " played on the reference as well, no difference");
    } else {
        list += Item("Merged", "from " + std::to_string(run.merged) +
                                   (run.merged == 1 ? " report" : " reports") +
                                   ", whose runs took " + Fixed(view.seconds, 2) +
                                   " s in all; a merge claims no rate of its own");
    }
    return "<dl>\n" + list + "</dl>\n";
}

// A rule set's figures in a sentence: its games, how they ended, the games won in each pass, the
// longest game and the digest. A sweep of every rule set holds 1,596 of them, and its page still
// opens at once.
std::string CellFigures(const RuleSetView& cell) {
    const Rules& rules = cell.rules();
    // Both strings start with their own separator, so they can be joined to the sentence below
    // even when they are empty. Wins are left out of the endings because the sentence already
    // opens with them.
    std::string endings, passes;
    for (const EndingFigure& ending : cell.endings)
        if (ending.ending != GameEnd::Won)
            endings += std::string(", ") + kEndingNames[static_cast<int>(ending.ending)].label +
                       " " + std::to_string(ending.games);
    // The first pass brings the introduction and the later ones a comma: wins of 5, 3 and 1 give
    // "; won in each pass 5, 3, 1". The pass numbers are not written, so the order of cell.passes
    // carries them.
    for (const PassFigure& pass : cell.passes)
        passes += (passes.empty() ? "; won in each pass " : ", ") + std::to_string(pass.won);
    // The id is made of slots and hidden cards, as in "cell-7-3", and HeatmapChart marks the
    // matching cell with data-cell "7-3". A change of one format needs the same change in the
    // other.
    return "<details id=\"cell-" + std::to_string(rules.slots) + "-" +
           std::to_string(rules.hidden) + "\">\n<summary>" + RulesName(rules) + ": " + Odds(cell) +
           (cell.programRules ? ", the program's rules" : "") + "</summary>\n<p>Won " +
           std::to_string(cell.wins) + " of " + std::to_string(cell.counted.totals.games) +
           " games" + endings + passes + "; longest game " + Longest(cell) + "; digest " +
           cell.digest + ".</p>\n</details>\n";
}

// Goes through the endings of the census and not through the examples, so an ending without
// examples still gets its heading and a sentence saying so.
std::string ExamplesSection(const RuleSetView& census, const std::vector<Example>& examples) {
    std::string inner =
        "<p>The first deals of the range that ended each way, as the program plays them. Choose "
        "one to play it here, step by step: the arrow keys, Home, End and space work while the "
        "table has the focus.</p>\n";
    for (const EndingFigure& ending : census.endings) {
        const GameEnd e = ending.ending;
        inner += "<h3>" + std::string(kEndingNames[static_cast<int>(e)].label) + "</h3>\n";
        std::string buttons;
        // The button keeps the index in the whole list, not its place under this heading, because
        // ExamplesData writes all the examples into one array in that same order. Sorting or
        // filtering only one of them would make a button open the wrong game.
        for (std::size_t i = 0; i < examples.size(); ++i)
            if (examples[i].ending == e)
                buttons += "<button type=\"button\" data-example=\"" + std::to_string(i) + "\">" +
                           MarkupEscaped(examples[i].deal) + "</button>\n";
        // An empty group is reported as an ending that never came up, so the caller has to pass at
        // least one example of each ending that did.
        inner += buttons.empty() ? "<p>No game of the range ended so.</p>\n"
                                 : "<p class=\"examples\">\n" + buttons + "</p>\n";
    }
    // One player serves all the examples, so its ids occur once in the page; it starts hidden, as
    // no deal is chosen yet.
    return inner + "<div id=\"example\" hidden>\n<h3 id=\"example-name\">example</h3>\n" +
           std::string(kPlayerHtml) + "</div>\n";
}

std::string ExamplesData(const std::vector<Example>& examples) {
    std::string data = "[";
    for (const Example& example : examples) {
        // A length above 1 means that something follows the opening bracket, so the comma goes
        // between entries only; an empty list gives "[]".
        if (data.size() > 1) data += ',';
        const std::string name =
            example.deal + ", " + kEndingNames[static_cast<int>(example.ending)].label;
        // Here dump() adds the quotes and escapes the name as JSON, and ScriptSafe then prepares
        // it for the script. The result of PlayerData goes in unquoted, so it must itself be a
        // JSON value.
        data += "{\"name\":" + ScriptSafe(nlohmann::json(name).dump()) +
                ",\"game\":" + PlayerData(example.game) + "}";
    }
    return data + "]";
}

}  // namespace

// The tests run in order and the first that applies gives the reason, so a merged sweep is
// explained as a sweep. CensusPage escapes the sentence, so it is plain text here.
std::optional<std::string> WhyNoExamples(const CensusRun& run, bool sweep) {
    const Rules& rules = run.played.rules;
    if (sweep)
        return "A sweep's page shows no games: the page of a census of the program's table, " +
               RulesName(kProgramRules) + ", shows its deals.";
    if (!run.running)
        return std::string(
            "A merge of reports holds their counts and no deals: the page of a "
            "census of the range, or of a part of it, shows its deals.");
    if (rules.slots != kProgramRules.slots || rules.hidden != kProgramRules.hidden)
        return "The program deals " + RulesName(kProgramRules) +
               ", so the games of another table cannot be traced as it plays them.";
    // Any limit is accepted, not just the program's own number of passes; only a census without
    // one is turned away.
    if (rules.passes == kUnlimitedPasses)
        return std::string(
            "The program plays with a pass limit, so games with none cannot be "
            "traced as it plays them.");
    // An empty optional, not an empty string, means that the games can be shown.
    return {};
}

std::string CensusPage(const ReportView& view, const std::vector<Example>& examples) {
    const RuleSetView& first = view.ruleSets[0];
    const bool sweep = view.sweep;
    const Played& played = view.run().played;
    const Rules& rules = played.rules;
    const std::string what = WhatWasPlayed(played);
    Sections sections;
    sections.Add("odds", "The odds of winning", OddsSection(view));
    sections.Add("played", "What was played", PlayedSection(view));
    // The sections in this branch and the other describe either many rule sets or a single one;
    // the odds and what was played come first in both.
    if (sweep) {
        std::string cellFigures;
        for (const RuleSetView& cell : view.ruleSets) cellFigures += CellFigures(cell);
        sections.Add("sweep", "The odds by slots and hidden cards",
                     Figure(HeatmapChart(view, what),
                            "Games won by slots and hidden cards; choose a cell for its figures.",
                            "heatmap", false) +
                         "<div id=\"tip\" role=\"status\" hidden></div>\n"
                         "<h3>Each rule set</h3>\n<div class=\"cells\">\n" +
                         cellFigures + "</div>\n");
    } else {
        sections.Add("endings", "How the games ended",
                     Figure(EndingsChart(first, "How the games ended in " + what),
                            "How the games ended, a bar for each ending with its games and "
                            "share.") +
                         EndingsTable(first));
        // Stays empty when the rules set a pass limit, so the section then holds the table alone.
        // The heading below is chosen by the same test and must agree with it.
        std::string passes;
        if (rules.passes == kUnlimitedPasses)
            passes = Figure(PassLimitChart(first, "The odds by pass limit in " + what),
                            "The odds of a win with at most each number of passes through the "
                            "hand.");
        sections.Add("passes",
                     rules.passes == kUnlimitedPasses
                         ? "Wins by pass, and the odds of every pass limit"
                         : "Wins by pass",
                     passes + PassesTable(first));
        sections.Add("cards", "Cards played",
                     Figure(HistogramChart(first, "Cards played in " + what),
                            "The share of games by the cards they played to the foundations; "
                            "the won games played all 56.") +
                         "<details>\n<summary>The counts</summary>\n" + CardsTable(first) +
                         "</details>\n");
    }
    // This one answer decides four things: the text of the section, the example data, the player's
    // style and its script. They must agree, or the page would have buttons without a player, or a
    // player without games.
    const std::optional<std::string> why = WhyNoExamples(view.run(), sweep);
    sections.Add("examples", "Example deals",
                 why ? "<p>" + MarkupEscaped(*why) + "</p>\n" : ExamplesSection(first, examples));

    std::string contents;
    // Built after the last section is added, so that each one has its link; the ids are those
    // given to Add above.
    for (const auto& [id, heading] : sections.contents)
        contents += "<li><a href=\"#" + id + "\">" + MarkupEscaped(heading) + "</a></li>\n";
    const std::string lede =
        MarkupEscaped(sweep ? "A sweep of rule sets with passes " + PassesName(rules.passes)
                            : Describe(rules)) +
        (view.run().running ? "" : "; merged from reports");
    // When there is a reason against examples, the list passed in is ignored and no data element
    // is written.
    const std::string examplesData =
        why ? "" : Filled(kExamplesHtml, {{"games", ExamplesData(examples)}});
    const std::string playerStyle = why ? "" : "\n" + std::string(kPlayerCss);
    const std::string playerScript = why ? "" : "\n" + PlayerScript();
    const std::string title = MarkupEscaped(what);
    // The values must be ready for the page when they get here: title, lede and headings are
    // already escaped, while the sections are finished markup that another escaping would turn
    // into visible tags.
    return Filled(kCensusHtml, {{"head", kPageHeadHtml},
                                {"title", title},
                                {"style", kCensusCss},
                                {"playerStyle", playerStyle},
                                {"lede", lede},
                                {"contents", contents},
                                {"sections", sections.body},
                                {"report", ScriptSafe(JsonReport(view))},
                                {"examples", examplesData},
                                {"playerScript", playerScript},
                                {"script", kCensusJs}});
}
