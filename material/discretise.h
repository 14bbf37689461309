#pragma once

#include <cstdint>
#include <string>

#include "material/material.h"

// The name of interval j of a continuous feature: "[lo...hi]".
std::string IntervalName(const TFeature& f, int32_t j);

// The interval number 1..NFeatures of the number x as read.
int32_t IntervalNumber(const TFeature& f, double x);

// Cuts continuous feature `feature` into NFeatures named intervals and replaces
// its number in every example of the tables still as read by the interval
// number. Does nothing for a symbolic feature. Handles no failure of its own
// (Max = Min is a Failure for its caller).
void DiscretiseFeature(TMaterial& m, int32_t feature);
