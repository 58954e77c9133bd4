// A census report read back: each report's values, as the streaming guard (report_stream.h)
// hands them on, checked as a census could have written them.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "json_report.h"
#include "kernel.h"
#include "report_fields.h"
#include "report_json.h"
#include "report_stream.h"
#include "rule_names.h"
#include "shown.h"
#include "tool.h"

namespace {

using Json = nlohmann::json;

// A report read back, field by field; every refusal names the field and what was found there.
class ReportReader {
  public:
    // Keeps a reference to the parsed report, not a copy, so that report must outlive the reader
    // and any reference Field returns. Anything but an object is refused here, so an array or a
    // bare number is reported as a whole, with no field name.
    explicit ReportReader(const Json& report) : report_(report) {
        if (!report.is_object()) Wrong("", "a report (a JSON object)", report);
    }

    // Walks a dotted path one key at a time from the top of the report. For "rules.passes" it cuts
    // out "rules", steps into that object, then cuts out "passes" and returns its value. A step
    // through something that is no object counts as missing, and the message gives the full path.
    // The check with contains must come first, because operator[] on a const object requires the
    // key to exist.
    const Json& Field(const std::string& path) const {
        const Json* at = &report_;
        // The test is <= because from moves to one past the dot, or one past the end after the
        // last key. For "games", dot is 5, from becomes 6, and the loop ends.
        for (std::size_t from = 0; from <= path.size();) {
            std::size_t dot = std::min(path.find('.', from), path.size());
            std::string key = path.substr(from, dot - from);
            if (!at->is_object() || !at->contains(key)) Missing(path);
            at = &(*at)[key];
            from = dot + 1;
        }
        return *at;
    }

    bool Has(const std::string& key) const { return report_.contains(key); }
    // Gives false when the outer value is present but is no object, since contains does so for
    // other kinds of JSON. Such a value is refused later, when a field inside it is asked for.
    bool Has(const char* object, const char* key) const {
        return report_.contains(object) && report_[object].contains(key);
    }

    // A whole number within the field's own bounds, or within these, narrower, which the
    // report's other fields set.
    std::uint64_t Whole(const std::string& path) const {
        return Whole(path, field::Of(path).least, field::Of(path).most);
    }
    // The narrower bounds replace the field table's altogether, so a caller that wants to keep one
    // of the table's limits has to pass it in.
    std::uint64_t Whole(const std::string& path, std::uint64_t least, std::uint64_t most) const {
        return WholeValue(path, Field(path), least, most);
    }

    // A list of whole numbers, of at most the field's entries.
    std::vector<std::uint64_t> Wholes(const std::string& path) const {
        const field::Field& row = field::Of(path);
        const Json& list = Field(path);
        // The length is checked before anything is copied, so values never grows beyond the
        // field's entries. A shorter list passes here, and a caller that needs an exact length
        // must check it itself.
        if (!list.is_array() || list.size() > row.entries)
            Wrong(path, "a list of at most " + std::to_string(row.entries) + " whole numbers",
                  list);
        std::vector<std::uint64_t> values;
        for (std::size_t i = 0; i < list.size(); ++i)
            values.push_back(
                WholeValue(path + "[" + std::to_string(i) + "]", list[i], row.least, row.most));
        return values;
    }

    // A count of seconds: a number, not below 0, that JSON can carry.
    double Seconds(const std::string& path) const {
        const Json& value = Field(path);
        // The comparison is negated so that a NaN, for which every comparison is false, would be
        // refused along with negative numbers.
        if (!value.is_number() || !(value.get<double>() >= 0))
            Wrong(path, "a number of seconds from 0 up", value);
        return value.get<double>();
    }

    std::string Text(const std::string& path) const {
        const Json& value = Field(path);
        if (!value.is_string()) Wrong(path, "a string", value);
        return value.get<std::string>();
    }

    [[noreturn]] static void Wrong(const std::string& path, const std::string& expected,
                                   const Json& found) {
        throw BadInput((path.empty() ? "" : "field '" + path + "': ") + "expected " + expected +
                       ", found " + Shown(found.dump()));
    }

