// Rules other than the program's: the reference that plays any rules is the program's engine on
// the program's rules, the kernel is that reference on a grid of rule sets on every vector unit,
// the wins under a pass limit are those of no limit up to it, and the census's sweeps and merged
// reports are what single runs give.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "census/vector_units.h"
#include "census_harness.h"
#include "fair.h"
#include "harness.h"
#include "kernel.h"
#include "reference.h"
#include "rule_names.h"
#include "rules_engine.h"

namespace {

#ifdef PASIANSSI_SANITIZE
constexpr std::uint32_t kTicks = 1 << 12;
#else
constexpr std::uint32_t kTicks = 1 << 20;
#endif

std::string Text(const DealOutcome& o) {
    return std::to_string(static_cast<int>(o.ending)) + "/" + std::to_string(o.cardsPlayed) +
           " cards/" + std::to_string(o.iterations) + " iterations/pass " + std::to_string(o.pass);
}

TEST(RulesEngine, IsTheProgramsEngineOnTheProgramsRules) {
    PrepareEngine();
    std::vector<std::uint32_t> ticks = {0,          1,          14,         1000,
                                        0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF};
    for (std::uint32_t t = 0; t < kTicks; ++t) ticks.push_back(0x5EED0000 + t);
    int differences = 0;
    for (std::uint32_t tick : ticks) {
        auto deck = DeckOfTick(tick);
        DealOutcome reference = PlayByRules(deck.data(), kProgramRules);
        DealOutcome engine = PlayTickOnEngine(tick);
        if (reference == engine || ++differences > 5) continue;
        ADD_FAILURE() << "tick " << tick << ": rules engine " << Text(reference) << ", engine "
                      << Text(engine);
    }
    ReleaseCards();
}

// Every pass limit 1..9 and none; hidden 0, 1, 8 and the most; slots 0, 1, 8 and the most; and
// rule sets that change several at once.
const std::vector<Rules> kRuleGrid = [] {
    std::vector<Rules> grid;
    for (int passes = 1; passes <= 9; ++passes) grid.push_back({passes, 8, 8});
    grid.push_back({kUnlimitedPasses, 8, 8});
    for (int hidden : {0, 1, 47}) grid.push_back({5, hidden, 8});
    for (int slots : {0, 1, 47}) grid.push_back({5, 8, slots});
    for (Rules r : {Rules{5, 4, 10}, Rules{3, 4, 10}, Rules{kUnlimitedPasses, 16, 4},
                    Rules{kUnlimitedPasses, 0, 12}, Rules{1, 55, 0}, Rules{kUnlimitedPasses, 0, 55},
                    Rules{7, 20, 20}, Rules{kUnlimitedPasses, 4, 10}})
        grid.push_back(r);
    return grid;
}();

class KernelUnderRules : public OnVectorUnit {};

TEST_P(KernelUnderRules, IsTheReferenceOnAGridOfRuleSets) {
    constexpr std::size_t kDecks = 3000;
    std::vector<std::uint8_t[kDeckCards]> decks(kDecks);
    kernel::FairDecks(11, 0, kDecks, decks.data());
    std::vector<DealOutcome> kernel(kDecks);
    for (const Rules& rules : kRuleGrid) {
        kernel::PlayDecks(decks.data(), kDecks, kernel.data(), rules);
        int differences = 0;
        for (std::size_t i = 0; i < kDecks && differences < 3; ++i) {
            DealOutcome reference = PlayByRules(decks[i], rules);
            if (kernel[i] == reference) continue;
            ++differences;
            ADD_FAILURE() << Describe(rules) << ", deck " << i << ": kernel " << Text(kernel[i])
                          << ", reference " << Text(reference);
        }
    }
}

TEST_P(KernelUnderRules, PlaysFairDecksAsTheyAreDealt) {
    const Rules rules{3, 4, 10};
    constexpr std::uint64_t kSeed = 5, kFirst = 1000;
    constexpr std::size_t kCount = 700;  // batches, and part of one
    std::vector<DealOutcome> kernel(kCount);
    kernel::PlayFair(kSeed, kFirst, kCount, kernel.data(), rules);
    for (std::size_t i = 0; i < kCount; ++i) {
        std::uint8_t deck[kDeckCards];
        kernel::FairDeck(kSeed, kFirst + i, deck);
        ASSERT_EQ(kernel[i], PlayByRules(deck, rules)) << "deck " << kFirst + i;
    }
}

// A sweep plays the same deals under every rule set of the grid, chunk after chunk (two and part
// of a third here), and each rule set's outcomes are those it has played alone.
TEST_P(KernelUnderRules, SweepsPlayEachRuleSetAsItPlaysAlone) {
    constexpr std::uint64_t kSeed = 9, kFirst = 123;
    constexpr std::uint32_t kTick = 0xFFFFFC00;  // across the wrap to 0
    constexpr std::size_t kCount = 2500;
    const std::size_t ruleSets = kRuleGrid.size();
    std::vector<DealOutcome> fair(ruleSets * kCount), ticks(ruleSets * kCount), alone(kCount);
    kernel::SweepFair(kSeed, kFirst, kCount, fair.data(), kRuleGrid);
    kernel::SweepTicks(kTick, kCount, ticks.data(), kRuleGrid);
    for (std::size_t r = 0; r < ruleSets; ++r) {
        kernel::PlayFair(kSeed, kFirst, kCount, alone.data(), kRuleGrid[r]);
        EXPECT_TRUE(std::equal(alone.begin(), alone.end(), fair.begin() + r * kCount))
            << "fair decks, " << Describe(kRuleGrid[r]);
        kernel::PlayTicks(kTick, kCount, alone.data(), kRuleGrid[r]);
        EXPECT_TRUE(std::equal(alone.begin(), alone.end(), ticks.begin() + r * kCount))
            << "ticks, " << Describe(kRuleGrid[r]);
    }
}

TEST_P(KernelUnderRules, PlaysTheDealsOfTicksByOtherRules) {
    const Rules rules{kUnlimitedPasses, 4, 10};
    constexpr std::uint32_t kFirst = 0xFFFFFF00, kCount = 700;  // across the wrap to 0
    std::vector<DealOutcome> kernel(kCount);
    kernel::PlayTicks(kFirst, kCount, kernel.data(), rules);
    PrepareEngine();
    for (std::uint32_t i = 0; i < kCount; ++i) {
        auto deck = DeckOfTick(kFirst + i);
        ASSERT_EQ(kernel[i], PlayByRules(deck.data(), rules)) << "tick " << kFirst + i;
    }
    ReleaseCards();
}

INSTANTIATE_TEST_SUITE_P(EveryVectorUnit, KernelUnderRules,
                         testing::ValuesIn(kernel::KernelTargets()), VectorUnitName);

// The outcome under a pass limit as the outcome with no limit tells it. A game won in pass k
// with no limit is won, the same game, under every limit of k or more; under a smaller limit it
// ends when the limit is reached. A stuck game would repeat its last pass, so under a limit it
// ends there too, with the same cards played. A game whose next cards were hidden in pass k ends
// so under a larger limit, perhaps after the start of one more pass, which the rule that stops
// the stuck game does not begin; under a limit of k the limit, asked first, may end it.
bool AsNoLimitTells(const DealOutcome& u, const DealOutcome& l, int limit) {
    if (u.ending == GameEnd::Won && u.pass <= limit) return l == u;
    if (u.ending == GameEnd::NextCardsHidden && u.pass <= limit)
        return l.cardsPlayed == u.cardsPlayed && l.pass >= u.pass && l.pass <= u.pass + 1 &&
               (l.ending == GameEnd::NextCardsHidden ||
                (l.ending == GameEnd::PassLimit && u.pass == limit));
    bool sameCards = u.ending == GameEnd::Stuck && u.pass <= limit;
    return l.ending == GameEnd::PassLimit && l.pass == limit &&
           (sameCards ? l.cardsPlayed == u.cardsPlayed : l.cardsPlayed <= u.cardsPlayed);
}

TEST(PassLimits, AreWhatNoLimitGivesUpToThem) {
    constexpr std::uint32_t kFirst = 0, kCount = 50000;
    std::vector<DealOutcome> unlimited(kCount), limited(kCount);
    kernel::PlayTicks(kFirst, kCount, unlimited.data(), {kUnlimitedPasses, 8, 8});
    for (int limit = 1; limit <= 9; ++limit) {
        kernel::PlayTicks(kFirst, kCount, limited.data(), {limit, 8, 8});
        int wrong = 0;
        for (std::uint32_t i = 0; i < kCount && wrong < 3; ++i) {
            if (AsNoLimitTells(unlimited[i], limited[i], limit)) continue;
            ++wrong;
            ADD_FAILURE() << "limit " << limit << ", tick " << kFirst + i << ": no limit "
                          << Text(unlimited[i]) << ", limit " << Text(limited[i]);
        }
    }
}

// The counts of the census's JSON report for these arguments.
nlohmann::json Json(const std::string& arguments) {
    RunResult run = Census("--json " + arguments);
    EXPECT_EQ(run.status, 0) << arguments << ": " << run.err;
    return run.status == 0 ? Counts(run.out) : nlohmann::json();
}

TEST(CensusRules, AnUnlimitedCensusGivesTheWinsOfEveryPassLimit) {
    const std::string range = "--from 0 --to 100000 ";
    nlohmann::json unlimited = Json(range + "--passes unlimited");
    std::uint64_t wonSoFar = 0;
    for (int limit = 1; limit <= 9; ++limit) {
        wonSoFar += unlimited["winsByPass"][limit - 1].get<std::uint64_t>();
        nlohmann::json limited = Json(range + "--passes " + std::to_string(limit));
        EXPECT_EQ(limited["wins"], wonSoFar) << limit;
        EXPECT_EQ(limited["rules"]["passes"], limit);
    }
    EXPECT_EQ(unlimited["rules"]["passes"], "unlimited");
    EXPECT_EQ(Json(range + "--passes 5")["digest"], Json(range)["digest"]);
}

TEST(CensusRules, ASweepIsTheCensusOfEachRuleSet) {
    const std::string range = "--fair 20000 --seed 3 ";
    nlohmann::json sweep = Json(range + "--slots 7..9 --hidden 7..8");
    ASSERT_TRUE(sweep.is_array());
    ASSERT_EQ(sweep.size(), 6u);
    for (const nlohmann::json& cell : sweep) {
        std::string rules = "--slots " + std::to_string(cell["rules"]["slots"].get<int>()) +
                            " --hidden " + std::to_string(cell["rules"]["hidden"].get<int>());
        nlohmann::json single = Json(range + rules);
        EXPECT_EQ(cell["wins"], single["wins"]) << rules;
        EXPECT_EQ(cell["digest"], single["digest"]) << rules;
    }
    std::string chart = PASIANSSI_BUILD "/sweep-test.svg";
    RunResult text = Census(range + "--slots 7..9 --hidden 7..8 --svg '" + chart + "'");
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(std::count(text.out.begin(), text.out.end(), '\n'), 6);
    EXPECT_NE(text.out.find("slots  8 hidden  8 passes 5: won"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("<- the program's rules"), std::string::npos);
    std::ifstream svg(chart);
    std::string picture((std::istreambuf_iterator<char>(svg)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(picture.starts_with("<svg"));
    EXPECT_EQ(std::count(picture.begin(), picture.end(), '%') >= 6, true);
    EXPECT_NE(picture.find("stroke=\"#d9822b\""), std::string::npos) << "the program's cell";
}

// A traced game by another pass limit is the game that the kernel plays by it: as many new
// passes, as many cards to the foundations, the same verdict.
TEST(CensusRules, TracesAGameByAnotherPassLimit) {
    for (int passes : {1, 3, 7}) {
        std::vector<DealOutcome> outcomes(40);
        kernel::PlayTicks(1000, 40, outcomes.data(), {passes, 8, 8});
        for (std::uint32_t i = 0; i < outcomes.size(); ++i) {
            RunResult run = Census("--show " + std::to_string(1000 + i) + " --passes " +
                                   std::to_string(passes));
            ASSERT_EQ(run.status, 0) << run.err;
            auto count = [&](const std::string& text) {
                std::size_t n = 0;
                for (std::size_t at = 0; (at = run.out.find(text, at)) != std::string::npos; ++at)
                    ++n;
                return n;
            };
            SCOPED_TRACE(testing::Message() << "tick " << 1000 + i << ", passes " << passes);
            EXPECT_EQ(count("Kasipakan selauksessa alkaa"), outcomes[i].pass - 1u);
            EXPECT_EQ(count("Nostetaan "), outcomes[i].cardsPlayed);
            const char* verdict = outcomes[i].ending == GameEnd::Won ? "Pasianssi meni lapi!"
                                  : outcomes[i].ending == GameEnd::PassLimit
                                      ? "Kasipakkaa on selattu liikaa."
                                      : "Ei kannata jatkaa.";
            EXPECT_EQ(count(verdict), 1u);
        }
    }
}

}  // namespace
