/*
 * Formats rules as text; Describe words the pass limit through PassesName.
 */
#include "rule_names.h"

std::string PassesName(int passes) {
    // Without this test, the no-limit value would print as a number.
    return passes == kUnlimitedPasses ? kUnlimitedName : std::to_string(passes);
}

std::string Describe(const Rules& rules) {
    return "passes " + PassesName(rules.passes) + ", hidden " + std::to_string(rules.hidden) +
           ", slots " + std::to_string(rules.slots);
}