  private:
    [[noreturn]] static void Missing(const std::string& path) {
        throw BadInput("field '" + path + "' is missing");
    }

    // Only a JSON number parsed as unsigned passes, so -1, 2.0 and "2" are all refused, as is a
    // whole number too large for 64 bits, which the parser turns into a floating-point one. The
    // type test must stand before the calls of get, which would convert a number of another kind
    // without complaint. Both bounds are inclusive.
    static std::uint64_t WholeValue(const std::string& path, const Json& value, std::uint64_t least,
                                    std::uint64_t most) {
        if (!value.is_number_unsigned() || value.get<std::uint64_t>() < least ||
            value.get<std::uint64_t>() > most)
            Wrong(path,
                  "a whole number from " + std::to_string(least) +
                      (most == UINT64_MAX ? " up" : " to " + std::to_string(most)),
                  value);
        return value.get<std::uint64_t>();
    }

    const Json& report_;
};

// The pass limit is either the name for no limit or a whole number, so it can't go through Whole
// as hidden and slots do. Each value is bounded alone first, and then the rules are tested
// together, since slots and hidden can each be in range and still leave no card for the hand.
Rules ReadRules(const ReportReader& in) {
    Rules rules;
    const std::string path = field::Path(field::kRules, field::kPasses);
    const field::Field& limit = field::Of(path);
    const Json& passes = in.Field(path);
    if (passes == kUnlimitedName)
        rules.passes = kUnlimitedPasses;
    else if (passes.is_number_unsigned() && passes >= limit.least && passes <= limit.most)
        rules.passes = passes.get<int>();
    else
        ReportReader::Wrong(path,
                            std::to_string(limit.least) + " to " + std::to_string(limit.most) +
                                " or \"" + kUnlimitedName + "\"",
                            passes);
    rules.hidden = static_cast<int>(in.Whole(field::Path(field::kRules, field::kHidden)));
    rules.slots = static_cast<int>(in.Whole(field::Path(field::kRules, field::kSlots)));
    if (!Dealable(rules))
        throw BadInput("its rules leave no card to the hand: slots " + std::to_string(rules.slots) +
                       " and hidden " + std::to_string(rules.hidden) + " are together above " +
                       std::to_string(kDeckCards - 1));
    return rules;
}

// A report is of ticks or of fair decks, and its part of the same, never both.
void CheckTicksOrFair(const ReportReader& in, const char* object) {
    // With no object the keys are looked up at the top of the report, otherwise inside that
    // object, and name builds the matching path for the messages.
    auto has = [&](const char* key) {
        return object == nullptr ? in.Has(key) : in.Has(object, key);
    };
    auto name = [&](const char* key) {
        return object == nullptr ? std::string(key) : field::Path(object, key);
    };
    const bool fair = has(field::kFair);
    for (const char* key : {field::kFrom, field::kTo, field::kFirst, field::kSeed}) {
        bool ofFair = key == field::kFirst || key == field::kSeed;
        // A key is out of place when its kind differs from the report's. With the fair field
        // present, a tick bound is refused; without it, a first deck or a seed is.
        if (has(key) && ofFair != fair)
            throw BadInput("field '" + name(key) + "' " +
                           (fair ? "does not go with '" + name(field::kFair) +
                                       "': a report is of ticks or of fair decks"
                                 : "goes only with '" + name(field::kFair) + "'"));
    }
}

// The whole of a part, which must be the whole that the part's deals are that part of.
PartOfWhole ReadPart(const ReportReader& in, const Played& played) {
    CheckTicksOrFair(in, field::kPart);
    // A part can be of fair decks only if the report is, and the reverse. The branch below relies
    // on this when it picks the part's fields by the report's kind.
    if (in.Has(field::kPart, field::kFair) != played.fairSeed.has_value())
        throw BadInput(std::string("field '") + field::kPart + "': a part of " +
                       (played.fairSeed ? "ticks in a report of fair decks"
                                        : "fair decks in a report of ticks"));
    PartOfWhole part;
    if (played.fairSeed) {
        std::uint64_t decks = in.Whole(field::Path(field::kPart, field::kFair));
        // The first deck is capped so that adding the number of decks can't wrap: with 10 decks it
        // may be at most UINT64_MAX - 10, which puts the end at UINT64_MAX.
        part.from = in.Whole(field::Path(field::kPart, field::kFirst), 0, UINT64_MAX - decks);
        part.to = part.from + decks;
    } else {
        const std::string to = field::Path(field::kPart, field::kTo);
        part.from = in.Whole(field::Path(field::kPart, field::kFrom));
        part.to = in.Whole(to, part.from + 1, field::Of(to).most);
    }
    const std::string n = field::Path(field::kPart, field::kN);
    const std::string k = field::Path(field::kPart, field::kK);
    // A whole can't be cut into more parts than it has deals, and k counts from within n: a whole
    // of 900 deals allows n up to 900, and n = 3 allows k up to 3.
    part.n = in.Whole(n, field::Of(n).least, part.to - part.from);
    part.k = in.Whole(k, field::Of(k).least, part.n);
    // WholeOf needs a played range that already carries its part, so the part is set on a copy.
    // The range that part k of n should cover is then worked out afresh and compared with the
    // range the report claims.
    Played asRead = played;
    asRead.part = part;
    Played expected = PartOf(WholeOf(asRead), part.k, part.n);
    if (expected.from != played.from || expected.to != played.to)
        throw BadInput("field 'part': " + WhichPart(asRead) + " is " + WhatWasPlayed(expected) +
                       ", not " + WhatWasPlayed(played));
    return part;
}

// Ranges are half-open: 1000 fair decks from deck 0 give from 0 and to 1000. The range, the seed
// and the rules must be filled in before ReadPart, which compares the part with them.
Played ReadPlayed(const ReportReader& in) {
    CheckTicksOrFair(in, nullptr);
    Played played;
    if (in.Has(field::kFair)) {
        std::uint64_t decks = in.Whole(field::kFair);
        played.from = in.Whole(field::kFirst, 0, UINT64_MAX - decks);
        played.to = played.from + decks;
        played.fairSeed = in.Whole(field::kSeed);
    } else {
        played.from = in.Whole(field::kFrom);
        // The end must lie at least one past the start, so a range of ticks holds at least one
        // deal.
        played.to = in.Whole(field::kTo, played.from + 1, field::Of(field::kTo).most);
    }
    played.rules = ReadRules(in);
    if (in.Has(field::kPart)) played.part = ReadPart(in, played);
    return played;
}

// The counts must be those of a census by the rules: every game ended once and played some number
// of cards, every win was won in one pass within the limit, and no game ended in a way that the
// rules do not allow.
void CheckCounts(const Rules& rules, const CensusTotals& t) {
    auto refuse = [](const std::string& why) { throw BadInput("its counts " + why); };
    // Adds with an overflow check and gives no value when the total passes 64 bits. An empty
    // optional is unequal to every number, so the comparisons below then refuse the counts, where
    // a wrapped total might have matched by chance.
    auto sum = [](const auto& counts) -> std::optional<std::uint64_t> {
        std::uint64_t total = 0;
        for (std::uint64_t n : counts)
            if (__builtin_add_overflow(total, n, &total)) return {};
        return total;
    };
    if (sum(t.endings) != t.games) refuse("of endings do not add up to its games");
    if (sum(t.cardsPlayed) != t.games) refuse("of cards played do not add up to its games");
    if (sum(t.winsByPass) != Wins(t)) refuse("of wins by pass do not add up to its wins");
    // Won games and games that played every card must be the same in number, so the last entry of
    // the cards-played counts has to equal the wins.
    if (t.cardsPlayed[kDeckCards] != Wins(t))
        refuse("of games that played every card and of games won differ");
    for (int e = 0; e < kEndings; ++e)
        if (t.endings[e] != 0 && !CanEnd(rules, static_cast<GameEnd>(e)))
            refuse(std::string("have games ended '") + kEndingNames[e].label +
                   "', which the rules do not allow");
    // With a limit of 3 passes, the entries from pass 4 up to kMostPasses must all be 0. Without a
    // limit there is nothing to check.
    if (rules.passes != kUnlimitedPasses)
        for (int p = rules.passes + 1; p <= kMostPasses; ++p)
            if (t.winsByPass[p] != 0) refuse("have wins in a pass beyond the pass limit");
    // No games means no iterations, and at least one game means at least one iteration.
    if ((t.games == 0) != (t.maxIterations == 0))
        refuse("of games and of the longest game's iterations disagree");
    if (rules == kProgramRules && t.maxIterations > kProgramMostIterations)
        refuse("have a game longer than the program's " + std::to_string(kProgramMostIterations) +
               " iterations");
}

// Every figure a report gives beside its counts is the one its counts and its run give, and it
// gives no other: the report is compared with what the writer makes of what was read. Numbers
// that are no whole numbers agree within rounding.
void CheckFigures(const std::string& path, const Json& found, const Json& expected) {
    // Builds the dotted path for messages; at the top of the report the path is empty and the key
    // stands alone.
    auto name = [&](const std::string& key) { return path.empty() ? key : path + "." + key; };
    if (expected.is_object()) {
        for (const auto& [key, value] : expected.items()) {
            if (!found.contains(key)) throw BadInput("field '" + name(key) + "' is missing");
            CheckFigures(name(key), found[key], value);
        }
        // The second pass, over what was found, catches fields that no reader asked for: an
        // unknown name, a seed inside the part, or a done field in a merged report, none of which
        // the writer would give.
        for (const auto& [key, value] : found.items())
            if (!expected.contains(key))
                throw BadInput("field '" + name(key) +
                               "' does not go with the report's other fields");
    } else if (expected.is_array()) {
        if (!found.is_array() || found.size() != expected.size())
            ReportReader::Wrong(path, "a list of " + std::to_string(expected.size()) + " entries",
                                found);
        for (std::size_t i = 0; i < expected.size(); ++i)
            CheckFigures(path + "[" + std::to_string(i) + "]", found[i], expected[i]);
    } else if (expected.is_number_float()) {
        // No figure of no games, a NaN, is written as null.
        const double figure = expected.get<double>();
        // The tolerance is relative for large figures and absolute for small ones: a figure of 50
        // may be off by 5e-8, and one of 0.002 by 1e-9.
        const bool agrees = std::isnan(figure)
                                ? found.is_null()
                                : found.is_number() && std::abs(found.get<double>() - figure) <=
                                                           1e-9 * std::max(1.0, std::abs(figure));
        if (!agrees)
            ReportReader::Wrong(path, "the figure of its counts, " + expected.dump(), found);
    } else if (found != expected) {
        ReportReader::Wrong(path, "the figure of its counts, " + expected.dump(), found);
    }
}

// How a run ran: its rate, the vector unit it played on and its worker threads, which a merged
// report, which ran nothing itself, does not claim.
void ReadHowItRan(const ReportReader& in, Counted& counted) {
    for (const char* key : {field::kGamesPerSecond, field::kKernel, field::kJobs}) {
        if (!in.Has(key)) continue;
        if (in.Has(field::kMerged))
            throw BadInput("field '" + std::string(key) + "' does not go with '" + field::kMerged +
                           "': a merged report ran nothing itself");
    }
    // Leaving running empty is what marks the report as merged: ReportJson goes by it when it
    // decides which fields to write.
    if (in.Has(field::kMerged)) return;
    counted.run.gamesPerSecond = static_cast<double>(in.Whole(field::kGamesPerSecond));
    counted.run.running = Running{static_cast<int>(in.Whole(field::kJobs))};
    counted.run.kernel = in.Text(field::kKernel);
    if (counted.run.kernel.empty() ||
        counted.run.kernel.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                             "abcdefghijklmnopqrstuvwxyz0123456789_") !=
            std::string::npos)
        ReportReader::Wrong(field::kKernel, "the name of a vector unit", in.Field(field::kKernel));
}

