// One game under any rules, played as the program plays it but on plain arrays: the reference
// that the census kernel is held to for rules other than the program's. It keeps no state
// between calls, so any number of threads may use it at once.
#pragma once

#include <cstdint>
#include <string>

#include "outcome.h"
#include "rules.h"

DealOutcome PlayByRules(const std::uint8_t deck[kDeckCards], const Rules& rules);

// How a pass limit is named, on the command line, in reports and in charts: its number, or
// "unlimited" for none.
constexpr const char* kUnlimitedName = "unlimited";
std::string PassesName(int passes);

// "passes 5, hidden 8, slots 8", or "passes unlimited, ...".
std::string Describe(const Rules& rules);
