#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

// How many of the processors this process may run on the rest of the machine
// leaves free: sampled from the system's times of those processors (on Linux
// /proc/stat), less this process's own time, over the time since the last
// sample.
class FreeProcessors {
 public:
  // The processors free on average since the last sample that was at least
  // MinInterval ago; until the first such interval what the threads running
  // at the first sample left free, or where the system does not count them
  // `untilKnown`; where the system does not tell at all, `unknown`.
  double Sample(double untilKnown, double unknown);

  // The processors of `processors` (of the machine's `machineProcessors`)
  // left free by the threads running or ready to run now, from the system's
  // load line (/proc/loadavg: its fourth field is running/all, the calling
  // thread among the running); the others are taken to be spread evenly over
  // the machine. Negative when the line makes no sense.
  static double FreeNow(std::string_view loadLine, int processors, int machineProcessors);

  // The processors busy with other work, from two readings of the system's
  // "cpu" line (clock ticks, `ticksPerSecond` of them a second) and of this
  // process's processor seconds, `seconds` apart; negative when they make no
  // sense.
  static double BusyElsewhere(std::string_view before, std::string_view after, double ownSeconds,
                              double seconds, double ticksPerSecond);

  static constexpr std::chrono::milliseconds MinInterval{100};

 private:
  bool sampled_ = false;
  std::chrono::steady_clock::time_point at_{};
  double ownSeconds_ = 0;
  char line_[256] = {};
  double free_ = -1;
  double freeAtFirst_ = -1;  // FreeNow at the first sample
};
