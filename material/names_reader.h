#pragma once

#include <cstdint>
#include <istream>
#include <string>

#include "material/material.h"

class UserInterface;
struct LocaleInfo;

// Reads the names file at `path` into the feature table; returns ErrorCount
// (0: read without error; above MaxErrors: the reading stopped there). Lines
// beyond 100 features, values beyond 255 and interval counts beyond 255 are
// reported, counted and left out, so that the tables are never written beyond
// their ends.
int32_t ReadNames(TMaterial& m, const std::string& path, const LocaleInfo& locale,
                  UserInterface& ui);
// The same from an open stream (tests feed strings).
int32_t ReadNamesFrom(TMaterial& m, std::istream& in, const LocaleInfo& locale, UserInterface& ui);

// The routines below count their errors (CountError): called outside a
// reading, the sixth counted error leaves them as ReadingStopped.

// Reads one taken line (it holds a ':') into entry `entry` of the feature table.
void TakeFeatureAndValue(TMaterial& m, int32_t entry, std::string line, const LocaleInfo& locale,
                         UserInterface& ui);

// The number of the value called `name` among the values of `entry`, or 0
// after the box "Attribute name ... not in NAM-file!" (counted).
int32_t ValueOrd(TMaterial& m, int32_t entry, const std::string& name, UserInterface& ui);

// Removes every blank (character 32) from text.
void DeleteBlancs(std::string& text, UserInterface& ui);
