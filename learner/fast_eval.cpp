#include "learner/fast_eval.h"

#include <algorithm>
#include <array>
#include <chrono>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/number_format.h"

// --- WorkerPool ----------------------------------------------------------------

WorkerPool::WorkerPool(int threads) {
  for (int i = 1; i < threads; ++i) workers_.emplace_back([this, i] { Work(i - 1); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void WorkerPool::Drain() {
  for (;;) {
    int32_t i;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (next_ >= last_) return;
      i = next_++;
    }
    (*job_)(i);
  }
}

void WorkerPool::Work(int index) {
  uint64_t seen = 0;
  for (;;) {
    // Generations follow each other closely: wait a moment for the next round
    // before going to sleep, since waking a sleeping thread takes longer than
    // a small generation's whole count.
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(300);
    for (int spin = 0; round_.load(std::memory_order_acquire) == seen && !quit_.load(); ++spin) {
      if (spin % 64 == 0 && std::chrono::steady_clock::now() > until) break;
#if defined(__SSE2__)
      _mm_pause();
#endif
    }
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return quit_ || round_ != seen; });
      if (quit_) return;
      seen = round_;
      if (index >= helpers_) continue;
    }
    Drain();
    std::lock_guard<std::mutex> lock(mutex_);
    if (--busy_ == 0) done_.notify_one();
  }
}

void WorkerPool::Run(int32_t first, int32_t last, const std::function<void(int32_t)>& job,
                     int threads) {
  const int helpers = std::min(threads, Threads()) - 1;
  if (helpers < 1 || last - first < 2) {
    for (int32_t i = first; i < last; ++i) job(i);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    job_ = &job;
    next_ = first;
    last_ = last;
    helpers_ = helpers;
    busy_ = helpers;
    ++round_;
  }
  wake_.notify_all();
  Drain();
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [&] { return busy_ == 0; });
  job_ = nullptr;
}

// --- FastEvaluator ----------------------------------------------------------------

namespace {

// Words of a set handled together, so that a rule's terms stay in the cache and
// a chunk whose match set runs empty is left early.
constexpr size_t ChunkWords = 64;

// Rules times words that make it worth waking one more thread: below it the
// hand-over costs more than the counting.
constexpr size_t WorkPerThread = 16384;

// Every field is written when a term is made.
struct Term {
  int32_t First;  // into Plan::Sets
  int32_t Count;
  int32_t Valid;  // >= 0: the complement of the sets, within this set
};

}  // namespace

namespace {

// The number of bits set in a 16-bit piece, by table: this file is built for
// any x86-64, where the instruction may be missing.
constexpr std::array<uint8_t, 256> ByteBits = [] {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>((i & 1) + t[i / 2]);
  return t;
}();

inline int32_t BitsSet(uint32_t piece) {
  return ByteBits[piece & 0xff] + ByteBits[(piece >> 8) & 0xff];
}

}  // namespace

struct FastEvaluator::Plan {
  std::array<Term, MaxFeatures + 1> Terms;
  int32_t TermCount = 0;
  std::array<int32_t, MaxRuleLength + 1> Sets;
  std::array<int32_t, MaxRuleLength + 1> ClassSets;
  int32_t ClassSetCount = 0;
  bool Predicts = false;
};

