// One view of a report behind every form of it: for reports of any counts, runs and rules, what
// the census writes it reads back and writes again to the same bytes, whole however large its
// figures; and the parts of any split of a census merge into the census of the whole, to the byte
// of its report, its chart and its page.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "census.h"
#include "census_page.h"
#include "chart.h"
#include "json_report.h"
#include "merge.h"
#include "reference.h"
#include "report_view.h"
#include "text_report.h"

namespace {

// Random reports that a census could write: counts that agree with their range and rules, runs
// and merges, checkpoints part-way, parts, sweeps, and figures from none to past 2^64 games.
class RandomReports {
  public:
    explicit RandomReports(std::uint64_t seed) : random_(seed) {}

    std::vector<Counted> Next(bool& sweep) {
        Played played = Deals();
        Rules rules = RulesOf();
        std::vector<Rules> ruleSets{rules};
        sweep = Below(4) == 0;
        if (sweep)
            for (int more = static_cast<int>(Below(5)); more > 0; --more) {
                Rules other = RulesOf();
                other.passes = rules.passes;
                if (std::find(ruleSets.begin(), ruleSets.end(), other) == ruleSets.end())
                    ruleSets.push_back(other);
            }
        const bool checkpoint = Below(5) == 0;
        const std::uint64_t doneTo =
            checkpoint ? played.from + Below(played.to - played.from + 1) : played.to;
        CensusRun run;
        run.played = played;
        run.seconds = Below(3) == 0 ? std::ldexp(1.0, static_cast<int>(Below(1024)))
                                    : static_cast<double>(Below(1u << 20)) / 64;
        if (checkpoint || Below(2) == 0) {
            run.running = Running{static_cast<int>(1 + Below(kMostJobs))};
            run.kernel = "AVX3_DL";
            run.gamesPerSecond = static_cast<double>(Below(std::uint64_t{1} << 40));
            if (checkpoint) run.doneTo = doneTo;
        } else {
            run.merged = 1 + Below(doneTo - played.from);
        }
        std::vector<Counted> cells;
        for (const Rules& cellRules : ruleSets) {
            Counted cell{run, Totals(cellRules, doneTo - played.from)};
            cell.run.played.rules = cellRules;
            cells.push_back(cell);
        }
        return cells;
    }

  private:
    std::uint64_t Below(std::uint64_t n) { return n == 0 ? 0 : random_() % n; }

    // Ticks or fair decks, a few or very many, and sometimes a part of a whole.
    Played Deals() {
        Played played;
        if (Below(2) == 0) {
            played.from = Below(kTicks - 1);
            played.to =
                played.from + 1 +
                Below(std::min<std::uint64_t>(kTicks - played.from, std::uint64_t{1} << Below(33)));
        } else {
            played.fairSeed = random_();
            played.from = Below(2) == 0 ? 0 : std::min(random_() >> Below(64), UINT64_MAX - 1);
            played.to =
                played.from + 1 + Below(std::min(UINT64_MAX - played.from, random_() >> Below(64)));
        }
        if (Below(3) == 0) {
            const std::uint64_t n =
                1 + Below(std::min<std::uint64_t>(played.to - played.from, 1000));
            played = PartOf(played, 1 + Below(n), n);
        }
        return played;
    }

    Rules RulesOf() {
        Rules rules;
        rules.passes = Below(4) == 0 ? kUnlimitedPasses : static_cast<int>(1 + Below(kMostPasses));
        rules.slots = static_cast<int>(Below(kDeckCards));
        rules.hidden = static_cast<int>(Below(kDeckCards - rules.slots));
        if (Below(4) == 0) rules = kProgramRules;
        return rules;
    }

