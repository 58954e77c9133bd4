// pasianssi-census: plays the deal of every tick value in a range and reports the odds of the
// game; lists the deals of one ending; shows one deal, or a deck a person gives, traced as the
// program plays it; plays fair decks for the odds of the patience itself; plays a fixed range as
// a benchmark whose counts and digest tell whether play has changed.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include <CLI/CLI.hpp>

#include "census.h"
#include "chart.h"
#include "checkpoint.h"
#include "deck.h"
#include "io.h"
#include "reference.h"
#include "report.h"
#include "rules_engine.h"

namespace {

// One past the last tick, 4294967295. As an exclusive end it needs 64 bits: in 32 bits 2^32 would
// become 0 and the range would be empty.
constexpr std::uint64_t kTicks = std::uint64_t{1} << 32;
// 2^24 = 16777216 deals, which is 256 blocks of kBlockDeals.
constexpr std::uint64_t kBenchTicks = std::uint64_t{1} << 24;

// A whole number, or a range "first..last" of them; both ends included.
struct Span {
    // A single number n is held as n..n, so the count of values is last - first + 1, and never 0
    // for a span that Spans has accepted.
    int first, last;
};

// The defaults describe a plain census of all ticks under the program's rules. An empty string, an
// empty optional, or 0 in jobs and fair means that the option was not given.
struct Arguments {
    std::uint64_t from = 0;
    std::uint64_t to = kTicks;
    // Only passes is set while the command line is read; Parse fills in hidden and slots from the
    // lower ends of the two spans afterwards.
    Rules rules;
    Span hidden{kProgramRules.hidden, kProgramRules.hidden};
    Span slots{kProgramRules.slots, kProgramRules.slots};
    std::vector<std::string> merge;
    // 0 stands for "not chosen" until Parse puts the number of processors here; --jobs itself
    // refuses 0.
    int jobs = 0;
    bool json = false;
    std::string checkpoint;
    std::optional<GameEnd> listed;
    std::uint64_t limit = UINT64_MAX;
    // Optional rather than a plain number because 0 is a tick that can be asked for.
    std::optional<std::uint32_t> show;
    bool verify = false;
    bool bench = false;
    std::uint64_t fair = 0;
    std::uint64_t seed = 1;
    std::uint64_t first = 0;
    std::string deck;
    std::string svg;
};

// A whole number from 0 to most, decimal or 0x hex, handed on in decimal.
CLI::Validator WholeNumber(std::uint64_t least, std::uint64_t most) {
    // Built once here and copied into the lambda along with the limits, because the validator is
    // called long after this function has returned.
    std::string range = "a whole number from " + std::to_string(least) +
                        (most == UINT64_MAX ? " up" : " to " + std::to_string(most)) +
                        " (decimal or 0x hex)";
    // Used with transform, so the text as changed here is what gets converted and stored: "0x10"
    // reaches the option as "16".
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            const char* digits = text.c_str();
            int base = 10;
            // The prefix is taken off by hand and the base named outright. Letting strtoull find
            // the base would read a leading 0 as octal, so that "010" gave 8 instead of 10.
            if (text.starts_with("0x") || text.starts_with("0X")) {
                digits += 2;
                base = 16;
            }
            char* end = nullptr;
            // strtoull sets errno when a value overflows but does not clear it on success, so an
            // old error would make a good number look too large.
            errno = 0;
            unsigned long long value = std::strtoull(digits, &end, base);
            // strtoull skips blanks and takes a sign, and would turn "-1" into the largest 64-bit
            // value, so the first character must be a digit. A letter in a decimal number passes
            // isxdigit but is left unread, and *end refuses it, as it does the x of "12x".
            if (*digits == '\0' || !std::isxdigit(static_cast<unsigned char>(*digits)) ||
                *end != '\0' || errno != 0 || value < least || value > most)
                return "takes " + range + ", not '" + text + "'";
            text = std::to_string(value);
            return "";
        },
        "N");
}

