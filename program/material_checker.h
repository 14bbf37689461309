#pragma once

#include <string>
#include <vector>

// One problem of a material file: the file, its line (0 for the file as a
// whole), the field it concerns ("" for the whole line) and what is wrong.
struct MaterialProblem {
  std::string File;
  long long Line = 0;
  std::string Field;
  std::string Text;
};

// Reads STEM.nam, STEM.dat and STEM.tes by the rules of the program's readers
// and lists every problem they would meet, without stopping at an error count
// and without showing anything; then loads the material as the loader dialog
// does, with a port that records its boxes, so that nothing the load refuses
// goes unlisted. No problem means the material loads cleanly. Nothing is
// written.
std::vector<MaterialProblem> CheckMaterial(const std::string& stem, char decimalSeparator);

// "FILE:LINE: FIELD: text", the line and the field left out where there is none.
std::string ProblemText(const MaterialProblem& p);
