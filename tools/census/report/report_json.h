// One rule set's report as the JSON writer builds it, before it is written: what the reader
// compares a report it reads with.
#pragma once

#include <nlohmann/json.hpp>

#include "report_view.h"

nlohmann::ordered_json ReportJson(const RuleSetView& view);