// A whole number from least to most, or with ranges a range "first..last" of them.
CLI::Validator Spans(int least, int most) {
    // Only checks the text and leaves it as it is; ReadSpan takes the numbers out of it later.
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            int first, last, used = 0;
            // %n stores how many characters were read and is not counted in the result. "4..12"
            // gives 2 numbers and 5 characters, its whole length; "4..12x" also stops at 5 but is
            // 6 long, so it fails here and in the single-number form below.
            if (std::sscanf(text.c_str(), "%d..%d%n", &first, &last, &used) == 2 &&
                used == static_cast<int>(text.size())) {
            } else if (std::sscanf(text.c_str(), "%d%n", &first, &used) == 1 &&
                       used == static_cast<int>(text.size())) {
                last = first;
            } else {
                // Text of neither form gets a value below least, so the one test below refuses it
                // too. That test stops at its first condition, so last, which may be unset here,
                // is not read.
                first = least - 1;
            }
            if (first < least || last > most || first > last)
                return "takes a whole number from " + std::to_string(least) + " to " +
                       std::to_string(most) + ", or a range of them such as 4..12, not '" + text +
                       "'";
            return "";
        },
        "N|A..B");
}

// Relies on Spans having accepted the text, and so checks nothing again. For "7" only the first
// number is read, and last is made equal to it.
Span ReadSpan(const std::string& text) {
    Span span;
    if (std::sscanf(text.c_str(), "%d..%d", &span.first, &span.last) != 2) span.last = span.first;
    return span;
}

const std::string kDescription =
    "Plays the deal of every tick value from --from up to but not including --to as the first "
    "game of a run whose tick counter reads it, and reports wins with a 95% Wilson interval, how "
    "the games ended, how many cards reached the foundations, the longest game and a digest of "
    "the outcomes. The whole range, ticks 0 .. 4294967295, is the default. The deals are played "
    "on the census kernel; one deal in " +
    std::to_string(CensusOptions{}.checkEvery) +
    ", at places that differ from run to run, is played by the program's own engine as well (for "
    "other rules by an engine that plays any rules), and a difference stops the census with exit "
    "status 3. --passes, --hidden and --slots change the "
    "rules; a range of slots or hidden cards plays every rule set of the range, a sweep. "
    "--merge sums the JSON reports of runs over parts of a range.";

// A range of slots or hidden cards plays every rule set of it.
bool Sweep(const Arguments& args) {
    // Goes by the values and not by how they were written: "8..8" is an ordinary census.
    return args.slots.first != args.slots.last || args.hidden.first != args.hidden.last;
}

