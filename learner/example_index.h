#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "learner/population.h"
#include "learner/worker_pool.h"
#include "material/material.h"

// The uncovered learning examples as bit sets, one bit an example: per feature
// value the set of uncovered examples holding it, per feature the set of those
// holding one of its values, per class the set of examples of that class, and
// per feature of few values one row per combination of its values. A rule's
// match set is the AND over its constrained features of the OR of its accepted
// values' sets (or the complement of its rejected ones, when those are fewer).
// Every count equals what matching each example with ApplyRule gives.
//
// A rule is counted from its key: one bit per condition position holding '0'
// and per class position holding '1', which is all that decides its counts.
class ExampleIndex {
 public:
  ExampleIndex();
  ~ExampleIndex();
  ExampleIndex(const ExampleIndex&) = delete;
  ExampleIndex& operator=(const ExampleIndex&) = delete;

  // Builds the index over the learning examples of m not covered now, on as
  // many threads of the pool as threads(number of uncovered examples) gives.
  // The storage of one index is kept for the next.
  void Build(const TMaterial& m, WorkerPool& pool, const std::function<int(int32_t)>& threads);

  // Codes every learning example of m, covered or not, for the Builds that
  // follow: its class number and each feature's value number, 0 where it is
  // none of the layout's, one byte each where the layout's numbers allow. A
  // Build of this same m reads the codes instead of its values until Forget,
  // so call it only where m's values and layout stay as they are until then.
  void Code(const TMaterial& m, WorkerPool& pool, const std::function<int(int32_t)>& threads);
  void Forget();

  // 64-bit words per set.
  size_t Words() const { return words_; }

  // 64-bit words per key: one more than the key bits need, always 0.
  size_t KeyWords() const { return keyWords_; }

  // The key of a rule into key[0 .. KeyWords() - 1].
  void MakeKey(const RuleBits& bits, uint64_t* key) const;
  void MakeKey(const TRule& rule, uint64_t* key) const;

  // The counts of one key, or of one rule. Safe on several threads at once.
  void CountKey(const uint64_t* key, int32_t& ok, int32_t& match) const;
  void CountRule(const RuleBits& bits, int32_t& ok, int32_t& match) const;
  void CountRule(const TRule& rule, int32_t& ok, int32_t& match) const;

  // Into `examples`, ascending, the numbers in the learning table of the
  // uncovered examples that the rule matches with a class position set: those
  // for which ApplyRule gives a class. Into left[c], for c = 1..ClassCount,
  // how many of the other uncovered examples have class c (RoundHalfEven of
  // their class value); left[0] is 0. False, with both empty, where the
  // layout exceeds the rule string: the index holds no sets then.
  bool MatchedExamples(const RuleBits& bits, std::vector<int32_t>& examples,
                       std::vector<int32_t>& left) const;

  // What a count of a few words reads of the index.
  struct KeyLayout;

 private:
  struct Plan;
  void MakePlan(const uint64_t* key, Plan& plan) const;
  void SetLayout(const TMaterial& m);
  bool CodedFor(const TMaterial& m) const;
  void IndexWords(const TMaterial& m, size_t firstWord, size_t lastWord);
  // Into the tile, of its words w0 .. w0 + n - 1, the value and class sets.
  void TileFromValues(const TMaterial& m, uint64_t* tile, size_t w0, size_t n) const;
  // Into compact_ (or compactWide_) the codes of the examples uncovered now.
  // `compacted`: they hold those of the last Build, lastUncovered_.
  void Compact(const ExampleTable& learn, WorkerPool& pool, int threads, bool compacted);
  size_t CompactRoom() const { return static_cast<size_t>(codedCount_) + 64; }
  template <typename CodeT>
  void TileFromCodes(const CodeT* compact, uint64_t* tile, size_t w0, size_t n) const;
  template <typename CodeT>
  void CodeExamples(const TMaterial& m, CodeT* codes, int32_t first, int32_t last) const;

  const uint64_t* Set(int32_t set) const { return &sets_[static_cast<size_t>(set) * words_]; }
  uint64_t* Set(int32_t set) { return &sets_[static_cast<size_t>(set) * words_]; }

  // Layout copied from the material at Build.
  int32_t featureCount_ = 0, classCount_ = 0, conditionBits_ = 0;
  bool matchesNothing_ = false;  // the layout exceeds the rule string
  std::vector<int32_t> offset_;  // per feature: first position - 1
  std::vector<int32_t> nValues_;
  std::vector<int32_t> firstSet_;  // per feature: set of value 1; value v at firstSet_ + v - 1
  std::vector<int32_t> rowFirst_;  // per feature: set of the row of no accepted value, or -1
  std::vector<int32_t> rowBits_;   // per feature: values per group of its rows, 0 for none
  // 1: every feature's term is read from its one row; 2: from one or two
  // rows, every example in range of a feature of two; 0: neither.
  uint8_t readEveryFeature_ = 0;
  std::vector<int32_t> featureOf_;    // per condition bit (position - 1): its feature, 0 for none
  std::vector<int32_t> blockEnd_;     // per condition bit: the bit behind its feature's block
  std::vector<uint64_t> keepBehind_;  // per condition bit: its word's bits behind that block
  int32_t validSet_ = 0;              // per feature f: validSet_ + f - 1, the in-range examples
  std::vector<char> validFull_;       // per feature: its in-range examples are all of them
  int32_t classSet_ = 0;              // class c at classSet_ + c - 1

  size_t words_ = 0;  // 64-bit words per set
  uint64_t lastWordMask_ = 0;
  int32_t setCount_ = 0;              // value, in-range and class sets; the rows follow
  std::vector<int32_t> uncovered_;    // per example bit: its number in the learning table
  std::unique_ptr<uint64_t[]> sets_;  // room for setsRoom_ words, kept between Build calls
  size_t setsRoom_ = 0;
  size_t keyWords_ = 1;
  // Per key word: the bits of condition positions, and of positions in the key.
  std::vector<uint64_t> conditionMask_, keyMask_;
  std::unique_ptr<KeyLayout> layout_;

  // The codes of Code, column after column (the class, then each feature),
  // codedCount_ codes a column: in bytes, or in codesWide_ where a number
  // needs more. What they were made of, which a Build must be given to read
  // them: the material's address, its table's size, and the layout.
  const TMaterial* codedMaterial_ = nullptr;
  int32_t codedCount_ = 0, codedWidth_ = 0, codedClasses_ = 0;
  bool codedNothing_ = false;
  std::vector<int32_t> codedValues_;
  size_t codeColumns_ = 0;
  std::vector<uint8_t> codes_;
  std::vector<uint16_t> codesWide_;
  // Whether this Build reads the codes.
  bool fromCodes_ = false;
  // The codes of the examples uncovered at the last Build, if it read the
  // codes, column after column, CompactRoom() a column: a Build of fewer of
  // them reads these instead of all the codes; keep_ holds a bit per example
  // of the last Build, set where it is uncovered now.
  bool compactHeld_ = false;
  std::vector<uint8_t> compact_;
  std::vector<uint16_t> compactWide_;
  std::vector<int32_t> lastUncovered_;
  std::vector<uint8_t> keep_;
};
