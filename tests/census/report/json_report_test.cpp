// A census report read back: every value checked where it stands and as a census could have
// written it, and a report that no census wrote refused naming the field and what is wrong.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "census_harness.h"
#include "json_report.h"
#include "report_fields.h"
#include "tool.h"

namespace {

using Json = nlohmann::ordered_json;

// What the reader says of text, or "" when it takes it.
std::string Refusal(const std::string& text) {
    // Only BadInput counts as a refusal; any other exception leaves this function and fails the
    // test that called it. The empty string for a text that is taken also fails the refusal tests,
    // since no non-empty wording can be found in it.
    try {
        ReadJsonReports(text);
        return "";
    } catch (const BadInput& error) {
        return error.what();
    }
}

// The report of the deals of ticks 5000 .. 9999, as the census writes it.
const Json& Report() {
    // The census runs once, on the first call, and every later call in the process gets the same
    // object. A test that wants a changed report must therefore copy it first, as the tests below
    // do.
    static const Json report = [] {
        RunResult run = Census("--from 5000 --to 10000 --json");
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this lambda has to
        // return a Json.
        EXPECT_EQ(run.status, 0) << run.err;
        return Json::parse(run.out);
    }();
    return report;
}

// A report read back is written again to the same text: a run's, with its rate, kernel and jobs,
// and a merged one, which claims none of them.
TEST(JsonReport, ReadsBackWhatItWrites) {
    Json merged = Report();
    // An ordered_json keeps its keys in the order they were added, and the check below compares
    // text. So seconds is saved, erased with the others and added again after merged, which puts
    // the two at the end in that order.
    const double seconds = merged["seconds"];
    for (const char* field : {"seconds", "gamesPerSecond", "kernel", "jobs"}) merged.erase(field);
    merged["merged"] = 2;
    merged["seconds"] = seconds;
    for (const Json& report : {Report(), merged}) {
        std::vector<Counted> read = ReadJsonReports(report.dump());
        ASSERT_EQ(read.size(), 1u);
        // The end of a range is exclusive: 10000 - 5000 = 5000 games.
        EXPECT_EQ(read[0].totals.games, 5000u);
        // dump() writes compact JSON with no line end, while the report ends with one, hence the
        // added newline. Comparing whole texts holds the writer to the order of fields and the
        // form of numbers as well as to the values.
        EXPECT_EQ(JsonReport(ViewOf(read, false)), report.dump() + "\n");
    }
}

// What the census writes at every size, from one game up, its reader takes, and a merge of it
// writes the same counts again.
TEST(JsonReport, TheReaderTakesWhatTheCensusWritesAtEverySize) {
    // The first tick below 1000 whose game ended this way. stoull reads the digits and stops at
    // the line end; it throws if the list came back empty, so a missing ending stops the test
    // here.
    auto first = [](const std::string& ending) {
        std::string tick = Census("--to 1000 --list " + ending + " --limit 1").out;
        return std::stoull(tick);
    };
    // Each tick makes a range of exactly one deal, for example 7 to 8 for tick 7. One report thus
    // has nothing but wins and the other none, the two extremes of its percentages.
    const std::uint64_t won = first("won"), lost = first("pass-limit");
    for (const std::string& arguments : std::vector<std::string>{
             "--from " + std::to_string(won) + " --to " + std::to_string(won + 1),
             "--from " + std::to_string(lost) + " --to " + std::to_string(lost + 1),
             "--to 300 --slots 55 --hidden 0",   // every game won
             "--to 300 --passes 1 --hidden 40",  // none won
             "--fair 1 --passes unlimited",
             "--to 300 --slots 55 --hidden 0..1",  // a sweep of one rule set
             "--to 20 --slots 0..55 --hidden 0..55"}) {
        // All the cases share this file name, so each one must write, read and remove it before
        // the next begins.
        const std::string file = PASIANSSI_BUILD "/every-size.json";
        RunResult run = Census(arguments + " --json --output '" + file + "'");
        ASSERT_EQ(run.status, 0) << arguments << ": " << run.err;
        RunResult merged = Census("--merge '" + file + "' --json");
        ASSERT_EQ(merged.status, 0) << arguments << ": " << merged.err;
        std::ifstream in(file);
        const std::string written((std::istreambuf_iterator<char>(in)), {});
        // Only the counts are compared, because a merged report leaves out the rate, kernel and
        // jobs that the run's own report holds.
        EXPECT_EQ(Counts(merged.out), Counts(written)) << arguments;
        // A merge must keep the outer form too: the text opens with a bracket just when the
        // census's own did, even for a sweep whose ranges come down to a single rule set.
        EXPECT_EQ(merged.out.starts_with("["), written.starts_with("[")) << arguments;
        std::remove(file.c_str());
    }
}

// Each edit makes a report that no census writes, refused with what is wrong where.
TEST(JsonReport, RefusesEveryReportThatNoCensusWrote) {
    // Read before the table is built, because one edit captures it by reference and adds 7 to it.
    // That edit leaves the field wins alone, so the two counts disagree.
    std::uint64_t won = Report()["endings"]["won"];
    struct Edit {
        const char* what;
        std::function<void(Json&)> edit;
        // A part of the refusal, not the whole of it. An edit may upset several checks at once, so
        // this also fixes which of them the reader reports.
        const char* says;
    };
    for (const Edit& e : std::vector<Edit>{
             {"games 1", [](Json& r) { r["games"] = 1; }, "field 'games' is 1"},
             {"seven wins more", [&](Json& r) { r["endings"]["won"] = won + 7; },
              "field 'wins' differs from 'endings.won'"},
             {"wins by pass above the wins", [](Json& r) { r["winsByPass"][0] = 1u << 20; },
              "wins by pass do not add up to its wins"},
             {"a game of 10^9 iterations", [](Json& r) { r["maxIterations"] = 1000000000; },
              "field 'maxIterations': expected a whole number from 0 to 65535"},
             {"to 2^40", [](Json& r) { r["to"] = std::uint64_t{1} << 40; }, "field 'to'"},
             {"from above to", [](Json& r) { r["from"] = 20000; }, "field 'to'"},
             {"from equal to to", [](Json& r) { r["from"] = 10000; }, "field 'to'"},
             {"negative wins", [](Json& r) { r["wins"] = -1; }, "found -1"},
             {"wins above 2^64", [](Json& r) { r["wins"] = 1e20; }, "field 'wins'"},
             {"from 5000.5", [](Json& r) { r["from"] = 5000.5; }, "found 5000.5"},
             {"hidden 60", [](Json& r) { r["rules"]["hidden"] = 60; }, "field 'rules.hidden'"},
             {"hidden 8.5", [](Json& r) { r["rules"]["hidden"] = 8.5; }, "found 8.5"},
             {"passes 0", [](Json& r) { r["rules"]["passes"] = 0; }, "field 'rules.passes'"},
             {"slots and hidden that leave no hand",
              [](Json& r) { r["rules"]["slots"] = 40, r["rules"]["hidden"] = 20; },
              "leave no card to the hand"},
             {"a stuck game under a pass limit",
              [](Json& r) {
                  // One game moves from passLimit to stuck, so the endings still add up to the
                  // games and only the check against the rules can refuse the report.
                  r["endings"]["stuck"] = 1;
                  r["endings"]["passLimit"] = r["endings"]["passLimit"].get<int>() - 1;
              },
              "have games ended 'stuck', which the rules do not allow"},
             {"no rules", [](Json& r) { r.erase("rules"); }, "field 'rules.passes' is missing"},
             {"endings as a list", [](Json& r) { r["endings"] = {1}; },
              "field 'endings': expected an object, found a list"},
             {"a field no report has", [](Json& r) { r["colour"] = "green"; },
              "field 'colour' is not one a report has"},
             {"a kernel of 65 characters", [](Json& r) { r["kernel"] = std::string(65, 'x'); },
              "field 'kernel': expected a string of at most 64 characters, found one of 65"},
             {"three ends to an interval", [](Json& r) { r["wilson95"].push_back(1); },
              "field 'wilson95': expected a list of at most 2 entries"},
             {"a part that is not its deals",
              [](Json& r) {
                  // The from and to inside part are those of the whole range. Half of its 5000
                  // deals is 2500, so part 1 of 2 ends at tick 7499, while the report itself still
                  // covers all 5000.
                  r["part"] = {{"k", 1}, {"n", 2}, {"from", 5000}, {"to", 10000}};
              },
              "field 'part': part 1 of 2 of the deals of ticks 5000 .. 9999 is the deals of "
              "ticks 5000 .. 7499, not the deals of ticks 5000 .. 9999"},
             {"a part of more parts than deals",
              [](Json& r) {
                  // The upper bound of n is the number of deals in the whole: 5001 - 5000 = 1, so
                  // the message says from 1 to 1.
                  r["part"] = {{"k", 1}, {"n", 9999}, {"from", 5000}, {"to", 5001}};
              },
              "field 'part.n': expected a whole number from 1 to 1"},
             {"seconds below 0", [](Json& r) { r["seconds"] = -1; },
              "field 'seconds': expected a number of seconds from 0 up"},
             {"a digest of words", [](Json& r) { r["digest"] = "xyz"; },
              "field 'digest': expected 16 hexadecimal digits"},
             {"ticks and fair decks at once",
              [](Json& r) { r["fair"] = 5000, r["first"] = 0, r["seed"] = 1; },
              "field 'from' does not go with 'fair': a report is of ticks or of fair decks"},
             {"a seed of ticks", [](Json& r) { r["seed"] = 1; },
              "field 'seed' goes only with 'fair'"},
             {"a part of fair decks in a report of ticks",
              [](Json& r) {
                  // The numbers agree with the report's 5000 deals and its start; what is wrong is
                  // the kind of deal alone.
                  r["part"] = {{"k", 1}, {"n", 1}, {"fair", 5000}, {"first", 5000}};
              },
              "field 'part': a part of fair decks in a report of ticks"},
             {"merged from more reports than deals", [](Json& r) { r["merged"] = UINT64_MAX; },
              "field 'merged': expected a whole number from 1 to 5000"},
             {"a merged report with a rate", [](Json& r) { r["merged"] = 2; },
              "field 'gamesPerSecond' does not go with 'merged'"},
             {"a win percentage in words", [](Json& r) { r["winPercentage"] = "high"; },
              "field 'winPercentage': expected the figure of its counts"},
             {"a win percentage of other counts", [](Json& r) { r["winPercentage"] = 50.0; },
              "field 'winPercentage': expected the figure of its counts"},
             {"an interval of words",
              [](Json& r) {
                  // Two entries keep the list within its allowed length, so the refusal has to
                  // come from the entries themselves.
                  r["wilson95"] = {"a", "b"};
              },
              "field 'wilson95[0]': expected the figure of its counts"},
             {"jobs in words", [](Json& r) { r["jobs"] = "two"; },
              "field 'jobs': expected a whole number from 1 to 256"},
             {"a kernel by number", [](Json& r) { r["kernel"] = 42; },
              "field 'kernel': expected a string"},
             {"a rate below 0", [](Json& r) { r["gamesPerSecond"] = -5; },
              "field 'gamesPerSecond': expected a whole number from 0 to 9007199254740992"},
         }) {
        // A fresh copy for each case, so that edits do not pile up and each refusal belongs to one
        // edit.
        Json changed = Report();
        e.edit(changed);
        std::string says = Refusal(changed.dump());
        EXPECT_NE(says.find(e.says), std::string::npos) << e.what << ": " << says;
    }
}

// The writer writes the table's fields, in the table's order, each within the field's own
// bounds, and a whole number one past them is refused naming them: the writer and the reader
// hold a report to the one table.
TEST(JsonReport, WritesAndReadsTheFieldsOfTheTable) {
    for (const char* arguments : {"--from 5000 --to 10000 --json", "--fair 900 --part 2/3 --json",
                                  "--to 300 --passes unlimited --json"}) {
        const Json report = Json::parse(Census(arguments).out);
        // Both sequences are walked once, forward only. Rows the report does not use are skipped,
        // but a name that stands too early in the table, or not in it at all, runs the row to the
        // end and fails the assertion.
        auto row = field::All().begin();
        for (const auto& [name, value] : report.items()) {
            while (row != field::All().end() && name != row->name) ++row;
            ASSERT_NE(row, field::All().end()) << arguments << ": '" << name << "' out of order";
            // The same walk one level down, started anew for each field, so the keys of an object
            // such as rules must follow the order of their own rows.
            auto inner = row->fields.begin();
            if (value.is_object())
                for (const auto& [key, entry] : value.items()) {
                    while (inner != row->fields.end() && key != inner->name) ++inner;
                    ASSERT_NE(inner, row->fields.end()) << arguments << ": '" << key << "'";
                }
            if (row->shape == field::Shape::List) {
                EXPECT_LE(value.size(), row->entries) << name;
            }
        }
    }
    for (const char* path : {"maxIterations", "jobs", "rules.hidden", "rules.slots", "from"}) {
        const field::Field& row = field::Of(path);
        Json changed = Report();
        // Adding 6 to the path skips the six characters of "rules.", leaving the key inside the
        // rules object; the other paths are keys of the report itself.
        Json& value =
            std::string(path).starts_with("rules.") ? changed["rules"][path + 6] : changed[path];
        // One past the largest value allowed: jobs, which may be 1 to 256, becomes 257.
        value = row.most + 1;
        const std::string says = Refusal(changed.dump());
        // The expected bounds are taken from the row, so this check follows the table when a bound
        // there changes.
        EXPECT_NE(says.find("field '" + std::string(path) + "': expected a whole number from " +
                            std::to_string(row.least) + " to " + std::to_string(row.most)),
                  std::string::npos)
            << says;
    }
}

// Text that is no report, or more than a report holds, is refused where it stands.
TEST(JsonReport, RefusesWhatIsNoReportWhereItStands) {
    const std::string one = Report().dump();
    // One report more than a sweep can hold. Slots and hidden may add up to at most 55, which
    // gives 56 + 55 + ... + 1 = 1596 rule sets. Each copy is a report the reader takes alone, so
    // only their number is wrong.
    std::string many = "[";
    for (int report = 1; report <= 1597; ++report) many.append(report > 1 ? "," : "").append(one);
    many += "]";
    // The cases are raw text because a Json value could not carry most of them: a broken document,
    // a key given twice or a number beyond a double would be lost or refused before reaching the
    // reader.
    for (auto [text, says] : std::vector<std::pair<std::string, std::string>>{
             {"{\"from\":", "it is not JSON: a syntax error at byte"},
             {"[]", "it is an empty list, not a report"},
             {"[[[[[[[[1]]]]]]]]", "rule set 1: expected a report (a JSON object), found a list"},
             {"{\"rules\":{\"passes\":[[1]]}}", "it nests deeper than a report does"},
             {std::string(10000, '[') + std::string(10000, ']'),
              "rule set 1: expected a report (a JSON object), found a list"},
             {"{\"games\":1,\"games\":1}", "field 'games' is given twice"},
             {many, "it holds more reports than a sweep has rule sets, 1596"},
             {"\"report\"", "expected a report (a JSON object)"},
             {"{\"from\":1e400}", "it holds a number beyond any that JSON can carry"}}) {
        std::string refusal = Refusal(text);
        // Only the first 40 characters name the case, since one text holds 1597 whole reports.
        EXPECT_NE(refusal.find(says), std::string::npos) << text.substr(0, 40) << ": " << refusal;
    }
}

}  // namespace
