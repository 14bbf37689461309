#include "learner/count_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/random.h"

namespace {

// `count` distinct keys of `words` words, the last word 0 as in a rule's key.
// Every word but the last of key k holds k: every third key k alone, in the
// low half of even words and the high half of odd ones; the others k under
// random high bits.
std::vector<uint64_t> Keys(size_t words, int count) {
  std::vector<uint64_t> keys;
  RandomGenerator g;
  g.RandomState = 12;
  for (int k = 0; k < count; ++k) {
    for (size_t w = 0; w + 1 < words; ++w)
      keys.push_back(k % 3 == 0 ? static_cast<uint64_t>(k) << (32 * (w % 2))
                                : static_cast<uint64_t>(g.RandomInt(1 << 30)) << 20 |
                                      static_cast<uint64_t>(k));
    keys.push_back(0);
  }
  return keys;
}

}  // namespace

// Keys added one after another, through several doublings of the table, each
// find their own entry and counts again, and nothing else; Reset and MakeRoom
// beyond the words kept forget them all.
TEST(CountCache, EveryKeyFindsItsOwnEntryAndCounts) {
  for (const size_t words : {size_t{2}, size_t{3}, size_t{5}}) {
    SCOPED_TRACE(std::to_string(words) + " words a key");
    const int count = 5000;  // the table doubles from FirstSlots several times
    const std::vector<uint64_t> keys = Keys(words, count);
    CountCache cache;
    cache.Reset(words);
    for (int k = 0; k < count; ++k) {
      bool added = false;
      const int32_t e = cache.FindOrAdd(&keys[static_cast<size_t>(k) * words], added);
      ASSERT_TRUE(added) << "key " << k;
      ASSERT_EQ(e, k);
      cache.Ok(e) = k;
      cache.Match(e) = 2 * k;
    }
    for (int k = count - 1; k >= 0; --k) {
      bool added = true;
      const uint64_t* key = &keys[static_cast<size_t>(k) * words];
      const int32_t e = cache.FindOrAdd(key, added);
      ASSERT_FALSE(added) << "key " << k;
      ASSERT_EQ(e, k);
      EXPECT_EQ(cache.Ok(e), k);
      EXPECT_EQ(cache.Match(e), 2 * k);
      EXPECT_TRUE(std::equal(key, key + words, cache.Key(e)));
    }
    // Room for more: kept; beyond the words kept: forgotten.
    cache.MakeRoom(static_cast<int32_t>((CountCache::KeptWords - count * words) / words));
    bool added = true;
    EXPECT_EQ(cache.FindOrAdd(&keys[7 * words], added), 7);
    EXPECT_FALSE(added);
    cache.MakeRoom(static_cast<int32_t>((CountCache::KeptWords - count * words) / words + 1));
    EXPECT_EQ(cache.FindOrAdd(&keys[7 * words], added), 0);
    EXPECT_TRUE(added);
    EXPECT_EQ(cache.Ok(0), 0);
    cache.Reset(words);
    EXPECT_EQ(cache.FindOrAdd(&keys[9 * words], added), 0);
    EXPECT_TRUE(added);
  }
}

// Counts that looked their rules up, after the first of a search: where the
// counting the hits saved was less than the looking up cost, the cache is set
// aside for BypassGenerations counts, then judged afresh; where it saved
// more, or no rule was counted, it stays.
TEST(CountCache, ItIsSetAsideWhereLookingUpCostsMoreThanItSaves) {
  const struct {
    int32_t Counted;      // of 100 rules
    double LookingShare;  // of what the hits saved
    bool SetAside;
  } cases[] = {{90, 1.5, true}, {90, 0.9, false}, {0, 1e9, false}, {100, 1e9, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Counted) + " counted, looking " + std::to_string(c.LookingShare));
    CountCache cache;
    cache.Reset(2);
    const double counting = 1e-3 * c.Counted;  // a millisecond a rule
    const double looking = c.LookingShare * 1e-3 * (100 - c.Counted);
    std::vector<bool> pays;
    for (int count = 0; count < 60; ++count) {
      const bool p = cache.Pays();
      pays.push_back(p);
      // The first count of the search costs its looking up a thousand times over.
      if (p) cache.Judge(100, c.Counted, counting, count == 0 ? 1000 * looking + 1 : looking);
    }
    // The first count and JudgeGenerations more judged, then BypassGenerations
    // set aside, then JudgeGenerations judged again, and so on.
    const int first = 1 + CountCache::JudgeGenerations;
    const int period = CountCache::BypassGenerations + CountCache::JudgeGenerations;
    for (int count = 0; count < 60; ++count) {
      const bool aside =
          c.SetAside && count >= first && (count - first) % period < CountCache::BypassGenerations;
      EXPECT_EQ(pays[static_cast<size_t>(count)], !aside) << "count " << count;
    }
    // Reset forgets the judgement.
    cache.Reset(2);
    EXPECT_TRUE(cache.Pays());
  }
}
