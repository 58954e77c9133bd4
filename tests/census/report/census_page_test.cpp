// A census as one page: its figures are its report's, its example deals end as the census says
// they did, it says why when it has none, it stays small, HTML Tidy finds nothing in it, and the
// same report makes the same bytes.
#include <csignal>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "census.h"
#include "census_harness.h"
#include "examples.h"
#include "json_report.h"
#include "reference.h"

namespace {

using Json = nlohmann::json;

std::string Read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A page of the census for these arguments, in the build folder under name.
std::string PageOf(const std::string& arguments, const std::string& name) {
    const std::string page = PASIANSSI_BUILD "/" + name;
    RunResult run = Census(arguments + " --html '" + page + "'");
    EXPECT_EQ(run.status, 0) << arguments << ": " << run.err;
    return page;
}

// The text of the page's script element of this id.
std::string ScriptData(const std::string& page, const std::string& id) {
    const std::string start = "<script type=\"application/json\" id=\"" + id + "\">";
    std::size_t from = page.find(start);
    if (from == std::string::npos) return "";
    from += start.size();
    return page.substr(from, page.find("</script>", from) - from);
}

std::string Fixed(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

void ExpectTidy(const std::string& page) {
    RunResult tidy = RunCommand("", "tidy -q -e '" + page + "'");
    EXPECT_EQ(tidy.status, 0) << page << ":\n" << tidy.err;
    EXPECT_EQ(tidy.err, "") << page;
}

// The page shows the figures of the report it holds as its data, which is the report as --json
// writes it; a merge's page is the same bytes every time.
TEST(CensusPage, ShowsTheFiguresOfItsReportTheSameBytesEveryTime) {
    const std::string report = PASIANSSI_BUILD "/page-report.json";
    ASSERT_EQ(Census("--to 20000 --json --output '" + report + "'").status, 0);
    const std::string merged = PASIANSSI_BUILD "/page-merged.html";
    ASSERT_EQ(Census("--merge '" + report + "' --html '" + merged + "'").status, 0);
    const std::string page = Read(merged);
    ASSERT_EQ(Census("--merge '" + report + "' --html '" + merged + "'").status, 0);
    EXPECT_EQ(Read(merged), page) << "the same report makes the same page";

    const std::string data = ScriptData(page, "report");
    EXPECT_EQ(data, Census("--merge '" + report + "' --json").out);
    ASSERT_EQ(ReadJsonReports(data).size(), 1u) << "the reader takes the page's data";
    const Json json = Json::parse(data);
    EXPECT_NE(page.find("<span class=\"big\">" + Fixed(json["winPercentage"].get<double>()) +
                        " %</span>"),
              std::string::npos);
    const std::uint64_t games = json["games"];
    for (const auto& [label, key] :
         {std::pair{"won", "won"}, std::pair{"pass limit reached", "passLimit"},
          std::pair{"next cards hidden", "hidden"}}) {
        const std::uint64_t count = json["endings"][key];
        EXPECT_NE(page.find("<tr><td>" + std::string(label) + "</td><td>" + std::to_string(count) +
                            "</td><td>" +
                            Fixed(100.0 * static_cast<double>(count) / static_cast<double>(games)) +
                            " %</td></tr>"),
                  std::string::npos)
            << label;
    }
    const Json& wins = json["winsByPass"];
    for (std::size_t p = 0; p < wins.size(); ++p)
        EXPECT_NE(page.find("<tr><td>" + std::to_string(p + 1) + "</td><td>" +
                            std::to_string(wins[p].get<std::uint64_t>()) + "</td>"),
                  std::string::npos)
            << "pass " << p + 1;
    EXPECT_NE(page.find(json["digest"].get<std::string>()), std::string::npos);
    EXPECT_NE(page.find("Merged"), std::string::npos);
    ExpectTidy(merged);
    std::remove(report.c_str());
}

// For each ending, the first deals of the range that ended so: each traced game ends so, the
// ticks are those --list gives, and the page with its games stays under a mebibyte.
TEST(CensusPage, PlaysTheFirstDealsOfEachEndingAsTheyEnded) {
    const char* verdicts[] = {"Kasipakkaa on selattu liikaa. Pasianssi ei mennyt lapi.",
                              "Pasianssi meni lapi! :)",
                              "Ei kannata jatkaa. Kaikki seuraavaksi peruspakkaan kayvat kortit "
                              "ovat piilopinossa."};
    const char* listed[] = {"pass-limit", "won", "hidden"};
    const char* labels[] = {"pass limit reached", "won", "next cards hidden"};
    struct Case {
        const char* arguments;
        bool ticks;
    };
    for (Case c : {Case{"--from 1000 --to 9000", true}, Case{"--to 4000 --passes 2", true},
                   Case{"--fair 3000 --seed 9", false}}) {
        const std::string file = PageOf(c.arguments, "page-examples.html");
        const std::string page = Read(file);
        EXPECT_LT(page.size(), 1u << 20) << c.arguments;
        const Json examples = Json::parse(ScriptData(page, "example-games"));
        for (int e = 0; e < 3; ++e) {
            std::string deals;
            for (const Json& example : examples) {
                const std::string name = example["name"];
                if (!name.ends_with(std::string(", ") + labels[e])) continue;
                EXPECT_EQ(example["game"]["verdict"], verdicts[e]) << name;
                deals += name.substr(0, name.find(',')) + "\n";
            }
            if (!c.ticks) {
                EXPECT_NE(deals, "") << c.arguments << ": " << labels[e];
                continue;
            }
            std::string expected;
            std::istringstream ticks(
                Census(std::string(c.arguments) + " --list " + listed[e] + " --limit 3").out);
            for (std::string tick; std::getline(ticks, tick);) expected += "tick " + tick + "\n";
            EXPECT_EQ(deals, expected) << c.arguments << ": " << labels[e];
        }
        ExpectTidy(file);
    }
}

// A search for the example deals that is interrupted finds none, so that no page is written that
// says no game of the range ended so; one that is not finds the first three of each ending.
TEST(CensusPage, AnInterruptedSearchForExamplesFindsNone) {
    PrepareEngine();
    Counted census;
    census.run.played = {1000, 9000, {}, kProgramRules, {}};
    CensusOptions options;
    RunCensus(census.run.played, census.run.played.from, options, census.totals);
    volatile std::sig_atomic_t interrupted = 0;
    options.interrupted = &interrupted;
    const std::optional<std::vector<Example>> found = FindExamples(census, options);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->size(), 9u);
    interrupted = 1;
    EXPECT_FALSE(FindExamples(census, options).has_value());
}

// Where no traced game can be had, the page says why in one sentence, and holds no player.
TEST(CensusPage, SaysWhyItHasNoGames) {
    const std::string report = PASIANSSI_BUILD "/page-why.json";
    ASSERT_EQ(Census("--to 500 --json --output '" + report + "'").status, 0);
    struct Case {
        std::string arguments;
        const char* says;
    };
    for (const Case& c :
         {Case{"--to 500 --slots 7..8", "A sweep's page shows no games"},
          Case{"--to 500 --passes unlimited", "games with none cannot be traced"},
          Case{"--to 500 --slots 9", "the games of another table cannot be traced"},
          Case{"--merge '" + report + "'", "A merge of reports holds their counts and no deals"}}) {
        const std::string file = PageOf(c.arguments, "page-why.html");
        const std::string page = Read(file);
        EXPECT_NE(page.find(c.says), std::string::npos) << c.arguments;
        EXPECT_EQ(page.find("id=\"player\""), std::string::npos) << c.arguments;
        ExpectTidy(file);
    }
    std::remove(report.c_str());
}

// A sweep of every rule set: its page holds exactly the report as its data, each cell's figures
// and the time of the whole sweep, tidy, under two mebibytes.
TEST(CensusPage, OfTheWholeSweepStaysSmall) {
    const std::string report = PASIANSSI_BUILD "/page-sweep.json";
    const std::string file =
        PageOf("--to 1000 --slots 0..55 --hidden 0..55 --json --output '" + report + "'",
               "page-sweep.html");
    const std::string page = Read(file);
    EXPECT_LT(page.size(), 2u << 20);
    const std::string data = ScriptData(page, "report");
    EXPECT_EQ(data, Read(report));
    const Json sweep = Json::parse(data);
    ASSERT_EQ(sweep.size(), 1596u);
    double seconds = 0;
    for (const Json& cell : sweep) {
        const std::string id = std::to_string(cell["rules"]["slots"].get<int>()) + "-" +
                               std::to_string(cell["rules"]["hidden"].get<int>());
        EXPECT_NE(page.find("data-cell=\"" + id + "\""), std::string::npos) << id;
        EXPECT_NE(page.find("<details id=\"cell-" + id + "\">"), std::string::npos) << id;
        seconds += cell["seconds"].get<double>();
    }
    // The sweep ran as long as its rule sets' shares of the time together.
    char ran[64];
    std::snprintf(ran, sizeof ran, "<dt>Ran</dt><dd>%.2f s, ", seconds);
    EXPECT_NE(page.find(ran), std::string::npos) << ran;
    ExpectTidy(file);
    std::remove(report.c_str());
}

// A report that the reader refuses makes no page, and an existing page stays as it was.
TEST(CensusPage, IsNotWrittenFromABadReport) {
    const std::string bad = PASIANSSI_BUILD "/page-bad.json";
    const std::string page = PASIANSSI_BUILD "/page-kept.html";
    std::ofstream(bad) << "{\"from\":0,\"to\":10}\n";
    std::ofstream(page) << "the page before\n";
    ExpectOneLineRefusal(Census("--merge '" + bad + "' --html '" + page + "'"), 2,
                         "is not a census report", "a bad report");
    EXPECT_EQ(Read(page), "the page before\n");
    std::remove(bad.c_str());
    std::remove(page.c_str());
}

}  // namespace
