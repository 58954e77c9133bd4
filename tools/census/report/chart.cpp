/*
 * Draws the charts of a census as SVG text, each function writing into a string stream and
 * returning the whole image. Begin opens the image with its ground and title; after it each chart
 * works out a scale, writes its shapes and closes the image, through End or by itself. SVG paints
 * in the order of writing, so grid lines come before bars and points, and the axis after them.
 * ChartOf picks one chart for a report, while the census page calls the charts it needs directly.
 */
#include "chart.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "html.h"
#include "rule_names.h"

namespace {

// The fixed size of the histogram and the pass limit chart; the endings chart takes only the width
// from here, and the heatmap works out its own size.
constexpr int kWidth = 860, kHeight = 420;
constexpr int kLeft = 70, kRight = 20, kTop = 50, kBottom = 60;
// What the margins leave for the plot: 860 - 70 - 20 = 770 across and 420 - 50 - 60 = 310 down.
constexpr int kPlotWidth = kWidth - kLeft - kRight, kPlotHeight = kHeight - kTop - kBottom;

// The start of a chart: its size, a white ground and the title.
void Begin(std::ostringstream& svg, int width, int height, const std::string& title) {
    // Leaves the svg element open, so each chart must write the closing tag after its last shape.
    // The title's baseline at 28 keeps it above the plots, which start at 50.
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
        << "\" viewBox=\"0 0 " << width << ' ' << height
        << "\" style=\"font-family: sans-serif; font-size: 12px\">\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
        << "<text x=\"" << width / 2 << "\" y=\"28\" text-anchor=\"middle\" font-size=\"16\">"
        << MarkupEscaped(title) << "</text>\n";
}

// The names of the axes, under the plot and beside it, and the end of the chart.
void End(std::ostringstream& svg, int width, int height, int plotTop, int plotHeight,
         const std::string& across, const std::string& up) {
    // The upward name is moved to the middle of the plot's height and then turned a quarter, so it
    // reads from bottom to top around that point.
    svg << "<text x=\"" << width / 2 << "\" y=\"" << height - 16 << "\" text-anchor=\"middle\">"
        << MarkupEscaped(across) << "</text>\n"
        << "<text transform=\"translate(18 " << plotTop + plotHeight / 2
        << ") rotate(-90)\" text-anchor=\"middle\">" << MarkupEscaped(up) << "</text>\n</svg>\n";
}

}  // namespace

// Bars of the share of games by cards played, 0 to 56; the bar of 56 cards, the won games, in a
// colour of its own. The scale of the share axis is a round step of percent.
std::string HistogramChart(const RuleSetView& view, const std::string& title) {
    const CensusTotals& totals = view.counted.totals;
    double highest = 0;
    for (double percent : view.cardsPercent) highest = std::max(highest, percent);
    // The step grows with the highest bar to keep the grid lines few. A highest share of 13.2
    // takes step 2, and rounding up to a whole step makes the top 14.
    double step = highest > 20 ? 5 : highest > 8 ? 2 : highest > 4 ? 1 : 0.5;
    // The top is at least one step, so with all shares at zero the scale still has a height and y
    // does not divide by zero.
    double top = std::max(step, std::ceil(highest / step) * step);
    // SVG counts downwards, so the share is turned over: the top of the scale lands at 50 and zero
    // at 360, the foot of the plot.
    auto y = [&](double percent) { return kTop + kPlotHeight * (1 - percent / top); };
    // There is a slot for each count from 0 to the full deck, hence the + 1: 770 / 57 is about
    // 13.5 wide.
    const double slot = static_cast<double>(kPlotWidth) / (kDeckCards + 1);

    std::ostringstream svg;
    Begin(svg, kWidth, kHeight, title);
    // Both ends of the scale get a line: a top of 14 with step 2 gives eight lines, from 0 to 14.
    for (double percent = 0; percent <= top + 1e-9; percent += step) {
        svg << "<line x1=\"" << kLeft << "\" x2=\"" << kLeft + kPlotWidth << "\" y1=\""
            << Fixed(y(percent), 1) << "\" y2=\"" << Fixed(y(percent), 1)
            << "\" stroke=\"#ddd\"/>\n<text x=\"" << kLeft - 6 << "\" y=\""
            << Fixed(y(percent) + 4, 1) << "\" text-anchor=\"end\">" << Fixed(percent, 1)
            << " %</text>\n";
    }
    for (int cards = 0; cards <= kDeckCards; ++cards) {
        double percent = view.cardsPercent[cards];
        bool won = cards == kDeckCards;
        // The bar starts 1 inside its slot and is 2 narrower, which leaves a gap of 2 between
        // neighbours. Its height is measured from the foot of the plot up to the share.
        svg << "<rect x=\"" << Fixed(kLeft + cards * slot + 1, 1) << "\" y=\""
            << Fixed(y(percent), 1) << "\" width=\"" << Fixed(slot - 2, 1) << "\" height=\""
            << Fixed(kTop + kPlotHeight - y(percent), 1) << "\" fill=\""
            << (won ? "#d9822b" : "#4a78b0") << "\"><title>" << cards
            << " cards: " << totals.cardsPlayed[cards] << " games</title></rect>\n";
        // Each eighth count is labelled, 0, 8 and so on up to 56, since labels under all the
        // narrow bars would run into each other.
        if (cards % 8 == 0 || won)
            svg << "<text x=\"" << Fixed(kLeft + (cards + 0.5) * slot, 1) << "\" y=\""
                << kTop + kPlotHeight + 16 << "\" text-anchor=\"middle\">" << cards << "</text>\n";
    }
    double won = view.cardsPercent[kDeckCards];
    // The label ends at the middle of the last slot and grows to the left, so its length cannot
    // push it over the right edge. The axis names are written here without End, the lower one
    // centred on the plot and not on the image.
    svg << "<text x=\"" << Fixed(kLeft + kPlotWidth - slot / 2, 1) << "\" y=\""
        << Fixed(y(won) - 6, 1) << "\" text-anchor=\"end\" fill=\"#d9822b\">won: " << Fixed(won, 1)
        << " %</text>\n"
        << "<line x1=\"" << kLeft << "\" x2=\"" << kLeft + kPlotWidth << "\" y1=\""
        << kTop + kPlotHeight << "\" y2=\"" << kTop + kPlotHeight << "\" stroke=\"black\"/>\n"
        << "<text x=\"" << kLeft + kPlotWidth / 2 << "\" y=\"" << kHeight - 16
        << "\" text-anchor=\"middle\">cards played to the foundations</text>\n"
        << "<text transform=\"translate(18 " << kTop + kPlotHeight / 2
        << ") rotate(-90)\" text-anchor=\"middle\">share of games</text>\n</svg>\n";
    return svg.str();
}

