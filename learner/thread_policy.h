#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "learner/machine_load.h"

// The threads one count of a generation runs on; Level is the default's level
// (2^Level threads, as many as there are), -1 on a fixed number of threads.
struct ThreadChoice {
  int Threads = 1;
  int Level = -1;
};

// How many threads the fast count takes: on a fixed number, as many as the
// work gives each enough of; by default, chosen per generation from what it
// measured of earlier counts (the seconds per unit of work on one thread and
// how much faster each level of threads counted), from the time between two
// counts and from the processors the rest of the machine leaves free. It reads
// no clock itself: the counts' times are told to it.
class ThreadPolicy {
 public:
  // The processors free besides this process: FreeProcessors::Sample's meaning.
  using FreeSource = std::function<double(double untilKnown, double unknown)>;

  // threads >= 1: that many at most; threads < 1: the default, on at most
  // `usable` threads. Where `free` is empty, the machine's own figures.
  ThreadPolicy(int threads, int usable, FreeSource free = {});

  bool Fixed() const { return threads_ >= 1; }
  // The most threads it ever takes.
  int MaxThreads() const { return maxThreads_; }
  // The size of the worker pool it needs, and how long the pool's waiting
  // workers stay awake at first.
  int PoolThreads() const;
  int64_t PoolAwakeNs() const;

  // The threads to build an index over `examples` examples on.
  int IndexThreads(int32_t examples);

  // The threads for a count of `work` units (rules times 64-bit words).
  ThreadChoice CountThreads(size_t work);

  // Told as a count on `threads` threads starts, the seconds since the last
  // one ended; returns how long the pool's waiting workers stay awake from
  // then on.
  int64_t AwakeNs(double gapSeconds, int threads);

  // Told as a count of `work` units on `choice` ends, the seconds it took.
  void Measured(const ThreadChoice& choice, size_t work, double seconds);

  // The tuning; the reasons are given where each is used.
  // The default takes at most 2^MostLevel threads, for counts and indexes.
  static constexpr int MostLevel = 3;
  // Units of work that make it worth one more thread.
  static constexpr size_t WorkPerThread = 4096;
  // Examples per thread below which an index is built on fewer threads.
  static constexpr int32_t IndexExamplesPerThread = 4096;
  // How much faster than one thread two must count to be kept.
  static constexpr double FirstGain = 1.3;
  // How much faster than half as many threads more must count to be kept.
  static constexpr double Gain = 1.15;
  // How many gaps between two counts one count must last to take threads.
  static constexpr double CountShare = 1;
  // Every RateEvery-th count the default measures one thread again.
  static constexpr int64_t RateEvery = 128;
  // Counts before a level that lost is tried again, at first and at most.
  static constexpr int64_t ProbeEvery = 16, MostProbeEvery = 4096;
  // Counts a level under trial is kept for; the first is not measured.
  static constexpr int TrialGenerations = 4;
  // The weight of a new measurement in the smoothed ones.
  static constexpr double Smoothing = 0.25;
  // The fraction of a free processor that counts as one more.
  static constexpr double FreeRounding = 0.5;
  // Nanoseconds waiting workers stay awake on a fixed number of threads.
  static constexpr int64_t FixedAwakeNs = 300000;
  // Nanoseconds the default's waiting workers stay awake at least.
  static constexpr int64_t DefaultAwakeNs = 50000;
  // Seconds the default's waiting workers stay awake at most.
  static constexpr double MostAwakeSeconds = 1e-3;
  // Gaps between two counts the default's waiting workers stay awake for.
  static constexpr double AwakeGaps = 1.5;

 private:
  // Levels 0 .. Levels - 1 are measured.
  static constexpr int Levels = 8;

  // The threads the default may take: the processors the rest of the machine
  // leaves free, at least one and at most maxThreads_.
  int FreeThreads();
  int ChooseLevel(size_t work);
  int Trial(int level);

  int threads_;         // asked for; 0: the default
  int maxThreads_ = 1;  // the most it takes
  FreeSource free_;
  FreeProcessors machine_;

  // The default's measurements, smoothed: the wall seconds per unit of work on
  // one thread, and per level l how many times faster than that it counted; 0
  // until measured.
  double rate_ = 0;
  double speedUp_[Levels] = {};
  int64_t probeAt_[Levels] = {};  // the count from which a level is tried again
  int64_t probeEvery_[Levels];
  int64_t calls_ = 0;
  // A level tried is kept for a few generations, and a generation counted
  // right after one on another level is not measured: its workers were asleep.
  int trialLevel_ = 0, trialLeft_ = 0, lastLevel_ = -1;
  // The threads the last choice could take: the free processors where it
  // asked for them.
  int allowed_ = 1;
  // The smoothed wall seconds between two counts, which waiting workers
  // bridge awake while more than one thread pays.
  double gap_ = 0;
};
