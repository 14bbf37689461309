// geseco_tune_files: the work of one `geseco-cli tune` as separate learning
// runs, for timing the two side by side.
//
//   geseco_tune_files STEM OUT_DIR [--folds K] [--inner-folds K2] [--cv-seed S]
//                     [--chosen STEM.tune.csv] OPTION...
//
// Draws the outer and inner folds as tune draws them (the default grid, the
// settings fitted to the material) and writes every inner fold's learning and
// test files, with the lines of STEM.dat they take, into OUT_DIR/run-N/; with
// --chosen, the outer folds' files too, with the point the tune table chose
// for each. Prints one line per run: the arguments of `geseco-cli learn` that
// learn and test that fold on one thread, for `xargs -L 1 geseco-cli`.
// OPTION... are learning options (as "--pop 200") given to every run.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/learn_settings.h"
#include "base/text_file.h"
#include "program/cross_validation.h"
#include "program/tuning.h"

namespace {

int Usage() {
  std::fputs(
      "usage: geseco_tune_files STEM OUT_DIR [--folds K] [--inner-folds K2] [--cv-seed S] "
      "[--chosen STEM.tune.csv] [--NAME VALUE]...\n",
      stderr);
  return 1;
}

// The lines of a learning file that the example reader takes, in order.
std::vector<std::string> TakenLines(const std::string& path, int32_t featureCount) {
  std::ifstream in(path, std::ios::binary);
  LineReader reader(in, true);
  std::vector<std::string> lines;
  std::string line;
  while (reader.Next(line))
    if (static_cast<int64_t>(line.size()) > featureCount && line[0] != '#') lines.push_back(line);
  return lines;
}

// The grid points a tune table chose, per outer fold (1-based; empty: none).
std::vector<CvPoint> ChosenPoints(const std::string& csv, const CvPlan& plan) {
  std::vector<CvPoint> chosen(static_cast<size_t>(plan.Folds) + 1);
  std::ifstream in(csv);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::stringstream row(line);
    for (std::string cell; std::getline(row, cell, ',');) cells.push_back(cell);
    if (cells.size() < plan.Grid.size() + 1) continue;
    const int fold = std::atoi(cells[0].c_str());
    if (fold < 1 || fold > plan.Folds || cells[1].empty()) continue;
    for (size_t g = 0; g < plan.Grid.size(); ++g)
      chosen[static_cast<size_t>(fold)].emplace_back(plan.Grid[g].first, cells[g + 1]);
  }
  return chosen;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string stem = argv[1], out = argv[2];
  TunePlan plan;
  plan.Outer.Stem = stem;
  plan.Outer.Folds = 5;
  std::string chosenCsv;
  for (int i = 3; i + 1 < argc; i += 2) {
    const std::string option = argv[i], value = argv[i + 1];
    if (option == "--folds")
      plan.Outer.Folds = std::atoi(value.c_str());
    else if (option == "--inner-folds")
      plan.InnerFolds = std::atoi(value.c_str());
    else if (option == "--cv-seed")
      plan.Outer.Seed = std::stoull(value);
    else if (option == "--chosen")
      chosenCsv = value;
    else if (option.rfind("--", 0) == 0 && IsLearnSetting(option.substr(2)))
      plan.Outer.Base.emplace_back(option.substr(2), value);
    else
      return Usage();
  }
  CvMaterial material;
  std::string error;
  if (!LoadCvMaterial(stem, false, material, error)) {
    std::fprintf(stderr, "geseco_tune_files: %s\n", error.c_str());
    return 2;
  }
  const std::vector<std::string> lines = TakenLines(stem + ".dat", material.Examples->FeatureCount);
  if (lines.size() != material.Classes.size()) {
    std::fprintf(stderr, "geseco_tune_files: %s.dat: %zu lines taken, %zu examples read\n",
                 stem.c_str(), lines.size(), material.Classes.size());
    return 2;
  }
  // The grid and the fitted settings, as tune takes them.
  const auto examples = static_cast<int32_t>(material.Classes.size());
  std::vector<std::string> given;
  for (const auto& [name, value] : plan.Outer.Base) given.push_back(name);
  plan.Outer.Grid = DefaultTuneGrid(given);
  for (const auto& [name, values] : plan.Outer.Grid) given.push_back(name);
  LearnSettings fitted;
  for (const FittedSetting& f :
       FitSettings(fitted, examples, material.Examples->FeatureCount, given))
    plan.Outer.Base.emplace_back(f.Name, f.Value);
  const std::vector<CvPoint> points = GridPoints(plan.Outer);

  namespace fs = std::filesystem;
  const std::string name = fs::path(stem).filename().string();
  std::ifstream namIn(stem + ".nam", std::ios::binary);
  std::ostringstream names;
  names << namIn.rdbuf();
  int run = 0;
  // One run: the examples `learn` (indices into lines) and `test`, with `point`.
  auto write = [&](const std::vector<size_t>& learn, const std::vector<size_t>& test,
                   const CvPoint& point) {
    const std::string dir = out + "/run-" + std::to_string(run++);
    fs::create_directories(dir);
    std::ofstream(dir + "/" + name + ".nam", std::ios::binary) << names.str();
    std::ofstream dat(dir + "/" + name + ".dat", std::ios::binary);
    for (size_t i : learn) dat << lines[i] << '\n';
    std::ofstream tes(dir + "/" + name + ".tes", std::ios::binary);
    for (size_t i : test) tes << lines[i] << '\n';
    std::string args = "learn " + dir + "/" + name + " --test --threads 1";
    for (const CvPoint* part : {static_cast<const CvPoint*>(&plan.Outer.Base), &point})
      for (const auto& [setting, value] : *part) args += " --" + setting + " " + value;
    std::printf("%s\n", args.c_str());
  };
  // The inner folds of the examples `part` (indices into lines), seed `seed`.
  auto inner = [&](const std::vector<size_t>& part, uint64_t seed) {
    std::vector<int> classes;
    classes.reserve(part.size());
    for (size_t i : part) classes.push_back(material.Classes[i]);
    const std::vector<int> foldOf = AssignFolds(classes, plan.InnerFolds, FoldSeed(seed, 0));
    for (const CvPoint& point : points)
      for (int k = 1; k <= plan.InnerFolds; ++k) {
        std::vector<size_t> learn, test;
        for (size_t j = 0; j < part.size(); ++j) (foldOf[j] == k ? test : learn).push_back(part[j]);
        write(learn, test, point);
      }
  };
  const std::vector<int> outerOf =
      AssignFolds(material.Classes, plan.Outer.Folds, FoldSeed(plan.Outer.Seed, 0));
  const std::vector<CvPoint> chosen =
      chosenCsv.empty() ? std::vector<CvPoint>() : ChosenPoints(chosenCsv, plan.Outer);
  for (int fold = 1; fold <= plan.Outer.Folds; ++fold) {
    std::vector<size_t> part, test;
    for (size_t i = 0; i < outerOf.size(); ++i) (outerOf[i] == fold ? test : part).push_back(i);
    inner(part, InnerSeed(plan.Outer.Seed, fold));
    if (!chosen.empty() && !chosen[static_cast<size_t>(fold)].empty())
      write(part, test, chosen[static_cast<size_t>(fold)]);
  }
  std::vector<size_t> all(lines.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = i;
  inner(all, plan.Outer.Seed);
  return 0;
}
