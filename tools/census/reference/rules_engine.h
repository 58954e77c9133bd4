// One game under any rules, played as the program plays it but on plain arrays: the reference
// that the census kernel is held to for rules other than the program's. It keeps no state
// between calls, so any number of threads may use it at once.
#pragma once

#include <cstdint>

#include "outcome.h"
#include "rules.h"

DealOutcome PlayByRules(const std::uint8_t deck[kDeckCards], const Rules& rules);
