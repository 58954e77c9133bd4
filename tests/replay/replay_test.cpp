// pasianssi-replay: the trace it follows, the traces it refuses, and the page it makes, seen in a
// real browser.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "census_harness.h"
#include "harness.h"
#include "trace.h"

namespace {

// The text keeps the zero bytes that the trace writes after a short suit name, as "risti\0  2" in
// the refusal cases shows, so it has to stay a std::string and never pass through a C string.
std::string TracedGameOf(std::uint32_t tick) {
    return Census("--show " + std::to_string(tick)).out;
}

// Gives a braced list of cards the type of TraceTable's piles. A bare braced list has no type that
// EXPECT_EQ could compare, and its commas would split the macro's arguments.
std::vector<TraceCard> Pile(std::initializer_list<TraceCard> cards) {
    return cards;
}

// The game of tick 1000, as the rules describe it: the first turn ends at risti 2, risti 3 then
// leaves slot 2 for pata 7, and the fifth pass ends the game after 42 cards.
TEST(Replay, FollowsTheGameOfTickThousand) {
    std::vector<RunGame> run = ReadRun(TracedGameOf(1000));
    ASSERT_EQ(run.size(), 1u);
    ASSERT_TRUE(run[0].traced);
    const TracedGame& game = run[0].game;
    ASSERT_GE(game.steps.size(), 6u);
    // A card is its suit and then its rank, with suits 1 hertta, 2 ruutu, 3 risti and 4 pata, so
    // {1, 12} is hertta 12.
    EXPECT_EQ(game.deck.front(), (TraceCard{1, 12}));
    EXPECT_EQ(game.deck.back(), (TraceCard{4, 9}));
    EXPECT_EQ(game.steps[1].kind, StepKind::Turn);
    EXPECT_TRUE(
        game.steps[1].text.starts_with("Selataan kasipakkaa, kasipakasta kaannettiin: "
                                       "ruutu 7 hertta 11"));
    EXPECT_TRUE(game.steps[1].text.ends_with("risti 8 risti 2"));
    // The text of a step is tidied: the trace has "risti", a zero byte and a padded number, and
    // the step has one space between the name and the rank.
    EXPECT_EQ(game.steps[2].text, "Nostetaan kasipakasta risti 2 peruspakkaan");
    EXPECT_EQ(game.steps[3].text,
              "Nostetaan apurivista risti 3 peruspakkaan....ja piilopinosta pata 7 tilalle.");
    // The table of a step is the one after its move: pata 7 already lies in slot 2 in the same
    // step that takes risti 3 away. Slots are counted from 1.
    EXPECT_EQ(game.steps[3].table.slots[2], (TraceCard{4, 7}));
    EXPECT_EQ(game.steps[4].text,
              "Selataan kasipakkaa, kasipakasta kaannettiin: hertta 13 ruutu 2");

    std::set<StepKind> kinds;
    int passes = 0;
    for (const TraceStep& step : game.steps) {
        kinds.insert(step.kind);
        passes += step.kind == StepKind::NewPass;
    }
    EXPECT_EQ(kinds.size(), 6u) << "every kind of step";
    // The first pass has no NewPass step, so four of them bring kierros to 5.
    EXPECT_EQ(passes, 4);
    const TraceTable& end = game.steps.back().table;
    EXPECT_EQ(game.steps.back().text, "Kasipakkaa on selattu liikaa. Pasianssi ei mennyt lapi.");
    EXPECT_EQ(end.played, 42);
    EXPECT_EQ(end.kierros, 5);
    // Foundations are indexed by suit from 1, hence the + 1 and + 5. Each holds its top rank and
    // starts from 2, so the tops 15, 4, 15 and 12 stand for 14 + 3 + 14 + 11 = 42 cards, the
    // number in played.
    EXPECT_EQ(std::vector<int>(end.foundation + 1, end.foundation + 5),
              (std::vector<int>{15, 4, 15, 12}));
    EXPECT_TRUE(end.hidden.empty() && end.hand.empty());
    for (int slot = 1; slot <= 3; ++slot) EXPECT_FALSE(end.slots[slot]) << slot;
    EXPECT_EQ(end.slots[4], (TraceCard{2, 10}));
    EXPECT_EQ(end.slots[8], (TraceCard{2, 8}));
    // The first card is the top one, which ExpectTable looks for in the page. These 9 cards and
    // the 42 played leave 5 of the deck's 56, for slots 4 to 8.
    EXPECT_EQ(end.visible,
              Pile({{4, 14}, {2, 6}, {4, 13}, {4, 15}, {2, 13}, {2, 11}, {2, 12}, {2, 5}, {2, 7}}));
    // The percentage is kept as the program's own text, leading space included, so it is compared
    // as a string and no rounding can hide a difference.
    EXPECT_EQ(game.statistics, " 0.0000000000000000E+000");
}

// The silent games between traced ones are kept as their number and the last win percentage.
TEST(Replay, ReadsARunOfTracedAndSilentGames) {
    // There is one answer and one tick for each game, and "l" ends the run. Tick 1000 loses and
    // tick 14 wins, so the win percentage is 1 of 3 after the silent games and 2 of 4 at the end.
    RunResult program = RunProgramInChild("t\nx\nx\nt\nl\n", {1000, 1000, 14, 14});
    std::vector<RunGame> run = ReadRun(program.out);
    // Four games give three entries, because the two silent ones in a row share one.
    ASSERT_EQ(run.size(), 3u);
    EXPECT_TRUE(run[0].traced);
    EXPECT_EQ(run[0].game.steps.back().table.played, 42);
    EXPECT_FALSE(run[1].traced);
    EXPECT_EQ(run[1].silentGames, 2u);
    EXPECT_EQ(run[1].statistics, " 3.3333333333333336E+001");
    ASSERT_TRUE(run[2].traced);
    EXPECT_EQ(run[2].game.verdict, "Pasianssi meni lapi! :)");
    EXPECT_EQ(run[2].game.statistics, " 5.0000000000000000E+001");
    EXPECT_EQ(run[2].game.steps.back().table.played, 56);
}

// Below 1 % the program writes a negative exponent: one win in 101 games, and a traced game after.
TEST(Replay, ReadsAWinPercentageBelowOne) {
    std::string answers;
    for (int game = 0; game < 101; ++game) answers += "x\n";
    std::vector<std::uint32_t> ticks(102, 1000);
    // Only the first game is won: 1 of 101 is 0.990 % after the silent games, and 1 of 102 is
    // 0.980 % after the traced one.
    ticks[0] = 14;
    RunResult program = RunProgramInChild(answers + "t\nl\n", ticks);
    std::vector<RunGame> run = ReadRun(program.out);
    ASSERT_EQ(run.size(), 2u);
    EXPECT_EQ(run[0].silentGames, 101u);
    EXPECT_EQ(run[0].statistics, " 9.9009900990099009E-001");
    EXPECT_EQ(run[1].game.statistics, " 9.8039215686274506E-001");
}

// A trace of another pass limit is played back by the limit it shows, and a run keeps to one.
TEST(Replay, FollowsThePassLimitThatTheTraceShows) {
    for (int passes : {1, 3, 7, 12}) {
        std::string limit = " --passes " + std::to_string(passes);
        // The census is asked for one game that ends by the limit. The same limit must go to
        // --show below, since a game that runs out of passes under one limit may go on under
        // another.
        std::string tick = Census("--list pass-limit --limit 1" + limit).out;
        // std::stoul reads the digits and drops the line end after them, which would otherwise cut
        // the command before the limit.
        std::string trace = Census("--show " + std::to_string(std::stoul(tick)) + limit).out;
        std::vector<RunGame> run = ReadRun(trace);
        ASSERT_EQ(run.size(), 1u) << passes;
        EXPECT_EQ(run[0].game.steps.back().table.kierros, passes);
        EXPECT_EQ(run[0].game.verdict, "Kasipakkaa on selattu liikaa. Pasianssi ei mennyt lapi.");
    }
    // Tick 1000 goes past its third pass when it may, so the second game breaks the limit of 3
    // that the first one set for the run.
    std::string three = Census("--show 1000 --passes 3").out;
    std::string seven = Census("--show 1000 --passes 7").out;
    try {
        ReadRun(three + seven);
        ADD_FAILURE() << "two pass limits in one run accepted";
    } catch (const TraceError& error) {
        EXPECT_NE(std::string(error.what()).find("no pass beyond the pass limit of the run, 3"),
                  std::string::npos)
            << error.what();
    }
}

// Each way a trace can fail to fit, refused with the line where it stops fitting.
TEST(Replay, RefusesATraceThatDoesNotFit) {
    std::string trace = TracedGameOf(1000);
    struct Case {
        std::string name;
        std::string text;
        std::string error;
    };
    std::string wrongTop = trace;
    // The length is given because the literal holds a zero byte: without it the string would end
    // at "risti". Every edit below puts in as many bytes as it takes out, so only the card changes
    // and the rest of the trace keeps its place.
    const std::string ristiTwo("risti\0  2", 9);
    // Risti 2 also appears earlier in the trace, so the search goes first to its move, then to the
    // next table display, and then to the card within that display.
    std::size_t display = wrongTop.find("Peruspakat:", wrongTop.find(ristiTwo + " peruspakkaan"));
    wrongTop.replace(wrongTop.find(ristiTwo + "  ", display), 9, std::string("risti\0  5", 9));
    std::string foreign = trace;
    // The 31 bytes are the 22 of "Nostetaan kasipakasta " and the 9 of the card. "hertta" fills
    // the six places that "risti" and its zero byte take.
    foreign.replace(foreign.find("Nostetaan kasipakasta " + ristiTwo), 31,
                    "Nostetaan kasipakasta hertta  2");
    std::string unknown = trace;
    unknown.replace(unknown.find(ristiTwo + " peruspakkaan"), 9, std::string("risti\0 16", 9));
    std::string edited = trace;
    // Hertta 12 is already the first card of this deck, so putting it at 17 makes it appear twice.
    edited.replace(edited.find(" 17:  ruutu"), 15, std::string(" 17:  hertta 12", 15));
    for (const Case& c : {
             Case{"cut short", trace.substr(0, trace.size() / 2), "expected"},
             Case{"a table display that disagrees", wrongTop, "risti 2 on top of foundation 3"},
             Case{"a move of a card that is not there", foreign, "the top card of nakyvakasipakka"},
             Case{"a card that no deck has", unknown, "expected a rank 2..15"},
             Case{"a card twice in the deck", edited,
                  "line 18: expected a card not yet in the deck"},
             Case{"another program's output", "hello\r\n", "line 1: expected the prompt"},
             Case{"nothing at all", "", "line 1: expected the prompt, found an empty input"},
             Case{"the prompt's second line wrong",
                  "Syota \"t\", jos haluat tulostaa "
                  "pasianssipelin vaiheet.\r\nSyota x\r\n",
                  "line 2: expected the prompt"},
             Case{"lines ended with LF alone", "Syota \"t\"\n",
                  "the program ends its lines with CR LF, and this input has LF alone"},
             Case{"terminal controls", "\x1b]0;title\x07\x1b[31m\r\n",
                  "found '\\x1b]0;title\\x07\\x1b[31m\\r\\n'"},
         }) {
        // ReadRun must throw: reaching the line after it means that the trace was accepted. The
        // expected error is only a part of the message, which also tells the line and what was
        // found there.
        try {
            ReadRun(c.text);
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const TraceError& error) {
            std::string message = error.what();
            EXPECT_TRUE(message.starts_with("line ")) << c.name << ": " << message;
            EXPECT_NE(message.find(c.error), std::string::npos) << c.name << ": " << message;
            // The message stays on one line even when the input has line ends or terminal
            // controls, because these are written as escapes such as \x1b. The command relies on
            // this to report a refusal in one line.
            EXPECT_EQ(message.find('\n'), std::string::npos);
        }
    }
}

// The command reads the trace from standard input and writes the page to standard output, or to
// the file after -o. A trace or an argument that it refuses gives status 2, a message on standard
// error and no page.
TEST(Replay, TheCommandWritesAPageOrOneLineAndStatusTwo) {
    std::string trace = TracedGameOf(14);
    RunResult page = RunCommand(trace, "'" PASIANSSI_REPLAY "'");
    ASSERT_EQ(page.status, 0) << page.err;
    EXPECT_TRUE(page.out.starts_with("<!DOCTYPE html>"));
    // The page has to work from a single file, so it may hold neither a full address nor a src
    // attribute.
    EXPECT_EQ(page.out.find("://"), std::string::npos) << "nothing from any other address";
    EXPECT_EQ(page.out.find("src="), std::string::npos);
    RunResult bad = RunCommand(trace.substr(0, 3000), "'" PASIANSSI_REPLAY "' -o /tmp/never.html");
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1) << bad.err;
    EXPECT_TRUE(bad.err.starts_with("pasianssi-replay: standard input: line ")) << bad.err;
    EXPECT_NE(access("/tmp/never.html", F_OK), 0) << "no page for a refused trace";
    // An empty name is refused both as the input and as the output, before anything is written to
    // standard output.
    for (const char* empty : {"''", "-o ''"}) {
        RunResult refused = RunCommand(trace, "'" PASIANSSI_REPLAY "' " + std::string(empty));
        EXPECT_EQ(refused.status, 2) << empty;
        EXPECT_EQ(refused.out, "") << empty;
        EXPECT_NE(refused.err.find("takes the name of a file, not ''"), std::string::npos)
            << refused.err;
    }
    EXPECT_EQ(RunCommand("", "'" PASIANSSI_REPLAY "' --help").status, 0);
}

