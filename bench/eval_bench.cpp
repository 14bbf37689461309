// geseco_eval_bench: the cost of evaluating one bred generation.
//
//   geseco_eval_bench DATASETS_DIR [NAME...]
//
// For each material (the named data sets of DATASETS_DIR, default connect4,
// adult and skin, plus a generated material of 300000 examples and 40
// features), a population of 500 is generated from seed 1, evaluated, sorted
// and bred once; then the 200 new elements are counted over and over by the
// plain evaluation (ApplyRule per example and element), by the bit-parallel
// evaluator on one thread, on two, and on every core. Prints the best time of
// each and the ratios, measured side by side in this one run.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/number_format.h"
#include "bench/console_ui.h"
#include "learner/breeding.h"
#include "learner/fast_eval.h"
#include "learner/fitness.h"
#include "material/loader.h"
#include "program/load_command.h"
#include "program/program.h"

namespace {

class SilentUi : public ConsoleUi {
 public:
  void AddLine(Memo, const std::string&) override {}
  void ClearMemo(Memo) override {}
};

// A symbolic material whose class depends on a few features, with noise.
void WriteGenerated(const std::string& stem, int examples, int features) {
  std::FILE* nam = std::fopen((stem + ".nam").c_str(), "wb");
  std::fputs("yes, no, maybe.\n", nam);
  for (int f = 1; f <= features; ++f) {
    std::fprintf(nam, "f%d:", f);
    const int values = 2 + f % 4;
    for (int v = 1; v <= values; ++v) std::fprintf(nam, " v%d%s", v, v < values ? "," : ".\n");
  }
  std::fclose(nam);
  RandomGenerator g;
  g.RandomState = 42;
  for (const char* ext : {".dat", ".tes"}) {
    std::FILE* out = std::fopen((stem + ext).c_str(), "wb");
    const int n = ext[1] == 'd' ? examples : 1000;
    for (int e = 0; e < n; ++e) {
      int score = 0;
      for (int f = 1; f <= features; ++f) {
        const int v = 1 + g.RandomInt(2 + f % 4);
        if (f <= 3) score += v;
        std::fprintf(out, "v%d,", v);
      }
      const int c = g.RandomInt(10) == 0 ? g.RandomInt(3) : score % 3;
      std::fputs(c == 0 ? "yes\n" : c == 1 ? "no\n" : "maybe\n", out);
    }
    std::fclose(out);
  }
}

double Seconds(const std::function<void()>& body, int repeats) {
  double best = 1e30;
  for (int i = 0; i < repeats; ++i) {
    const auto start = std::chrono::steady_clock::now();
    body();
    best = std::min(
        best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

void Measure(const std::string& name, const std::string& stem) {
  auto program = std::make_unique<Program>();
  Program& p = *program;
  p.Locale.DateTimeNow = CLocaleDateTimeNow;
  SilentUi ui;
  ui.Files[{FileDialog::LoaderOpenDialog1, 1}] = stem + ".nam";
  ui.LoaderScript = [&] { NamNameBClick(p.Material, p.Locale, ui); };
  LoadNamesBClick(p, ui);
  if (p.Material.RuleLength == 0) {
    std::printf("%-12s could not be loaded\n", name.c_str());
    return;
  }
  const bool manyFeatures = p.Material.FeatureCount > 20;
  ui.SetText(Edit::BitStringChanceE, manyFeatures ? "0.8" : "0.5");
  ui.SetText(Edit::MinCoveringE, std::to_string(std::max(1, p.Material.LearnCount() / 50)));
  InitParameters(p.Params, p.Random, p.Locale, ui);

  // A realistic population: random, evaluated, sorted, bred once.
  Population& pop = p.Populations;
  PrepareEmptyPopulation(pop, p.Params.PopSize, p.Log, ui);
  const LearnerContext cx = p.Learner(ui);
  GenerateRandomPop(pop, cx, p.Rules.DefaultClass);
  CalculatePopFitness(pop, cx, 1);
  SortPopulation(pop, p.Params.PopSize, ui);
  const int32_t keep = RoundHalfEven(p.Params.PopSize * 0.6L);
  UpdatePop(pop, cx, keep);
  const int32_t from = keep + 1, to = p.Params.PopSize;
  auto clear = [&] {
    for (int32_t k = from; k <= to; ++k) pop.Pop[k]->OK = pop.Pop[k]->Match = 0;
  };
  std::vector<std::pair<int32_t, int32_t>> expected;
  clear();
  CountPopulationReference(pop, p.Material, from, to);
  for (int32_t k = from; k <= to; ++k) expected.emplace_back(pop.Pop[k]->OK, pop.Pop[k]->Match);

  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const double plain = Seconds(
      [&] {
        clear();
        CountPopulationReference(pop, p.Material, from, to);
      },
      3);
  double fast[3];
  const int threads[3] = {1, 2, cores};
  bool agree = true;
  for (int i = 0; i < 3; ++i) {
    // Without the count cache: every repetition counts the same rules, which
    // the cache would find from the second on.
    FastEvaluator evaluator(threads[i], false);
    evaluator.Index(p.Material);
    fast[i] = Seconds(
        [&] {
          clear();
          evaluator.Count(pop, from, to);
        },
        10);
    for (int32_t k = from; k <= to; ++k)
      agree = agree && expected[k - from] == std::make_pair(pop.Pop[k]->OK, pop.Pop[k]->Match);
  }
  std::printf(
      "%-12s %7d ex %3d feat | plain %8.2f ms | fast 1 thread %7.3f ms (x%6.1f) | "
      "2 threads x%4.2f | %d threads x%5.2f | %s\n",
      name.c_str(), p.Material.LearnCount(), p.Material.FeatureCount, plain * 1e3, fast[0] * 1e3,
      plain / fast[0], fast[0] / fast[1], cores, fast[0] / fast[2],
      agree ? "counts agree" : "COUNTS DIFFER");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: geseco_eval_bench DATASETS_DIR [NAME...]\n", stderr);
    return 2;
  }
  const std::string datasets = argv[1];
  std::vector<std::string> names;
  for (int i = 2; i < argc; ++i) names.push_back(argv[i]);
  if (names.empty()) names = {"connect4", "adult", "skin", "generated"};
  const auto scratch = std::filesystem::temp_directory_path() / "geseco-eval-bench";
  std::filesystem::create_directories(scratch);
  for (const std::string& name : names) {
    const std::string stem = (scratch / name).string();
    if (name == "generated") {
      WriteGenerated(stem, 300000, 40);
    } else {
      for (const char* ext : {".nam", ".dat", ".tes"})
        std::filesystem::copy_file(datasets + "/" + name + "/" + name + ext, stem + ext,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    Measure(name, stem);
  }
  std::filesystem::remove_all(scratch);
  return 0;
}
