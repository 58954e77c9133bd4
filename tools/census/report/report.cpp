/*
 * Turns the census's figures into the numbers and phrases that its reports and error messages
 * share.
 */
#include "report.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "rule_names.h"

// Padded with zeros to 16 digits, so 255 gives "00000000000000ff"; ReadReport refuses any other
// length.
std::string DigestText(std::uint64_t digest) {
    return fmt::format("{:016x}", digest);
}

std::uint64_t Wins(const CensusTotals& totals) {
    return totals.endings[static_cast<int>(GameEnd::Won)];
}

std::string WhatWasPlayed(const Played& played) {
    std::string from = std::to_string(played.from), last = std::to_string(played.to - 1);
    if (played.fairSeed && played.from != 0)
        return "fair decks " + from + " .. " + last + " of seed " +
               std::to_string(*played.fairSeed);
    if (played.fairSeed)
        return std::to_string(played.to - played.from) + " fair decks of seed " +
               std::to_string(*played.fairSeed);
    return "the deals of ticks " + from + " .. " + last;
}

std::string PartName(const PartOfWhole& part) {
    return "part " + std::to_string(part.k) + " of " + std::to_string(part.n);
}

std::string WhichPart(const Played& played) {
    return PartName(*played.part) + " of " + WhatWasPlayed(WholeOf(played));
}

// For 50 wins in 100 games this gives about 40.4 to 59.6. The clamps stop rounding from pushing a
// bound past 0 or 100. With no games the divisions give NaN, and since max and min then keep their
// first argument, the interval is 0 to 100.
void WilsonInterval(std::uint64_t wins, std::uint64_t games, double& low, double& high) {
    const double z = 1.959963984540054;
    double n = static_cast<double>(games);
    double p = static_cast<double>(wins) / n;
    double denominator = 1 + z * z / n;
    double centre = (p + z * z / (2 * n)) / denominator;
    double half = z / denominator * std::sqrt(p * (1 - p) / n + z * z / (4 * n * n));
    low = 100 * std::max(0.0, centre - half);
    high = 100 * std::min(1.0, centre + half);
}

std::vector<GameEnd> EndingsOf(const Rules& rules) {
    std::vector<GameEnd> endings;
    for (GameEnd e : {GameEnd::Won, GameEnd::PassLimit, GameEnd::NextCardsHidden, GameEnd::Stuck})
        if (CanEnd(rules, e)) endings.push_back(e);
    return endings;
}

// The decimals fill the inner braces: 3.14159 with 2 gives "3.14".
std::string Fixed(double value, int decimals) {
    return fmt::format("{:.{}f}", value, decimals);
}