// A bar across for each ending, its length the ending's share of the games, its games and share
// written after it; the won games in the colour of the histogram's won bar.
std::string EndingsChart(const RuleSetView& view, const std::string& title) {
    constexpr int kBar = 36, kGap = 14, kLabels = 150, kFigures = 230;
    const int rows = static_cast<int>(view.endings.size());
    // The height follows the number of endings, 50 for each row: four rows give 50 + 200 + 20 =
    // 270.
    const int height = kTop + rows * (kBar + kGap) + 20;
    // The length of a bar for 100 %, 860 - 150 - 230 - 20 = 460. Bars are measured against all the
    // games and not against the commonest ending, so 50 % is 230 long.
    const double longest = kWidth - kLabels - kFigures - kRight;
    std::ostringstream svg;
    Begin(svg, kWidth, height, title);
    for (int row = 0; row < rows; ++row) {
        // The names are bound by position, so they depend on the order of the members of
        // EndingFigure.
        const auto [e, games, percent] = view.endings[static_cast<std::size_t>(row)];
        const int y = kTop + row * (kBar + kGap);
        // A bar is drawn at least 1 wide so that a rare ending still shows: 0.1 % would be 0.46.
        // The figures after it are placed by the true length.
        svg << "<text x=\"" << kLabels - 10 << "\" y=\"" << y + kBar / 2 + 5
            << "\" text-anchor=\"end\">" << kEndingNames[static_cast<int>(e)].label
            << "</text>\n<rect x=\"" << kLabels << "\" y=\"" << y << "\" width=\""
            << Fixed(std::max(1.0, longest * percent / 100), 1) << "\" height=\"" << kBar
            << "\" fill=\"" << (e == GameEnd::Won ? "#d9822b" : "#4a78b0") << "\"/>\n<text x=\""
            << Fixed(kLabels + longest * percent / 100 + 8, 1) << "\" y=\"" << y + kBar / 2 + 5
            << "\">" << games << " games, " << Fixed(percent, 2) << " %</text>\n";
    }
    svg << "</svg>\n";
    return svg.str();
}

