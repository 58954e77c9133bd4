// The example deals of a census's page: the first deals of its range that end each way, found
// by playing the range again until they are all found, and traced as the program plays them.
#pragma once

#include <vector>

#include "census_page.h"

std::vector<Example> FindExamples(const Counted& census, const Running& running);
