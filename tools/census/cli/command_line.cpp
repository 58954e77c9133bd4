/*
 * Turns the command line into one value that says which kind of run to execute, or into an
 * exception that says what is wrong with it. The options are declared in four groups, each bound
 * to a field of Given or to the fair decks and the part, and validators check and normalise each
 * text before it is stored. After parsing come the checks that need several options at once: stray
 * arguments, options that do not go together, outputs that share a file, and the range and rules.
 * Only then is the kind of run chosen, so its fields have passed these checks.
 */
#include "command_line.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <map>
#include <string_view>
#include <utility>

#include <CLI/CLI.hpp>

#include "files.h"
#include "options.h"
#include "rule_names.h"
#include "system.h"

namespace {

// 2^24 = 16777216 deals, so the last tick played is 16777215.
constexpr std::uint64_t kBenchTicks = std::uint64_t{1} << 24;

// The fair decks the command line asks for: how many, and their seed; and which part of the
// range (0 of 0 for all of it).
struct FairDecks {
    // 0 means that --fair was not given; its validator refuses a typed 0, so the two cannot be
    // confused.
    std::uint64_t count = 0;
    std::uint64_t seed = 1;
};
// n = 0 means no division; PartOfN lets through no part with n below 1.
struct Part {
    std::uint64_t k = 0;
    std::uint64_t n = 0;
};

// Everything the options say, as they are parsed, before it is known which kind of run they ask
// for.
struct Given {
    Deals deals;
    // Filled by any argument that is no option, with or without --merge; ParseArguments decides
    // whether they were allowed.
    std::vector<std::string> merge;
    std::optional<GameEnd> listed;
    std::uint64_t limit = UINT64_MAX;
    // Optional because tick 0 is a deal like the others and cannot stand for "not given".
    std::optional<std::uint32_t> show;
    std::string deck;
    bool bench = false;
    Output output;
    std::string checkpoint;
    bool quiet = false;
    bool dryRun = false;
};

// Every whole number of the command line is read here: decimal, or hexadecimal after 0x; no
// sign, no blanks, nothing after it.
std::optional<std::uint64_t> ReadWhole(std::string_view text) {
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // An overflow shows in error, and trailing characters show in end: "12a" stops before the a.
    // The empty text is tested as well, which also refuses a bare "0x" once its prefix is gone.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return {};
    return value;
}

// Whole(1, UINT64_MAX) reads "a whole number from 1 up"; a smaller upper bound is named, as in
// "from 1 to 8".
std::string Bounds(std::uint64_t least, std::uint64_t most) {
    return "a whole number from " + std::to_string(least) +
           (most == UINT64_MAX ? " up" : " to " + std::to_string(most));
}

// The validators describe nothing in the help: each option names the kind of value it takes.

// A whole number from least to most, handed on in decimal.
CLI::Validator Whole(std::uint64_t least, std::uint64_t most) {
    // In CLI11 an empty string from a validator means accepted, and any other is the error. The
    // bounds are captured by value, since the validator outlives this call.
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            auto value = ReadWhole(text);
            if (!value || *value < least || *value > most)
                return "takes " + Bounds(least, most) + " (decimal or 0x hex), not '" + text + "'";
            // The option converts the rewritten text, so "0x10" reaches it as "16" and the
            // library's own idea of number formats plays no part.
            text = std::to_string(*value);
            return "";
        },
        "");
}

// 1 to kMostPasses, or "unlimited", handed on as its number (unlimited is 0).
CLI::Validator Passes() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            auto value = ReadWhole(text);
            // The word is tested before the range, because its value 0 lies outside it. A typed
            // "0" is still refused: no pass limit has to be asked for by name.
            if (text == kUnlimitedName)
                value = kUnlimitedPasses;
            else if (!value || *value < 1 || *value > kMostPasses)
                return "takes " + Bounds(1, kMostPasses) + " or " + kUnlimitedName + ", not '" +
                       text + "'";
            text = std::to_string(*value);
            return "";
        },
        "");
}