// The odds of a win with at most p passes through the hand, for p from 1 to the last pass in
// which a game came out, as a line with a point and its value at every pass limit.
std::string PassLimitChart(const RuleSetView& view, const std::string& title) {
    // With no win at all, the chart shows the odds of one pass, none.
    const int last = std::max(1, static_cast<int>(view.passes.size()));
    // Indexed by the pass number itself, so entry 0 goes unused. The passes must be numbered from
    // 1 without gaps: a missing one would leave a zero in the line, and a number above last would
    // write past the end.
    std::vector<double> odds(static_cast<std::size_t>(last) + 1, 0.0);
    for (const PassFigure& pass : view.passes)
        odds[static_cast<std::size_t>(pass.pass)] = pass.oddsSoFar;
    // The odds only grow with the limit, so the last entry is the highest and sets the scale: 37.2
    // takes step 5 and a top of 40. No wins give step 2 and a top of 2.
    double step = odds.back() > 40 ? 10 : odds.back() > 20 ? 5 : 2;
    double top = std::max(step, std::ceil(odds.back() / step) * step);
    // Centres each pass in its own equal share of the width: with five passes a share is 154, so
    // the first point is at 147 and the last at 763. A single pass falls in the middle of the
    // plot.
    auto x = [&](int p) { return kLeft + kPlotWidth * (p - 0.5) / last; };
    auto y = [&](double percent) { return kTop + kPlotHeight * (1 - percent / top); };

    std::ostringstream svg;
    Begin(svg, kWidth, kHeight, title);
    for (double percent = 0; percent <= top + 1e-9; percent += step)
        svg << "<line x1=\"" << kLeft << "\" x2=\"" << kLeft + kPlotWidth << "\" y1=\""
            << Fixed(y(percent), 1) << "\" y2=\"" << Fixed(y(percent), 1)
            << "\" stroke=\"#ddd\"/>\n<text x=\"" << kLeft - 6 << "\" y=\""
            << Fixed(y(percent) + 4, 1) << "\" text-anchor=\"end\">" << Fixed(percent, 0)
            << " %</text>\n";
    // The line is written before the points, so that the circles lie on top of it.
    svg << "<polyline fill=\"none\" stroke=\"#4a78b0\" stroke-width=\"2\" points=\"";
    for (int p = 1; p <= last; ++p)
        svg << Fixed(x(p), 1) << ',' << Fixed(y(odds[static_cast<std::size_t>(p)]), 1) << ' ';
    svg << "\"/>\n";
    for (int p = 1; p <= last; ++p) {
        double percent = odds[static_cast<std::size_t>(p)];
        bool program = p == kProgramRules.passes;
        svg << "<circle cx=\"" << Fixed(x(p), 1) << "\" cy=\"" << Fixed(y(percent), 1) << "\" r=\""
            << (program ? 5 : 3) << "\" fill=\"" << (program ? "#d9822b" : "#4a78b0")
            << "\"><title>at most " << p << " passes: " << Fixed(percent, 4)
            << " %</title></circle>\n";
        // Limits up to 12 are all labelled, then the multiples of 5 and the last one; with 23
        // passes the labels after 12 are 15, 20 and 23.
        if (p <= 12 || p % 5 == 0 || p == last)
            svg << "<text x=\"" << Fixed(x(p), 1) << "\" y=\"" << kTop + kPlotHeight + 16
                << "\" text-anchor=\"middle\">" << p << "</text>\n";
        // The values are wider than the pass numbers, so they stop after 10, with the last one
        // added because it is the odds without a limit.
        if (p <= 10 || p == last)
            svg << "<text x=\"" << Fixed(x(p), 1) << "\" y=\"" << Fixed(y(percent) - 8, 1)
                << "\" text-anchor=\"middle\" font-size=\"10\""
                << (program ? " fill=\"#d9822b\"" : "") << ">" << Fixed(percent, 1) << "</text>\n";
    }
    svg << "<line x1=\"" << kLeft << "\" x2=\"" << kLeft + kPlotWidth << "\" y1=\""
        << kTop + kPlotHeight << "\" y2=\"" << kTop + kPlotHeight << "\" stroke=\"black\"/>\n";
    // The caption spells out 5, but the orange point follows kProgramRules.passes; a change of
    // that constant needs a change of this text.
    End(svg, kWidth, kHeight, kTop, kPlotHeight,
        "the most passes through the hand (the program's rules: 5, in orange)", "games won");
    return svg.str();
}

