// How rules are named on the command line, in reports and in charts.
#pragma once

#include <string>

#include "rules.h"

// A pass limit: its number, or "unlimited" for none.
constexpr const char* kUnlimitedName = "unlimited";
std::string PassesName(int passes);

// "passes 5, hidden 8, slots 8", or "passes unlimited, ...".
std::string Describe(const Rules& rules);
