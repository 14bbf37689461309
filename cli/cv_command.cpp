// geseco-cli cv, sweep and collect: cross-validation of the learning settings,
// on the cores of this machine or as a job file for GNU parallel or Slurm.

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>

#include "base/atomic_file.h"
#include "base/core_port.h"
#include "cli/command.h"
#include "program/cross_validation.h"
#include "program/tuning.h"
#include "ruleset/rule_file.h"

namespace {

// Set by the first Ctrl-C; the second one ends the program at once.
std::atomic<bool> interrupted{false};

// Does no more than an atomic store and a reset of the handler, because little else is allowed
// inside a signal handler. The reset covers just the signal that arrived: a second Ctrl-C kills
// the program, while a SIGTERM after a Ctrl-C still comes through here once.
extern "C" void OnInterrupt(int signal) {
  interrupted = true;
  std::signal(signal, SIG_DFL);
}

// SIGINT, SIGTERM and SIGHUP alike stop the runs under way after their
// generation and keep the finished ones.
void CatchStops() {
  // Called after the material is loaded, so a Ctrl-C while loading still ends the program
  // directly. From here on a stop is noticed by whoever is given &interrupted.
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, OnInterrupt);
}

// The most runs of one cv or sweep.
constexpr int64_t kMostRuns = 1000000;
// A Slurm job array of a job file: at most this many tasks, each of about
// this many seconds.
constexpr int kMostTasks = 1000;
constexpr double kTaskSeconds = 60;

// One set of options serves cv, sweep, tune, the single jobs of a job file and the plan read back
// by collect. EmitJobs, when not empty, makes the command write job files instead of running; a
// non-empty Only (cv, sweep) or an Outer of 0 or more (tune) makes it carry out one job and write
// Result.
struct CvOptions {
  CvPlan Plan;
  // For an ARFF, CSV or C4.5 input: the importer's options.
  ImportOptionTexts Import;
  // The raw --grid texts, from the command line or from plan.txt. They have no effect until
  // ParseGrid has turned them into Plan.Grid.
  std::vector<std::string> GridTexts;
  // 0 stands for the number of cores, worked out when the runs start.
  int Jobs = 0;
  bool Quiet = false;
  std::string EmitJobs;
  // Runs per array task of the job file's Slurm script (0: from the time of
  // one run), and the tasks the scheduler may run at once.
  int RunsPerTask = 0;
  bool NoWait = false;
  int TaskLimit = 64;
  // One run of a job file: "REPEAT:FOLD", its point and its result file.
  std::string Only;
  int Point = 0;
  std::string Result;
  // Also true for tune, so code that must tell the two apart has to test Tune first, as PlanText
  // does.
  bool Sweep = false;
  // tune: its inner folds, and for one job of its job file the outer fold it
  // runs (0: the choice over all the examples; -1: not a job).
  bool Tune = false;
  int InnerFolds = 3;
  int Outer = -1;
  bool Stats = false;
};

// The pace of the runs for --stats: runs per second of wall time, and the
// processor time the process took against what its workers could have had.
class RunStats {
 public:
  // The processor time already used, for instance to load the material, is noted here so that Say
  // can subtract it.
  RunStats() : start_(std::chrono::steady_clock::now()), cpuStart_(CpuSeconds()) {}

  // `same` of the `runs` were found to be another point's run.
  void Say(int runs, int same, int workers) const {
    // With 40 runs in 10 s of wall time on 8 workers and 60 s of processor time, usable is 80 s,
    // which gives 4.0 runs per second and 75.0%. Both divisions are guarded against a zero time.
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const double cpu = CpuSeconds() - cpuStart_;
    const double usable = wall * std::max(workers, 1);
    Complain(std::to_string(runs) + " runs in " + FixedText(wall, 2) + " s (" +
             std::to_string(same) + " of them the run of a point with another minimum fitness): " +
             FixedText(wall > 0 ? runs / wall : 0, 1) + " runs per second; processor time " +
             FixedText(cpu, 2) + " s, " + FixedText(usable > 0 ? 100 * cpu / usable : 0, 1) +
             "% of " + std::to_string(std::max(workers, 1)) + " workers' wall time");
  }

 private:
  // RUSAGE_SELF adds up the threads of the process, so the workers are counted; user and system
  // time are summed.
  static double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) {
      return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
  }

  std::chrono::steady_clock::time_point start_;
  double cpuStart_;
};

