#include "material/loader.h"

#include "app/guard.h"

bool Exist(const std::string&, UserInterface&) {
  return false;
}
void LoaderFormCreate(UserInterface&) {}
void NamNameBClick(TMaterial&, const LocaleInfo&, UserInterface&) {}
void DatMatBClick(TMaterial&, const LocaleInfo&, UserInterface&) {}
void TesMatBClick(TMaterial&, const LocaleInfo&, UserInterface&) {}
void ShowNames(const TMaterial&, UserInterface&) {}
LoadCounts LoadMaterial(const TMaterial& m, UserInterface& ui) {
  ui.ShowLoaderDialog();
  return {m.LearnCount(), m.TestCount()};
}