// A whole number from least to most, or a range "first..last" of them, read into span.
CLI::Validator Spans(int least, int most, Span& span) {
    // The result goes into span by reference, not through the option, which is declared without a
    // variable. So span must live until parsing is over.
    return CLI::Validator(
        [=, &span](std::string& text) -> std::string {
            // "4..12" has its dots at 1: the first number is read from "4" and the last from
            // position 3, "12". In "7" there are no dots, so the whole text is read and both ends
            // are 7. "4.." fails, since nothing follows the dots.
            std::size_t dots = text.find("..");
            auto first = ReadWhole(std::string_view(text).substr(0, dots));
            auto last = dots == std::string::npos
                            ? first
                            : ReadWhole(std::string_view(text).substr(dots + 2));
            // first >= least, last <= most and first <= last together bound both ends, so the
            // casts to int below lose nothing.
            if (!first || !last || *first < static_cast<std::uint64_t>(least) ||
                *last > static_cast<std::uint64_t>(most) || *first > *last)
                return "takes " + Bounds(least, most) +
                       ", or a range of them such as 4..12, not '" + text + "'";
            span = {static_cast<int>(*first), static_cast<int>(*last)};
            return "";
        },
        "");
}

// "K/N": part K of N, 1 <= K <= N, handed on as it came.
CLI::Validator PartOfN(Part& part) {
    // "3/8" gives k = 3 and n = 8. "2/3/4" is refused, because the text after the first slash must
    // be a whole number by itself. As with Spans, the caller's part is written during parsing and
    // must outlive it.
    return CLI::Validator(
        [&part](std::string& text) -> std::string {
            std::size_t slash = text.find('/');
            auto k = ReadWhole(std::string_view(text).substr(0, slash));
            auto n = slash == std::string::npos
                         ? std::nullopt
                         : ReadWhole(std::string_view(text).substr(slash + 1));
            if (!k || !n || *k < 1 || *k > *n)
                return "takes K/N, part K of N parts with 1 <= K <= N, not '" + text + "'";
            part = {*k, *n};
            return "";
        },
        "");
}

// The name of a file to write: not empty, and not standard output unless it is the report's.
CLI::Validator FileToWrite(bool orStandardOutput = false) {
    // With the default argument "-" is refused, as for --svg and --checkpoint; --output and --html
    // pass true and accept it.
    return CLI::Validator(
        [=](std::string& text) -> std::string {
            if (text.empty() || (text == "-" && !orStandardOutput))
                return "takes the name of a file, not '" + text +
                       "' (the report is what goes "
                       "to standard output)";
            return "";
        },
        "");
}

// The rate of checked deals is taken from a default Running, so the help follows if that default
// changes.
const std::string kDescription =
    "Plays the deal of every tick value from --from up to but not including --to as the first "
    "game of a run whose tick counter reads it, and reports wins with a 95% Wilson interval, how "
    "the games ended, how many cards reached the foundations, the longest game and a digest of "
    "the outcomes. The whole range, ticks 0 .. 4294967295, is the default. The deals are played "
    "on the census kernel; one deal in " +
    std::to_string(Running{}.checkEvery) +
    ", at places that differ from run to run, is played by the program's own engine as well (for "
    "other rules by an engine that plays any rules), and a difference stops the census with exit "
    "status 3. --passes, --hidden and --slots change the rules; a range of slots or hidden cards "
    "plays every rule set of the range that leaves a card to the hand, a sweep. --merge sums the "
    "JSON reports of runs over parts of a range. Whole numbers are decimal, or hexadecimal after "
    "0x.";