// `text` as one word of a shell command line.
std::string Quoted(const std::string& text) {
  // A word made up of these characters alone means nothing special to a shell and stays readable.
  // The empty text must be quoted, or the argument would vanish from the command line.
  const bool plain = !text.empty() && text.find_first_not_of(
                                          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                          "0123456789._/=:,+-") == std::string::npos;
  if (plain) return text;
  std::string quoted = "'";
  // Within single quotes a shell has no escape, so a quote is written by closing the string,
  // adding an escaped quote and opening it again: it's becomes 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string Duration(double seconds) {
  const long long s = std::llround(seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld", s / 60, s % 60);
  return text;
}

// The progress of the runs on standard error, from the first second: runs
// done of all, runs under way, generations counted across them, the time
// elapsed and the time left (the mean finished run times the rounds of
// `workers` runs still to go). On a terminal a bar redrawn in place twice a
// second; otherwise a line after the first second, then every ten seconds,
// and the last one when the runs are over.
class Progress {
 public:
  // `counts` is kept by reference and read from the ticker thread, so it must outlive this object;
  // the callers declare it first. The thread starts in the body, when the mutex, the condition
  // variable and over_ have been initialised.
  Progress(bool quiet, int total, int workers, const CvCounts& counts)
      : quiet_(quiet),
        terminal_(::isatty(2) == 1),
        total_(total),
        workers_(std::max(workers, 1)),
        counts_(counts),
        start_(std::chrono::steady_clock::now()) {
    if (!quiet_) ticker_ = std::thread([this] { Tick(); });
  }
  ~Progress() { End(); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // The runs are over (or stopped): the last line, once.
  void End() {
    // No joinable ticker means either quiet or already ended, so the destructor may call End again
    // after an explicit call without printing a second last line.
    if (!ticker_.joinable()) return;
    {
      // over_ is set under the mutex that Tick waits with, so the ticker cannot miss the change
      // between testing it and going to sleep.
      std::lock_guard<std::mutex> lock(mutex_);
      over_ = true;
    }
    wake_.notify_all();
    ticker_.join();
    // Runs after the join, so this line cannot mix with one from the ticker, and it shows the
    // final counts.
    Show();
    if (terminal_) std::fputc('\n', stderr);
    std::fflush(stderr);
  }

 private:
  void Tick() {
    std::unique_lock<std::mutex> lock(mutex_);
    // `next` is a time since the start, not a pause, so delays do not add up: lines are due at 1,
    // 11, 21 s, and the bar at 0.5, 1.0, 1.5 s. The short wait below merely checks whether the
    // next one is due.
    double next = terminal_ ? 0.5 : 1.0;
    while (!over_) {
      if (wake_.wait_for(lock, std::chrono::milliseconds(100), [this] { return over_; })) break;
      if (Elapsed() < next) continue;
      Show();
      next += terminal_ ? 0.5 : 10.0;
    }
  }

  void Show() {
    // Finished is read before Started. As long as a run is counted as started before it is counted
    // as finished, the difference cannot drop below zero while other threads go on counting.
    const int done = counts_.Finished.load(), running = counts_.Started.load() - done;
    const double elapsed = Elapsed();
    std::string left = "--:-- left";
    if (done > 0) {
      // With 100 runs, 30 done, 8 workers and a mean of 12.5 s, the 70 runs left need (70 + 7) / 8
      // = 9 rounds, so 112.5 s are left, shown as 1:53. Until a run has finished there is no mean,
      // and the dashes stay.
      const double mean = static_cast<double>(counts_.FinishedMicros.load()) / 1e6 / done;
      const int rounds = (total_ - done + workers_ - 1) / workers_;
      left = Duration(mean * rounds) + " left";
    }
    const std::string counts = std::to_string(done) + "/" + std::to_string(total_) + " runs, " +
                               std::to_string(running) + " running, " +
                               std::to_string(counts_.Generations.load()) + " generations, " +
                               Duration(elapsed) + " elapsed, " + left;
    if (terminal_) {
      constexpr int width = 30;
      // Integer division keeps the bar from looking full too early: 30 of 100 runs fill 9 of the
      // 30 places, and 30 are reached only when done equals total_. An empty plan shows a full bar
      // instead of dividing by zero.
      const int filled = total_ > 0 ? done * width / total_ : width;
      std::fprintf(stderr, "\r[%s%s] %s ", std::string(static_cast<size_t>(filled), '#').c_str(),
                   std::string(static_cast<size_t>(width - filled), ' ').c_str(), counts.c_str());
    } else {
      std::fprintf(stderr, "geseco-cli: %s\n", counts.c_str());
    }
    std::fflush(stderr);
  }

  double Elapsed() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

  bool quiet_;
  bool terminal_;
  int total_;
  int workers_;
  const CvCounts& counts_;
  std::chrono::steady_clock::time_point start_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool over_ = false;
  std::thread ticker_;
};

// `path` must not be empty, because WriteOutput takes an empty one to mean standard output.
// WriteOutput has already complained when this gives false.
bool WriteFile(const std::string& path, const std::string& text) {
  return WriteOutput(text, path) == 0;
}

// Must come before GridPoints or a count of the runs, since both work from Plan.Grid. It stops at
// the first bad text, and the grid options before it are then already in the plan.
bool ParseGrid(CvOptions& o) {
  for (const std::string& text : o.GridTexts) {
    std::string error;
    if (!AddGridOption(o.Plan, text, error)) {
      Complain("--grid " + error);
      return false;
    }
  }
  return true;
}

// The command line options that give `plan` with `point`, without the command.
std::string PlanArguments(const CvPlan& plan, const CvPoint& point,
                          const std::vector<std::pair<std::string, std::string>>& imports) {
  // --folds is written even when it has its default, because the defaults of cv and tune differ.
  std::string args = Quoted(plan.Stem) + " --folds " + std::to_string(plan.Folds);
  if (plan.Repeats != 1) args += " --repeat " + std::to_string(plan.Repeats);
  args += " --cv-seed " + std::to_string(plan.Seed);
  if (plan.Pool) args += " --pool";
  if (plan.UseDefault) args += " --usedefault";
  for (const auto& [option, value] : imports)
    args += " " + option + (value.empty() ? "" : " " + Quoted(value));
  // The base goes in first and the point second, so a setting in both takes the point's value:
  // base mincover=2 with point mincover=5 gives a single --mincover 5. The loop over
  // LearnSettingInfos then fixes the order and leaves out names it does not list.
  std::map<std::string, std::string> settings;
  for (const CvPoint* part : {&plan.Base, &point})
    for (const auto& [name, value] : *part) settings[name] = value;
  for (const LearnSettingInfo& option : LearnSettingInfos()) {
    const auto it = settings.find(option.Name);
    if (it != settings.end()) args += " --" + it->first + " " + Quoted(it->second);
  }
  return args;
}

// --- The result file of one run of a job file, and the plan beside it.

std::string ResultText(int index, const CvRunResult& r) {
  std::string text =
      "geseco-cv-result\nindex " + std::to_string(index) + "\nok " + (r.Ok ? "1" : "0") +
      "\nerror " + r.Error + "\nlearn " + std::to_string(r.LearnCount) + "\ntest " +
      std::to_string(r.TestCount) + "\ncorrect " + std::to_string(r.Correct) + "\nrules " +
      std::to_string(r.Rules) + "\nseconds " + FixedText(r.Seconds, 3) + "\nconfusion";
  // The counts go on one line in the order of the vector; ReadResultLines takes numbers from it
  // until none is left, so no length needs to be stored.
  for (int64_t n : r.Confusion) text += " " + std::to_string(n);
  return text + "\n";
}

// The lines of a result after its first.
bool ReadResultLines(std::istream& in, int& index, CvRunResult& r);

// Checks the heading and leaves the rest to ReadResultLines. The two are separate because
// ReadTuneResult meets the same block inside a tune file, where it has already read the heading
// itself.
bool ReadResult(const std::string& path, int& index, CvRunResult& r) {
  std::ifstream in(path);
  std::string line;
  if (!std::getline(in, line) || line != "geseco-cv-result") return false;
  return ReadResultLines(in, index, r);
}

// Starts from an empty result, so nothing of an earlier file remains in `r`. Done is set because a
// result is written only for a run that ended; whether it succeeded is in Ok. Keys that are not
// known are passed over, and the one required key is index: without it the index stays -1 and the
// result is refused.
bool ReadResultLines(std::istream& in, int& index, CvRunResult& r) {
  std::string line;
  index = -1;
  r = CvRunResult();
  r.Done = true;
  while (std::getline(in, line)) {
    // The value is the rest of the line after the first blank, so an error text keeps its own
    // blanks. A line without a blank is a key with an empty value.
    const size_t blank = line.find(' ');
    const std::string key = line.substr(0, blank);
    const std::string value = blank == std::string::npos ? "" : line.substr(blank + 1);
    std::istringstream number(value);
    if (key == "index")
      number >> index;
    else if (key == "ok")
      r.Ok = value == "1";
    else if (key == "error")
      r.Error = value;
    else if (key == "learn")
      number >> r.LearnCount;
    else if (key == "test")
      number >> r.TestCount;
    else if (key == "correct")
      number >> r.Correct;
    else if (key == "rules")
      number >> r.Rules;
    else if (key == "seconds")
      number >> r.Seconds;
    else if (key == "confusion")
      for (int64_t n = 0; number >> n;) r.Confusion.push_back(n);
  }
  return index >= 0;
}

// Why a result read from a file cannot be the run of a fold of `learn`
// learning and `test` test examples (`known` of them of a class of the names
// file) of `classes` classes, or "".
std::string Implausible(const CvRunResult& r, int learn, int test, int known, int classes) {
  // Checked for failed runs too, since a wrong fold size shows that the file belongs to other
  // material or another plan. The remaining checks need counts that a failed run need not have.
  if (r.LearnCount != learn || r.TestCount != test)
    return "its fold has " + std::to_string(learn) + " learning and " + std::to_string(test) +
           " test examples, the file " + std::to_string(r.LearnCount) + " and " +
           std::to_string(r.TestCount);
  if (!r.Ok) return {};
  // The table has a row per class and one column more than there are classes, column 0 coming
  // before those of the classes. For 2 classes that is 2 * 3 = 6 counts.
  const size_t columns = static_cast<size_t>(classes) * static_cast<size_t>(classes + 1);
  if (r.Confusion.size() != columns)
    return "its confusion counts are not " + std::to_string(classes) + " classes'";
  int64_t all = 0, right = 0;
  for (size_t i = 0; i < r.Confusion.size(); ++i) {
    if (r.Confusion[i] < 0) return "a negative confusion count";
    all += r.Confusion[i];
    const size_t row = i / static_cast<size_t>(classes + 1),
                 column = i % static_cast<size_t>(classes + 1);
    // Because of the extra column 0, the right predictions of row r are in column r + 1. For 2
    // classes these are the places 1 (row 0, column 1) and 5 (row 1, column 2).
    if (column == row + 1) right += r.Confusion[i];
  }
  // `known` leaves out test examples whose class is 0, so this sum may rightly be smaller than the
  // number of test examples.
  if (all != known)
    return "its confusion counts add up to " + std::to_string(all) + ", not " +
           std::to_string(known);
  if (r.Correct != right)
    return "correct " + std::to_string(r.Correct) + ", but its confusion counts give " +
           std::to_string(right);
  if (r.Rules < 1 || r.Seconds < 0) return "no rules, or a negative time";
  return {};
}

// Keeps what collect needs to rebuild the same points, folds and material: the plan, the import
// options and the grid. Settings of the execution, such as the number of jobs, are left out. A new
// field that changes the points, their order or the folds must be written here and read in
// ReadPlan, or collect would assign results to the wrong runs.
std::string PlanText(const CvOptions& o) {
  const CvPlan& p = o.Plan;
  std::string text = "geseco-cv-plan\nkind " +
                     std::string(o.Tune    ? "tune"
                                 : o.Sweep ? "sweep"
                                           : "cv") +
                     "\nstem " + p.Stem + "\nfolds " + std::to_string(p.Folds) + "\nrepeats " +
                     std::to_string(p.Repeats) + "\nseed " + std::to_string(p.Seed) + "\npool " +
                     (p.Pool ? "1" : "0") + "\nusedefault " + (p.UseDefault ? "1" : "0") + "\n";
  if (o.Tune) text += "inner " + std::to_string(o.InnerFolds) + "\n";
  for (const auto& [name, value] : p.Base) text += "base " + name + "=" + value + "\n";
  for (const auto& [option, value] : ImportArguments(o.Import))
    text += "import " + option + "=" + value + "\n";
  for (const auto& [name, values] : p.Grid) {
    text += "grid " + name + "=";
    // Joined by commas into the NAME=V1,V2 form of --grid, so that ReadPlan can hand the line to
    // ParseGrid like an option typed by the user.
    for (size_t i = 0; i < values.size(); ++i) text += (i ? "," : "") + values[i];
    text += "\n";
  }
  return text;
}

// Fills `o` but leaves the grid as texts and the import options unresolved; the caller has to run
// ParseGrid and ResolveImportOptions next, as Collect does.
bool ReadPlan(const std::string& path, CvOptions& o) {
  std::ifstream in(path);
  std::string line;
  if (!std::getline(in, line) || line != "geseco-cv-plan") return false;
  while (std::getline(in, line)) {
    const size_t blank = line.find(' ');
    const std::string key = line.substr(0, blank);
    const std::string value = blank == std::string::npos ? "" : line.substr(blank + 1);
    std::istringstream number(value);
    if (key == "kind") {
      o.Sweep = value == "sweep" || value == "tune";
      o.Tune = value == "tune";
    } else if (key == "inner")
      number >> o.InnerFolds;
    else if (key == "kind")
      o.Sweep = value == "sweep";
    else if (key == "stem")
      o.Plan.Stem = value;
    else if (key == "folds")
      number >> o.Plan.Folds;
    else if (key == "repeats")
      number >> o.Plan.Repeats;
    else if (key == "seed")
      number >> o.Plan.Seed;
    else if (key == "pool")
      o.Plan.Pool = value == "1";
    else if (key == "usedefault")
      o.Plan.UseDefault = value == "1";
    else if (key == "grid")
      o.GridTexts.push_back(value);
    else if (key == "import") {
      // Split at the first equals sign, so a value may contain more of them. A flag has nothing
      // after it and gets the empty value that ImportArguments gave it.
      const size_t equals = value.find('=');
      if (equals == std::string::npos ||
          !SetImportArgument(o.Import, value.substr(0, equals), value.substr(equals + 1)))
        return false;
    } else if (key == "base") {
      const size_t equals = value.find('=');
      if (equals == std::string::npos) return false;
      o.Plan.Base.emplace_back(value.substr(0, equals), value.substr(equals + 1));
    }
  }
  // A number that cannot be read is stored as 0 by the stream, so unreadable folds or repeats are
  // refused here as well. Folds of at least 2 and repeats of at least 1 are what the divisions and
  // fold loops rely on.
  return o.Plan.Folds >= 2 && o.Plan.Repeats >= 1 && !o.Plan.Stem.empty();
}

// --- The tables.

// The tables of the runs on standard output and in the CSV; `collected`: the
// runs come from result files, those without one are missing rather than
// stopped.
int Report(const CvOptions& o, const CvMaterial& material, const std::vector<CvPoint>& points,
           const std::vector<CvRunResult>& runs, bool collected) {
  const CvPlan& plan = o.Plan;
  int finished = 0;
  for (const CvRunResult& run : runs) finished += run.Done ? 1 : 0;
  const std::string csv =
      o.Sweep ? SweepCsv(plan, material, points, runs) : CvCsv(plan, material, runs);
  const std::string file = ResultStem(plan.Stem) + (o.Sweep ? ".sweep.csv" : ".cv.csv");
  std::string text = AlignedTable(csv);
  // `runs` is one flat list, with the runs of a point next to each other. With 2 repeats of 10
  // folds a point has 20 runs, and point 3 has those from 60 to 79.
  const int perPoint = plan.Repeats * plan.Folds;
  const int classCount = static_cast<int>(material.ClassNames.size());
  const int best = RankPoints(points, runs, perPoint, classCount).front();
  const auto bestRuns = runs.begin() + static_cast<std::ptrdiff_t>(best) * perPoint;
  // Points whose runs all failed come last: then no point is the best.
  const CvSummary bestSummary =
      Summarise(std::vector<CvRunResult>(bestRuns, bestRuns + perPoint), classCount);
  // The best point is named only when its runs are complete and scored; after a stop or with
  // failed runs the ranking may still put some point first.
  if (o.Sweep && bestSummary.Complete && bestSummary.Scored()) {
    std::string label;
    for (const auto& [name, value] : points[static_cast<size_t>(best)])
      label += (label.empty() ? "" : " ") + name + "=" + value;
    text += "best: " + label +
            " (chosen on the folds it is scored on, so its score is optimistic: geseco-cli "
            "tune estimates it with folds it was not chosen on)\nreproduce: geseco-cli cv " +
            PlanArguments(plan, points[static_cast<size_t>(best)], ImportArguments(o.Import)) +
            "\n";
  }
  // The table is shown even when its file cannot be written.
  if (WriteOutput(text, "") != 0) return kFailure;
  // The CSV is written for incomplete runs too, which keeps the finished ones after a Ctrl-C.
  if (!WriteFile(file, csv)) return kFailure;
  if (WriteOutput("written: " + file + "\n", "") != 0) return kFailure;
  const CvFailures failures = FailuresOf(runs);
  if (failures.Failed > 0) {
    // The flat index of the first failure is turned back into repeat, fold and point. Repeat is
    // counted from 0 inside and from 1 for the user, while the fold already counts from 1.
    const CvRunId id = RunIdOf(plan, failures.First);
    std::string where =
        "repeat " + std::to_string(id.Repeat + 1) + " fold " + std::to_string(id.Fold);
    for (const auto& [name, value] : points[static_cast<size_t>(id.Point)])
      where += " " + name + "=" + value;
    Complain(std::to_string(failures.Failed) + " of " + std::to_string(finished) +
             " runs failed; the first, " + where + ": " +
             runs[static_cast<size_t>(failures.First)].Error);
  }
  if (finished < static_cast<int>(runs.size())) {
    Complain((collected ? "incomplete: " : "stopped: ") + std::to_string(finished) + " of " +
             std::to_string(runs.size()) + (collected ? " runs have a result" : " runs finished") +
             ", kept in " + file);
    // 130 is what a shell reports for a program ended by Ctrl-C (128 + 2). When collecting,
    // nothing was interrupted, so missing results are an ordinary failure. This return comes
    // before the one for failed runs and so takes precedence over it.
    return collected ? kFailure : 130;
  }
  return failures.Failed > 0 ? kFailure : 0;
}

// --- The commands.

bool PrepareMaterial(const CvOptions& o, CvMaterial& material) {
  std::string error;
  if (!LoadCvMaterial(o.Plan.Stem, o.Import.Import, o.Plan.Pool, material, error)) {
    Complain(error);
    return false;
  }
  // Needs the loaded material, since whether the plan fits depends on it; an empty text means that
  // it does.
  const std::string unfit = PlanUnfit(o.Plan, material);
  if (!unfit.empty()) {
    Complain(o.Plan.Stem + ": " + unfit);
    return false;
  }
  return true;
}

// A job line gives its grid point's settings as learning options, and the
// point's number only for the place of its result.
int RunOne(const CvOptions& o, const CvMaterial& material) {
  int repeat = 0, fold = 0;
  char colon = 0;
  std::istringstream only(o.Only);
  // Reads a form such as 2:3, where both numbers count from 1 and must lie within the plan. A
  // missing --result is refused here, because an empty path would send the result to standard
  // output.
  if (!(only >> repeat >> colon >> fold) || colon != ':' || repeat < 1 || repeat > o.Plan.Repeats ||
      fold < 1 || fold > o.Plan.Folds || o.Point < 0 || o.Result.empty()) {
    Complain("--only REPEAT:FOLD needs a repeat and fold of the plan, and --result FILE");
    return kUsageError;
  }
  // The folds are not passed along but drawn again: the same classes, fold count and seed give the
  // job the folds that collect will later check it against. FoldSeed takes the repeat counted from
  // 0.
  const std::vector<int> folds =
      AssignFolds(material.Classes, o.Plan.Folds, FoldSeed(o.Plan.Seed, repeat - 1));
  // The point is empty because the job line has already put its settings into the plan's base.
  CvRunResult result = RunFold(material, o.Plan, CvPoint(), folds, fold, &interrupted);
  // A stopped job leaves no result file, so collect reports the run as missing and not as failed.
  if (!result.Done) return 130;
  // Must follow the order of the loops in EmitJobs: points outermost, then repeats, then folds.
  // With 2 repeats of 10 folds, point 1 and --only 2:3 give (1 * 2 + 1) * 10 + 2 = 32, which is
  // the file run-000032.txt.
  const int index = (o.Point * o.Plan.Repeats + repeat - 1) * o.Plan.Folds + fold - 1;
  // A failed run is written as well, with its error, so that collect can show it; the status still
  // tells the scheduler of the failure.
  return WriteFile(o.Result, ResultText(index, result)) ? (result.Ok ? 0 : kFailure) : kFailure;
}

// A value of an #SBATCH line in double quotes, as sbatch reads its directives.
std::string SbatchQuoted(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    // Inside double quotes the quote itself and the backslash need a backslash before them: a"b
    // becomes "a\"b". Quoted is no use here, since its single-quote form is meant for a shell.
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// Writes the job file, its Slurm script and the plan beside the results
// folder; `jobLines(self, absolute, results)` gives the job lines and their
// count, `oneRun` the seconds of one job when the runs per task are not given.
int WriteJobFiles(const CvOptions& o,
                  const std::function<std::string(const std::string&, const CvOptions&,
                                                  const std::string&, int&)>& jobLines,
                  const std::function<double()>& oneRun) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // The jobs may be started from another directory or on another machine with the same file
  // system, so the paths written into them are absolute.
  const std::string jobs = fs::absolute(o.EmitJobs, ec).string();
  const std::string results = jobs + ".results";
  fs::create_directories(results, ec);
  if (ec) {
    Complain(results + ": cannot be made");
    return kFailure;
  }
  // The results of an earlier job file of the same name would be collected
  // with the new ones.
  for (const fs::directory_entry& entry : fs::directory_iterator(results, ec)) {
    const std::string name = entry.path().filename().string();
    // Only names that begin like the files of a job run are removed; whatever else lies in the
    // folder stays. plan.txt is replaced further down.
    if (name.rfind("run-", 0) == 0 || name.rfind("slurm-", 0) == 0) fs::remove(entry.path(), ec);
  }
  CvOptions absolute = o;
  absolute.Plan.Stem = fs::absolute(o.Plan.Stem, ec).string();
  // The link leads to the program that is running now, so the jobs use the same one whatever PATH
  // they find. /proc is a feature of Linux.
  const std::string self = fs::read_symlink("/proc/self/exe", ec).string();
  // jobLines raises this by one for each line it writes, so it numbers the result files and
  // afterwards holds the number of jobs.
  int index = 0;
  const std::string lines = jobLines(self, absolute, results, index);
  // Several runs per array task: no more tasks than a scheduler takes in one
  // array by default (MaxArraySize 1001), and tasks of about a minute, from
  // the time of the plan's first run measured here.
  int perTask = o.RunsPerTask;
  if (perTask <= 0) {
    // Called only when --runs-per-task was not given, as measuring can take a whole learning run.
    // The lower bound avoids a division by zero. A run of 0.5 s gives 60 / 0.5 = 120 runs per
    // task; the clamp allows no more than there are jobs.
    const double seconds = std::max(oneRun(), 1e-3);
    perTask = static_cast<int>(std::clamp(std::ceil(kTaskSeconds / seconds), 1.0,
                                          static_cast<double>(std::max(index, 1))));
  }
  // Applies to a given --runs-per-task too: 1000000 jobs need at least 1000 per task to stay
  // within 1000 tasks. Both divisions round up, so 300 jobs at 120 per task make 3 tasks, the last
  // with 60.
  perTask = std::max(perTask, (index + kMostTasks - 1) / kMostTasks);
  const int tasks = (index + perTask - 1) / perTask;
  const std::string sbatch =
      "#!/bin/bash\n"
      "# Runs the job file as a Slurm job array, " +
      std::to_string(perTask) + " run(s) per task:\n#   sbatch " + Quoted(jobs + ".sbatch") +
      "\n# then: geseco-cli collect " + Quoted(results) +
      "\n#SBATCH --job-name=geseco-cv\n#SBATCH --array=1-" + std::to_string(tasks) + "%" +
      std::to_string(o.TaskLimit) + "\n#SBATCH --cpus-per-task=1\n#SBATCH --output=" +
      SbatchQuoted(results + "/slurm-%A_%a.out") +
      "\nset -eu\nfirst=$(( (SLURM_ARRAY_TASK_ID - 1) * " + std::to_string(perTask) +
      " + 1 ))\nlast=$(( SLURM_ARRAY_TASK_ID * " + std::to_string(perTask) +
      " ))\nsed -n \"${first},${last}p\" " + Quoted(jobs) +
      " | while IFS= read -r line; do eval \"$line\"; done\n";
  // The plan comes first, and the instructions are printed only when the three files are written,
  // so a job file announced to the user has the plan that collect needs.
  if (!WriteFile(results + "/plan.txt", PlanText(absolute)) || !WriteFile(jobs, lines) ||
      !WriteFile(jobs + ".sbatch", sbatch))
    return kFailure;
  fs::permissions(jobs + ".sbatch", fs::perms::owner_exec, fs::perm_options::add, ec);
  return WriteOutput(std::to_string(index) + (o.Tune ? " jobs" : " runs") + " written to " + jobs +
                         "\nrun them:   parallel < " + Quoted(jobs) + "\n  or:       sbatch " +
                         Quoted(jobs + ".sbatch") + "\nthen:       geseco-cli collect " +
                         Quoted(results) + "\n",
                     "");
}

std::string ResultName(const std::string& results, int index) {
  char name[32];
  // Six digits are enough for the largest index, 999999 under kMostRuns, so sorting the names also
  // sorts the runs.
  std::snprintf(name, sizeof name, "/run-%06d.txt", index);
  return results + name;
}

// Expects the settings derived from the material to be in the plan's base already: they then stand
// in every job line, and a job does not derive them itself. The nesting of the loops fixes the
// index of a run, which RunOne computes again from point, repeat and fold.
int EmitJobs(const CvOptions& o, const CvMaterial& material, const std::vector<CvPoint>& points) {
  return WriteJobFiles(
      o,
      [&](const std::string& self, const CvOptions& absolute, const std::string& results,
          int& index) {
        std::string lines;
        for (size_t p = 0; p < points.size(); ++p)
          for (int r = 1; r <= o.Plan.Repeats; ++r)
            for (int f = 1; f <= o.Plan.Folds; ++f)
              lines += Quoted(self) + " cv " +
                       PlanArguments(absolute.Plan, points[p], ImportArguments(o.Import)) +
                       " --only " + std::to_string(r) + ":" + std::to_string(f) + " --point " +
                       std::to_string(p) + " --result " + Quoted(ResultName(results, index++)) +
                       " --quiet\n";
        return lines;
      },
      [&] {
        // Times fold 1 of the first repeat at the first grid point and takes it as typical for the
        // rest; its result is thrown away.
        return RunFold(material, o.Plan, points.front(),
                       AssignFolds(material.Classes, o.Plan.Folds, FoldSeed(o.Plan.Seed, 0)), 1)
            .Seconds;
      });
}

// Serves cv and sweep in three ways: writing job files, carrying out one job, or running the whole
// plan. The order matters: cheap checks of the options come before loading, derived settings are
// added before job lines are written, and the lock is taken only for runs that write the shared
// result files.
int RunCv(CvOptions& o) {
  if (!ParseGrid(o) || !ResolveImportOptions(o.Import)) return kUsageError;
  if (o.Sweep && o.Plan.Grid.empty()) {
    Complain("sweep needs at least one --grid NAME=V1,V2,...");
    return kUsageError;
  }
  // Counted in 64 bits and compared before GridPoints builds the list, so a huge grid is refused
  // without being laid out in memory. Exactly 1000000 runs are still accepted.
  int64_t total = o.Plan.Folds * int64_t{o.Plan.Repeats};
  for (const auto& [name, values] : o.Plan.Grid) total *= static_cast<int64_t>(values.size());
  if (total > kMostRuns) {
    Complain(std::to_string(total) + " runs are more than the " + std::to_string(kMostRuns) +
             " one command takes");
    return kUsageError;
  }
  const std::vector<CvPoint> points = GridPoints(o.Plan);
  CvMaterial material;
  if (!PrepareMaterial(o, material)) return kFailure;
  // A job's run has its plan's settings whole; the others take what they
  // were not given from the material.
  if (o.Only.empty()) {
    // Settings the user gave, whether fixed or through the grid, are named here so that
    // FitSettings leaves them alone.
    std::vector<std::string> given;
    for (const auto& [name, value] : o.Plan.Base) given.push_back(name);
    for (const auto& [name, values] : o.Plan.Grid) given.push_back(name);
    LearnSettings fitted;
    const std::vector<FittedSetting> derived =
        FitSettings(fitted, static_cast<int32_t>(material.Classes.size()),
                    material.Examples->FeatureCount, given);
    // Stored in the base like settings given by the user, so they also reach the job lines,
    // plan.txt and the command printed to reproduce the best point.
    for (const FittedSetting& f : derived) o.Plan.Base.emplace_back(f.Name, f.Value);
    SayFitted(derived);
  }
  // Comes before the signal handlers and the lock: writing job files makes no results of STEM, and
  // an interrupt may simply end it.
  if (!o.EmitJobs.empty()) return EmitJobs(o, material, points);
  CatchStops();
  // A job writes just its own result file and so takes no lock; otherwise the jobs of one plan
  // would wait for each other.
  if (!o.Only.empty()) return RunOne(o, material);
  const std::unique_ptr<FileLock> lock = LockResults(ResultStem(o.Plan.Stem), o.NoWait);
  if (!lock) return kUsageError;
  const int jobs =
      o.Jobs > 0 ? o.Jobs : static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
  // Declared before `progress`, which reads it from another thread, and therefore destroyed after
  // it.
  CvCounts counts;
  const RunStats stats;
  Progress progress(o.Quiet, RunCount(o.Plan, static_cast<int>(points.size())), jobs, counts);
  const std::vector<CvRunResult> runs =
      RunPlan(material, o.Plan, points, jobs, {}, &interrupted, &counts);
  // Ends the ticker before anything else is printed, so the bar cannot be drawn into the
  // statistics, the warning or the table.
  progress.End();
  if (o.Stats) stats.Say(counts.Finished.load(), counts.Same.load(), jobs);
  int onlyDefault = 0, finished = 0;
  for (const CvRunResult& run : runs) {
    onlyDefault += run.Done && run.Ok && run.OnlyDefault ? 1 : 0;
    finished += run.Done ? 1 : 0;
  }
  // Left out for a sweep, whose runs come from different points, while the warning describes one
  // set of settings. Here the settings are those of the base with an empty point.
  if (!o.Sweep && onlyDefault > 0) {
    LearnSettings settings;
    PlanSettings(o.Plan, CvPoint(), settings);
    WarnOnlyDefault(settings, onlyDefault, finished);
  }
  return Report(o, material, points, runs, false);
}

// The settings of `point` as learning options, in the order of the help.
std::string PointOptions(const CvPoint& point) {
  // Unlike PlanArguments this does not merge: a name that occurs twice in `point` is written
  // twice, in the order it has there.
  std::string args;
  for (const LearnSettingInfo& option : LearnSettingInfos())
    for (const auto& [name, value] : point)
      if (name == option.Name) args += " --" + name + " " + Quoted(value);
  return args;
}

// A tune job's result: the outer fold (0: the choice over all the
// examples), the point chosen with its inner score, and the outer run.
std::string TuneResultText(const TuneResult& result, int outer) {
  // Outer 0 has only a choice, without a test run, so no cv result follows. For the other folds
  // the text of a cv result is appended whole, with the outer fold as its index.
  if (outer == 0) {
    std::string text =
        "geseco-tune-result\nouter 0\ninner_score " + FixedText(result.ScoreOnAll, 6) + "\n";
    for (const auto& [name, value] : result.ChosenOnAll)
      text += "chosen " + name + "=" + value + "\n";
    return text;
  }
  // The caller must make sure that Folds is not empty; RunTune returns a failure before it gets
  // here otherwise.
  const TuneFold& f = result.Folds.front();
  std::string text = "geseco-tune-result\nouter " + std::to_string(outer) + "\ninner_score " +
                     FixedText(f.InnerScore, 6) + "\n";
  for (const auto& [name, value] : f.Chosen) text += "chosen " + name + "=" + value + "\n";
  return text + ResultText(outer, f.Test);
}

// Reads a tune job's result into `result`; false when the file is none.
bool ReadTuneResult(const std::string& path, TuneResult& result, int& outer) {
  // Adds to `result` and does not clear it, so one TuneResult gathers the files of a plan: outer 0
  // sets the choice on all the examples, and another fold is appended to Folds. On false nothing
  // has been added.
  std::ifstream in(path);
  std::string line;
  if (!std::getline(in, line) || line != "geseco-tune-result") return false;
  outer = -1;
  CvPoint chosen;
  double score = 0;
  std::string rest;
  while (std::getline(in, line)) {
    const size_t blank = line.find(' ');
    const std::string key = line.substr(0, blank);
    const std::string value = blank == std::string::npos ? "" : line.substr(blank + 1);
    if (key == "outer")
      outer = std::atoi(value.c_str());
    else if (key == "inner_score")
      score = std::atof(value.c_str());
    else if (key == "chosen" && value.find('=') != std::string::npos)
      chosen.emplace_back(value.substr(0, value.find('=')), value.substr(value.find('=') + 1));
    else if (key == "geseco-cv-result")
      break;
  }
  // Outer 0 returns before the test run is looked for, as its file has none.
  if (outer == 0) {
    result.ChosenOnAll = chosen;
    result.ScoreOnAll = score;
    return true;
  }
  TuneFold fold;
  fold.Fold = outer;
  fold.Chosen = chosen;
  fold.InnerScore = score;
  // The outer run follows as a cv result.
  int index = -1;
  // The heading of the cv result was used up by the loop above, so reading goes on with the lines
  // after it. Its index must repeat the outer fold; this also refuses a file that ends before its
  // test result.
  if (outer < 1 || !ReadResultLines(in, index, fold.Test) || index != outer) return false;
  result.Folds.push_back(std::move(fold));
  return true;
}

// The command line options of a tune plan, without the command.
std::string TuneArguments(const CvOptions& o, const CvPlan& plan) {
  // The point is empty because a tune job gets the whole grid: it has to choose among the points
  // itself in its inner folds.
  std::string args = PlanArguments(plan, CvPoint(), ImportArguments(o.Import)) + " --inner-folds " +
                     std::to_string(o.InnerFolds);
  for (const auto& [name, values] : plan.Grid) {
    std::string list;
    for (const std::string& v : values) list += (list.empty() ? "" : ",") + v;
    args += " --grid " + Quoted(name + "=" + list);
  }
  return args;
}

int ReportTune(const CvOptions& o, const CvMaterial& material, const TunePlan& plan,
               const TuneResult& result, bool collected);

// Prepares the plan for three uses: job files, one job for a single outer fold, or the whole
// nested run. The grid must be settled before FitSettings, whose list of given names includes it,
// and the base must be complete before it is copied into the TunePlan.
int RunTune(CvOptions& o) {
  const int innerFolds = o.InnerFolds;
  if (!ParseGrid(o) || !ResolveImportOptions(o.Import)) return kUsageError;
  CvMaterial material;
  if (!PrepareMaterial(o, material)) return kFailure;
  const int examples = static_cast<int>(material.Classes.size());
  if (o.Plan.Grid.empty()) {
    // The default grid, without the settings given as options.
    std::vector<std::string> given;
    for (const auto& [name, value] : o.Plan.Base) given.push_back(name);
    o.Plan.Grid = DefaultTuneGrid(given);
  }
  // The quotient is a cautious lower bound for the examples of an outer fold. With 5 outer and 3
  // inner folds, 14 examples give 14 / 5 = 2 and are refused, while 15 give 3 and pass.
  if (examples / o.Plan.Folds < innerFolds) {
    Complain(o.Plan.Stem + ": " + std::to_string(examples) + " examples cannot make " +
             std::to_string(o.Plan.Folds) + " outer folds of " + std::to_string(innerFolds) +
             " inner folds");
    return kFailure;
  }
  // Listed anew because the grid may just have been filled with the default one; its names must
  // not be derived from the material as well.
  std::vector<std::string> given;
  for (const auto& [name, value] : o.Plan.Base) given.push_back(name);
  for (const auto& [name, values] : o.Plan.Grid) given.push_back(name);
  LearnSettings fitted;
  const std::vector<FittedSetting> derived =
      FitSettings(fitted, examples, material.Examples->FeatureCount, given);
  for (const FittedSetting& f : derived) o.Plan.Base.emplace_back(f.Name, f.Value);
  SayFitted(derived);

  TunePlan plan;
  plan.Outer = o.Plan;
  plan.Outer.Repeats = 1;
  plan.InnerFolds = innerFolds;
  const std::vector<CvPoint> points = GridPoints(plan.Outer);
  if (!o.EmitJobs.empty()) {
    // One job per outer fold, each its whole inner cross-validation and its
    // test on one thread, and one for the choice over all the examples.
    return WriteJobFiles(
        o,
        [&](const std::string& self, const CvOptions& absolute, const std::string& results,
            int& index) {
          std::string lines;
          // Starts at 0, the choice over all the examples, so K outer folds make K + 1 jobs and
          // the number of a result file equals its outer fold.
          for (int outer = 0; outer <= plan.Outer.Folds; ++outer)
            lines += Quoted(self) + " tune " + TuneArguments(o, absolute.Plan) + " --outer " +
                     std::to_string(outer) + " --result " + Quoted(ResultName(results, index++)) +
                     " --jobs 1 --quiet\n";
          return lines;
        },
        [] { return 1e9; });  // a job is long enough for a task of its own
  }
  const int jobs =
      o.Jobs > 0 ? o.Jobs : static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
  CatchStops();
  // One job of a job file: no lock and no progress, since it writes nothing but its own result
  // file.
  if (o.Outer >= 0) {
    if (o.Outer > plan.Outer.Folds || o.Result.empty()) {
      Complain("--outer F needs an outer fold 0.." + std::to_string(plan.Outer.Folds) +
               " and --result FILE");
      return kUsageError;
    }
    // The leading :: selects the tuning function of the global namespace and not this RunTune,
    // which takes CvOptions.
    const TuneResult one =
        ::RunTune(material, plan, points, jobs, {}, &interrupted, nullptr, o.Outer);
    if (one.Stopped) return 130;
    // Checked because TuneResultText takes the first fold without asking whether there is one.
    // Outer 0 has no fold to test.
    if (o.Outer > 0 && one.Folds.empty()) return kFailure;
    return WriteFile(o.Result, TuneResultText(one, o.Outer)) ? 0 : kFailure;
  }
  const std::unique_ptr<FileLock> lock = LockResults(ResultStem(o.Plan.Stem), o.NoWait);
  if (!lock) return kUsageError;
  CvCounts counts;
  const RunStats stats;
  Progress progress(o.Quiet, TuneRunCount(plan, static_cast<int>(points.size())), jobs, counts);
  // Set on this path only, not for single jobs. ReportTune uses the rules in `Kept` when `Learnt`
  // says they are there, and learns them itself otherwise.
  plan.LearnKept = true;
  const TuneResult result = ::RunTune(material, plan, points, jobs, {}, &interrupted, &counts);
  progress.End();
  if (o.Stats) stats.Say(counts.Finished.load(), counts.Same.load(), jobs);
  return ReportTune(o, material, plan, result, false);
}

// Shared by a run made here and one gathered by Collect; `collected` changes the wording and the
// exit status. It does more than print: it also saves the rules of the final choice, learning them
// first where needed.
int ReportTune(const CvOptions& o, const CvMaterial& material, const TunePlan& plan,
               const TuneResult& result, bool collected) {
  const int examples = static_cast<int>(material.Classes.size());
  // The table, the estimate, the choice and the command that learns with it.
  const std::string csv = TuneCsv(plan, result);
  const std::string stem = ResultStem(o.Plan.Stem);
  std::string text = AlignedTable(csv);
  std::vector<double> scores;
  int64_t test = 0, correct = 0;
  for (const TuneFold& f : result.Folds)
    if (f.Test.Ok) {
      // Failed folds are left out of both estimates, and the number of folds printed is that of
      // the scored ones.
      scores.push_back(f.Test.Score());
      test += f.Test.TestCount;
      correct += f.Test.Correct;
    }
  if (!scores.empty()) {
    // The sd divides by one less than the number of folds, and a single fold gets 0. Scores of 80
    // and 90 give a mean of 85.00 and an sd of 7.07. The pooled figure weights folds by size
    // instead: 8 of 10 and 18 of 20 right make 26 of 30, or 86.67%.
    double mean = 0, sd = 0;
    for (double v : scores) mean += v / static_cast<double>(scores.size());
    for (double v : scores) sd += (v - mean) * (v - mean);
    sd = scores.size() > 1 ? std::sqrt(sd / static_cast<double>(scores.size() - 1)) : 0;
    text +=
        "estimate: " + FixedText(mean, 2) + "% (sd " + FixedText(sd, 2) + ") over " +
        std::to_string(scores.size()) + " outer folds, pooled " +
        FixedText(test > 0 ? 100.0 * static_cast<double>(correct) / static_cast<double>(test) : 0,
                  2) +
        "% of " + std::to_string(test) + " examples\n";
  }
  int status = 0;
  // Without a choice on all the examples, as after an early stop, there is nothing to learn with;
  // the table is still written and the end of the function reports the gap.
  if (!result.ChosenOnAll.empty()) {
    std::string label;
    for (const auto& [name, value] : result.ChosenOnAll)
      label += (label.empty() ? "" : " ") + name + "=" + value;
    CvPoint all = o.Plan.Base;
    for (const CvSetting& s : result.ChosenOnAll) all.push_back(s);
    std::string learn = "geseco-cli learn " + Quoted(o.Plan.Stem);
    for (const auto& [option, value] : ImportArguments(o.Import))
      learn += " " + option + (value.empty() ? "" : " " + Quoted(value));
    if (o.Plan.UseDefault) learn += " --usedefault";
    learn += PointOptions(all);
    text += "chosen on all " + std::to_string(examples) + " examples: " + label + " (inner score " +
            FixedText(result.ScoreOnAll, 2) + "%)\nlearn with: " + learn + "\n";
    // Learnt alongside the last runs, or learnt now (a collected job file).
    std::unique_ptr<TMaterial> own;
    LearnResult fresh;
    // LearnChosen hands over the material the rules were learnt on in `own`, which has to live
    // until the rules are saved, because saving needs both.
    if (!result.Learnt) fresh = LearnChosen(material, o.Plan, result.ChosenOnAll, own);
    const LearnResult& learnt = result.Learnt ? result.Kept : fresh;
    const TMaterial* m = result.Learnt ? result.KeptOn.get() : own.get();
    const std::string rules = stem + ".tune.rls";
    if (learnt.Ok()) {
      CorePort port;
      SaveRuleSetBin(*learnt.Rules, *m, rules, port);
      // The saving function returns nothing that is used here; a failure shows as a message held
      // by the port. The status is remembered and the function goes on, so the table is not lost
      // with the rules.
      if (port.Shown()) {
        Complain(rules + ": " + port.Box());
        status = kFailure;
      } else {
        text += "rules: " + rules + " (" + std::to_string(learnt.Rules->RuleSetCount) +
                " rules, learnt on all the examples with the chosen settings)\n";
      }
    } else {
      Complain("the rules with the chosen settings: " + learnt.Error.Text());
      status = kFailure;
    }
  }
  // Printed after the rules are saved, because the text names their file only when that worked.
  if (WriteOutput(text, "") != 0) return kFailure;
  const std::string file = stem + ".tune.csv";
  if (!WriteFile(file, csv)) return kFailure;
  if (WriteOutput("written: " + file + "\n", "") != 0) return kFailure;
  if (result.Stopped || static_cast<int>(result.Folds.size()) < plan.Outer.Folds ||
      result.ChosenOnAll.empty()) {
    Complain((collected ? "incomplete: " : "stopped: ") + std::to_string(result.Folds.size()) +
             " of " + std::to_string(plan.Outer.Folds) + " outer folds " +
             (collected ? "have a result" : "finished") + ", kept in " + file);
    // 130 is kept for a run made here that was stopped. A run that ended by itself but lacks folds
    // or a choice is a failure, and so is an incomplete collection.
    return collected || !result.Stopped ? kFailure : 130;
  }
  return status;
}

// Rebuilds the plan from plan.txt, then the points, material and folds in the way the jobs did,
// and puts the result files in their places. Nothing is derived from the material here, since the
// plan's base already holds those settings. One file that does not belong to the plan stops the
// whole collection; a missing one is merely reported as incomplete.
int Collect(const std::string& dir) {
  namespace fs = std::filesystem;
  CvOptions o;
  if (!ReadPlan(dir + "/plan.txt", o)) {
    Complain(dir + "/plan.txt: no plan of a job file");
    return kFailure;
  }
  if (!ParseGrid(o) || !ResolveImportOptions(o.Import)) return kFailure;
  const std::vector<CvPoint> points = GridPoints(o.Plan);
  CvMaterial material;
  if (!PrepareMaterial(o, material)) return kFailure;
  if (o.Tune) {
    TunePlan plan;
    plan.Outer = o.Plan;
    plan.InnerFolds = o.InnerFolds;
    TuneResult result;
    std::vector<fs::directory_entry> entries(fs::directory_iterator(dir), {});
    // A directory is listed in no particular order; sorted, the same folder gives the same
    // complaint each time.
    std::sort(entries.begin(), entries.end());
    // One place more than there are outer folds, as 0 is the choice over all the examples.
    std::vector<bool> seen(static_cast<size_t>(plan.Outer.Folds) + 1, false);
    for (const fs::directory_entry& entry : entries) {
      if (entry.path().filename().string().rfind("run-", 0) != 0) continue;
      int outer = -1;
      // The order of the tests matters: a successful read gives an outer fold of at least 0, and
      // the upper bound is tested before it is used as an index into `seen`.
      if (!ReadTuneResult(entry.path().string(), result, outer) || outer > plan.Outer.Folds ||
          seen[static_cast<size_t>(outer)]) {
        Complain(entry.path().string() + ": no result of this plan, or a second one of its fold");
        return kFailure;
      }
      seen[static_cast<size_t>(outer)] = true;
    }
    std::sort(result.Folds.begin(), result.Folds.end(),
              [](const TuneFold& a, const TuneFold& b) { return a.Fold < b.Fold; });
    return ReportTune(o, material, plan, result, true);
  }
  // The places begin as runs that are not done, and those without a file stay so, which is how
  // Report knows what is missing.
  std::vector<CvRunResult> runs(
      static_cast<size_t>(RunCount(o.Plan, static_cast<int>(points.size()))));
  std::error_code ec;
  const int classes = static_cast<int>(material.ClassNames.size());
  std::vector<std::vector<int>> folds;
  // The folds are drawn once per repeat and used again for each result of it, as a plan can have
  // many points on the same folds.
  folds.reserve(static_cast<size_t>(o.Plan.Repeats));
  for (int r = 0; r < o.Plan.Repeats; ++r)
    folds.push_back(AssignFolds(material.Classes, o.Plan.Folds, FoldSeed(o.Plan.Seed, r)));
  // The file each run came from; an empty entry means none yet, and a filled one lets the
  // complaint about a duplicate name both files.
  std::vector<std::string> from(runs.size());
  std::vector<fs::directory_entry> entries(fs::directory_iterator(dir, ec), {});
  std::sort(entries.begin(), entries.end());
  for (const fs::directory_entry& entry : entries) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("run-", 0) != 0) continue;
    const std::string path = entry.path().string();
    int index = -1;
    CvRunResult run;
    // ReadResult has refused a negative index, so the upper bound is the one still to test before
    // indexing.
    if (!ReadResult(path, index, run) || index >= static_cast<int>(runs.size())) {
      Complain(path + ": no result of this plan");
      return kFailure;
    }
    if (!from[static_cast<size_t>(index)].empty()) {
      Complain(path + ": the result of run " + std::to_string(index) + " again, after " +
               from[static_cast<size_t>(index)]);
      return kFailure;
    }
    // The index says which repeat and fold the run must have used. The counts of that fold are
    // taken from the material and compared with those in the file, which catches results made from
    // other data or another seed when the counts differ.
    const CvRunId id = RunIdOf(o.Plan, index);
    const std::vector<int>& foldOf = folds[static_cast<size_t>(id.Repeat)];
    int test = 0, known = 0;
    for (size_t i = 0; i < foldOf.size(); ++i)
      if (foldOf[i] == id.Fold) {
        ++test;
        known += material.Classes[i] != 0 ? 1 : 0;
      }
    const std::string why =
        Implausible(run, static_cast<int>(foldOf.size()) - test, test, known, classes);
    if (!why.empty()) {
      Complain(path + ": no result of this plan: " + why);
      return kFailure;
    }
    from[static_cast<size_t>(index)] = path;
    runs[static_cast<size_t>(index)] = run;
  }
  return Report(o, material, points, runs, true);
}

