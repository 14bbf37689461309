/*
 * Stores each distinct key once, with its two counts in parallel arrays indexed by entry number,
 * and finds it by linear probing in a hash table. Reset must run before the first FindOrAdd,
 * because it gives the table its slots. MakeRoom goes before a batch of additions, since
 * forgetting makes earlier entry numbers void. Pays and Judge share the timing state that sets
 * lookups aside for a while.
 */
#include "learner/count_cache.h"

#include <algorithm>

namespace {

inline uint64_t HashKey(const uint64_t* key, size_t words) {
  uint64_t h = 0x9e3779b97f4a7c15u;
  for (size_t w = 0; w < words; ++w) {
    h = (h ^ key[w]) * 0xbf58476d1ce4e5b9u;
    h ^= h >> 31;
  }
  return h;
}

}  // namespace

void CountCache::Reset(size_t keyWords) {
  words_ = keyWords;
  keys_.clear();
  ok_.clear();
  match_.clear();
  // The table keeps the size the searches before grew it to: the next one
  // meets about as many keys.
  if (table_.size() < FirstSlots) {
    table_.assign(FirstSlots, 0);
    tags_.assign(FirstSlots, 0);
  } else {
    // Old tags may stay, as a tag is read only where table_ holds an entry.
    std::fill(table_.begin(), table_.end(), 0);
  }
  bypass_ = 0;
  judged_ = 0;
  saved_ = looking_ = 0;
}

void CountCache::MakeRoom(int32_t n) {
  if (keys_.size() + static_cast<size_t>(n) * words_ > KeptWords) {
    keys_.clear();
    ok_.clear();
    match_.clear();
    std::fill(table_.begin(), table_.end(), 0);
  }
}

// In line in FindOrAdd: a call per key added shows in a count.
[[gnu::always_inline]] inline int32_t CountCache::Add(const uint64_t* key, uint64_t hash,
                                                      size_t slot) {
  const size_t words = words_;
  const auto e = static_cast<int32_t>(ok_.size());
  keys_.insert(keys_.end(), key, key + words);
  ok_.push_back(0);
  match_.push_back(0);
  // At most half the table is in use.
  if (ok_.size() * 2 > table_.size()) {
    // The slot passed in fits only the old mask, so all keys, the new one included, are placed
    // again: entry 513 gives 1026 > 1024, and the table grows to 2048.
    table_.assign(table_.size() * 2, 0);
    tags_.assign(table_.size(), 0);
    const size_t mask = table_.size() - 1;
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
  tags_[slot] = static_cast<uint32_t>(hash >> 32);
  return e;
}

int32_t CountCache::FindOrAdd(const uint64_t* key, bool& added) {
  const size_t words = words_;
  const uint64_t hash = HashKey(key, words);
  const auto tag = static_cast<uint32_t>(hash >> 32);
  const size_t mask = table_.size() - 1;
  size_t slot = hash & mask;
  for (;; slot = (slot + 1) & mask) {
    const int32_t e = table_[slot] - 1;
    // Entries are never removed singly, so the first free slot proves the key absent.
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
  return Add(key, hash, slot);
}

bool CountCache::Pays() {
  const bool pays = bypass_ == 0;
  // Each call uses up one bypassed count.
  if (bypass_ > 0) --bypass_;
  return pays;
}

void CountCache::Judge(int32_t rules, int32_t counted, double countingSeconds,
                       double lookingSeconds) {
  // Judged over a few counts after the search's first, whose keys are all
  // new.
  if (counted <= 0 || ++judged_ <= 1) return;
  // With 90 of 100 rules counted in 0.09 s, the 10 found saved 0.01 s.
  saved_ += countingSeconds / counted * (rules - counted);
  looking_ += lookingSeconds;
  if (judged_ > JudgeGenerations) {
    if (saved_ < looking_) bypass_ = BypassGenerations;
    // Back to 1, not 0, so no further count is skipped as the first.
    judged_ = 1;
    saved_ = looking_ = 0;
  }
}
