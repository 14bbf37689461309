#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The counts of the rule keys met since the last Reset, each kept once: an
// entry per key, with its OK and Match, found by the key's hash. It also
// judges whether looking rules up pays: where counting a rule costs less than
// looking it up, as on a few examples with few repeated rules, a few counts
// go without it.
class CountCache {
 public:
  // Forgets every count; keys have keyWords 64-bit words from now on.
  void Reset(size_t keyWords);

  // Forgets every count where n more keys would take the keys kept beyond
  // KeptWords words.
  void MakeRoom(int32_t n);

  // The entry of key (0, 1, ... in the order added since the counts were last
  // forgotten); where it was not there, added with counts 0 and added true.
  int32_t FindOrAdd(const uint64_t* key, bool& added);

  const uint64_t* Key(int32_t entry) const { return &keys_[static_cast<size_t>(entry) * words_]; }
  // An entry's counts; entries counted on several threads at once are apart.
  int32_t& Ok(int32_t entry) { return ok_[static_cast<size_t>(entry)]; }
  int32_t& Match(int32_t entry) { return match_[static_cast<size_t>(entry)]; }

  // Whether the next count looks its rules up.
  bool Pays();

  // Told after a count that looked its rules up: of `rules` rules, `counted`
  // were not found and counted, in countingSeconds, after lookingSeconds
  // spent making and looking up the keys. The first count after Reset is not
  // judged.
  void Judge(int32_t rules, int32_t counted, double countingSeconds, double lookingSeconds);

  // The most key words kept before the counts start afresh.
  static constexpr size_t KeptWords = size_t{1} << 22;
  // Counts judged together before the cache may be set aside.
  static constexpr int JudgeGenerations = 4;
  // Counts made without the cache once it cost more than it saved.
  static constexpr int BypassGenerations = 15;
  // Slots of the table after Reset; it doubles as entries fill half of it.
  static constexpr size_t FirstSlots = 1024;

 private:
  // Adds key, of that hash, into the free slot `slot`: its entry.
  int32_t Add(const uint64_t* key, uint64_t hash, size_t slot);

  size_t words_ = 1;
  // Entry e has key keys_[e * words_ ..], counts in ok_[e], match_[e]; table_
  // holds entry + 1 by hash, 0 where free.
  std::vector<uint64_t> keys_;
  std::vector<int32_t> ok_, match_;
  std::vector<int32_t> table_;
  std::vector<uint32_t> tags_;      // per slot of table_: the high half of its key's hash
  int bypass_ = 0;                  // counts still to make without the cache
  int judged_ = 0;                  // counts since the last judgement
  double saved_ = 0, looking_ = 0;  // seconds, since the cache was last judged
};