    // games split among the endings the rules allow, the cards played and the passes of the wins.
    CensusTotals Totals(const Rules& rules, std::uint64_t games) {
        CensusTotals t;
        t.games = games;
        const std::vector<GameEnd> endings = EndingsOf(rules);
        std::uint64_t left = games;
        for (std::size_t e = 0; e < endings.size(); ++e) {
            const std::uint64_t n = e + 1 == endings.size() ? left : Below(left + 1);
            t.endings[static_cast<int>(endings[e])] = n;
            left -= n;
        }
        const std::uint64_t wins = Wins(t);
        t.cardsPlayed[kDeckCards] = wins;
        left = games - wins;
        for (int c = 0; c < kDeckCards; ++c) {
            const std::uint64_t n = c + 1 == kDeckCards ? left : Below(left + 1);
            t.cardsPlayed[c] = n;
            left -= n;
        }
        const int passes = rules.passes == kUnlimitedPasses
                               ? 1 + static_cast<int>(Below(kMostPasses))
                               : rules.passes;
        left = wins;
        for (int p = 1; p <= passes; ++p) {
            const std::uint64_t n = p == passes ? left : Below(left + 1);
            t.winsByPass[p] = n;
            left -= n;
        }
        const std::uint64_t most = rules == kProgramRules ? kProgramMostIterations : UINT16_MAX;
        t.maxIterations = games == 0 ? 0 : static_cast<std::uint32_t>(1 + Below(most));
        t.digest = random_();
        return t;
    }

    std::mt19937_64 random_;
};

TEST(ReportView, WhatIsWrittenReadsBackToTheSameBytes) {
    RandomReports reports(20261215);
    for (int i = 0; i < 3000; ++i) {
        bool sweep = false;
        const std::vector<Counted> cells = reports.Next(sweep);
        const ReportView view = ViewOf(cells, sweep);
        const std::string written = JsonReport(view);
        bool readSweep = !sweep;
        std::vector<Counted> read;
        try {
            read = ReadJsonReports(written, &readSweep);
        } catch (const std::exception& error) {
            FAIL() << error.what() << "\n" << written;
        }
        EXPECT_EQ(readSweep, sweep);
        const ReportView again = ViewOf(read, readSweep);
        ASSERT_EQ(JsonReport(again), written);
        // The text too, whole, and the page, each figure in full however large: the checks a run
        // made are the one figure that JSON does not keep.
        std::vector<Counted> checked = read;
        for (std::size_t c = 0; c < cells.size(); ++c)
            checked[c].run.running = cells[c].run.running;
        const std::string text = TextReport(view);
        EXPECT_EQ(TextReport(ViewOf(checked, sweep)), text);
        EXPECT_TRUE(text.ends_with('\n'));
        char seconds[400];
        std::snprintf(seconds, sizeof seconds, "%.2f s", view.seconds);
        if (!sweep) {
            EXPECT_NE(text.find(seconds), std::string::npos) << text;
            EXPECT_NE(CensusPage(view, {}).find(seconds), std::string::npos) << seconds;
        }
    }
}

// The text and the page list the ways a game can end under the rules, and only those: with no
// pass limit, no game reaches one.
TEST(ReportView, TextAndPageListTheEndingsTheRulesAllow) {
    RandomReports reports(5);
    for (int i = 0; i < 300; ++i) {
        bool sweep = false;
        const std::vector<Counted> cells = reports.Next(sweep);
        if (sweep) continue;
        const ReportView view = ViewOf(cells, sweep);
        const std::string text = TextReport(view), page = CensusPage(view, {});
        for (int e = 0; e < kEndings; ++e) {
            const std::string label = kEndingNames[e].label;
            const bool allowed = CanEnd(cells[0].run.played.rules, static_cast<GameEnd>(e));
            EXPECT_EQ(text.find("\n  " + label + " ") != std::string::npos, allowed) << label;
            EXPECT_EQ(page.find("<tr><td>" + label + "</td>") != std::string::npos, allowed)
                << label;
        }
    }
}

// The parts of a census, each written as the census writes it and merged, against the census of
// the whole merged alone: the same report, chart and page, but for how many reports were merged.
class Split : public testing::Test {
  protected:
    static void SetUpTestSuite() { PrepareEngine(); }