// Declares what cv, sweep and tune have in common. The options write straight into the fields of
// `o`, so the caller must keep it alive until the command has run, and defaults set in `o` before
// this call remain when an option is not given.
void AddCvOptions(CLI::App* command, const std::shared_ptr<CvOptions>& o) {
  command
      ->add_option("STEM", o->Plan.Stem,
                   "the material's files without their extension, or an ARFF, CSV or C4.5 file")
      ->required();
  command->add_option("--folds", o->Plan.Folds, "folds (default 10)")
      ->type_name("K")
      ->check(CLI::Range(2, 1000));
  command->add_option("--repeat", o->Plan.Repeats, "repeats, each with its own folds (default 1)")
      ->type_name("R")
      ->check(CLI::Range(1, 1000));
  command->add_option("--cv-seed", o->Plan.Seed, "seed of the folds (default 1)")->type_name("S");
  command->add_flag("--pool", o->Plan.Pool, "cross-validate STEM.dat and STEM.tes together");
  command->add_option("--jobs", o->Jobs, "runs at a time, each on one thread (default: the cores)")
      ->type_name("N")
      ->check(CLI::Range(1, 4096));
  command->add_flag("--quiet", o->Quiet, "no progress on standard error");
  command->add_flag("--stats", o->Stats,
                    "say on standard error how many runs a second were made and how busy the "
                    "workers were");
  command
      ->add_option("--emit-jobs", o->EmitJobs,
                   "write one command line per run to FILE (for GNU parallel), FILE.sbatch (a "
                   "Slurm job array) and FILE.results/ for their results; collect builds the "
                   "tables")
      ->type_name("FILE");
  // The range starts at 1, so the field's 0 can only mean that the option was not given, and the
  // number is then worked out from the time of a run.
  command
      ->add_option("--runs-per-task", o->RunsPerTask,
                   "runs per Slurm array task of --emit-jobs (default: tasks of about a minute, "
                   "from the time of one run, and at most 1000 tasks)")
      ->type_name("N")
      ->check(CLI::Range(1, 1000000));
  command
      ->add_option("--task-limit", o->TaskLimit, "array tasks Slurm may run at once (default 64)")
      ->type_name("N")
      ->check(CLI::Range(1, 100000));
  command->add_flag("--no-wait", o->NoWait,
                    "when another run writes the same results (it holds STEM.lock), exit at "
                    "once instead of waiting for it");
  // The settings are appended in the order given, and a repeated one is kept twice; PlanArguments
  // lets the later one win when it writes them out.
  AddLearnSettingOptions(command, [o](const std::string& name, const std::string& text) {
    o->Plan.Base.emplace_back(name, text);
  });
  command->add_flag("--usedefault", o->Plan.UseDefault, "use the default rule (CheckBox1)");
  AddImportOptions(command, o->Import, false);
  // An empty group hides an option from the help: these three are meant for the lines of a job
  // file. --point and --result make sense for one run only, so they require --only.
  CLI::Option* only =
      command->add_option("--only", o->Only, "one run of a job file: REPEAT:FOLD")->group("");
  command->add_option("--point", o->Point, "its grid point (0-based)")->group("")->needs(only);
  command->add_option("--result", o->Result, "its result file")->group("")->needs(only);
}

}  // namespace

