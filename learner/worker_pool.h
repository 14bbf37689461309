#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

// A fixed set of worker threads that run one job over an index range at a
// time; made once (per learning run), not per generation. Its threads start
// with the first round that needs them. A worker waits for its next round a
// moment awake, then asleep.
class WorkerPool {
 public:
  // At most `threads` threads, the calling one among them; waiting workers
  // stay awake awakeNs nanoseconds before they sleep.
  WorkerPool(int threads, int64_t awakeNs);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  int Threads() const { return threads_; }

  // How long waiting workers stay awake from the next round on.
  void SetAwake(int64_t awakeNs) { awakeNs_.store(awakeNs, std::memory_order_relaxed); }

  // Calls job(i) for every i in [first, last), spread over at most `threads`
  // threads (the calling one among them); returns when all calls are done.
  // On one thread, or for fewer than two calls, they run in order on the
  // calling thread, and no worker is started.
  void Run(int32_t first, int32_t last, const std::function<void(int32_t)>& job, int threads);

 private:
  // One worker's wake-up word, on its own cache line. 32 bits wide, the size
  // the system waits on directly: a wider word would share a wake-up queue
  // with other words, and each round would wake every worker asleep on it.
  struct alignas(64) Slot {
    std::atomic<uint32_t> Round{0};
  };

  void Work(int index);
  void Drain();

  int threads_;
  std::vector<std::thread> workers_;
  std::unique_ptr<Slot[]> slots_;
  const std::function<void(int32_t)>* job_ = nullptr;
  alignas(64) std::atomic<int32_t> next_{0};
  int32_t last_ = 0;
  int32_t divisor_ = 1;  // a portion is the calls left / divisor_
  alignas(64) std::atomic<int> busy_{0};
  uint32_t round_ = 0;  // rounds are told apart, not counted: it may wrap
  std::atomic<int64_t> awakeNs_;
  std::atomic<bool> quit_{false};
};