// Refuses an option that the kind of run its option asks for does not take.
template <typename Kind>
void CheckTakes(const CLI::App& app) {
    // Does nothing unless the option that selects this kind was given, so the checks for several
    // kinds can run one after another.
    if (app.count(Kind::kOption) == 0) return;
    // Positional arguments are left out; ParseArguments judges the FILE arguments itself.
    for (const CLI::Option* option :
         app.get_options([](const CLI::Option* o) { return o->nonpositional(); })) {
        std::string name = option->get_name();
        // Every option given must be the selecting one or stand in Kind::kTakes. A new option is
        // therefore refused with these kinds until it is added to their lists.
        if (option->count() > 0 && name != Kind::kOption &&
            std::find(std::begin(Kind::kTakes), std::end(Kind::kTakes), name) ==
                std::end(Kind::kTakes))
            throw CLI::ExcludesError(Kind::kOption, name);
    }
}

// When options of two kinds are given, the order here decides which of them the error names first.
void CheckKindOfRun(const CLI::App& app) {
    CheckTakes<kind::Deck>(app);
    CheckTakes<kind::List>(app);
    CheckTakes<kind::Merge>(app);
    CheckTakes<kind::Show>(app);
}

// The file that writing to an output replaces, as one full path: the end of its links, in a
// folder named without links, dots or doubled slashes. It need not exist yet.
std::filesystem::path Replaced(const std::string& output) {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(LinkTarget(output), error);
    // Resolves the part of the path that exists and normalises the rest, so an output not yet
    // created can be compared too. If that fails, the path is only tidied as text.
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    return error ? path.lexically_normal() : resolved;
}

// Whether two outputs would replace one file. Standard output, a device or a pipe is written in
// place, one output after another, and is shared as it is.
bool SameFile(const std::string& a, const std::string& b) {
    // An empty name is an output that was not asked for, and it clashes with nothing.
    if (a.empty() || b.empty() || IsStandardOutput(a) || IsStandardOutput(b)) return false;
    std::error_code error;
    const auto status = std::filesystem::status(a, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) return false;
    // Finds one existing file under two names, hard links included, which comparing paths would
    // miss. It needs files that exist; for others the comparison of paths below decides, so a new
    // "a.html" and "./a.html" still count as one.
    if (std::filesystem::equivalent(a, b, error)) return true;
    return Replaced(a) == Replaced(b);
}

// Two outputs that name one file would leave only the one written last: the report lost under
// its page, or a checkpoint that the same command cannot read back. Refused, however the two
// name it, before anything is played or written.
void CheckOutputsApart(const Given& args) {
    const std::pair<const char*, const std::string*> outputs[] = {
        {"--output", &args.output.report},
        {"--svg", &args.output.svg},
        {"--html", &args.output.html},
        {"--checkpoint", &args.checkpoint}};
    // Starting j after i compares each pair once and never an output with itself.
    for (std::size_t i = 0; i < std::size(outputs); ++i)
        for (std::size_t j = i + 1; j < std::size(outputs); ++j)
            if (SameFile(*outputs[i].second, *outputs[j].second))
                throw CLI::ValidationError(
                    std::string(outputs[i].first) + " and " + outputs[j].first,
                    "name the same file, " + *outputs[j].second + ", which would keep only one");
}