// Reads the command line into args; false when --help or --version answered it.
bool Parse(int argc, char** argv, Arguments& args) {
    // Works in three steps: the options and the pairs that exclude each other are declared, the
    // command line is read, and then come the checks that need several values at once. Those throw
    // ValidationError, which leaves through Run.
    CLI::App app(kDescription, "pasianssi-census");
    app.get_formatter()->column_width(26);
    auto* from = app.add_option("--from", args.from, "the first tick (default 0)")
                     ->transform(WholeNumber(0, kTicks - 1));
    // --from ends one lower than --to and --to starts one higher, because to is exclusive:
    // 4294967296 has to be accepted here for the last tick to be played.
    auto* to = app.add_option("--to", args.to, "the tick after the last (default 4294967296)")
                   ->transform(WholeNumber(1, kTicks));
    auto* jobs = app.add_option("--jobs", args.jobs, "worker threads (default: all cores)")
                     ->transform(WholeNumber(1, 256));
    auto* json = app.add_flag("--json", args.json, "the result as JSON on standard output");
    auto* checkpoint = app.add_option("--checkpoint", args.checkpoint,
                                      "keep progress in FILE; the same command continues an "
                                      "interrupted census")
                           ->type_name("FILE");
    auto* list = app.add_option_function<std::string>(
                        "--list",
                        [&](const std::string& ending) {
                            // The last case takes both remaining words, pass-limit and
                            // five-passes; the check below lets no other word get this far.
                            args.listed = ending == "won"      ? GameEnd::Won
                                          : ending == "hidden" ? GameEnd::NextCardsHidden
                                          : ending == "stuck"  ? GameEnd::Stuck
                                                               : GameEnd::PassLimit;
                        },
                        "the ticks of the deals that ended so, one a line, in rising order")
                     ->check(CLI::IsMember({"won", "pass-limit", "five-passes", "hidden", "stuck"}))
                     ->type_name("won|pass-limit|hidden|stuck");
    auto* limit = app.add_option("--limit", args.limit, "with --list: stop after N ticks")
                      ->transform(WholeNumber(1, UINT64_MAX));
    auto* show = app.add_option_function<std::uint32_t>(
                        "--show", [&](std::uint32_t tick) { args.show = tick; },
                        "the traced game of the deal of tick T, as pasianssi writes it after "
                        "the prompt")
                     ->transform(WholeNumber(0, kTicks - 1))
                     ->type_name("T");
    auto* deck = app.add_option("--deck", args.deck,
                                "the traced game of a deck given top card first, a card a line "
                                "('hertta 12') or as a traced game lists it; - for standard "
                                "input")
                     ->type_name("FILE");
    auto* verify =
        app.add_flag("--verify", args.verify,
                     "play every deal on the reference as well: the program's engine, or for "
                     "other rules the engine that plays any rules");
    auto* bench = app.add_flag("--bench", args.bench,
                               "the census of ticks 0 .. 16777215 unless a range is given");
    auto* fair = app.add_option("--fair", args.fair,
                                "play N decks shuffled fairly instead of the deals of ticks")
                     ->transform(WholeNumber(1, UINT64_MAX));
    auto* seed =
        app.add_option("--seed", args.seed, "with --fair: the seed of the decks (default 1)")
            ->transform(WholeNumber(0, UINT64_MAX));
    auto* first = app.add_option("--first", args.first,
                                 "with --fair: the number of the first deck (default 0)")
                      ->transform(WholeNumber(0, UINT64_MAX / 2));
    auto* svg = app.add_option("--svg", args.svg,
                               "draw the result as an SVG chart: how many cards were played; with "
                               "--passes unlimited the odds by pass limit; for a sweep a heatmap")
                    ->type_name("FILE");
    auto* passes = app.add_option_function<std::string>(
                          "--passes",
                          [&](const std::string& text) {
                              args.rules.passes =
                                  text == "unlimited" ? kUnlimitedPasses : std::stoi(text);
                          },
                          "passes through the hand, 1 to 99 or unlimited (default 5)")
                       ->check(CLI::IsMember({"unlimited"}) | CLI::Range(1, kMostPasses))
                       ->type_name("P|unlimited");
    auto* hidden =
        app.add_option_function<std::string>(
               "--hidden", [&](const std::string& text) { args.hidden = ReadSpan(text); },
               "cards dealt to piilopino, 0 to 55, or a range (default 8)")
            ->check(Spans(0, kDeckCards - 1));
    auto* slots = app.add_option_function<std::string>(
                         "--slots", [&](const std::string& text) { args.slots = ReadSpan(text); },
                         "slots of apurivi, 0 to 55, or a range (default 8); slots and hidden "
                         "cards leave at least one card to the hand")
                      ->check(Spans(0, kDeckCards - 1));
    auto* merge = app.add_option("--merge", args.merge,
                                 "sum the --json reports of runs of the same rules over parts of "
                                 "a range into the report of the whole")
                      ->type_name("FILE...");

    // An exclusion works in both directions in CLI11, so each pair is stated once. --passes is
    // left out because a traced game uses it, and --json because a merged report can be JSON; the
    // lines below deal with those two. --seed and --first need --fair, so they are shut out along
    // with it.
    for (auto* one : {show, deck, merge})
        for (auto* other :
             {from, to, jobs, checkpoint, list, limit, verify, bench, fair, svg, hidden, slots})
            one->excludes(other);
    merge->excludes(passes);
    for (auto* one : {show, deck}) one->excludes(json);
    show->excludes(deck)->excludes(merge);
    deck->excludes(merge);
    limit->needs(list);
    seed->needs(fair);
    first->needs(fair);
    // A listing writes nothing but ticks to standard output, and makes no report or chart for
    // these options to act on.
    list->excludes(json)->excludes(checkpoint)->excludes(bench)->excludes(svg);
    // The range of fair decks comes from --first and the count, so --from and --to would have
    // nothing to say.
    fair->excludes(from)->excludes(to)->excludes(list)->excludes(checkpoint)->excludes(bench);
    if (!ParseCommandLine(app, argc, argv)) return false;

    // For a census the lower ends are the only values. A sweep starts from them and sets its own
    // pair for each rule set.
    args.rules.hidden = args.hidden.first;
    args.rules.slots = args.slots.first;
    // Testing the largest pair is enough, since the smaller ones leave more cards to the hand.
    // Slots 4..30 with hidden 8..26 is refused because 30 + 26 = 56, though most of its pairs
    // could be dealt.
    if (!Dealable({0, args.hidden.last, args.slots.last}))
        throw CLI::ValidationError("--slots and --hidden",
                                   "leave no card to the hand: together at most 55");
    if ((show->count() > 0 || deck->count() > 0) && args.rules.passes == kUnlimitedPasses)
        throw CLI::ValidationError("--show and --deck", "trace a game of 1 to 99 passes");
    // A checkpoint holds the totals of one rule set, and a listing plays only args.rules, which
    // for a sweep would be just its lowest pair.
    if (Sweep(args) && (list->count() > 0 || checkpoint->count() > 0))
        throw CLI::ValidationError("a sweep", "does not go with --list or --checkpoint");

    // Asks whether the options were given, not what they hold: --bench --from 0 keeps the full
    // range although from has its default value.
    if (args.bench && from->count() == 0 && to->count() == 0) args.to = kBenchTicks;
    // --first 10 --fair 5 plays decks 10 to 14, held as [10, 15). A sum past 64 bits wraps round
    // to a value below first, and the check that follows refuses it.
    if (args.fair != 0) {
        args.from = args.first;
        args.to = args.first + args.fair;
    }
    if (args.from >= args.to) throw CLI::ValidationError("--from", "must be below --to");
    // sysconf returns -1 when it cannot tell the number of processors; the census then runs with
    // one worker.
    if (args.jobs == 0) args.jobs = static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
    return true;
}

