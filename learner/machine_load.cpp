/*
 * Measures idle processors by differencing two readings of the kernel's running tick counts.
 * Sample reads the "cpu" line and this process's processor time, passes them with the stored pair
 * to BusyElsewhere, takes the result from the processor count and stores the new pair as the start
 * of the next interval. The first successful reading therefore gives no figure yet, and off Linux
 * no reading succeeds.
 */
#include "learner/machine_load.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

#if defined(__linux__)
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

// The first line of /proc/stat into line (cut to its size); false where there
// is none.
bool ReadCpuLine(char* line, size_t size) {
#if defined(__linux__)
  std::FILE* f = std::fopen("/proc/stat", "re");
  if (!f) return false;
  const bool read = std::fgets(line, static_cast<int>(size), f) != nullptr;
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

double FreeProcessors::Sample(double untilKnown, double unknown) {
  const auto now = std::chrono::steady_clock::now();
  // at_ stays as it is here, so frequent calls cannot keep an interval from reaching MinInterval.
  if (sampled_ && now - at_ < MinInterval) return free_ >= 0 ? free_ : untilKnown;
  char line[sizeof line_] = {};
  const double own = OwnSeconds();
  if (!ReadCpuLine(line, sizeof line)) return unknown;
  if (sampled_) {
    const double seconds = std::chrono::duration<double>(now - at_).count();
    const double busy = BusyElsewhere(line_, line, own - ownSeconds_, seconds, TicksPerSecond());
    const double online = static_cast<double>(std::max(1u, std::thread::hardware_concurrency()));
    // -1 marks a figure that made no sense, which must stay distinct from 0, no processor free.
    free_ = busy < 0 ? -1 : std::max(0.0, online - busy);
  }
  std::memcpy(line_, line, sizeof line_);
  at_ = now;
  ownSeconds_ = own;
  sampled_ = true;
  return free_ >= 0 ? free_ : untilKnown;
}
