#include "learner/fast_eval.h"

#include <algorithm>
#include <chrono>
#include <functional>

#include "base/processors.h"

FastEvaluator::FastEvaluator(int threads, bool cache)
    : cache_(cache),
      policy_(threads, AllowedProcessors()),
      pool_(policy_.PoolThreads(), policy_.PoolAwakeNs()) {}

FastEvaluator::~FastEvaluator() = default;

int FastEvaluator::Threads() const {
  return policy_.MaxThreads();
}

void FastEvaluator::Index(const TMaterial& m) {
  index_.Build(m, pool_, [this](int32_t examples) { return policy_.IndexThreads(examples); });
  // The kept counts belong to the examples uncovered before.
  counts_.Reset(index_.KeyWords());
  lastEnd_ = {};
}

FastEvaluator::CodedRun FastEvaluator::CodeRun(const TMaterial& m) {
  index_.Code(m, pool_, [this](int32_t examples) { return policy_.IndexThreads(examples); });
  return CodedRun(&index_);
}

void FastEvaluator::Count(Population& pop, int32_t fromIndex, int32_t toIndex) {
  if (fromIndex > toIndex) return;
  const int32_t n = toIndex - fromIndex + 1;
  rulesGiven_ += n;

  // 1 - The threads this generation's work is worth, judged by all its rules.
  const ThreadChoice chosen =
      policy_.CountThreads(std::max<size_t>(index_.Words(), 1) * static_cast<size_t>(n));
  const int threads = chosen.Threads;

  // 2 - Each rule's key, made and looked up among the counts kept on this
  // thread, where the rules were just bred and the table was last written:
  // on the threads both would first have to be fetched from this one's
  // cache. The keys not found are counted below, each once.
  int32_t jobs = n;
  const bool cached = cache_ && counts_.Pays();
  const size_t keyWords = index_.KeyWords();
  const auto lookup = std::chrono::steady_clock::now();
  if (cached) {
    counts_.MakeRoom(n);
    entryOf_.resize(static_cast<size_t>(n));
    fresh_.clear();
    if (made_.size() < static_cast<size_t>(n) * keyWords)
      made_.resize(static_cast<size_t>(n) * keyWords);
    const auto keyOf = [&](int32_t i) { return &made_[static_cast<size_t>(i) * keyWords]; };
    for (int32_t i = 0; i < n; ++i) index_.MakeKey(*pop.Pop[fromIndex + i], keyOf(i));
    for (int32_t i = 0; i < n; ++i) {
      bool added = false;
      const int32_t e = counts_.FindOrAdd(keyOf(i), added);
      entryOf_[static_cast<size_t>(i)] = e;
      if (added)
        fresh_.push_back(e);
      else
        ++cacheHits_;
    }
    jobs = static_cast<int32_t>(fresh_.size());
  }
  const auto countFresh = [this](int32_t j) {
    const int32_t e = fresh_[static_cast<size_t>(j)];
    index_.CountKey(counts_.Key(e), counts_.Ok(e), counts_.Match(e));
  };
  const auto countRule = [&](int32_t k) {
    TRule& rule = *pop.Pop[fromIndex + k];
    int32_t ok = 0, match = 0;
    index_.CountRule(rule, ok, match);
    rule.OK += ok;
    rule.Match += match;
  };

  // 3 - The counting, with the planning, on the threads chosen.
  const size_t work = std::max<size_t>(index_.Words(), 1) * static_cast<size_t>(jobs);
  const auto start = std::chrono::steady_clock::now();
  if (lastEnd_.time_since_epoch().count() != 0)
    pool_.SetAwake(
        policy_.AwakeNs(std::chrono::duration<double>(start - lastEnd_).count(), threads));
  if (std::min(threads, pool_.Threads()) <= 1) {
    // On one thread without a call through the pool's job per rule.
    for (int32_t j = 0; j < jobs; ++j) cached ? countFresh(j) : countRule(j);
  } else if (cached) {
    pool_.Run(0, jobs, countFresh, threads);
  } else {
    pool_.Run(0, jobs, countRule, threads);
  }
  const auto end = std::chrono::steady_clock::now();
  const double counting = std::chrono::duration<double>(end - start).count();
  lastEnd_ = end;
  policy_.Measured(chosen, work, counting);
  // Whether looking the rules up paid, for the next generations.
  if (cached)
    counts_.Judge(n, jobs, counting, std::chrono::duration<double>(start - lookup).count());

  // 4 - The counts into the rules.
  if (cached) {
    for (int32_t i = 0; i < n; ++i) {
      TRule& rule = *pop.Pop[fromIndex + i];
      const int32_t e = entryOf_[static_cast<size_t>(i)];
      rule.OK += counts_.Ok(e);
      rule.Match += counts_.Match(e);
    }
  }
  countingSeconds_ +=
      std::chrono::duration<double>(std::chrono::steady_clock::now() - lookup).count();
}

void FastEvaluator::CountRule(const RuleBits& bits, int32_t& ok, int32_t& match) const {
  index_.CountRule(bits, ok, match);
}

bool FastEvaluator::MatchedExamples(const RuleBits& bits, std::vector<int32_t>& examples,
                                    std::vector<int32_t>& left) const {
  return index_.MatchedExamples(bits, examples, left);
}
