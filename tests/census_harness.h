// Helpers of the tests that run the census as the shipped tool.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "harness.h"

// The census's command, quoted for the shell, with a blank after it for its arguments.
inline const std::string kCensus = "'" PASIANSSI_CENSUS "' ";

// Runs the census with these arguments, under the shell, with this standard input.
RunResult Census(const std::string& arguments, std::string_view input = "");

// The counts of a JSON report, or of each report of a sweep, without what differs from run to
// run and from a merged report: the time, the rate, the kernel, the jobs and how many reports
// were merged.
nlohmann::json Counts(const std::string& json);

// Expects a refusal: this status, nothing on standard output, and one line on standard error
// that says this, in the tool's own words rather than a library's.
void ExpectOneLineRefusal(const RunResult& run, int status, const std::string& says,
                          const std::string& what);
