#include "material/names_reader.h"

#include "app/guard.h"

int32_t ReadNames(TMaterial&, const std::string&, const LocaleInfo&, UserInterface&) {
  Fail("to be built");
}
int32_t ReadNamesFrom(TMaterial&, std::istream&, const LocaleInfo&, UserInterface&) {
  Fail("to be built");
}
void TakeFeatureAndValue(TMaterial&, int32_t, std::string, const LocaleInfo&, UserInterface&) {}
int32_t ValueOrd(TMaterial&, int32_t, const std::string&, UserInterface&) {
  return 0;
}
void DeleteBlancs(std::string&, UserInterface&) {}
