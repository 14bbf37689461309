// Learns rules from material and tests them, through the core library.
#include <cstdio>

#include "program/learn.h"
#include "program/material_source.h"

int main(int argc, char** argv) {
  if (argc != 2) return 1;
  // A stem (STEM.nam, STEM.dat, STEM.tes), or X.arff, X.csv, X.names.
  LoadedMaterial material = ReadMaterial(argv[1], ImportOptions());
  if (!material.Ok()) return std::fprintf(stderr, "%s\n", material.Error.Text().c_str()), 2;
  LearnSettings settings;
  settings.MinCovering = 5;
  const LearnResult learnt = Learn(*material.Material, settings);
  if (!learnt.Ok()) return std::fprintf(stderr, "%s\n", learnt.Error.Text().c_str()), 2;
  const Evaluation test = Test(*learnt.Rules, *material.Material);
  std::printf("%d rules, %d of %d test examples right (%.2f%%)\n", learnt.Rules->RuleSetCount,
              test.Correct, test.Examples, test.Score());
}