// Progress on standard error: a bar redrawn in place on a terminal, a line now and then otherwise.
class Progress {
  public:
    // start differs from from when a checkpoint is continued. last_ can copy began_ because began_
    // is declared before it, and so is initialised first.
    Progress(std::uint64_t from, std::uint64_t to, std::uint64_t start)
        : from_(from),
          to_(to),
          start_(start),
          terminal_(isatty(STDERR_FILENO) != 0),
          began_(std::chrono::steady_clock::now()),
          last_(began_) {}

    // Meant to be called as often as progress is made: calls that come too soon after the last
    // drawing return at once, except the final one, which has to show the end.
    void Show(std::uint64_t doneTo, bool last = false) {
        auto now = std::chrono::steady_clock::now();
        double sinceLast = std::chrono::duration<double>(now - last_).count();
        if (!last && sinceLast < (terminal_ ? 0.2 : 5.0)) return;
        last_ = now;
        double elapsed = std::chrono::duration<double>(now - began_).count();
        // Only deals of this run count towards the speed, while the fraction covers the whole
        // range. With a range of 1000 continued at 600 and now at 700 after 10 s, the rate is 10 a
        // second, the bar is at 70% and 30 s remain.
        double rate = elapsed > 0 ? static_cast<double>(doneTo - start_) / elapsed : 0;
        double fraction = static_cast<double>(doneTo - from_) / static_cast<double>(to_ - from_);
        double eta = rate > 0 ? static_cast<double>(to_ - doneTo) / rate : 0;
        auto seconds = static_cast<long>(eta);
        if (terminal_) {
            int filled = static_cast<int>(fraction * 30);
            // The carriage return puts each bar over the one before, and no newline is written
            // until End. A fraction of 0.5 gives 15 hashes and 15 dots.
            std::fprintf(stderr, "\r[%s%s] %5.1f%%  %.2fM games/s  ETA %ld:%02ld:%02ld ",
                         std::string(static_cast<std::size_t>(filled), '#').c_str(),
                         std::string(static_cast<std::size_t>(30 - filled), '.').c_str(),
                         100 * fraction, rate / 1e6, seconds / 3600, seconds / 60 % 60,
                         seconds % 60);
            drawn_ = true;
            if (last) End();
        } else {
            std::fprintf(stderr,
                         "progress: %.1f%% (%" PRIu64 " of %" PRIu64
                         " deals), %.0f games/s, ETA %ld:%02ld:%02ld\n",
                         100 * fraction, doneTo - from_, to_ - from_, rate, seconds / 3600,
                         seconds / 60 % 60, seconds % 60);
        }
    }

    // Ends the line of the bar, so that what follows starts on a line of its own.
    void End() {
        // Does nothing unless a bar stands on the line, so it can be called twice, or when output
        // is not to a terminal, without leaving an empty line.
        if (drawn_) std::fputc('\n', stderr);
        drawn_ = false;
    }

  private:
    std::uint64_t from_, to_, start_;
    // Asked of standard error, where progress goes, so sending the report to a file does not
    // change how progress looks.
    bool terminal_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point began_, last_;
};