FastEvaluator::FastEvaluator(int threads) {
  threads_ =
      threads >= 1 ? threads : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

FastEvaluator::~FastEvaluator() = default;

int FastEvaluator::Threads() const {
  return threads_;
}

void FastEvaluator::Index(const TMaterial& m) {
  featureCount_ = std::clamp<int32_t>(m.FeatureCount, 0, MaxFeatures);
  classCount_ = std::max<int32_t>(m.ClassCount, 0);
  conditionBits_ = m.ConditionBits;
  matchesNothing_ = m.ConditionBits + m.ClassCount > MaxRuleLength;
  offset_.assign(featureCount_ + 1, 0);
  nValues_.assign(featureCount_ + 1, 0);
  firstSet_.assign(featureCount_ + 1, 0);
  int32_t offset = 0, sets = 0;
  for (int f = 1; f <= featureCount_; ++f) {
    const int32_t n = m.Features[f].NValues;
    if (n < 0 || offset + n > m.ConditionBits) matchesNothing_ = true;
    offset_[f] = offset;
    nValues_[f] = std::max(n, 0);
    firstSet_[f] = sets;
    sets += nValues_[f];
    offset += n;
  }
  validSet_ = sets;
  sets += featureCount_;
  classSet_ = sets;
  sets += classCount_;

  const ExampleTable& learn = m.LearnExamples;
  int32_t uncovered = 0;
  for (int32_t e = 1; e <= learn.Count(); ++e)
    if (!learn.Covered(e)) ++uncovered;
  words_ = (static_cast<size_t>(uncovered) + 63) / 64;
  lastWordMask_ = uncovered % 64 == 0 ? ~uint64_t{0} : (uint64_t{1} << (uncovered % 64)) - 1;
  sets_.assign(static_cast<size_t>(sets) * words_, 0);

  size_t j = 0;
  for (int32_t e = 1; e <= learn.Count(); ++e) {
    if (learn.Covered(e)) continue;
    const size_t word = j / 64;
    const uint64_t bit = uint64_t{1} << (j % 64);
    ++j;
    const TExample ex = learn[e];
    for (int f = 1; f <= featureCount_; ++f) {
      const int32_t v = RoundHalfEven(ex.Value(f));
      if (v >= 1 && v <= nValues_[f]) {
        sets_[static_cast<size_t>(firstSet_[f] + v - 1) * words_ + word] |= bit;
        sets_[static_cast<size_t>(validSet_ + f - 1) * words_ + word] |= bit;
      }
    }
    const int32_t c = RoundHalfEven(ex.Value(0));
    if (c >= 1 && c <= classCount_)
      sets_[static_cast<size_t>(classSet_ + c - 1) * words_ + word] |= bit;
  }

  if (!pool_ || pool_->Threads() != threads_) pool_ = std::make_unique<WorkerPool>(threads_);
}

void FastEvaluator::MakePlan(const RuleBits& bits, Plan& plan) const {
  plan.TermCount = 0;
  plan.ClassSetCount = 0;
  plan.Predicts = false;
  if (matchesNothing_) return;
  for (int c = 1; c <= classCount_; ++c)
    if (bits[conditionBits_ + c] == '1') {
      plan.Predicts = true;
      plan.ClassSets[plan.ClassSetCount++] = classSet_ + c - 1;
    }
  if (!plan.Predicts) return;

  // Each feature whose block holds a '0' is one term: the OR of its accepted
  // values, or the in-range examples without its rejected ones.
  int32_t used = 0;
  for (int f = 1; f <= featureCount_; ++f) {
    const int32_t n = nValues_[f];
    if (n == 0) continue;
    // The block's '0' positions as a bit mask, 16 characters at a time.
    const int32_t start = offset_[f] + 1;
    uint64_t zeros[4] = {0, 0, 0, 0};
    int32_t rejected = 0;
    for (int32_t v = 0; v < n; v += 16) {
      uint32_t piece = 0;
#if defined(__SSE2__)
      if (start + v + 16 <= MaxRuleLength + 1) {
        const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&bits[start + v]));
        piece = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chars, _mm_set1_epi8('0'))));
      } else
#endif
      {
        for (int32_t i = 0; i < 16 && start + v + i <= MaxRuleLength; ++i)
          piece |= static_cast<uint32_t>(bits[start + v + i] == '0') << i;
      }
      if (n - v < 16) piece &= (1u << (n - v)) - 1;
      zeros[v / 64] |= static_cast<uint64_t>(piece) << (v % 64);
      rejected += BitsSet(piece);
    }
    if (rejected == 0) continue;
    const int32_t accepted = n - rejected;
    Term& t = plan.Terms[plan.TermCount++];
    t.First = used;
    const bool complement = rejected < accepted;
    t.Valid = complement ? validSet_ + f - 1 : -1;
    // The sets of the rejected values (complement) or of the accepted ones.
    const int32_t first = firstSet_[f];
    for (int32_t w = 0; w * 64 < n; ++w) {
      uint64_t mask = complement ? zeros[w] : ~zeros[w];
      if (n - w * 64 < 64) mask &= (uint64_t{1} << (n - w * 64)) - 1;
      while (mask) {
        plan.Sets[used++] = first + w * 64 + __builtin_ctzll(mask);
        mask &= mask - 1;
      }
    }
    t.Count = used - t.First;
  }
  // Over several chunks, narrow terms first: a chunk's match set tends to run
  // empty sooner. Within one chunk the order gains less than sorting costs.
  if (words_ > ChunkWords) {
    auto width = [](const Term& t) { return t.Valid < 0 ? t.Count : 1000 - t.Count; };
    for (int32_t i = 1; i < plan.TermCount; ++i) {
      const Term t = plan.Terms[i];
      int32_t j = i;
      for (; j > 0 && width(plan.Terms[j - 1]) > width(t); --j) plan.Terms[j] = plan.Terms[j - 1];
      plan.Terms[j] = t;
    }
  }
}

