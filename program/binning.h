#pragma once

#include <string>
#include <utility>
#include <vector>

// Cut points that turn a continuous feature into ranges: a value x falls into
// range number (count of cuts <= x), so k cuts give k + 1 ranges. Every cut
// lies above the least value and at or below the greatest, and is a short
// decimal near the middle of its two neighbouring values.

// `bins` ranges of equal width between min and max.
std::vector<double> WidthCuts(double min, double max, int bins);

// `bins` ranges holding about as many of `values` each; fewer when values
// repeat.
std::vector<double> FrequencyCuts(std::vector<double> values, int bins);

// Fayyad and Irani's recursive entropy cuts of (value, class) pairs, each cut
// kept only when its information gain passes the minimum description length
// criterion. Classes are numbered 0..classCount-1.
std::vector<double> MdlCuts(std::vector<std::pair<double, int>> examples, int classCount);

// The middle of lo and hi (lo < hi) rounded to the fewest significant digits
// that keep it above lo and at or below hi.
double ShortCut(double lo, double hi);

// The names a continuous range gets when binned, from its cut points: "<a",
// "a~b", ..., ">=z", the numbers in their shortest form with `separator`;
// "all" without a cut.
std::vector<std::string> RangeNames(const std::vector<double>& cuts, char separator);