    // The census of deals by the rule sets, as a report of its own in a file.
    static std::string Play(const Played& deals, const std::vector<Rules>& ruleSets,
                            const std::string& file) {
        CensusOptions options;
        options.running.jobs = 1;
        std::vector<CensusTotals> totals(ruleSets.size());
        RunSweep(deals, ruleSets, deals.from, options, totals);
        std::vector<Counted> cells;
        for (std::size_t r = 0; r < ruleSets.size(); ++r) {
            Counted cell;
            cell.run.played = deals;
            cell.run.played.rules = ruleSets[r];
            cell.run.running = options.running;
            cell.run.kernel = "AVX3_DL";
            cell.totals = totals[r];
            cells.push_back(cell);
        }
        std::ofstream(file, std::ios::binary) << JsonReport(ViewOf(cells, ruleSets.size() > 1));
        return file;
    }

    // Every form of the merge of the reports, how many reports it merged aside.
    static std::string Forms(const std::vector<std::string>& files) {
        bool sweep = false;
        std::vector<Counted> merged = MergeReports(files, sweep);
        for (Counted& cell : merged) cell.run.merged = 1;
        const ReportView view = ViewOf(merged, sweep);
        return JsonReport(view) + TextReport(view) + ChartOf(view) + CensusPage(view, {});
    }

    static void ExpectSplitIsWhole(const Played& whole, const std::vector<Rules>& ruleSets,
                                   const std::vector<Played>& parts) {
        const std::string dir = std::string(PASIANSSI_BUILD "/split-") +
                                testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::vector<std::string> files;
        for (const Played& part : parts)
            files.push_back(Play(part, ruleSets, dir + "/part-" + std::to_string(files.size())));
        const std::string forms = Forms(files);
        EXPECT_EQ(forms, Forms({Play(whole, ruleSets, dir + "/whole")}));
        EXPECT_NE(forms.find("</html>"), std::string::npos);
        std::filesystem::remove_all(dir);
    }

    static std::vector<Played> Parts(const Played& whole, std::uint64_t n) {
        std::vector<Played> parts;
        for (std::uint64_t k = 1; k <= n; ++k) parts.push_back(PartOf(whole, k, n));
        return parts;
    }
};

TEST_F(Split, TenThousandTicksInPartsOfOneTick) {
    const Played whole{0, 10000, {}, kProgramRules, {}};
    ExpectSplitIsWhole(whole, {kProgramRules}, Parts(whole, 10000));
}

TEST_F(Split, FairDecksInPartsOfOneDeck) {
    const Played whole{0, 10000, 5, kProgramRules, {}};
    ExpectSplitIsWhole(whole, {kProgramRules}, Parts(whole, 10000));
}

TEST_F(Split, ASweepOfSixteenRuleSetsInSevenParts) {
    const Played whole{0, 10000, {}, kProgramRules, {}};
    std::vector<Rules> ruleSets;
    for (int slots = 6; slots <= 9; ++slots)
        for (int hidden = 6; hidden <= 9; ++hidden) ruleSets.push_back({kPasses, hidden, slots});
    ExpectSplitIsWhole(whole, ruleSets, Parts(whole, 7));
}

// Ranges cut anywhere, with no pass limit, run as censuses of their own.
TEST_F(Split, RangesCutAnywhere) {
    const Rules unlimited{kUnlimitedPasses, kHiddenCards, kSlots};
    const Played whole{123, 20123, {}, unlimited, {}};
    std::mt19937_64 random(7);
    std::vector<std::uint64_t> cuts{whole.from, whole.to};
    for (int c = 0; c < 40; ++c)
        cuts.push_back(whole.from + 1 + random() % (whole.to - whole.from - 1));
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    std::vector<Played> parts;
    for (std::size_t c = 0; c + 1 < cuts.size(); ++c)
        parts.push_back({cuts[c], cuts[c + 1], {}, unlimited, {}});
    std::shuffle(parts.begin(), parts.end(), random);
    ExpectSplitIsWhole(whole, {unlimited}, parts);
}

}  // namespace
