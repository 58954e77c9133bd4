/*
 * Runs the census through the shell and judges what it printed. Reports are compared as parsed
 * JSON once the fields that vary between runs are gone, refusals by status, streams and wording.
 */
#include "census_harness.h"

#include <algorithm>

#include <gtest/gtest.h>

RunResult Census(const std::string& arguments, std::string_view input) {
    return RunCommand(input, kCensus + arguments);
}

nlohmann::json Counts(const std::string& json) {
    nlohmann::json counts = nlohmann::json::parse(json);
    auto strip = [](nlohmann::json& report) {
        // Erasing a key that is absent does nothing, so reports that carry only some of these
        // fields still compare.
        for (const char* field : {"seconds", "gamesPerSecond", "kernel", "jobs", "merged"})
            report.erase(field);
    };
    if (counts.is_array())
        std::for_each(counts.begin(), counts.end(), strip);
    else
        strip(counts);
    return counts;
}

void ExpectOneLineRefusal(const RunResult& run, int status, const std::string& says,
                          const std::string& what) {
    EXPECT_EQ(run.status, status) << what << ": " << run.err;
    EXPECT_EQ(run.out, "") << what;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << what << ": " << run.err;
    EXPECT_NE(run.err.find(says), std::string::npos) << what << ": " << run.err;
    // nlohmann's exceptions open with a bracketed id such as [json.exception.parse_error.101].
    EXPECT_EQ(run.err.find("] "), std::string::npos) << what << ": a library's own words";
}
