#include "learner/worker_pool.h"

#include <algorithm>
#include <chrono>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// A waiting thread reads the clock once every this many spins.
constexpr int SpinsPerClock = 64;

// A portion holds this share of the calls not handed out yet, per thread of
// the round, and at least one call.
constexpr int32_t PortionShare = 2;

inline void Pause() {
#if defined(__SSE2__)
  _mm_pause();
#endif
}

// Waits until word no longer holds seen, awake for awakeNs nanoseconds (as it
// holds them while waiting: a shorter time sends the waiter to sleep sooner),
// then asleep; returns what it holds then.
template <class T>
T AwaitChange(std::atomic<T>& word, T seen, const std::atomic<int64_t>& awakeNs) {
  const auto start = std::chrono::steady_clock::now();
  for (int spin = 1;; ++spin) {
    const T now = word.load(std::memory_order_acquire);
    if (now != seen) return now;
    if (spin % SpinsPerClock == 0 &&
        std::chrono::steady_clock::now() - start >
            std::chrono::nanoseconds(awakeNs.load(std::memory_order_relaxed))) {
      word.wait(seen, std::memory_order_acquire);
      continue;
    }
    Pause();
  }
}

}  // namespace

WorkerPool::WorkerPool(int threads, int64_t awakeNs)
    : threads_(std::max(threads, 1)),
      slots_(std::make_unique<Slot[]>(static_cast<size_t>(threads_))),
      awakeNs_(awakeNs) {}

WorkerPool::~WorkerPool() {
  quit_.store(true);
  for (size_t i = 0; i < workers_.size(); ++i) {
    slots_[i].Round.fetch_add(1, std::memory_order_release);
    slots_[i].Round.notify_one();
  }
  for (std::thread& t : workers_) t.join();
}

void WorkerPool::Drain() {
  // Several calls at a time: fewer trips to the shared counter, and calls next
  // to each other, which tend to write next to each other, on one thread. The
  // portions shrink with what is left, so that the threads end together: the
  // last ones are single calls.
  const int32_t last = last_;
  int32_t i = next_.load(std::memory_order_relaxed);
  while (i < last) {
    const int32_t take = std::max<int32_t>(1, (last - i) / divisor_);
    if (!next_.compare_exchange_weak(i, i + take, std::memory_order_relaxed)) continue;
    for (int32_t k = i; k < i + take; ++k) (*job_)(k);
    i = next_.load(std::memory_order_relaxed);
  }
}

void WorkerPool::Work(int index) {
  Slot& slot = slots_[index];
  uint32_t seen = 0;
  for (;;) {
    seen = AwaitChange(slot.Round, seen, awakeNs_);
    if (quit_.load()) return;
    Drain();
    if (busy_.fetch_sub(1, std::memory_order_acq_rel) == 1) busy_.notify_one();
  }
}

void WorkerPool::Run(int32_t first, int32_t last, const std::function<void(int32_t)>& job,
                     int threads) {
  const int helpers = std::min(threads, Threads()) - 1;
  if (helpers < 1 || last - first < 2) {
    for (int32_t i = first; i < last; ++i) job(i);
    return;
  }
  if (workers_.empty())
    for (int i = 1; i < threads_; ++i) workers_.emplace_back([this, i] { Work(i - 1); });
  job_ = &job;
  last_ = last;
  divisor_ = (helpers + 1) * PortionShare;
  next_.store(first, std::memory_order_relaxed);
  busy_.store(helpers, std::memory_order_relaxed);
  ++round_;
  for (int i = 0; i < helpers; ++i) {
    slots_[i].Round.store(round_, std::memory_order_release);
    slots_[i].Round.notify_one();
  }
  Drain();
  for (int left = busy_.load(std::memory_order_acquire); left != 0;)
    left = AwaitChange(busy_, left, awakeNs_);
  job_ = nullptr;
}