// The type that the language lets a signal handler write while other code reads it. It is global
// because a handler is passed nothing but the signal number.
volatile std::sig_atomic_t interrupted = 0;
// Only sets the flag, since printing or writing files is not allowed in a signal handler. The
// census returns early when it sees the flag, and its caller then saves and reports.
void OnInterrupt(int) {
    interrupted = 1;
}

void CatchInterrupts(CensusOptions& options) {
    // Zeroed so that no flags are set. The handler therefore stays in place after the first
    // signal, and a second Ctrl-C sets the flag again instead of killing the process while a
    // checkpoint is being written.
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    options.interrupted = &interrupted;
}

// Takes its values from the run that the report will describe, so that what is played and what is
// reported agree.
CensusOptions OptionsOf(const CensusRun& run) {
    CensusOptions options;
    options.rules = run.rules;
    options.jobs = run.jobs;
    options.checkEvery = run.checkEvery;
    options.fairSeed = run.fairSeed;
    return options;
}

// The chart of a census: how many cards were played, or with no pass limit the odds by pass
// limit.
std::string ChartOf(const CensusRun& run, const CensusTotals& totals) {
    // Without a limit the totals tell in which pass each win came, so this one census has the odds
    // for the different limits in it.
    if (run.rules.passes == kUnlimitedPasses)
        return PassLimitChart(totals, "The odds by pass limit in " + WhatWasPlayed(run));
    return HistogramChart(totals, "Cards played in " + WhatWasPlayed(run));
}

// Describes what is to be played. The time taken and the number of deals played now are known only
// at the end, and Census adds them then.
CensusRun RunOf(const Arguments& args) {
    CensusRun run;
    run.from = args.from;
    run.to = args.to;
    // The seed always has a value in args, so it is copied only with --fair: an empty fairSeed
    // marks the deals of ticks.
    if (args.fair != 0) run.fairSeed = args.seed;
    run.rules = args.rules;
    run.checkEvery = args.verify ? 1 : CensusOptions{}.checkEvery;
    run.jobs = args.jobs;
    return run;
}

int Census(const Arguments& args) {
    // Starts as the checkpoint of a census that has played nothing: done up to from, with empty
    // totals. A new census and a continued one can then share the code below.
    Checkpoint saved{args.from, args.to, args.rules, args.from, {}};
    if (!args.checkpoint.empty() && ReadCheckpoint(args.checkpoint, saved)) {
        // Going on from a checkpoint of another range or other rules would mix its counts with
        // deals that do not belong to them.
        if (saved.from != args.from || saved.to != args.to)
            throw std::runtime_error(
                "checkpoint " + args.checkpoint + " is for ticks " + std::to_string(saved.from) +
                " .. " + std::to_string(saved.to - 1) + ", not " + std::to_string(args.from) +
                " .. " + std::to_string(args.to - 1));
        if (saved.rules != args.rules)
            throw std::runtime_error("checkpoint " + args.checkpoint + " is for the rules " +
                                     Describe(saved.rules) + ", not " + Describe(args.rules));
    }
    // The saved counts cover the deals before start and new ones are added to them, so the two
    // must come from the same checkpoint or deals would be counted twice or missed.
    CensusTotals totals = saved.totals;
    std::uint64_t start = saved.doneTo;
    auto began = std::chrono::steady_clock::now();
    Progress progress(args.from, args.to, start);
    CensusRun run = RunOf(args);
    CensusOptions options = OptionsOf(run);
    // The checkpoint is written at the first block and then at most once a second.
    auto lastSaved = std::chrono::steady_clock::time_point{};
    // doneTo and sofar belong together: the totals hold the deals before doneTo and none after it.
    // That is what makes the pair fit to continue from, even if blocks beyond it were already
    // played.
    options.onProgress = [&](std::uint64_t doneTo, const CensusTotals& sofar) {
        progress.Show(doneTo);
        auto now = std::chrono::steady_clock::now();
        if (args.checkpoint.empty() || now - lastSaved < std::chrono::seconds(1)) return;
        WriteCheckpoint(args.checkpoint, {args.from, args.to, args.rules, doneTo, sofar});
        lastSaved = now;
    };
    CatchInterrupts(options);
    std::uint64_t doneTo;
    try {
        // The checkpoint of a finished census has doneTo equal to to. Nothing is played then, and
        // the report is made from the saved totals.
        doneTo = start < args.to ? RunCensus(start, args.to, options, totals) : args.to;
    } catch (...) {
        // The error is printed further out, and without this it would start in the middle of the
        // bar's line.
        progress.End();
        throw;
    }
    // Written once more whatever the time since the last, because the callback may have skipped
    // the latest blocks. It comes before the test for an interruption, whose message says that the
    // ticks are kept.
    if (!args.checkpoint.empty())
        WriteCheckpoint(args.checkpoint, {args.from, args.to, args.rules, doneTo, totals});
    if (doneTo < args.to) {
        progress.End();
        // Shown with both ends included, hence the - 1. If nothing was done there is no last tick
        // to name, and with doneTo at 0 the subtraction would wrap round.
        std::string done = doneTo > args.from
                               ? std::to_string(args.from) + " .. " + std::to_string(doneTo - 1)
                               : "none";
        // The message for a checkpoint can speak of ticks only, since --fair and --checkpoint
        // exclude each other.
        if (args.checkpoint.empty())
            std::fprintf(stderr,
                         "interrupted: %s of %s were played, and nothing is kept; with "
                         "--checkpoint FILE a census can be continued\n",
                         done.c_str(), args.fair != 0 ? "the decks" : "the ticks");
        else
            std::fprintf(stderr,
                         "interrupted: ticks %s are counted in %s; run the same command again "
                         "to go on\n",
                         done.c_str(), args.checkpoint.c_str());
        return kInterrupted;
    }
    progress.Show(doneTo, true);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    // Leaves out deals taken from a checkpoint, because seconds measures this run alone and a
    // speed worked out from both would be too high.
    run.playedNow = doneTo - start;
    WriteOutput("-", args.json ? JsonReport(run, totals) : TextReport(run, totals));
    // Comes after the report, so a chart that cannot be written does not cost the user the result.
    if (!args.svg.empty()) WriteOutput(args.svg, ChartOf(run, totals));
    return kDone;
}

