#include "learner/machine_load.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

#if defined(__linux__)
#include <sched.h>
#include <unistd.h>
#endif

namespace {

// The busy and all ticks of a "cpu" line: user, nice, system, idle, iowait,
// irq, softirq, steal; idle and iowait are the free ones.
bool Ticks(std::string_view line, double& busy, double& all) {
  if (line.substr(0, 4) != "cpu ") return false;
  std::array<unsigned long long, 8> t{};
  std::string text(line.substr(4));
  // All eight fields must convert: "cpu  1400 0 600" yields three and is refused, rather than
  // counting the absent ones as 0.
  if (std::sscanf(text.c_str(), "%llu %llu %llu %llu %llu %llu %llu %llu", &t[0], &t[1], &t[2],
                  &t[3], &t[4], &t[5], &t[6], &t[7]) != 8)
    return false;
  all = 0;
  for (const unsigned long long v : t) all += static_cast<double>(v);
  busy = all - static_cast<double>(t[3]) - static_cast<double>(t[4]);
  return true;
}

// The "cpu" line of /proc/stat for the processors this process may run on
// into line (cut to its size), and into `processors` how many they are: the
// first line where it may run on every processor, otherwise the sum of those
// processors' own lines, made into one. False where there is none.
bool ReadCpuLine(char* line, size_t size, int& processors) {
  processors = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
#if defined(__linux__)
  std::FILE* f = std::fopen("/proc/stat", "re");
  if (!f) return false;
  bool read = std::fgets(line, static_cast<int>(size), f) != nullptr;
  cpu_set_t mine;
  CPU_ZERO(&mine);
  const int allowed = sched_getaffinity(0, sizeof mine, &mine) == 0 ? CPU_COUNT(&mine) : processors;
  if (read && allowed < processors) {
    // Processors outside the set may be busy without taking any from this
    // process, and busy ones inside it take them all the same.
    std::array<unsigned long long, 8> sum{};
    int found = 0;
    char own[256];
    while (std::fgets(own, sizeof own, f) != nullptr && std::strncmp(own, "cpu", 3) == 0) {
      int cpu = -1;
      std::array<unsigned long long, 8> t{};
      if (std::sscanf(own, "cpu%d %llu %llu %llu %llu %llu %llu %llu %llu", &cpu, &t[0], &t[1],
                      &t[2], &t[3], &t[4], &t[5], &t[6], &t[7]) != 9 ||
          cpu < 0 || cpu >= CPU_SETSIZE || !CPU_ISSET(cpu, &mine))
        continue;
      for (size_t k = 0; k < sum.size(); ++k) sum[k] += t[k];
      ++found;
    }
    if (found > 0) {
      std::snprintf(line, size, "cpu  %llu %llu %llu %llu %llu %llu %llu %llu\n", sum[0], sum[1],
                    sum[2], sum[3], sum[4], sum[5], sum[6], sum[7]);
      processors = found;
    }
  }
  std::fclose(f);
  return read;
#else
  (void)line;
  (void)size;
  return false;
#endif
}

double OwnSeconds() {
  timespec t{};
  if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t) != 0) return 0;
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double TicksPerSecond() {
#if defined(__linux__)
  const long ticks = sysconf(_SC_CLK_TCK);
  return ticks > 0 ? static_cast<double>(ticks) : 100.0;
#else
  return 100.0;
#endif
}

}  // namespace

double FreeProcessors::BusyElsewhere(std::string_view before, std::string_view after,
                                     double ownSeconds, double seconds, double ticksPerSecond) {
  double busy0 = 0, all0 = 0, busy1 = 0, all1 = 0;
  if (seconds <= 0 || ticksPerSecond <= 0 || !Ticks(before, busy0, all0) ||
      !Ticks(after, busy1, all1) || busy1 < busy0 || all1 < all0)
    return -1;
  // 500 busy ticks at 100 a second are 5 processor seconds; less 2 of our own, over 1 second, that
  // leaves 3.
  return std::max(0.0, ((busy1 - busy0) / ticksPerSecond - ownSeconds) / seconds);
}

double FreeProcessors::FreeNow(std::string_view loadLine, int processors, int machineProcessors) {
  // "0.50 1.35 2.32 3/1200 5678"
  std::string text(loadLine);
  double averages[3];
  long running = 0, all = 0;
  if (processors < 1 || machineProcessors < processors ||
      std::sscanf(text.c_str(), "%lf %lf %lf %ld/%ld", &averages[0], &averages[1], &averages[2],
                  &running, &all) != 5 ||
      running < 1 || all < running)
    return -1;
  const double elsewhere = static_cast<double>(running - 1) * processors / machineProcessors;
  return std::max(0.0, static_cast<double>(processors) - elsewhere);
}

namespace {

// What FreeNow gives on this system for `processors` of the machine's, or -1.
double ReadFreeNow(int processors) {
#if defined(__linux__)
  std::FILE* f = std::fopen("/proc/loadavg", "re");
  if (!f) return -1;
  char line[128] = {};
  const bool read = std::fgets(line, sizeof line, f) != nullptr;
  std::fclose(f);
  const int machine = std::max(processors, static_cast<int>(std::thread::hardware_concurrency()));
  return read ? FreeProcessors::FreeNow(line, processors, machine) : -1;
#else
  (void)processors;
  return -1;
#endif
}

}  // namespace

double FreeProcessors::Sample(double untilKnown, double unknown) {
  const auto now = std::chrono::steady_clock::now();
  const double guess = freeAtFirst_ >= 0 ? freeAtFirst_ : untilKnown;
  if (sampled_ && now - at_ < MinInterval) return free_ >= 0 ? free_ : guess;
  char line[sizeof line_] = {};
  const double own = OwnSeconds();
  int processors = 1;
  if (!ReadCpuLine(line, sizeof line, processors)) return unknown;
  // Until two readings lie far enough apart, the threads running now tell
  // more than nothing: on a quiet machine a run need not wait a tenth of a
  // second for its threads.
  if (!sampled_) freeAtFirst_ = ReadFreeNow(processors);
  if (sampled_) {
    const double seconds = std::chrono::duration<double>(now - at_).count();
    const double busy = BusyElsewhere(line_, line, own - ownSeconds_, seconds, TicksPerSecond());
    free_ = busy < 0 ? -1 : std::max(0.0, static_cast<double>(processors) - busy);
  }
  std::memcpy(line_, line, sizeof line_);
  at_ = now;
  ownSeconds_ = own;
  sampled_ = true;
  return free_ >= 0 ? free_ : freeAtFirst_ >= 0 ? freeAtFirst_ : untilKnown;
}