// What the numbers cannot say alone: a range that is not empty, fair decks whose numbers fit,
// rules that leave a card to the hand and that can end a game as --list asks.
void CheckPlayed(const CLI::App& app, Given& args, std::uint64_t fair, const Part& part) {
    Played& played = args.deals.played;
    if (fair != 0) {
        // Tested by subtraction, because the sum from + fair could wrap around and look like a
        // valid small end.
        if (played.from > UINT64_MAX - fair)
            throw CLI::ValidationError(
                "--fair", std::to_string(fair) + " decks from deck " + std::to_string(played.from) +
                              " go past the last deck, " + std::to_string(UINT64_MAX - 1));
        // The end is exclusive: 5 decks from deck 10 are decks 10 to 14, and to is 15. --fair
        // excludes --to, so no end given by the user is overwritten.
        played.to = played.from + fair;
    } else if (args.bench && app.count("--from") == 0 && app.count("--to") == 0) {
        played.to = kBenchTicks;
    }
    // Must come before the test of the parts, whose unsigned difference to - from relies on it.
    if (played.from >= played.to)
        throw CLI::ValidationError("--from", std::to_string(played.from) + " is not below --to, " +
                                                 std::to_string(played.to));
    // Without --part n is 0 and this passes. Otherwise 10 deals allow at most 10 parts.
    if (part.n > played.to - played.from)
        throw CLI::ValidationError("--part", std::to_string(part.n) + " parts of " +
                                                 std::to_string(played.to - played.from) +
                                                 " deals would leave some empty");
    // Cuts the range only after its final ends are known, so parts of fair decks and of the
    // benchmark are cut in the same way.
    if (part.n != 0) played = PartOf(played, part.k, part.n);
    // The single rule set takes the low end of each range; a sweep keeps its full ranges in
    // args.deals.
    played.rules.hidden = args.deals.hidden.first;
    played.rules.slots = args.deals.slots.first;
    // Tests the smallest hidden and slot counts. If even these leave no card, no rule set of the
    // ranges can; larger pairs in a sweep may still fail without making the command an error.
    if (!Dealable({0, args.deals.hidden.first, args.deals.slots.first}))
        throw CLI::ValidationError(
            "--slots and --hidden",
            "leave no card to the hand: together at most " + std::to_string(kDeckCards - 1));
    if ((args.show || !args.deck.empty()) && played.rules.passes == kUnlimitedPasses)
        throw CLI::ValidationError("--show and --deck", "trace a game of 1 to 99 passes");
    // Needs the final rules: whether an ending can occur depends on the pass limit, and a list
    // that must stay empty is refused before any deal is played.
    if (args.listed && !CanEnd(played.rules, *args.listed))
        throw CLI::ValidationError(
            "--list", std::string("no game ends '") +
                          kEndingNames[static_cast<int>(*args.listed)].label +
                          (played.rules.passes == kUnlimitedPasses ? "' with no pass limit"
                                                                   : "' under a pass limit"));
    if (IsSweep(args.deals) && args.listed)
        throw CLI::ValidationError("a sweep", "does not go with --list");
}

// The options keep references to args, fair and part and fill them while parsing, so the caller
// must keep all three alive until then. The same holds for args in the other Add functions.
void AddWhatToPlay(CLI::App& app, Given& args, FairDecks& fair, Part& part) {
    Played& played = args.deals.played;
    const char* what = "What to play";
    app.add_option("--from", played.from, "the first tick (default 0)")
        ->transform(Whole(0, kTicks - 1))
        ->type_name("N")
        ->group(what);
    // May be kTicks itself, one more than --from allows, because the end is exclusive.
    app.add_option("--to", played.to, "the tick after the last (default 4294967296)")
        ->transform(Whole(1, kTicks))
        ->type_name("N")
        ->group(what);
    auto* fairOption = app.add_option("--fair", fair.count,
                                      "play N decks shuffled fairly instead of the deals of ticks")
                           ->transform(Whole(1, UINT64_MAX))
                           ->type_name("N")
                           ->group(what);
    app.add_option("--seed", fair.seed, "with --fair: the seed of the decks (default 1)")
        ->transform(Whole(0, UINT64_MAX))
        ->type_name("N")
        ->needs(fairOption)
        ->group(what);
    // Writes the same field as --from. The two cannot meet: this one needs --fair, which excludes
    // --from.
    app.add_option("--first", played.from, "with --fair: the number of the first deck (default 0)")
        ->transform(Whole(0, UINT64_MAX - 1))
        ->type_name("N")
        ->needs(fairOption)
        ->group(what);
    app.add_option("--part",
                   "part K of N nearly equal parts of the ticks or the fair decks, "
                   "1 <= K <= N: one task of a job array")
        ->transform(PartOfN(part))
        ->type_name("K/N")
        ->group(what);
    app.add_flag("--bench", args.bench, "the census of ticks 0 .. 16777215 unless a range is given")
        ->group(what);
    app.add_option_function<std::uint32_t>(
           "--show", [&](std::uint32_t tick) { args.show = tick; },
           "the traced game of the deal of tick T, as pasianssi writes it after the prompt")
        ->transform(Whole(0, kTicks - 1))
        ->type_name("T")
        ->group(what);
    app.add_option("--deck", args.deck,
                   "the traced game of a deck given top card first, a card a line ('hertta 12') "
                   "or as a traced game lists it; - for standard input")
        ->check(FileName())
        ->type_name("FILE")
        ->group(what);
    // The reports to merge are the arguments that are no option, wherever they stand.
    app.add_flag("--merge")
        ->description(
            "sum the --json reports of runs of the same rules over parts of a range, or of "
            "sweeps rule set by rule set, into the report of the whole")
        ->type_name("FILE...")
        ->group(what);
    // The empty group keeps this positional out of the help, where --merge already shows FILE.
    app.add_option("FILE", args.merge)->group("");
}

