#pragma once

#include <string>

#include "material/material.h"

struct Program;
class UserInterface;

// A load that was refused or failed may have left a feature table or examples
// that no longer fit the rule layout (ConditionBits, RuleLength) of the last
// successful load. Why the feature table does not fit that layout, or "":
std::string RuleLayoutMismatch(const TMaterial& m);
// Why rules cannot be learned from the material as it stands (what the load
// command refuses, or a feature table that does not fit the layout), or "".
std::string MaterialNotReady(const TMaterial& m);

// Fills ClassFraction[1..ClassCount] from the learning examples.
void CountClassFractions(TMaterial& m);

// "Load C45 Material".
void LoadNamesBClick(Program& p, UserInterface& ui);
