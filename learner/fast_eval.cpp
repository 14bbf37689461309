#include "learner/fast_eval.h"

#include <algorithm>
#include <chrono>

FastEvaluator::FastEvaluator(int threads, bool cache)
    : cache_(cache),
      policy_(threads, UsableProcessors()),
      pool_(policy_.PoolThreads(), policy_.PoolAwakeNs()) {}

FastEvaluator::~FastEvaluator() = default;

int FastEvaluator::Threads() const {
  return policy_.MaxThreads();
}

void FastEvaluator::Index(const TMaterial& m) {
  index_.Build(m, pool_, [this](int32_t examples) { return policy_.IndexThreads(examples); });
  // The kept counts belong to the examples uncovered before.
  keyWords_ = index_.KeyWords();
  keys_.clear();
  ok_.clear();
  match_.clear();
  table_.assign(1024, 0);
  tags_.assign(1024, 0);
  bypass_ = 0;
  cachedCalls_ = 0;
  saved_ = looking_ = 0;
}

namespace {

inline uint64_t HashKey(const uint64_t* key, size_t words) {
  uint64_t h = 0x9e3779b97f4a7c15u;
  for (size_t w = 0; w < words; ++w) {
    h = (h ^ key[w]) * 0xbf58476d1ce4e5b9u;
    h ^= h >> 31;
  }
  return h;
}

// The most key words the kept counts hold before they start afresh.
constexpr size_t KeptWords = size_t{1} << 22;

}  // namespace

int32_t FastEvaluator::FindOrAdd(const uint64_t* key, bool& added) {
  const size_t words = keyWords_;
  const uint64_t hash = HashKey(key, words);
  const auto tag = static_cast<uint32_t>(hash >> 32);
  size_t mask = table_.size() - 1;
  size_t slot = hash & mask;
  for (;; slot = (slot + 1) & mask) {
    const int32_t e = table_[slot] - 1;
    if (e < 0) break;
    if (tags_[slot] != tag) continue;
    const uint64_t* kept = &keys_[static_cast<size_t>(e) * words];
    size_t w = 0;
    while (w < words && kept[w] == key[w]) ++w;
    if (w == words) {
      added = false;
      return e;
    }
  }
  added = true;
  const auto e = static_cast<int32_t>(ok_.size());
  keys_.insert(keys_.end(), key, key + words);
  ok_.push_back(0);
  match_.push_back(0);
  // At most half the table is in use.
  if (ok_.size() * 2 > table_.size()) {
    table_.assign(table_.size() * 2, 0);
    tags_.assign(table_.size(), 0);
    mask = table_.size() - 1;
    for (int32_t k = 0; k <= e; ++k) {
      const uint64_t h = HashKey(&keys_[static_cast<size_t>(k) * words], words);
      size_t free = h & mask;
      while (table_[free] != 0) free = (free + 1) & mask;
      table_[free] = k + 1;
      tags_[free] = static_cast<uint32_t>(h >> 32);
    }
    return e;
  }
  table_[slot] = e + 1;
  tags_[slot] = tag;
  return e;
}

namespace {

// Generations counted without the cache once it cost more than it saved.
constexpr int BypassGenerations = 15;
constexpr int JudgeGenerations = 4;

}  // namespace

void FastEvaluator::Count(Population& pop, int32_t fromIndex, int32_t toIndex) {
  if (fromIndex > toIndex) return;
  const int32_t n = toIndex - fromIndex + 1;
  rulesGiven_ += n;

  // 1 - The threads this generation's work is worth, judged by all its rules.
  const ThreadChoice chosen =
      policy_.CountThreads(std::max<size_t>(index_.Words(), 1) * static_cast<size_t>(n));
  const int threads = chosen.Threads;

  // 2 - Each rule's key, made on those threads and looked up among the counts
  // kept; the keys not found are counted below, each once.
  std::function<void(int32_t)> job;
  int32_t jobs = n;
  const bool cached = cache_ && bypass_ == 0;
  if (bypass_ > 0) --bypass_;
  const auto lookup = std::chrono::steady_clock::now();
  if (cached) {
    if (keys_.size() + static_cast<size_t>(n) * keyWords_ > KeptWords) {
      keys_.clear();
      ok_.clear();
      match_.clear();
      std::fill(table_.begin(), table_.end(), 0);
    }
    entryOf_.resize(static_cast<size_t>(n));
    fresh_.clear();
    if (made_.size() < static_cast<size_t>(n) * keyWords_)
      made_.resize(static_cast<size_t>(n) * keyWords_);
    pool_.Run(
        0, n,
        [&](int32_t i) {
          index_.MakeKey(pop.Pop[fromIndex + i]->Bits, &made_[static_cast<size_t>(i) * keyWords_]);
        },
        threads);
    for (int32_t i = 0; i < n; ++i) {
      bool added = false;
      const int32_t e = FindOrAdd(&made_[static_cast<size_t>(i) * keyWords_], added);
      entryOf_[static_cast<size_t>(i)] = e;
      if (added)
        fresh_.push_back(e);
      else
        ++cacheHits_;
    }
    jobs = static_cast<int32_t>(fresh_.size());
    job = [this](int32_t j) {
      const size_t e = static_cast<size_t>(fresh_[static_cast<size_t>(j)]);
      index_.CountKey(&keys_[e * keyWords_], ok_[e], match_[e]);
    };
  } else {
    job = [&](int32_t k) {
      TRule& rule = *pop.Pop[fromIndex + k];
      int32_t ok = 0, match = 0;
      index_.CountRule(rule.Bits, ok, match);
      rule.OK += ok;
      rule.Match += match;
    };
  }

  // 3 - The counting, with the planning, on the threads chosen.
  const size_t work = std::max<size_t>(index_.Words(), 1) * static_cast<size_t>(jobs);
  const auto start = std::chrono::steady_clock::now();
  if (lastEnd_.time_since_epoch().count() != 0)
    pool_.SetAwake(
        policy_.AwakeNs(std::chrono::duration<double>(start - lastEnd_).count(), threads));
  pool_.Run(0, jobs, job, threads);
  const auto end = std::chrono::steady_clock::now();
  const double counting = std::chrono::duration<double>(end - start).count();
  lastEnd_ = end;
  policy_.Measured(chosen, work, counting);
  // Where a count costs less than looking it up, as on a few examples with
  // few repeated rules, the next generations count without the cache.
  // Judged over a few generations after the search's first.
  if (cached && jobs > 0 && ++cachedCalls_ > 1) {
    saved_ += counting / jobs * (n - jobs);
    looking_ += std::chrono::duration<double>(start - lookup).count();
    if (cachedCalls_ > JudgeGenerations) {
      if (saved_ < looking_) bypass_ = BypassGenerations;
      cachedCalls_ = 1;
      saved_ = looking_ = 0;
    }
  }

  // 4 - The counts into the rules.
  if (cached) {
    for (int32_t i = 0; i < n; ++i) {
      TRule& rule = *pop.Pop[fromIndex + i];
      const size_t e = static_cast<size_t>(entryOf_[static_cast<size_t>(i)]);
      rule.OK += ok_[e];
      rule.Match += match_[e];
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