CommandRun AddCvCommand(CLI::App& app) {
  // The returned run holds the options as well, which keeps them alive after this function has
  // returned; CLI11 writes into them later, while it parses.
  auto o = std::make_shared<CvOptions>();
  CLI::App* cv = app.add_subcommand(
      "cv",
      "Stratified K-fold cross-validation of STEM.dat: each fold a whole learning run on its "
      "own copy of the material, the runs in parallel. Writes a table to standard output and "
      "STEM.cv.csv.");
  AddCvOptions(cv, o);
  return [o] { return RunCv(*o); };
}

CommandRun AddSweepCommand(CLI::App& app) {
  auto o = std::make_shared<CvOptions>();
  // Chooses the sweep table and file name in Report, and makes RunCv insist on a grid.
  o->Sweep = true;
  CLI::App* sweep = app.add_subcommand(
      "sweep",
      "Cross-validates every point of a grid of learning options; writes the ranked table to "
      "standard output and STEM.sweep.csv, the best point and the command that reproduces it.");
  AddCvOptions(sweep, o);
  sweep
      ->add_option("--grid", o->GridTexts,
                   "a learning option and its values, as mincover=2,5,10 (repeatable)")
      ->type_name("NAME=V1,V2,...")
      ->required();
  return [o] { return RunCv(*o); };
}