// A cell for each rule set, slots across and hidden cards down, coloured from white (no wins)
// to dark blue (the best odds of the sweep) and holding its win percentage; the cell of the
// program's rules outlined.
std::string HeatmapChart(const ReportView& view, const std::string& played) {
    const std::vector<RuleSetView>& cells = view.ruleSets;
    // The ranges start from the first rule set, so the list must not be empty, and the loop widens
    // them in whatever order the rule sets come.
    int slotsFirst = cells.front().rules().slots, slotsLast = slotsFirst;
    int hiddenFirst = cells.front().rules().hidden, hiddenLast = hiddenFirst;
    double best = 0;
    for (const RuleSetView& cell : cells) {
        const Rules& rules = cell.rules();
        slotsFirst = std::min(slotsFirst, rules.slots);
        slotsLast = std::max(slotsLast, rules.slots);
        hiddenFirst = std::min(hiddenFirst, rules.hidden);
        hiddenLast = std::max(hiddenLast, rules.hidden);
        best = std::max(best, cell.winPercentage);
    }
    const int columns = slotsLast - slotsFirst + 1, rows = hiddenLast - hiddenFirst + 1;
    // Square cells sized by the longer side: 20 columns give 36, while 8 would give 90 and are
    // held to 64. Beyond 30 the cells stay at 24 and the image grows instead.
    const int cell = std::clamp(720 / std::max(columns, rows), 24, 64);
    const int left = 70, top = 50;
    // Wide enough for the title and the names of the axes, however few the columns.
    const int width = std::max(left + columns * cell + 20, 760), height = top + rows * cell + 60;
    // The title names one pass limit for the whole sweep, read from the first rule set.
    std::string passes = PassesName(cells.front().rules().passes);

    std::ostringstream svg;
    Begin(svg, width, height,
          "Games won by slots and hidden cards (passes " + passes + "), " + played);
    for (const RuleSetView& ruleSet : cells) {
        const Rules& cellRules = ruleSet.rules();
        double percent = ruleSet.winPercentage;
        // The depth is relative to the best cell, so colours compare within one sweep and not
        // between two. If nothing was won, all cells stay white and there is no division by zero.
        double depth = best > 0 ? percent / best : 0;
        // Mixes one colour channel between white and the darkest blue: at depth 0.5 the red is 255
        // - 111 = 144.
        auto channel = [&](int light, int dark) {
            return static_cast<int>(std::lround(light + (dark - light) * depth));
        };
        // The place comes from the rules and not from the position in the list, so a combination
        // that the sweep lacks leaves its square blank.
        int x = left + (cellRules.slots - slotsFirst) * cell;
        int y = top + (cellRules.hidden - hiddenFirst) * cell;
        bool program = ruleSet.programRules;
        // The data-cell value must match the tail of the id that CellFigures gives the rule set's
        // entry. The text turns white on dark cells and shrinks in cells under 40 to fit.
        svg << "<rect class=\"cell\" data-cell=\"" << cellRules.slots << '-' << cellRules.hidden
            << "\" x=\"" << x << "\" y=\"" << y << "\" width=\"" << cell << "\" height=\"" << cell
            << "\" fill=\"rgb(" << channel(255, 33) << ',' << channel(255, 80) << ','
            << channel(255, 150) << ")\" stroke=\"" << (program ? "#d9822b" : "white")
            << "\" stroke-width=\"" << (program ? 3 : 1) << "\"><title>slots " << cellRules.slots
            << ", hidden " << cellRules.hidden << ": " << Fixed(percent, 4)
            << " %</title></rect>\n<text x=\"" << x + cell / 2 << "\" y=\"" << y + cell / 2 + 4
            << "\" text-anchor=\"middle\" font-size=\"" << (cell >= 40 ? 11 : 8) << "\" fill=\""
            << (depth > 0.55 ? "white" : "black") << "\">" << Fixed(percent, 1) << "</text>\n";
    }
    // The labels cover the whole range of slots, and the next loop does the same for hidden cards,
    // including values that no rule set has.
    for (int s = slotsFirst; s <= slotsLast; ++s)
        svg << "<text x=\"" << left + (s - slotsFirst) * cell + cell / 2 << "\" y=\""
            << top + rows * cell + 16 << "\" text-anchor=\"middle\">" << s << "</text>\n";
    for (int h = hiddenFirst; h <= hiddenLast; ++h)
        svg << "<text x=\"" << left - 6 << "\" y=\""
            << top + (h - hiddenFirst) * cell + cell / 2 + 4 << "\" text-anchor=\"end\">" << h
            << "</text>\n";
    End(svg, width, height, top, rows * cell,
        "slots of apurivi (the percentage of games won in each cell; the program's rules outlined)",
        "cards in piilopino");
    return svg.str();
}

std::string ChartOf(const ReportView& view) {
    const Played& played = view.run().played;
    // The sweep is tested first, so a sweep without a pass limit still gets the heatmap; the other
    // two charts show a single rule set and read only the first.
    if (view.sweep) return HeatmapChart(view, WhatWasPlayed(played));
    if (played.rules.passes == kUnlimitedPasses)
        return PassLimitChart(view.ruleSets[0],
                              "The odds by pass limit in " + WhatWasPlayed(played));
    return HistogramChart(view.ruleSets[0], "Cards played in " + WhatWasPlayed(played));
}