// Every rule set of the ranges of slots and hidden cards over the same deals, a line each.
int SweepRules(const Arguments& args) {
    // Plays one census after another over the same range, a rule set at a time, and keeps the
    // results in cells for the JSON and the heatmap.
    CensusRun run = RunOf(args);
    std::vector<std::pair<CensusRun, CensusTotals>> cells;
    CensusOptions options = OptionsOf(run);
    CatchInterrupts(options);
    auto began = std::chrono::steady_clock::now();
    // Both ends of each range count: slots 4..6 with hidden 8..9 make 3 * 2 = 6 rule sets.
    int count =
        (args.slots.last - args.slots.first + 1) * (args.hidden.last - args.hidden.first + 1);
    for (int slots = args.slots.first; slots <= args.slots.last; ++slots) {
        for (int hidden = args.hidden.first; hidden <= args.hidden.last; ++hidden) {
            // Set in both places: options decides what is played, and run is stored with the
            // totals to say what they are of.
            run.rules.slots = options.rules.slots = slots;
            run.rules.hidden = options.rules.hidden = hidden;
            CensusTotals totals;
            // An end short of args.to means an interruption. The counts of the rule set under way
            // cover only part of the range, so they are dropped and not counted in the message.
            if (RunCensus(args.from, args.to, options, totals) < args.to) {
                std::fprintf(stderr,
                             "interrupted: %zu of the %d rule sets were played, and "
                             "nothing is kept\n",
                             cells.size(), count);
                return kInterrupted;
            }
            cells.emplace_back(run, totals);
            // Text lines go out as each rule set is finished; the JSON is made from all cells
            // together, so it waits until after the loops.
            if (!args.json) Print(SweepLine(run, totals));
            std::fprintf(
                stderr, "sweep: %zu of %d rule sets, %.0f s\n", cells.size(), count,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
        }
    }
    if (args.json) Print(SweepJson(cells));
    FinishOutput();
    if (!args.svg.empty()) WriteOutput(args.svg, HeatmapChart(cells, WhatWasPlayed(run)));
    return kDone;
}

// The reports of runs over parts of a range summed into the report of the whole: the parts must
// be of the same rules (and seed), and cover the range without a gap or an overlap.
int MergeReports(const Arguments& args) {
    std::vector<std::pair<CensusRun, CensusTotals>> parts;
    for (const std::string& file : args.merge) {
        CensusRun run;
        CensusTotals totals;
        try {
            ReadJsonReport(ReadInput(file), run, totals);
        } catch (const IoFailure&) {
            throw;
        } catch (const std::exception& error) {
            throw std::runtime_error(InputName(file) + " is not a census report: " + error.what());
        }
        // Comparing with the first report is enough: parts that all equal it also equal each
        // other.
        if (!parts.empty() &&
            (run.rules != parts[0].first.rules || run.fairSeed != parts[0].first.fairSeed))
            throw std::runtime_error(InputName(file) + " is of other rules or decks than " +
                                     InputName(args.merge[0]));
        parts.emplace_back(run, totals);
    }
    // Positions are sorted instead of the parts, because parts[i] came from args.merge[i] and the
    // messages below have to name the right file.
    std::vector<std::size_t> order(parts.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return parts[a].first.from < parts[b].first.from;
    });
    // Begins as the earliest part and has its end moved along as parts are joined. There is at
    // least one, since Run comes here only when --merge was given files.
    CensusRun whole = parts[order[0]].first;
    CensusTotals totals;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const CensusRun& part = parts[order[k]].first;
        // Because to is exclusive, the next part must start exactly there: after [0, 100) comes
        // 100, while 90 overlaps and 120 leaves a gap. The first part may start anywhere.
        if (k > 0 && part.from != whole.to)
            throw std::runtime_error(
                InputName(args.merge[order[k]]) + " starts at " + std::to_string(part.from) +
                (part.from < whole.to ? " and overlaps" : " and leaves a gap after") +
                " the parts before it, which end at " + std::to_string(whole.to - 1));
        whole.to = part.to;
        Merge(totals, parts[order[k]].second);
    }
    // The parts may have been checked at different rates, which are not compared above, so the
    // whole does not carry the rate of its first part.
    whole.checkEvery = 0;
    WriteOutput("-", args.json ? JsonReport(whole, totals) : TextReport(whole, totals));
    return kDone;
}

