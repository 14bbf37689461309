#pragma once

#include <cstdint>
#include <string>

#include "material/material.h"

class UserInterface;
struct LocaleInfo;

// The handlers of the "Load C45 material" dialog; its controls are reached
// through the UserInterface (LoaderMemo1, NamNameE, DatNameE, TesNameE,
// LoaderEdit1, DatMatB, TesMatB, TranslateToAnn).

// Whether `path` is not empty and names a file that can be opened for reading.
bool Exist(const std::string& path, UserInterface& ui);

void LoaderFormCreate(UserInterface& ui);
void NamNameBClick(TMaterial& m, const LocaleInfo& locale, UserInterface& ui);
void DatMatBClick(TMaterial& m, const LocaleInfo& locale, UserInterface& ui);
void TesMatBClick(TMaterial& m, const LocaleInfo& locale, UserInterface& ui);
void ShowNames(const TMaterial& m, UserInterface& ui);

struct LoadCounts {
  int32_t LearnCount = 0;
  int32_t TestCount = 0;
};

// Shows the dialog modally; when it has closed, the counts the tables hold.
LoadCounts LoadMaterial(const TMaterial& m, UserInterface& ui);