// Reads in an order in which each step bounds the next: the range first, then how far the census
// got, the games, and the counts, which can't exceed the games. Once the counts agree with each
// other, the whole report is written again from what was read and compared with the original,
// which covers the percentages, the interval and any field left over.
Counted ReadReport(const Json& report) {
    ReportReader in(report);
    Counted counted;
    counted.run.played = ReadPlayed(in);
    const Played& played = counted.run.played;
    // A checkpoint has counted [from, doneTo), so its games are checked against that stretch and
    // not against the full range. A census of ticks 0 to 1000 with done at 400 must hold 400
    // games.
    const std::uint64_t doneTo =
        in.Has(field::kDone) ? in.Whole(field::kDone, played.from, played.to) : played.to;
    if (in.Has(field::kDone)) counted.run.doneTo = doneTo;
    CensusTotals& t = counted.totals;
    t.games = in.Whole(field::kGames);
    if (t.games != doneTo - played.from)
        throw BadInput("field '" + std::string(field::kGames) + "' is " + std::to_string(t.games) +
                       ", and " + WhatWasPlayed({played.from, doneTo, played.fairSeed, {}, {}}) +
                       " number " + std::to_string(doneTo - played.from));
    for (int e = 0; e < kEndings; ++e)
        t.endings[e] = in.Whole(field::Path(field::kEndings, kEndingNames[e].key), 0, t.games);
    if (in.Whole(field::kWins, 0, t.games) != Wins(t))
        throw BadInput(
            "field '" + std::string(field::kWins) + "' differs from '" +
            field::Path(field::kEndings, kEndingNames[static_cast<int>(GameEnd::Won)].key) + "'");
    // The copy below fills the whole array, so this list must have its full length, not just stay
    // within it.
    std::vector<std::uint64_t> cards = in.Wholes(field::kCardsPlayed);
    if (cards.size() != field::Of(field::kCardsPlayed).entries)
        ReportReader::Wrong(field::kCardsPlayed, "57 counts, for 0 to 56 cards",
                            in.Field(field::kCardsPlayed));
    std::copy(cards.begin(), cards.end(), t.cardsPlayed);
    std::vector<std::uint64_t> wins = in.Wholes(field::kWinsByPass);
    // The list starts with pass 1, so its first entry goes to index 1. A list of the wrong length
    // for the rules is refused by CheckFigures, which compares it with the one the writer makes.
    std::copy(wins.begin(), wins.end(), t.winsByPass + 1);
    t.maxIterations = static_cast<std::uint32_t>(in.Whole(field::kMaxIterations));
    std::string digest = in.Text(field::kDigest);
    if (digest.size() != 16 || digest.find_first_not_of("0123456789abcdef") != std::string::npos)
        ReportReader::Wrong(field::kDigest, "16 hexadecimal digits", in.Field(field::kDigest));
    // Sixteen hexadecimal digits are exactly 64 bits, so after the check above the conversion can
    // neither fail nor overflow.
    t.digest = std::stoull(digest, nullptr, 16);
    CheckCounts(played.rules, t);
    counted.run.seconds = in.Seconds(field::kSeconds);
    // A report merges at most one report a deal.
    if (in.Has(field::kMerged))
        counted.run.merged = in.Whole(field::kMerged, field::Of(field::kMerged).least, t.games);
    ReadHowItRan(in, counted);
    // The writer's ordered JSON is turned into the plain kind the parser made, so fields are
    // matched by name and their order in the text doesn't matter.
    CheckFigures("", report, Json(ReportJson(ViewOf(counted))));
    return counted;
}

}  // namespace

// Each report is turned into its Counted as the stream hands it over, so only one report's JSON is
// needed at a time. If a report is refused, the exception leaves *sweep as it was.
std::vector<Counted> ReadJsonReports(std::string_view text, bool* sweep) {
    std::vector<Counted> reports;
    bool isSweep = false;
    StreamReports(
        text, [&](const Json& report) { reports.push_back(ReadReport(report)); }, isSweep);
    if (sweep != nullptr) *sweep = isSweep;
    return reports;
}