// The page as headless Chromium renders it after its script has run, opened at a step by the link
// form: the foundations, nakyvakasipakka and apurivi that the trace shows there.
class Browser : public testing::Test {
  protected:
    // Returns the document as it stands after the page's script has run; the virtual time budget
    // gives the script 3000 ms of the browser's own clock. A screenshot takes a run of its own
    // before that. The shell makes a new profile folder for each run, so no state passes between
    // them.
    static std::string Dom(const std::string& page, const std::string& fragment,
                           const std::string& screenshot = "") {
        std::string flags =
            "--headless --no-sandbox --disable-gpu --disable-quic --no-first-run "
            "--disable-background-networking --disable-component-update --disable-sync "
            "--virtual-time-budget=3000 --user-data-dir=\"$(mktemp -d)\" --window-size=1100,900 ";
        // The single quotes keep the & between game and step from the shell, which would otherwise
        // end the command there.
        std::string url = "'file://" + page + "#" + fragment + "'";
        if (!screenshot.empty())
            RunCommand("", "chromium " + flags + "--screenshot='" + screenshot + "' " + url);
        return RunCommand("", "chromium " + flags + "--dump-dom " + url).out;
    }

    // Reads the first card of the pile with this id. A card element without data-card is an empty
    // place and gives "", while "missing" means that the page has no such pile, so the two cannot
    // be confused.
    static std::string Shown(const std::string& dom, const std::string& id) {
        std::smatch match;
        std::regex pile("id=\"" + id + "\"><div class=\"card[^\"]*\"( data-card=\"([^\"]*)\")?");
        return std::regex_search(dom, match, pile) ? match[2].str() : "missing";
    }

