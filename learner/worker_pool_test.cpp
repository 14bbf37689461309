#include "learner/worker_pool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// The threads that ran a round's calls.
class ThreadsSeen {
 public:
  size_t Add() {
    std::lock_guard<std::mutex> lock(mutex_);
    ids_.insert(std::this_thread::get_id());
    return ids_.size();
  }
  size_t Count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return ids_.size();
  }
  bool OnlyThis() {
    std::lock_guard<std::mutex> lock(mutex_);
    return ids_.size() == 1 && *ids_.begin() == std::this_thread::get_id();
  }

 private:
  std::mutex mutex_;
  std::set<std::thread::id> ids_;
};

}  // namespace

// Ranges of every size around the portions a round hands out, from a first
// call other than 0, round after round on one pool: every call runs exactly
// once, on pools whose workers sleep between rounds and ones that stay awake.
TEST(WorkerPool, RunsEveryCallOfARangeExactlyOnce) {
  for (const int64_t awakeNs : {int64_t{0}, int64_t{1000000}}) {
    WorkerPool pool(4, awakeNs);
    for (const int threads : {1, 2, 3, 4, 9}) {
      for (const int32_t calls : {0, 1, 2, 3, 31, 32, 33, 1000, 4099}) {
        SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(calls) +
                     " calls, awake " + std::to_string(awakeNs) + " ns");
        const int32_t first = 5;
        std::vector<std::atomic<int>> runs(static_cast<size_t>(first + calls));
        pool.Run(
            first, first + calls,
            [&](int32_t i) {
              runs[static_cast<size_t>(i)].fetch_add(1, std::memory_order_relaxed);
            },
            threads);
        for (int32_t i = 0; i < first + calls; ++i)
          ASSERT_EQ(runs[static_cast<size_t>(i)].load(), i < first ? 0 : 1) << "call " << i;
      }
    }
  }
}

// Each of the threads asked for takes a call and holds it until all of them
// have one: the round ends only when every thread of it has run, and no more
// threads than asked for take part.
TEST(WorkerPool, ARoundRunsOnAsManyThreadsAsAskedFor) {
  WorkerPool pool(4, 0);
  for (const int threads : {2, 4, 3}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    for (int round = 0; round < 20; ++round) {
      ThreadsSeen seen;
      std::atomic<bool> gaveUp{false};
      pool.Run(
          0, 64,
          [&](int32_t) {
            // Never hangs: a thread that does not come within the time ends the wait.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            for (size_t now = seen.Add(); now < static_cast<size_t>(threads); now = seen.Count()) {
              if (std::chrono::steady_clock::now() > deadline) {
                gaveUp = true;
                return;
              }
              std::this_thread::yield();
            }
          },
          threads);
      ASSERT_FALSE(gaveUp) << "round " << round;
      ASSERT_EQ(seen.Count(), static_cast<size_t>(threads)) << "round " << round;
    }
  }
}

// A pool of one thread, and a round on one thread of a larger pool, run the
// calls in order on the calling thread.
TEST(WorkerPool, OnOneThreadTheCallsRunInOrderOnTheCallingThread) {
  WorkerPool single(1, 0);
  EXPECT_EQ(single.Threads(), 1);
  WorkerPool none(0, 0);
  EXPECT_EQ(none.Threads(), 1);
  WorkerPool four(4, 0);
  const struct {
    WorkerPool* Pool;
    int Threads;
  } cases[] = {{&single, 4}, {&none, 2}, {&four, 1}, {&four, 0}};
  for (const auto& c : cases) {
    ThreadsSeen seen;
    std::vector<int32_t> order;
    c.Pool->Run(
        3, 300,
        [&](int32_t i) {
          seen.Add();
          order.push_back(i);
        },
        c.Threads);
    ASSERT_EQ(order.size(), 297u);
    for (size_t k = 0; k < order.size(); ++k) ASSERT_EQ(order[k], static_cast<int32_t>(k) + 3);
    EXPECT_TRUE(seen.OnlyThis()) << c.Pool->Threads() << "-thread pool, " << c.Threads;
  }
}
