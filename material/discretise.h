#pragma once

#include <cstdint>
#include <string>

#include "material/material.h"

// The name of interval j of a continuous feature: "[lo...hi]", the bounds
// measured from Min and rounded to the nearest integer (a tie to the even one),
// cut to 25 characters.
std::string IntervalName(const TFeature& f, int32_t j);

// The interval number 1..NFeatures of the number x as read, in extended
// precision; above the last interval gives NFeatures, below the first gives 1.
// Max = Min is a Failure (division by zero).
int32_t IntervalNumber(const TFeature& f, double x);

// Cuts continuous feature `feature` into NFeatures named intervals and replaces
// its number in every example of the tables still as read by the interval
// number. Does nothing for a symbolic feature. Handles no failure of its own:
// Max = Min with an example to convert, an interval count outside 1..255 and a
// feature outside 1..FeatureCount are Failures for its caller.
void DiscretiseFeature(TMaterial& m, int32_t feature);

// Cuts every feature (DiscretiseFeature, the learning examples' table first)
// and sets the rule layout: ConditionBits, the sum of the features' value
// counts, and RuleLength; both example tables are no longer as read.
void DiscretiseMaterial(TMaterial& m);