    // Compares the page with a table that ReadRun made from the same trace. Of nakyvakasipakka
    // only the top card is compared.
    static void ExpectTable(const std::string& dom, const TraceTable& table) {
        const char* names[] = {"", "hertta", "ruutu", "risti", "pata"};
        for (int suit = 1; suit <= 4; ++suit)
            EXPECT_EQ(Shown(dom, "foundation-" + std::to_string(suit)),
                      std::string(names[suit]) + " " + std::to_string(table.foundation[suit]));
        for (int slot = 1; slot <= 8; ++slot)
            EXPECT_EQ(Shown(dom, "slot-" + std::to_string(slot)),
                      table.slots[slot] ? CardText(*table.slots[slot]) : "")
                << slot;
        EXPECT_EQ(Shown(dom, "visible"), table.visible.empty() ? "" : CardText(table.visible[0]));
    }
};

TEST_F(Browser, ShowsTheStepThatTheLinkNames) {
    // Without the browser the test fails at once instead of being skipped.
    ASSERT_EQ(std::system("command -v chromium >/dev/null"), 0) << "chromium is not installed";
    std::string trace = TracedGameOf(1000);
    std::string page = PASIANSSI_BUILD "/replay-1000.html";
    std::ofstream(page) << RunCommand(trace, "'" PASIANSSI_REPLAY "'").out;
    const TracedGame game = ReadRun(trace)[0].game;
    std::size_t last = game.steps.size() - 1, middle = last / 2;

    // The link counts games from 1 but steps from 0, so the last step is one less than their
    // number.
    std::string end = Dom(page, "game=1&step=" + std::to_string(last));
    ExpectTable(end, game.steps[last].table);
    EXPECT_NE(end.find(game.verdict), std::string::npos);
    EXPECT_NE(end.find(game.statistics), std::string::npos);

    std::string screenshot = PASIANSSI_BUILD "/replay-1000-middle.png";
    std::string inside = Dom(page, "game=1&step=" + std::to_string(middle), screenshot);
    ExpectTable(inside, game.steps[middle].table);
    // The angle brackets require the step's text to be the whole text between two tags, not a part
    // of a longer one.
    EXPECT_NE(inside.find(">" + game.steps[middle].text + "<"), std::string::npos);
    EXPECT_EQ(access(screenshot.c_str(), R_OK), 0);
}

// A trace of another pass limit shows its own limit, as the game that ended by it tells it.
TEST_F(Browser, ShowsThePassLimitThatTheTraceShows) {
    ASSERT_EQ(std::system("command -v chromium >/dev/null"), 0) << "chromium is not installed";
    std::string tick = Census("--list pass-limit --passes 7 --limit 1").out;
    // Takes off the line end after the tick, which would otherwise split the next command in two
    // before --passes.
    tick.pop_back();
    std::string trace = Census("--show " + tick + " --passes 7").out;
    std::string page = PASIANSSI_BUILD "/replay-passes-7.html";
    std::ofstream(page) << RunCommand(trace, "'" PASIANSSI_REPLAY "'").out;
    std::size_t last = ReadRun(trace)[0].game.steps.size() - 1;
    std::string end = Dom(page, "game=1&step=" + std::to_string(last));
    EXPECT_NE(end.find("Pass 7 of at most 7 "), std::string::npos) << "tick " << tick;
}

}  // namespace
