// The report reader's streaming guard: the text of a report, or of a sweep's list of them, parsed
// against the report's table of fields (report_fields.h). Every value is checked where it
// stands, and only the fields a report has are kept, a report at a time; a refusal comes as soon
// as a value does not fit (an unknown field, a field given twice, a container where none
// belongs, too many entries, a long string), so that reading takes time linear in the input and
// memory bounded by the reports.
#pragma once

#include <functional>
#include <string_view>

#include <nlohmann/json.hpp>

// Hands each report's fields to done as its object ends, and says in sweep whether the text was
// a sweep's list. Throws BadInput naming where the text stops fitting, or what done threw, with
// the rule set it was for when the text is a sweep's.
void StreamReports(std::string_view text, const std::function<void(const nlohmann::json&)>& done,
                   bool& sweep);