void AddRules(CLI::App& app, Given& args) {
    Played& played = args.deals.played;
    const char* rules = "Rules";
    app.add_option("--passes", played.rules.passes,
                   "passes through the hand, 1 to " + std::to_string(kMostPasses) +
                       " or unlimited (default " + std::to_string(kPasses) + ")")
        ->transform(Passes())
        ->type_name(std::string("P|") + kUnlimitedName)
        ->group(rules);
    // No variable is bound: Spans stores both ends in args.deals.hidden, and --slots below works
    // alike.
    app.add_option("--hidden")
        ->description("cards dealt to piilopino, 0 to " + std::to_string(kDeckCards - 1) +
                      ", or a range (default " + std::to_string(kHiddenCards) + ")")
        ->transform(Spans(0, kDeckCards - 1, args.deals.hidden))
        ->type_name("N|A..B")
        ->group(rules);
    app.add_option("--slots")
        ->description("slots of apurivi, 0 to " + std::to_string(kDeckCards - 1) +
                      ", or a range (default " + std::to_string(kSlots) +
                      "); slots and hidden cards leave at least one card to the hand")
        ->transform(Spans(0, kDeckCards - 1, args.deals.slots))
        ->type_name("N|A..B")
        ->group(rules);
}

void AddOutput(CLI::App& app, Given& args) {
    const char* output = "Output";
    app.add_flag("--json", args.output.json, "the result as JSON on standard output")
        ->group(output);
    std::vector<std::string> endings = {"five-passes"};  // an older name of pass-limit
    for (const EndingNames& names : kEndingNames) endings.push_back(names.listed);
    app.add_option_function<std::string>(
           "--list",
           [&](const std::string& name) {
               // IsMember has already refused unknown names, so the only one missing from the
               // table is "five-passes". The search then ends at kEndings and the name becomes
               // PassLimit.
               int e = 0;
               while (e < kEndings && name != kEndingNames[e].listed) ++e;
               args.listed = e < kEndings ? static_cast<GameEnd>(e) : GameEnd::PassLimit;
           },
           "the ticks of the deals that ended so, one a line, in rising order")
        ->check(CLI::IsMember(endings).description(""))
        ->type_name("won|pass-limit|hidden|stuck")
        ->group(output);
    // needs looks the option up by name, so --list has to be declared before this.
    app.add_option("--limit", args.limit, "with --list: stop after N ticks")
        ->transform(Whole(1, UINT64_MAX))
        ->type_name("N")
        ->needs("--list")
        ->group(output);
    app.add_option("--output", args.output.report,
                   "write the report to FILE, whole or not at all, instead of standard output")
        ->transform(FileToWrite(true))
        ->type_name("FILE")
        ->group(output);
    app.add_option("--svg", args.output.svg,
                   "draw the result as an SVG chart: how many cards were played; with --passes "
                   "unlimited the odds by pass limit; for a sweep a heatmap")
        ->transform(FileToWrite())
        ->type_name("FILE")
        ->group(output);
    app.add_option("--html", args.output.html,
                   "write the whole census as one page, FILE, whole or not at all: the odds, "
                   "the charts, a sweep's heatmap, and example deals that play in place; - for "
                   "standard output")
        ->transform(FileToWrite(true))
        ->type_name("FILE")
        ->group(output);
    app.add_flag("--quiet", args.quiet, "no progress on standard error, even on a terminal")
        ->group(output);
}

