// The example deals of a census's page: the first deals of its range that end each way, found
// by playing the range again until they are all found, and traced as the program plays them.
#pragma once

#include <optional>
#include <vector>

#include "census.h"
#include "census_page.h"

// The deals are played as options say, which are to list none; none are found when the search
// is interrupted.
std::optional<std::vector<Example>> FindExamples(const Counted& census, CensusOptions options);
