#pragma once

#include <string>

struct TMaterial;

// Why the material cannot be learned from, or "" when it can: names read with
// errors, no feature, a class line that is no list of names, examples read for
// another names file, or more classes, values or rule positions than the tables
// hold. The load command checks it before it changes anything of the material,
// so that a refused load leaves the examples as they were read.
std::string MaterialUnfit(const TMaterial& m);

// A load that was refused or failed may have left a feature table or examples
// that no longer fit the rule layout (ConditionBits, RuleLength) of the last
// successful load. Why the feature table does not fit that layout, or "":
std::string RuleLayoutMismatch(const TMaterial& m);

// Why rules cannot be learned from the material as it stands (what the load
// command refuses, or a feature table that does not fit the layout), or "".
std::string MaterialNotReady(const TMaterial& m);

// A continuous feature whose range is empty, or so wide that its interval
// names cannot be written, cannot be cut into intervals: a Failure naming the
// feature. Checked before any feature is cut, so that no example is left half
// converted (and cut again by the next load).
void CheckRanges(const TMaterial& m);