void AddRunning(CLI::App& app, Given& args) {
    const char* running = "Running";
    app.add_option("--jobs", args.deals.running.jobs, "worker threads (default: all cores)")
        ->transform(Whole(1, kMostJobs))
        ->type_name("N")
        ->group(running);
    app.add_option("--checkpoint", args.checkpoint,
                   "keep progress in FILE; the same command continues an interrupted census")
        ->transform(FileToWrite())
        ->type_name("FILE")
        ->group(running);
    app.add_flag("--dry-run", args.dryRun,
                 "check the command line and say what it would play, without playing")
        ->group(running);
    // An interval of 1 means that one deal in one is checked.
    app.add_flag_callback(
           "--verify", [&args] { args.deals.running.checkEvery = 1; },
           "play every deal on the reference as well: the program's engine, or for other rules "
           "the engine that plays any rules")
        ->group(running);
}

}  // namespace

bool IsSweep(const Deals& deals) {
    // Looks at the ends of the ranges, not at how many rule sets can be dealt: "4..4" is no sweep.
    return deals.slots.first != deals.slots.last || deals.hidden.first != deals.hidden.last;
}

std::optional<KindOfRun> ParseArguments(int argc, char** argv) {
    CLI::App app(kDescription, "pasianssi-census");
    Given args;
    // Set before the options are declared, so it remains when --to is not given.
    args.deals.played.to = kTicks;
    FairDecks fair;
    Part part;
    AddWhatToPlay(app, args, fair, part);
    AddRules(app, args);
    AddOutput(app, args);
    AddRunning(app, args);
    // Done after all groups are added, because --list belongs to the output group and must exist
    // to be named here.
    for (const char* option : {"--from", "--to", "--bench", "--list"})
        app.get_option("--fair")->excludes(option);
    app.allow_extras();  // refused below, with the arguments no option took
    // False leaves nothing to run; the caller takes the empty result as done.
    if (!ParseCommandLine(app, argc, argv, true)) return {};
    std::vector<std::string> stray = app.remaining();
    // File names without --merge belong to no option, so they are reported along with the other
    // stray arguments.
    if (app.count("--merge") == 0) stray.insert(stray.end(), args.merge.begin(), args.merge.end());
    if (!stray.empty()) throw CLI::ExtrasError(stray);
    if (app.count("--merge") != 0 && args.merge.empty())
        throw CLI::ValidationError("--merge", "takes the reports to merge, one or more FILEs");
    if (std::find(args.merge.begin(), args.merge.end(), "") != args.merge.end())
        throw CLI::ValidationError("--merge", "takes the names of files, not ''");
    CheckKindOfRun(app);
    CheckOutputsApart(args);
    // Set only for fair decks. The seed has a default of 1, so copying it regardless would mark a
    // census of ticks as one of fair decks.
    if (fair.count != 0) args.deals.played.fairSeed = fair.seed;
    CheckPlayed(app, args, fair.count, part);
    // The number of processors is the default only; a number given with --jobs stays.
    if (app.count("--jobs") == 0) args.deals.running.jobs = ProcessorCount();
    const int passes = args.deals.played.rules.passes;
    // The order matters: the single games and the merge come first, then a dry run, which takes
    // only the deals and so comes before a list or a census that would play them. What is left is
    // a census.
    if (args.show) return kind::Show{*args.show, passes};
    if (!args.deck.empty()) return kind::Deck{args.deck, passes};
    if (!args.merge.empty()) return kind::Merge{args.merge, args.output};
    if (args.dryRun) return kind::DryRun{args.deals};
    if (args.listed) return kind::List{args.deals, *args.listed, args.limit};
    return kind::Census{args.deals, args.output, args.checkpoint, args.quiet};
}
