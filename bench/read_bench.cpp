// Reading speed of the example reader against a plain std::getline pass over
// the same file, on three large real data sets (skin, adult, connect4) and on
// generated files.
// At the end each reader's MB/s is given as a ratio of the getline pass.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "base/locale_info.h"
#include "bench/console_ui.h"
#include "material/example_reader.h"
#include "material/names_reader.h"

namespace {

namespace fs = std::filesystem;

const LocaleInfo kLocale{'.', nullptr};

// A scratch folder for the run's copies and generated files.
const fs::path& ScratchDir() {
  // The lambda runs on the first call only, so each later caller gets the same folder. mkdtemp
  // writes the unique suffix over the X's in place, which is why it is handed the string's own
  // buffer and the path is built from that string afterwards.
  static const fs::path dir = [] {
    std::string pattern = (fs::temp_directory_path() / "geseco-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    return fs::path(pattern);
  }();
  return dir;
}

struct Material {
  std::string Names;
  std::string Dat;
  // The size of Dat alone. Both readers report their speed against it, so their MB/s can be
  // compared directly.
  int64_t Bytes = 0;
};

// The real data sets, a folder outside the repository.
fs::path SetDir(const std::string& name) {
  return fs::path(GESECO_DATASETS_DIR) / name;
}

// A real set's names and learning file, copied to the scratch folder.
const Material& RealSet(const std::string& name) {
  // The library may call a benchmark function several times while it settles on an iteration
  // count; the map makes the copy happen once per set. References into a std::map survive later
  // insertions, so a returned one stays good for the whole run.
  static std::map<std::string, Material> copied;
  auto it = copied.find(name);
  if (it != copied.end()) return it->second;
  const fs::path from = SetDir(name);
  Material s;
  s.Names = (ScratchDir() / (name + ".nam")).string();
  s.Dat = (ScratchDir() / (name + ".dat")).string();
  fs::copy_file(from / (name + ".nam"), s.Names, fs::copy_options::overwrite_existing);
  fs::copy_file(from / (name + ".dat"), s.Dat, fs::copy_options::overwrite_existing);
  s.Bytes = static_cast<int64_t>(fs::file_size(s.Dat));
  return copied.emplace(name, s).first->second;
}

// 10 symbolic features of 3 values and 10 continuous ones, two classes.
const Material& Generated(int lines) {
  static std::map<int, Material> made;
  auto it = made.find(lines);
  if (it != made.end()) return it->second;
  Material g;
  // The names file is the same for every size and is simply rewritten, while each line count gets
  // its own .dat, such as gen75000.dat.
  g.Names = (ScratchDir() / "gen.nam").string();
  g.Dat = (ScratchDir() / ("gen" + std::to_string(lines) + ".dat")).string();
  {
    // The enclosing block closes the stream, so the names are on disk before a reader opens them.
    std::ofstream nam(g.Names, std::ios::binary);
    nam << "good, bad.\r\n";
    for (int f = 1; f <= 10; ++f) nam << "s" << f << ": red, green, blue.\r\n";
    for (int f = 1; f <= 10; ++f) nam << "c" << f << ": continuous, 0, 1000, 10.\r\n";
  }
  std::ofstream dat(g.Dat, std::ios::binary);
  const char* colours[] = {"red", "green", "blue"};
  uint32_t state = 12345;
  // A linear congruential step in uint32_t, wrapping modulo 2^32. The fixed start gives the same
  // file on every run.
  auto next = [&] { return state = state * 134775813u + 1u; };
  std::string line;
  for (int i = 0; i < lines; ++i) {
    line.clear();
    for (int f = 1; f <= 10; ++f) (line += colours[next() % 3]) += ',';
    for (int f = 1; f <= 10; ++f) {
      // A value in thousandths, from 0 to 999999. Adding 1000 and cutting the first digit keeps
      // the leading zeros: 5007 gives "5", then 1007 cut to "007", so 5.007. The largest is
      // 999.999, inside the 0 to 1000 declared in the names file.
      const uint32_t v = next() % 1000000;
      (line += std::to_string(v / 1000) + '.' + std::to_string(1000 + v % 1000).substr(1)) += ',';
    }
    // Multiplier and increment are both odd, so the lowest bit flips on each draw. A line takes 21
    // draws, an odd number, so the classes alternate, starting with bad.
    line += (next() & 1) ? "good\r\n" : "bad\r\n";
    dat << line;
  }
  // Flushes what is still buffered; file_size would otherwise come out short and lower the
  // reported speed.
  dat.close();
  g.Bytes = static_cast<int64_t>(fs::file_size(g.Dat));
  return made.emplace(lines, g).first->second;
}

// The names are read once, outside the timed loop, so only ReadDat is measured. The same TMaterial
// is read into on every iteration.
void ReadWithReader(benchmark::State& state, const Material& material) {
  TMaterial m;
  ConsoleUi ui;
  if (ReadNames(m, material.Names, kLocale, ui) != 0) state.SkipWithError("names file");
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
    if (ReadDat(m, material.Dat, kLocale, ui) != 0) state.SkipWithError("learning file");
    benchmark::DoNotOptimize(m.LearnCount());
  }
  // The library turns this total into the bytes_per_second counter that RatioReporter collects.
  state.SetBytesProcessed(state.iterations() * material.Bytes);
  state.counters["examples"] = m.LearnCount();
}

void ReadWithGetline(benchmark::State& state, const Material& material) {
  int64_t lines = 0;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
    // Opened anew on each iteration, so the cost of opening belongs to the measured pass.
    std::ifstream in(material.Dat, std::ios::binary);
    std::string line;
    lines = 0;
    while (std::getline(in, line)) ++lines;
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(state.iterations() * material.Bytes);
  state.counters["lines"] = static_cast<double>(lines);
}

void BM_ReadDat_Skin(benchmark::State& s) {
  ReadWithReader(s, RealSet("skin"));
}
void BM_Getline_Skin(benchmark::State& s) {
  ReadWithGetline(s, RealSet("skin"));
}
void BM_ReadDat_Adult(benchmark::State& s) {
  ReadWithReader(s, RealSet("adult"));
}
void BM_Getline_Adult(benchmark::State& s) {
  ReadWithGetline(s, RealSet("adult"));
}
void BM_ReadDat_Connect4(benchmark::State& s) {
  ReadWithReader(s, RealSet("connect4"));
}
void BM_Getline_Connect4(benchmark::State& s) {
  ReadWithGetline(s, RealSet("connect4"));
}
void BM_ReadDat_Generated(benchmark::State& s) {
  // range(0) is the line count given by Arg at registration.
  ReadWithReader(s, Generated(static_cast<int>(s.range(0))));
}
void BM_Getline_Generated(benchmark::State& s) {
  ReadWithGetline(s, Generated(static_cast<int>(s.range(0))));
}

BENCHMARK(BM_ReadDat_Skin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Getline_Skin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDat_Adult)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Getline_Adult)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadDat_Connect4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Getline_Connect4)->Unit(benchmark::kMillisecond);
// Three sizes show that the time grows linearly with the file.
BENCHMARK(BM_ReadDat_Generated)
    ->Arg(75000)
    ->Arg(150000)
    ->Arg(300000)
    ->Unit(benchmark::kMillisecond);
