#pragma once

#include <chrono>
#include <cstdint>
#include <utility>
#include <vector>

#include "learner/count_cache.h"
#include "learner/example_index.h"
#include "learner/population.h"
#include "learner/thread_policy.h"
#include "learner/worker_pool.h"
#include "material/material.h"

// Counts OK and Match of population elements on the uncovered learning
// examples: from an ExampleIndex of them, on as many threads of its
// WorkerPool as its ThreadPolicy takes. Every count equals what matching each
// example with ApplyRule gives.
//
// Between two Index calls the uncovered examples stay the same, so Count keeps
// the counts of every rule key it met in a CountCache (unless made without
// the cache) and counts a key it met before, or twice in one population, only
// once. Where looking a rule up costs more than the hits save, it counts a few
// generations without.
class FastEvaluator {
 public:
  // threads < 1: chosen per generation from the measured work, between one
  // and as many as the process may run on; threads >= 1: exactly that many at
  // most, whenever a generation is large enough.
  explicit FastEvaluator(int threads = 0, bool cache = true);
  ~FastEvaluator();

  // Builds the index over the learning examples not covered now and forgets
  // the counts kept. Call it whenever the Covered flags or the material have
  // changed. The storage of one index is kept for the next; on more than one
  // thread and enough examples it is built on the worker pool.
  void Index(const TMaterial& m);

  // While the object returned lives, an Index of m reads compact codes of
  // m's learning examples made here, once, instead of their values: hold it
  // over one run, during which m's values and layout stay as they are (only
  // the Covered flags change), and let it end before the material may change.
  class CodedRun {
   public:
    CodedRun() = default;
    CodedRun(CodedRun&& other) noexcept : index_(std::exchange(other.index_, nullptr)) {}
    CodedRun& operator=(CodedRun&&) = delete;
    ~CodedRun() {
      if (index_ != nullptr) index_->Forget();
    }

   private:
    friend class FastEvaluator;
    explicit CodedRun(ExampleIndex* index) : index_(index) {}
    ExampleIndex* index_ = nullptr;
  };
  [[nodiscard]] CodedRun CodeRun(const TMaterial& m);

  // Into `examples`, ascending, the numbers in the learning table of the
  // uncovered examples of the last Index that the rule matches with a class
  // position set: those for which ApplyRule gives a class. Into left[c], for
  // c = 1..ClassCount, how many of the other uncovered examples have class c
  // (RoundHalfEven of their class value); left[0] is 0. False, with both
  // empty, where the layout exceeds the rule string: the index holds no sets
  // then.
  bool MatchedExamples(const RuleBits& bits, std::vector<int32_t>& examples,
                       std::vector<int32_t>& left) const;

  // Adds to OK and Match of Pop[fromIndex..toIndex] what the uncovered examples
  // of the last Index give.
  void Count(Population& pop, int32_t fromIndex, int32_t toIndex);

  // The counts of one rule.
  void CountRule(const RuleBits& bits, int32_t& ok, int32_t& match) const;

  // The number of threads asked for (threads < 1: the most the default uses).
  int Threads() const;

  // Rules that Count found among the kept counts, and all rules it was given,
  // since the evaluator was made.
  int64_t CacheHits() const { return cacheHits_; }
  int64_t RulesCounted() const { return rulesGiven_; }
  // The wall seconds spent in Count since the evaluator was made.
  double CountingSeconds() const { return countingSeconds_; }

 private:
  bool cache_ = true;
  ThreadPolicy policy_;
  WorkerPool pool_;
  ExampleIndex index_;
  CountCache counts_;

  std::vector<int32_t> entryOf_;  // per element of the current Count: its entry in counts_
  std::vector<int32_t> fresh_;    // entries the current Count must count
  std::vector<uint64_t> made_;    // the keys of the current Count's rules
  int64_t cacheHits_ = 0, rulesGiven_ = 0;
  double countingSeconds_ = 0;
  // When the last count ended.
  std::chrono::steady_clock::time_point lastEnd_{};
};
