// The census's command line: which kind of run it asks for, each kind with what it uses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "census.h"

// A whole number, or a range "first..last" of them; both ends included.
struct Span {
    int first, last;
};

// The deals a run plays and the rule sets it plays them by: one, or a sweep of every slots and
// hidden cards of the spans that leave a card to the hand.
struct Deals {
    Played played;  // the rules of a sweep's first rule set
    Span hidden{kProgramRules.hidden, kProgramRules.hidden};
    Span slots{kProgramRules.slots, kProgramRules.slots};
    Running running;  // --jobs, and --verify as a check of every deal
};

// A range of slots or hidden cards plays every rule set of it.
bool IsSweep(const Deals& deals);

// Where a report goes: to standard output ("-") or a file, as text or JSON, its chart and its
// page.
struct Output {
    bool json = false;
    std::string report = "-";
    std::string svg;
    std::string html;
};

// The kinds of run, one of which the command line makes. A kind that an option of its own asks
// for (kOption) takes beside it only the options it names (kTakes).
namespace kind {

// A census of one rule set or a sweep, which a checkpoint carries over an interruption.
struct Census {
    Deals deals;
    Output output;
    std::string checkpoint;
    bool quiet = false;
};

// The ticks of the deals that end so, one a line.
struct List {
    static constexpr const char* kOption = "--list";
    static constexpr const char* kTakes[] = {"--from",   "--to",     "--part",  "--limit",
                                             "--passes", "--hidden", "--slots", "--jobs",
                                             "--verify", "--quiet"};
    Deals deals;
    GameEnd listed;
    std::uint64_t limit = UINT64_MAX;
};

// The traced game of the deal of a tick.
struct Show {
    static constexpr const char* kOption = "--show";
    static constexpr const char* kTakes[] = {"--passes"};
    std::uint32_t tick;
    int passes;
};

// The traced game of a deck a person gives.
struct Deck {
    static constexpr const char* kOption = "--deck";
    static constexpr const char* kTakes[] = {"--passes"};
    std::string file;
    int passes;
};

// The reports of runs over parts of a range, summed.
struct Merge {
    static constexpr const char* kOption = "--merge";
    static constexpr const char* kTakes[] = {"--json", "--svg", "--html", "--output"};
    std::vector<std::string> reports;
    Output output;
};

// What a census would play, said and not played.
struct DryRun {
    Deals deals;
};

}  // namespace kind

using KindOfRun =
    std::variant<kind::Census, kind::List, kind::Show, kind::Deck, kind::Merge, kind::DryRun>;

// The run the command line asks for; none when --help, --version or --bash-completion answered
// it. Throws CLI::ParseError, in words for the user, when it is not one the census can run.
std::optional<KindOfRun> ParseArguments(int argc, char** argv);