// The sizes have to match those of BM_ReadDat_Generated, because Summary pairs the two by name,
// size included.
BENCHMARK(BM_Getline_Generated)
    ->Arg(75000)
    ->Arg(150000)
    ->Arg(300000)
    ->Unit(benchmark::kMillisecond);

// Keeps each run's bytes per second, to set the readers against getline.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Notes the speeds, then hands the runs on so the usual console table still appears. A later run
  // of the same name replaces the earlier speed.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const auto it = run.counters.find("bytes_per_second");
      if (it != run.counters.end()) speed_[run.benchmark_name()] = it->second;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Summary() const {
    std::printf("\nreader MB/s as a share of a plain std::getline pass over the same file:\n");
    for (const auto& [name, speed] : speed_) {
      if (name.find("BM_ReadDat_") != 0) continue;
      std::string plain = name;
      // 11 is the length of "BM_ReadDat_": BM_ReadDat_Generated/75000 becomes
      // BM_Getline_Generated/75000. The same offset below prints just Generated/75000.
      plain.replace(0, 11, "BM_Getline_");
      const auto it = speed_.find(plain);
      // A benchmark filter on the command line can leave out the getline partner; such a reader
      // gets no ratio line.
      if (it == speed_.end()) continue;
      std::printf("  %-32s %8.1f MB/s  getline %8.1f MB/s  ratio %.3f\n", name.c_str() + 11,
                  speed / 1e6, it->second / 1e6, speed / it->second);
    }
  }

 private:
  std::map<std::string, double> speed_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // With an error_code, is_regular_file answers false for an absent path instead of throwing.
  std::error_code missing;
  for (const char* name : {"skin", "adult", "connect4"}) {
    const fs::path dir = SetDir(name);
    if (!fs::is_regular_file(dir / (std::string(name) + ".nam"), missing) ||
        !fs::is_regular_file(dir / (std::string(name) + ".dat"), missing)) {
      std::fprintf(stderr,
                   "geseco_read_bench: the %s data set is not at %s (%s.nam, %s.dat);\n"
                   "configure with -DGESECO_DATASETS_DIR=FOLDER to point at the real data sets.\n",
                   name, dir.c_str(), name, name);
      // ScratchDir has not been called yet, so there is no folder to remove on this way out.
      return 1;
    }
  }
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Has to follow the run, which is what fills the speeds.
  reporter.Summary();
  benchmark::Shutdown();
  std::error_code ec;
  // The error_code keeps a failed removal from throwing, so it does not change the exit status.
  fs::remove_all(ScratchDir(), ec);
  return 0;
}
