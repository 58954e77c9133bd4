// The census's command line: what to play, by which rules, what to write, and how to run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "census.h"

// A whole number, or a range "first..last" of them; both ends included.
struct Span {
    int first, last;
};

struct Arguments {
    Played played;  // the rules of a sweep's first rule set
    Span hidden{kProgramRules.hidden, kProgramRules.hidden};
    Span slots{kProgramRules.slots, kProgramRules.slots};
    std::vector<std::string> merge;
    std::optional<GameEnd> listed;
    std::uint64_t limit = UINT64_MAX;
    std::optional<std::uint32_t> show;
    std::string deck;
    bool bench = false;
    bool json = false;
    std::string output = "-";  // where the report goes: "-" for standard output
    std::string svg;
    std::string checkpoint;
    bool quiet = false;
    Running running;  // --jobs, and --verify as a check of every deal
    bool dryRun = false;
};

// A range of slots or hidden cards plays every rule set of it.
bool IsSweep(const Arguments& args);

// Reads the command line into args; false when --help or --version answered it. Throws
// CLI::ParseError, in words for the user, when it is not one the census can run.
bool ParseArguments(int argc, char** argv, Arguments& args);
