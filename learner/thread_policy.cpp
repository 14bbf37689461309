#include "learner/thread_policy.h"

#include <algorithm>
#include <utility>

namespace {

int LevelThreads(int level, int most) {
  return std::min(1 << level, most);
}

void Smooth(double& kept, double value) {
  kept = kept > 0 ? (1 - ThreadPolicy::Smoothing) * kept + ThreadPolicy::Smoothing * value : value;
}

}  // namespace

ThreadPolicy::ThreadPolicy(int threads, int usable, FreeSource free)
    : threads_(std::max(threads, 0)), free_(std::move(free)) {
  maxThreads_ = threads_ >= 1 ? threads_ : std::max(usable, 1);
  std::fill_n(probeEvery_, Levels, ProbeEvery);
}

int ThreadPolicy::PoolThreads() const {
  // The pool holds no thread the default never uses: a worker that waits
  // asleep costs nothing itself, but shares the system's wake-up queues with
  // the others. The default stops at 2^MostLevel threads: a generation's count
  // is too short for more to gain what their waking and waiting cost.
  return Fixed() ? maxThreads_ : LevelThreads(MostLevel, maxThreads_);
}

int64_t ThreadPolicy::PoolAwakeNs() const {
  // On a fixed number of threads long enough to bridge the gap between two
  // generations: waking a sleeping thread takes longer than a small
  // generation's count, and on a machine busy with other work it waits for a
  // processor. The default's workers stay awake for about the time between
  // two of its counts (see AwakeNs).
  return Fixed() ? FixedAwakeNs : DefaultAwakeNs;
}

int ThreadPolicy::FreeThreads() {
  // One until the machine's figures are known; all where it gives none.
  const double free = free_ ? free_(1, maxThreads_) : machine_.Sample(1, maxThreads_);
  return std::clamp(static_cast<int>(free + FreeRounding), 1, maxThreads_);
}

int ThreadPolicy::IndexThreads(int32_t examples) {
  // On more than one thread only with enough examples for each.
  if (maxThreads_ <= 1 || examples < 2 * IndexExamplesPerThread) return 1;
  // The default, as for its counts, on no more than the machine leaves free.
  return std::min({Fixed() ? threads_ : LevelThreads(MostLevel, maxThreads_),
                   Fixed() ? maxThreads_ : FreeThreads(), examples / IndexExamplesPerThread});
}

ThreadChoice ThreadPolicy::CountThreads(size_t work) {
  // Below WorkPerThread units a thread the hand-over costs more than the
  // counting.
  if (Fixed()) return {static_cast<int>(std::min<size_t>(threads_, 1 + work / WorkPerThread)), -1};
  const int level = ChooseLevel(work);
  return {std::min(LevelThreads(level, maxThreads_), allowed_), level};
}

int ThreadPolicy::Trial(int level) {
  trialLevel_ = level;
  trialLeft_ = TrialGenerations - 1;
  return level;
}

int ThreadPolicy::ChooseLevel(size_t work) {
  ++calls_;
  allowed_ = maxThreads_;
  // A level under trial is kept for a few generations, so that it is
  // measured with its workers awake.
  if (trialLeft_ > 0) {
    --trialLeft_;
    return trialLevel_;
  }
  // One thread until its rate is known, and now and then again, so that the
  // rate follows the machine's other load.
  if (rate_ == 0 || calls_ % RateEvery == 0) return 0;
  // Only where the count takes longer than what lies between two counts:
  // elsewhere the waiting workers would spin longer than they save.
  if (rate_ * static_cast<double>(work) < CountShare * gap_) return 0;
  // No more threads than the processors the rest of the machine leaves free:
  // a worker that waits for a processor holds up the whole round. The top
  // level may take fewer threads than its own, as many as are free: on eight
  // processors with one busy elsewhere seven threads, not four.
  const int allowed = FreeThreads();
  allowed_ = allowed;
  int top = 0;
  while (top + 1 <= MostLevel && LevelThreads(top, maxThreads_) < allowed) ++top;
  // As many threads as the work gives each enough of, as on a fixed number of
  // threads; but not a level known to lose: one that counted less than
  // FirstGain times faster than one thread, or, above two threads, less than
  // Gain times faster than half as many. A losing level is tried again now
  // and then, less often each time it lost: a machine busy with other work
  // may have become free.
  int level = 0;
  while (level < top &&
         static_cast<size_t>(LevelThreads(level + 1, maxThreads_)) <= 1 + work / WorkPerThread)
    ++level;
  for (; level >= 1; --level) {
    if (speedUp_[level] == 0) return Trial(level);
    const bool loses =
        speedUp_[level] < FirstGain || (level > 1 && speedUp_[level] < speedUp_[level - 1] * Gain);
    if (!loses) return level;
    if (calls_ >= probeAt_[level]) {
      probeAt_[level] = calls_ + probeEvery_[level];
      probeEvery_[level] = std::min<int64_t>(probeEvery_[level] * 2, MostProbeEvery);
      return Trial(level);
    }
  }
  return 0;
}

int64_t ThreadPolicy::AwakeNs(double gapSeconds, int threads) {
  if (Fixed()) return FixedAwakeNs;
  Smooth(gap_, gapSeconds);
  // Workers awake through about one gap, so that a level in use finds them
  // awake; asleep at once when this count needs none of them, instead of
  // spinning through it.
  return threads > 1
             ? static_cast<int64_t>(
                   1e9 * std::clamp(AwakeGaps * gap_, DefaultAwakeNs * 1e-9, MostAwakeSeconds))
             : 0;
}

void ThreadPolicy::Measured(const ThreadChoice& choice, size_t work, double seconds) {
  const int level = choice.Level;
  if (level < 0) return;
  // A round on more threads right after one on another level found its
  // workers asleep or busy elsewhere: it says nothing of the level.
  const bool warm = level == 0 || level == lastLevel_;
  lastLevel_ = level;
  if (!warm || work == 0 || level >= Levels || seconds <= 0) return;
  if (level == 0)
    Smooth(rate_, seconds / static_cast<double>(work));
  else if (rate_ > 0) {
    const double speedUp = rate_ * static_cast<double>(work) / seconds;
    Smooth(speedUp_[level], speedUp);
    // A level that gains again is tried as often as at first; a trial that
    // lost outright ends at once.
    if (speedUp_[level] >= FirstGain) probeEvery_[level] = ProbeEvery;
    if (speedUp < 1 && trialLevel_ == level) trialLeft_ = 0;
  }
}