int List(const Arguments& args) {
    std::uint64_t count = 0;
    CensusOptions options = OptionsOf(RunOf(args));
    options.listed = args.listed;
    options.onListed = [&](std::uint32_t tick) {
        Print(std::to_string(tick) + "\n");
        // Counts the tick just printed, so with a limit of 3 the third call returns false and
        // exactly three are listed.
        return ++count < args.limit;
    };
    CatchInterrupts(options);
    CensusTotals totals;
    std::uint64_t doneTo = RunCensus(args.from, args.to, options, totals);
    FinishOutput();
    // Stopping at the limit also ends before args.to, but is what was asked for. Only an early end
    // with fewer ticks than the limit is an interruption.
    if (doneTo < args.to && count < args.limit) {
        std::fprintf(stderr, "interrupted: the ticks listed are those below %" PRIu64 "\n", doneTo);
        return kInterrupted;
    }
    return kDone;
}

// The traced game of a deck a person gives; a deck that is not one is refused with one line.
std::string TraceGivenDeck(const std::string& file, int passes) {
    // Reading the file and reading the deck fail separately: a text that is no deck comes back
    // with ok false and a reason, which is joined to the name of the input.
    DeckReading reading = ReadDeck(ReadInput(file));
    if (!reading.ok) throw std::runtime_error(InputName(file) + ": " + reading.error);
    return TraceDeck(reading.deck.data(), passes);
}

// The traces and the merge play no census and return early. The order of the tests does not matter
// between them, since Parse has refused their combinations.
int Run(int argc, char** argv) {
    Arguments args;
    if (!Parse(argc, argv, args)) return kDone;
    if (args.show) {
        WriteOutput("-", TraceTick(*args.show, args.rules.passes));
        return kDone;
    }
    if (!args.deck.empty()) {
        WriteOutput("-", TraceGivenDeck(args.deck, args.rules.passes));
        return kDone;
    }
    if (!args.merge.empty()) return MergeReports(args);
    // Called once, before RunCensus can start its worker threads.
    PrepareEngine();
    try {
        if (args.listed) return List(args);
        return Sweep(args) ? SweepRules(args) : Census(args);
    } catch (const Disagreement& error) {
        // A difference gets an exit status of its own, so that a script can tell it from other
        // failures; those pass on to RunTool. Census has by then ended the line of the bar.
        std::fprintf(stderr, "pasianssi-census: %s\n", error.what());
        return kDifference;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Parsing is inside the callable too, so what it throws reaches RunTool in the same way as an
    // error during play.
    return RunTool("pasianssi-census", [&] { return Run(argc, argv); });
}