namespace {

// One chunk of one rule: returns Match and adds OK. Compiled once per
// instruction set below; the widest the processor has is chosen at start.
__attribute__((always_inline)) inline int64_t CountChunkBody(const uint64_t* base, size_t words,
                                                             size_t w0, size_t n, uint64_t lastMask,
                                                             const Term* terms, int32_t termCount,
                                                             const int32_t* sets,
                                                             const int32_t* classSets,
                                                             int32_t classSetCount, int64_t& ok) {
  uint64_t acc[ChunkWords], t[ChunkWords];
  for (size_t i = 0; i < n; ++i) acc[i] = ~uint64_t{0};
  if (w0 + n == words) acc[n - 1] = lastMask;
  for (int32_t k = 0; k < termCount; ++k) {
    const Term& term = terms[k];
    if (term.Valid < 0) {
      for (size_t i = 0; i < n; ++i) t[i] = 0;
      for (int32_t s = 0; s < term.Count; ++s) {
        const uint64_t* set = base + static_cast<size_t>(sets[term.First + s]) * words + w0;
        for (size_t i = 0; i < n; ++i) t[i] |= set[i];
      }
      for (size_t i = 0; i < n; ++i) acc[i] &= t[i];
    } else {
      const uint64_t* valid = base + static_cast<size_t>(term.Valid) * words + w0;
      for (size_t i = 0; i < n; ++i) t[i] = 0;
      for (int32_t s = 0; s < term.Count; ++s) {
        const uint64_t* set = base + static_cast<size_t>(sets[term.First + s]) * words + w0;
        for (size_t i = 0; i < n; ++i) t[i] |= set[i];
      }
      for (size_t i = 0; i < n; ++i) acc[i] &= valid[i] & ~t[i];
    }
    uint64_t any = 0;
    for (size_t i = 0; i < n; ++i) any |= acc[i];
    if (any == 0) return 0;
  }
  int64_t match = 0;
  for (size_t i = 0; i < n; ++i) match += __builtin_popcountll(acc[i]);
  for (size_t i = 0; i < n; ++i) t[i] = 0;
  for (int32_t c = 0; c < classSetCount; ++c) {
    const uint64_t* set = base + static_cast<size_t>(classSets[c]) * words + w0;
    for (size_t i = 0; i < n; ++i) t[i] |= set[i];
  }
  int64_t good = 0;
  for (size_t i = 0; i < n; ++i) good += __builtin_popcountll(acc[i] & t[i]);
  ok += good;
  return match;
}

using ChunkCounter = int64_t (*)(const uint64_t*, size_t, size_t, size_t, uint64_t, const Term*,
                                 int32_t, const int32_t*, const int32_t*, int32_t, int64_t&);

#define GESECO_CHUNK_COUNTER(name, attributes)                                                  \
  attributes int64_t name(const uint64_t* base, size_t words, size_t w0, size_t n,              \
                          uint64_t lastMask, const Term* terms, int32_t termCount,              \
                          const int32_t* sets, const int32_t* classSets, int32_t classSetCount, \
                          int64_t& ok) {                                                        \
    return CountChunkBody(base, words, w0, n, lastMask, terms, termCount, sets, classSets,      \
                          classSetCount, ok);                                                   \
  }

GESECO_CHUNK_COUNTER(CountChunkPlain, )
#if defined(__x86_64__)
GESECO_CHUNK_COUNTER(CountChunkPopcnt, __attribute__((target("popcnt,sse4.2"))))
GESECO_CHUNK_COUNTER(CountChunkAvx2, __attribute__((target("popcnt,avx2"))))
#endif

ChunkCounter ChooseChunkCounter() {
#if defined(__x86_64__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt")) return CountChunkAvx2;
  if (__builtin_cpu_supports("popcnt")) return CountChunkPopcnt;
#endif
  return CountChunkPlain;
}

const ChunkCounter CountChunk = ChooseChunkCounter();

}  // namespace

void FastEvaluator::CountRule(const RuleBits& bits, int32_t& ok, int32_t& match) const {
  ok = 0;
  match = 0;
  Plan plan;
  MakePlan(bits, plan);
  if (!plan.Predicts || words_ == 0) return;
  int64_t totalOk = 0, totalMatch = 0;
  for (size_t w0 = 0; w0 < words_; w0 += ChunkWords) {
    const size_t n = std::min(ChunkWords, words_ - w0);
    totalMatch +=
        CountChunk(sets_.data(), words_, w0, n, lastWordMask_, plan.Terms.data(), plan.TermCount,
                   plan.Sets.data(), plan.ClassSets.data(), plan.ClassSetCount, totalOk);
  }
  ok = static_cast<int32_t>(totalOk);
  match = static_cast<int32_t>(totalMatch);
}

void FastEvaluator::Count(Population& pop, int32_t fromIndex, int32_t toIndex) {
  if (fromIndex > toIndex) return;
  const std::function<void(int32_t)> job = [&](int32_t k) {
    TRule& rule = *pop.Pop[k];
    int32_t ok = 0, match = 0;
    CountRule(rule.Bits, ok, match);
    rule.OK += ok;
    rule.Match += match;
  };
  const size_t work = words_ * static_cast<size_t>(toIndex - fromIndex + 1);
  const int threads = static_cast<int>(std::min<size_t>(threads_, 1 + work / WorkPerThread));
  if (pool_)
    pool_->Run(fromIndex, toIndex + 1, job, threads);
  else
    for (int32_t k = fromIndex; k <= toIndex; ++k) job(k);
}