CommandRun AddTuneCommand(CLI::App& app) {
  auto o = std::make_shared<CvOptions>();
  o->Sweep = true;
  // Set before AddCvOptions, whose --folds then leaves 5 in place unless it is given; the
  // description is corrected below to match.
  o->Plan.Folds = 5;
  auto inner = std::make_shared<int>(3);
  CLI::App* tune = app.add_subcommand(
      "tune",
      "Nested cross-validation: in each outer fold the inner folds choose the learning settings "
      "from a grid, and the outer fold scores that choice, so the estimate is honest. Prints the "
      "outer mean and spread, the settings chosen on all the examples and the command that "
      "learns with them; writes the table to STEM.tune.csv and the rules learnt with the "
      "chosen settings to STEM.tune.rls.");
  AddCvOptions(tune, o);
  tune->get_option("--folds")->description("outer folds (default 5)");
  tune->add_option("--inner-folds", *inner, "inner folds of each outer fold (default 3)")
      ->type_name("K")
      ->check(CLI::Range(2, 100));
  tune->add_option("--grid", o->GridTexts,
                   "a learning option and its values, as mincover=2,5,10 (repeatable; default: "
                   "bitchance 0.5,0.7,0.9, mincover a 100th, 50th and 25th of the examples, "
                   "minfit 40,50, pop 200,500, without the options given)")
      ->type_name("NAME=V1,V2,...");
  tune->get_option("--repeat")->group("");
  tune->get_option("--only")->group("");
  // A tune job gives its result file together with --outer, so the tie to --only that AddCvOptions
  // made would make the parser refuse its command line.
  tune->get_option("--result")->remove_needs(tune->get_option("--only"));
  tune->add_option("--outer", o->Outer,
                   "one job of a job file: its outer fold (0: the choice on all)")
      ->group("");
  return [o, inner] {
    // The two options are merely hidden from the help and can still be typed, so they are refused
    // here. --repeat 1 equals the default and passes.
    if (!o->Only.empty() || o->Plan.Repeats != 1) {
      Complain("tune draws its folds itself: --only and --repeat are for cv and sweep");
      return kUsageError;
    }
    o->Tune = true;
    o->InnerFolds = *inner;
    return RunTune(*o);
  };
}

// One command for the job files of cv, sweep and tune: the kind written in plan.txt decides which
// tables are built, so nothing but the folder has to be given.
CommandRun AddCollectCommand(CLI::App& app) {
  auto dir = std::make_shared<std::string>();
  CLI::App* collect = app.add_subcommand(
      "collect",
      "Builds the tables of cv or sweep from the result files of a job file (FILE.results).");
  collect->add_option("DIR", *dir, "the results folder of the job file")->required();
  return [dir] { return Collect(*dir); };
}
