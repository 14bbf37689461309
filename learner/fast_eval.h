#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "learner/population.h"
#include "material/material.h"

// A fixed set of worker threads that run one job over an index range at a
// time; created once (per learning run), not per generation.
class WorkerPool {
 public:
  explicit WorkerPool(int threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int Threads() const { return static_cast<int>(workers_.size()) + 1; }

  // Calls job(i) for every i in [first, last), spread over at most `threads`
  // threads (the calling one among them); returns when all calls are done.
  void Run(int32_t first, int32_t last, const std::function<void(int32_t)>& job, int threads);

 private:
  void Work(int index);
  void Drain();

  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const std::function<void(int32_t)>* job_ = nullptr;
  int32_t next_ = 0, last_ = 0;
  int busy_ = 0;
  int helpers_ = 0;  // workers taking part in the current round
  std::atomic<uint64_t> round_{0};
  std::atomic<bool> quit_{false};
};

// Counts OK and Match of population elements on the uncovered learning
// examples with bit sets: per feature value the set of uncovered examples
// holding it, per class the set of examples of that class. A rule's match set
// is the AND over its constrained features of the OR of its accepted values'
// sets (or the complement of its rejected ones, when those are fewer). Every
// count equals what matching each example with ApplyRule gives.
class FastEvaluator {
 public:
  // threads < 1: as many as the machine has cores.
  explicit FastEvaluator(int threads = 0);
  ~FastEvaluator();

  // Builds the index over the learning examples not covered now. Call it
  // whenever the Covered flags or the material have changed.
  void Index(const TMaterial& m);

  // Adds to OK and Match of Pop[fromIndex..toIndex] what the uncovered examples
  // of the last Index give.
  void Count(Population& pop, int32_t fromIndex, int32_t toIndex);

  // The counts of one rule.
  void CountRule(const RuleBits& bits, int32_t& ok, int32_t& match) const;

  int Threads() const;

 private:
  struct Plan;
  void MakePlan(const RuleBits& bits, Plan& plan) const;

  const uint64_t* Set(int32_t set) const { return &sets_[static_cast<size_t>(set) * words_]; }

  int threads_;
  std::unique_ptr<WorkerPool> pool_;

  // Layout copied from the material at Index.
  int32_t featureCount_ = 0, classCount_ = 0, conditionBits_ = 0;
  bool matchesNothing_ = false;  // the layout exceeds the rule string
  std::vector<int32_t> offset_;  // per feature: first position - 1
  std::vector<int32_t> nValues_;
  std::vector<int32_t> firstSet_;  // per feature: set of value 1; value v at firstSet_ + v - 1
  int32_t validSet_ = 0;           // per feature f: validSet_ + f - 1, the in-range examples
  int32_t classSet_ = 0;           // class c at classSet_ + c - 1

  size_t words_ = 0;  // 64-bit words per set
  uint64_t lastWordMask_ = 0;
  std::vector<uint64_t> sets_;
};
