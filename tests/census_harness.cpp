#include "census_harness.h"

#include <algorithm>

RunResult Census(const std::string& arguments, std::string_view input) {
    return RunCommand(input, kCensus + arguments);
}

nlohmann::json Counts(const std::string& json) {
    nlohmann::json counts = nlohmann::json::parse(json);
    auto strip = [](nlohmann::json& report) {
        for (const char* field : {"seconds", "gamesPerSecond", "kernel", "jobs", "merged"})
            report.erase(field);
    };
    if (counts.is_array())
        std::for_each(counts.begin(), counts.end(), strip);
    else
        strip(counts);
    return counts;
}
