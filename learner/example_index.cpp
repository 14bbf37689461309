#include "learner/example_index.h"

#include <algorithm>
#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <tmmintrin.h>
#endif

#include "base/number_format.h"

namespace {

// The tuning. A count goes chunk by chunk of its sets' words, so that a
// rule's terms stay in the cache and a chunk whose match set runs empty is
// left early. A build goes tile by tile, in a buffer that holds every set's
// part of the tile, and asks for the rows of examples ahead of reading them:
// they lie apart where examples are covered, which the processor's own
// prefetching does not foresee.

// Words of a set in one chunk of a count.
constexpr size_t ChunkWords = 64;
// Features of at most this many values get a row per combination of values.
constexpr int32_t MaxRowValues = 8;
// Features of more values, up to this many, get their values cut into groups
// of at most GroupValues, each group a row per combination of its values.
constexpr int32_t MaxGroupedValues = 24;
constexpr int32_t GroupValues = 6;
constexpr int32_t MaxGroups = (MaxGroupedValues + GroupValues - 1) / GroupValues;
static_assert(MaxGroups <= 4, "a count of a few words reads at most four rows of a term");
// The most words all rows take together.
constexpr size_t RowWords = size_t{1} << 19;
// Material of at most this many features, each with rows, is counted by
// reading every feature's term instead of finding those that constrain a
// rule: with few features, that costs less than the search. A term of two
// rows costs the search more, so more of them are read whole.
constexpr int32_t FlatFeatures = 8;
constexpr int32_t FlatFeaturesOfTwoRows = 12;
// Words of a set in one tile of a build.
constexpr size_t TileWords = 8;
// Words of a set in one job of a build on the worker pool.
constexpr size_t JobWords = 32;
// How many examples ahead of the one a build reads it asks for their rows.
constexpr size_t PrefetchAhead = 8;
// Features of at most this many values are coded into their sets by
// comparing 64 examples' codes with each value at once.
constexpr int32_t CompareValues = 16;

// Every field is written when a term is made.
struct Term {
  int32_t First;  // into Plan::Sets
  int32_t Count;
  int32_t Valid;  // >= 0: the complement of the sets, within this set; see below
  int32_t Width;  // the sort key: about how many values pass
};

// Term::Valid of a union of the sets, and of their complement within all
// examples (the feature's in-range set holds all).
constexpr int32_t UnionOfSets = -1;
constexpr int32_t OutsideOfSets = -2;

// Whether a count reads every feature's term from its rows, a block without
// '0' letting every example through: where each feature has rows of one
// group, or of up to two with every example in its range.
enum class EveryFeature : uint8_t { No, OneRow, UpToTwoRows };

}  // namespace

// What counting a key reads of the index.
struct ExampleIndex::KeyLayout {
  const uint64_t* Sets;
  size_t Words;
  uint64_t LastMask;
  const int32_t* FeatureOf;    // per condition bit: its feature, 0 for none
  const int32_t* BlockEnd;     // per condition bit: the bit behind its feature's block
  const uint64_t* KeepBehind;  // per condition bit: its word's bits behind the block
  const int32_t* Offset;
  const int32_t* NValues;
  const int32_t* FirstSet;
  const int32_t* RowFirst;  // per feature: the row of no accepted value, or -1
  const int32_t* RowBits;   // per feature: values per group of rows
  int32_t ValidSet, ClassSet, ConditionBits, ClassCount;
  int32_t FeatureCount;
  EveryFeature ReadEveryFeature;
};

struct ExampleIndex::Plan {
  std::array<Term, MaxFeatures + 1> Terms;
  int32_t TermCount = 0;
  std::array<int32_t, MaxRuleLength + 1> Sets;
  std::array<int32_t, MaxRuleLength + 1> ClassSets;
  int32_t ClassSetCount = 0;
  bool Predicts = false;
};

namespace {

// Words a key may take: the most positions a rule string has, and one word
// more that stays 0, so that any 64 bits from a key's bit can be read.
constexpr size_t KeyCapacity = MaxRuleLength / 64 + 2;

inline uint64_t LowBits(int32_t n) {
  return n >= 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
}

// The 64 key bits from bit `at` on.
inline uint64_t KeyBits(const uint64_t* key, int32_t at) {
  // at is never negative: unsigned halves need no rounding toward zero.
  const auto w = static_cast<uint32_t>(at) / 64, s = static_cast<uint32_t>(at) % 64;
  // Two shifts, so that s = 0 takes nothing of the next word without a branch.
  return (key[w] >> s) | ((key[w + 1] << 1) << (63 - s));
}

// The number of bits set, without relying on the instruction.
inline int32_t BitCount(uint64_t x) {
#if defined(__POPCNT__)
  return __builtin_popcountll(x);
#else
  x = x - ((x >> 1) & 0x5555555555555555u);
  x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
  x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fu;
  return static_cast<int32_t>((x * 0x0101010101010101u) >> 56);
#endif
}

// The most value, in-range and class sets a layout that fits the rule string
// has.
constexpr int32_t MaxSets = MaxRuleLength + MaxFeatures;

// Values per group of rows of a feature of n values: all of them up to
// MaxRowValues, beyond that groups as even as GroupValues allows; 0 for none.
int32_t RowBitsFor(int32_t n) {
  if (n < 1 || n > MaxGroupedValues) return 0;
  if (n <= MaxRowValues) return n;
  const int32_t groups = (n + GroupValues - 1) / GroupValues;
  return (n + groups - 1) / groups;
}

// The rows of a feature of n values in groups of `bits`; the last group
// holds the values left.
int32_t RowsFor(int32_t n, int32_t bits) {
  const int32_t groups = (n + bits - 1) / bits;
  return (groups - 1) * (1 << bits) + (1 << (n - (groups - 1) * bits));
}

// The rows whose union holds the examples of the accepted values: one per
// group that accepts any, or the first group's row of none when none does.
// Returns how many it wrote into rows.
inline int32_t AcceptedRows(uint64_t accepted, int32_t n, int32_t bits, int32_t first,
                            int32_t* rows) {
  int32_t count = 0;
  for (int32_t j = 0, at = 0; at < n; ++j, at += bits) {
    const auto part = static_cast<int32_t>((accepted >> at) & LowBits(bits));
    if (part != 0) rows[count++] = first + (j << bits) + part;
  }
  if (count == 0) rows[count++] = first;
  return count;
}

}  // namespace

ExampleIndex::ExampleIndex() : layout_(std::make_unique<KeyLayout>()) {}

ExampleIndex::~ExampleIndex() = default;

void ExampleIndex::SetLayout(const TMaterial& m) {
  featureCount_ = std::clamp<int32_t>(m.FeatureCount, 0, MaxFeatures);
  classCount_ = std::max<int32_t>(m.ClassCount, 0);
  conditionBits_ = m.ConditionBits;
  matchesNothing_ = m.ConditionBits < 0 || m.ConditionBits > MaxRuleLength ||
                    m.ConditionBits + m.ClassCount > MaxRuleLength;
  offset_.assign(featureCount_ + 1, 0);
  nValues_.assign(featureCount_ + 1, 0);
  firstSet_.assign(featureCount_ + 1, 0);
  int32_t offset = 0, sets = 0;
  for (int f = 1; f <= featureCount_ && !matchesNothing_; ++f) {
    const int32_t n = m.Features[f].NValues;
    if (n < 0 || n > m.ConditionBits - offset) {
      matchesNothing_ = true;
      break;
    }
    offset_[f] = offset;
    nValues_[f] = n;
    firstSet_[f] = sets;
    sets += n;
    offset += n;
  }
  validSet_ = sets;
  sets += featureCount_;
  classSet_ = sets;
  sets += classCount_;
  // A layout that matches nothing needs no sets.
  setCount_ = matchesNothing_ ? 0 : sets;
}

void ExampleIndex::Code(const TMaterial& m, WorkerPool& pool,
                        const std::function<int(int32_t)>& threadsFor) {
  Forget();
  SetLayout(m);
  const ExampleTable& learn = m.LearnExamples;
  codedCount_ = learn.Count();
  codedWidth_ = learn.Width();
  codedClasses_ = classCount_;
  codedNothing_ = matchesNothing_;
  codedValues_ = nValues_;
  codeColumns_ = static_cast<size_t>(featureCount_) + 1;
  // A layout that matches nothing reads no example.
  if (!matchesNothing_) {
    int32_t most = classCount_;
    for (int f = 1; f <= featureCount_; ++f) most = std::max(most, nValues_[f]);
    const size_t size = codeColumns_ * static_cast<size_t>(codedCount_);
    constexpr int32_t ExamplesPerJob = 4096;
    const int32_t jobs = (codedCount_ + ExamplesPerJob - 1) / ExamplesPerJob;
    const auto run = [&](auto* codes) {
      pool.Run(
          0, jobs,
          [&](int32_t j) {
            CodeExamples(m, codes, j * ExamplesPerJob + 1,
                         std::min(codedCount_, (j + 1) * ExamplesPerJob));
          },
          threadsFor(codedCount_));
    };
    if (most <= 0xff) {
      codes_.resize(size);
      run(codes_.data());
    } else {
      codesWide_.resize(size);
      run(codesWide_.data());
    }
  }
  codedMaterial_ = &m;
}

void ExampleIndex::Forget() {
  codedMaterial_ = nullptr;
  compactHeld_ = false;
  compact_.clear();
  compact_.shrink_to_fit();
  compactWide_.clear();
  compactWide_.shrink_to_fit();
  codes_.clear();
  codes_.shrink_to_fit();
  codesWide_.clear();
  codesWide_.shrink_to_fit();
}

bool ExampleIndex::CodedFor(const TMaterial& m) const {
  return codedMaterial_ == &m && codedCount_ == m.LearnExamples.Count() &&
         codedWidth_ == m.LearnExamples.Width() && codedClasses_ == classCount_ &&
         codedNothing_ == matchesNothing_ && codedValues_ == nValues_;
}

template <typename CodeT>
void ExampleIndex::CodeExamples(const TMaterial& m, CodeT* codes, int32_t first,
                                int32_t last) const {
  const ExampleTable& learn = m.LearnExamples;
  for (int32_t e = first; e <= last; ++e) {
    const TExample ex = learn[e];
    CodeT* code = codes + (e - 1);
    const auto count = static_cast<size_t>(codedCount_);
    // As a build from the values takes them: a value number outside the
    // feature's block, or of a feature the example holds no value of, is none.
    const int32_t c = ValueNumber(ex.Value(0));
    code[0] = static_cast<CodeT>(c >= 1 && c <= classCount_ ? c : 0);
    const int features = std::min(featureCount_, ex.Width - 1);
    for (int f = 1; f <= featureCount_; ++f) {
      const int32_t v = f <= features ? ValueNumber(ex.Values[f]) : 0;
      code[static_cast<size_t>(f) * count] = static_cast<CodeT>(v >= 1 && v <= nValues_[f] ? v : 0);
    }
  }
}

void ExampleIndex::Build(const TMaterial& m, WorkerPool& pool,
                         const std::function<int(int32_t)>& threadsFor) {
  SetLayout(m);
  // The rows follow the sets; a layout that matches nothing has neither.
  const int32_t sets = setCount_;

  const ExampleTable& learn = m.LearnExamples;
  // The examples of the last index, which its compact codes may hold.
  lastUncovered_.swap(uncovered_);
  uncovered_.resize(static_cast<size_t>(std::max(learn.Count(), 0)));
  size_t held = 0;
  for (int32_t e = 1; e <= learn.Count(); ++e) {
    uncovered_[held] = e;
    held += learn.Covered(e) ? 0 : 1;
  }
  uncovered_.resize(held);
  const auto uncovered = static_cast<int32_t>(held);
  words_ = (static_cast<size_t>(uncovered) + 63) / 64;
  lastWordMask_ = uncovered % 64 == 0 ? ~uint64_t{0} : (uint64_t{1} << (uncovered % 64)) - 1;

  // Per feature of few values, the OR of every combination of its value sets,
  // indexed by the accepted values' bits: its term is then one row. A feature
  // of more values has such rows per group of its values, and its term is the
  // OR of a row per group. Features of fewer values first, as long as the
  // rows take no more than RowWords.
  rowFirst_.assign(featureCount_ + 1, -1);
  rowBits_.assign(featureCount_ + 1, 0);
  int32_t rows = 0;
  for (int32_t n = 1; n <= MaxGroupedValues && !matchesNothing_; ++n)
    for (int f = 1; f <= featureCount_; ++f) {
      if (nValues_[f] != n) continue;
      const int32_t bits = RowBitsFor(n), more = RowsFor(n, bits);
      if ((static_cast<size_t>(rows) + static_cast<size_t>(more)) * words_ > RowWords) continue;
      rowFirst_[f] = sets + rows;
      rowBits_[f] = bits;
      rows += more;
    }

  // Every word of every set and row is written below: the storage of the last
  // index serves as long as it is large enough, which it is for the whole of a
  // run, as its uncovered examples only become fewer.
  const size_t need = static_cast<size_t>(setCount_ + rows) * words_;
  if (need > setsRoom_) {
    sets_.reset();
    sets_ = std::make_unique_for_overwrite<uint64_t[]>(need);
    setsRoom_ = need;
  }
  fromCodes_ = CodedFor(m);
  const bool compacted = compactHeld_;
  compactHeld_ = false;
  if (need > 0) {
    const int threads = threadsFor(uncovered);
    if (fromCodes_) Compact(learn, pool, threads, compacted);
    const auto jobs = static_cast<int32_t>((words_ + JobWords - 1) / JobWords);
    pool.Run(
        0, jobs,
        [this, &m](int32_t j) {
          const size_t first = static_cast<size_t>(j) * JobWords;
          IndexWords(m, first, std::min(words_, first + JobWords));
        },
        threads);
  }

  // Features every uncovered example holds a value of: a term of theirs needs
  // no in-range set.
  validFull_.assign(static_cast<size_t>(featureCount_) + 1, 0);
  // (With no uncovered example there is no set to read, and every one holds.)
  if (!matchesNothing_)
    for (int f = 1; f <= featureCount_; ++f) {
      const uint64_t* valid = words_ == 0 ? nullptr : Set(validSet_ + f - 1);
      bool full = true;
      for (size_t w = 0; w < words_ && full; ++w)
        full = valid[w] == (w + 1 == words_ ? lastWordMask_ : ~uint64_t{0});
      validFull_[static_cast<size_t>(f)] = full ? 1 : 0;
    }

  // A single group's row of all values lets every example through; the OR
  // of two groups' rows of all values holds the in-range examples.
  bool oneRow = true, upToTwo = true;
  for (int f = 1; f <= featureCount_; ++f) {
    oneRow = oneRow && rowFirst_[f] >= 0 && rowBits_[f] == nValues_[f];
    upToTwo = upToTwo && rowFirst_[f] >= 0 &&
              (rowBits_[f] == nValues_[f] ||
               (nValues_[f] <= 2 * rowBits_[f] && validFull_[static_cast<size_t>(f)] != 0));
  }
  readEveryFeature_ = matchesNothing_ || featureCount_ < 1                           ? 0
                      : oneRow && featureCount_ <= FlatFeatures                      ? 1
                      : upToTwo && !oneRow && featureCount_ <= FlatFeaturesOfTwoRows ? 2
                                                                                     : 0;

  featureOf_.assign(matchesNothing_ ? 0 : static_cast<size_t>(conditionBits_), 0);
  if (!matchesNothing_)
    for (int f = 1; f <= featureCount_; ++f)
      for (int32_t v = 0; v < nValues_[f]; ++v)
        featureOf_[static_cast<size_t>(offset_[f]) + static_cast<size_t>(v)] = f;
  blockEnd_.resize(featureOf_.size());
  keepBehind_.resize(featureOf_.size());
  for (size_t bit = 0; bit < featureOf_.size(); ++bit) {
    const int32_t f = featureOf_[bit];
    blockEnd_[bit] = f == 0 ? static_cast<int32_t>(bit) + 1 : offset_[f] + nValues_[f];
    const int32_t inWord = blockEnd_[bit] - static_cast<int32_t>(bit / 64 * 64);
    keepBehind_[bit] = inWord >= 64 ? 0 : ~LowBits(inWord);
  }

  // What a count of a few words reads, made once per build.
  *layout_ = KeyLayout{sets_.get(),
                       words_,
                       lastWordMask_,
                       featureOf_.data(),
                       blockEnd_.data(),
                       keepBehind_.data(),
                       offset_.data(),
                       nValues_.data(),
                       firstSet_.data(),
                       rowFirst_.data(),
                       rowBits_.data(),
                       validSet_,
                       classSet_,
                       conditionBits_,
                       classCount_,
                       featureCount_,
                       static_cast<EveryFeature>(readEveryFeature_)};

  const int32_t keyBits = matchesNothing_ ? 0 : conditionBits_ + classCount_;
  keyWords_ = static_cast<size_t>(keyBits + 63) / 64 + 1;
  conditionMask_.assign(keyWords_, 0);
  keyMask_.assign(keyWords_, 0);
  for (size_t w = 0; w + 1 < keyWords_; ++w) {
    conditionMask_[w] = PositionMask(static_cast<int32_t>(w), 1, conditionBits_);
    keyMask_[w] = PositionMask(static_cast<int32_t>(w), 1, keyBits);
  }
}

void ExampleIndex::TileFromValues(const TMaterial& m, uint64_t* tile, size_t w0, size_t n) const {
  const ExampleTable& learn = m.LearnExamples;
  const size_t uncovered = uncovered_.size();
  // Per feature its number of values, and the set of value v at firstBit + v.
  double top[MaxFeatures + 1];
  int32_t firstBit[MaxFeatures + 1];
  for (int f = 1; f <= featureCount_; ++f) {
    top[f] = nValues_[f];
    firstBit[f] = firstSet_[f] - 1;
  }
  for (size_t k = 0; k < n; ++k) {
    const size_t from = (w0 + k) * 64, to = std::min(from + 64, uncovered);
    for (size_t j = from; j < to; ++j) {
      const uint64_t bit = uint64_t{1} << (j % 64);
      if (j + PrefetchAhead < uncovered) {
        const TExample ahead = learn[uncovered_[j + PrefetchAhead]];
        // Every cache line of its row: 64 bytes apart, and the last one.
        const auto* row = reinterpret_cast<const char*>(ahead.Values);
        const size_t bytes = static_cast<size_t>(std::max(ahead.Width, 0)) * sizeof(double);
        for (size_t at = 0; at < bytes; at += 64) __builtin_prefetch(row + at);
        if (bytes > 0) __builtin_prefetch(row + bytes - 1);
      }
      const TExample ex = learn[uncovered_[j]];
      const int features = std::min(featureCount_, ex.Width - 1);
      for (int f = 1; f <= features; ++f) {
        // Nearly every value is a whole number within its feature's block;
        // any other one is rounded as ValueNumber does.
        const double x = ex.Values[f];
        const bool inBlock = x >= 1.0 && x <= top[f];
        int32_t v = inBlock ? static_cast<int32_t>(x) : 0;
        if (!inBlock || static_cast<double>(v) != x) {
          v = ValueNumber(x);
          if (v < 1 || v > nValues_[f]) continue;
        }
        tile[static_cast<size_t>(firstBit[f] + v) * TileWords + k] |= bit;
      }
      const int32_t c = ValueNumber(ex.Value(0));
      if (c >= 1 && c <= classCount_)
        tile[static_cast<size_t>(classSet_ + c - 1) * TileWords + k] |= bit;
    }
  }
}

namespace {

// Per mask of eight bits, the positions of its bits set, in order, and 0x80
// (a zero byte) behind: what a byte shuffle keeps of eight.
struct KeepTable {
  alignas(8) uint8_t Order[256][8];
  uint8_t Count[256];
  KeepTable() {
    for (int m = 0; m < 256; ++m) {
      int n = 0;
      for (int b = 0; b < 8; ++b)
        if ((m >> b) & 1) Order[m][n++] = static_cast<uint8_t>(b);
      Count[m] = static_cast<uint8_t>(n);
      for (; n < 8; ++n) Order[m][n] = 0x80;
    }
  }
};
const KeepTable Keeping;

// Of in[0 .. 8 * groups - 1] the codes whose bit in keep is set, in order,
// into out, which may be in: out is never ahead of in, and a group is read
// before its codes are written. Writes up to eight bytes more.
using ByteKeeper = void (*)(const uint8_t*, uint8_t*, const uint8_t*, size_t);

void KeepBytesPlain(const uint8_t* in, uint8_t* out, const uint8_t* keep, size_t groups) {
  size_t w = 0;
  for (size_t g = 0; g < groups; ++g) {
    uint8_t bytes[8];
    std::copy_n(in + 8 * g, 8, bytes);
    for (int b = 0; b < 8; ++b) {
      out[w] = bytes[b];
      w += (keep[g] >> b) & 1u;
    }
  }
}

#if defined(__x86_64__)
__attribute__((target("ssse3"))) void KeepBytesSsse3(const uint8_t* in, uint8_t* out,
                                                     const uint8_t* keep, size_t groups) {
  size_t w = 0;
  for (size_t g = 0; g < groups; ++g) {
    const uint8_t m = keep[g];
    const __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 8 * g));
    const __m128i order = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(Keeping.Order[m]));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + w), _mm_shuffle_epi8(x, order));
    w += Keeping.Count[m];
  }
}
#endif

ByteKeeper ChooseByteKeeper() {
#if defined(__x86_64__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("ssse3")) return KeepBytesSsse3;
#endif
  return KeepBytesPlain;
}

const ByteKeeper KeepBytes = ChooseByteKeeper();

template <typename CodeT>
void KeepCodes(const CodeT* in, CodeT* out, const uint8_t* keep, size_t groups) {
  if constexpr (sizeof(CodeT) == 1) {
    KeepBytes(in, out, keep, groups);
  } else {
    size_t w = 0;
    for (size_t j = 0; j < 8 * groups; ++j) {
      const CodeT code = in[j];
      out[w] = code;
      w += (keep[j / 8] >> (j % 8)) & 1u;
    }
  }
}

// The bits of the bytes p[0..63] equal to v.
class ByteMatcher {
 public:
  explicit ByteMatcher(const uint8_t* p) {
#if defined(__SSE2__)
    for (size_t i = 0; i < 4; ++i)
      q_[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
#else
    std::copy_n(p, 64, bytes_);
#endif
  }
  uint64_t Equal(uint8_t v) const {
    uint64_t bits = 0;
#if defined(__SSE2__)
    const __m128i x = _mm_set1_epi8(static_cast<char>(v));
    for (int i = 0; i < 4; ++i)
      bits |=
          static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(q_[i], x))))
          << (16 * i);
#else
    for (int j = 0; j < 64; ++j) bits |= static_cast<uint64_t>(bytes_[j] == v) << j;
#endif
    return bits;
  }

 private:
#if defined(__SSE2__)
  __m128i q_[4];
#else
  uint8_t bytes_[64];
#endif
};

}  // namespace

template <typename CodeT>
void ExampleIndex::TileFromCodes(const CodeT* compact, uint64_t* tile, size_t w0, size_t n) const {
  const size_t uncovered = uncovered_.size(), room = CompactRoom();
  // Per column (the class, then each feature) its number of values and the
  // tile row of value v at firstRow + v; code 0, no value, goes to the row
  // behind the sets, which is never read.
  const auto none = static_cast<size_t>(setCount_) * TileWords;
  size_t firstRow[MaxFeatures + 1];
  int32_t values[MaxFeatures + 1];
  firstRow[0] = static_cast<size_t>(classSet_ - 1) * TileWords;
  values[0] = classCount_;
  for (int f = 1; f <= featureCount_; ++f) {
    firstRow[f] = static_cast<size_t>(firstSet_[f] - 1) * TileWords;
    values[f] = nValues_[f];
  }
  const auto columns = static_cast<size_t>(featureCount_) + 1;
  for (size_t k = 0; k < n; ++k) {
    const size_t from = (w0 + k) * 64, held = std::min(from + 64, uncovered) - from;
    const uint64_t live = LowBits(static_cast<int32_t>(held));
    uint64_t* column = tile + k;
    for (size_t c = 0; c < columns; ++c) {
      // 64 codes from the word's first example on: the room holds them.
      const CodeT* word = compact + c * room + from;
      if constexpr (sizeof(CodeT) == 1) {
        // Few values: each value's word at once from the bytes equal to it.
        if (values[c] <= CompareValues) {
          const ByteMatcher bytes(word);
          for (int32_t v = 1; v <= values[c]; ++v)
            column[firstRow[c] + static_cast<size_t>(v) * TileWords] =
                bytes.Equal(static_cast<uint8_t>(v)) & live;
          continue;
        }
      }
      for (size_t j = 0; j < held; ++j) {
        const size_t v = word[j];
        column[v != 0 ? firstRow[c] + v * TileWords : none] |= uint64_t{1} << j;
      }
    }
  }
}

void ExampleIndex::Compact(const ExampleTable& learn, WorkerPool& pool, int threads,
                           bool compacted) {
  // From the last index's compact codes where they hold every example
  // uncovered now, as they do search after search of a run, else from all
  // the codes. Of the last ones, keep_ marks those still uncovered; the
  // first `same` stay where they are.
  const size_t uncovered = uncovered_.size(), last = lastUncovered_.size();
  bool fromLast = compacted && last >= uncovered;
  size_t same = last, kept = 0;
  if (fromLast) {
    keep_.assign(last / 8 + 1, 0);
    for (size_t p = 0; p < last; ++p) {
      const bool still = !learn.Covered(lastUncovered_[p]);
      keep_[p / 8] = static_cast<uint8_t>(keep_[p / 8] | (static_cast<unsigned>(still) << (p % 8)));
      kept += still ? 1 : 0;
      if (!still && same == last) same = p;
    }
    // Every example uncovered now was so then where as many are kept.
    fromLast = kept == uncovered;
    if (fromLast && kept == last) {
      compactHeld_ = true;
      return;
    }
  }
  if (!fromLast) same = 0;
  const size_t room = CompactRoom(), count = static_cast<size_t>(codedCount_);
  const auto run = [&](const auto* codes, auto* compact) {
    pool.Run(
        0, static_cast<int32_t>(codeColumns_),
        [&](int32_t c) {
          auto* column = compact + static_cast<size_t>(c) * room;
          if (fromLast) {
            // In place, by groups of eight from the one of the first change.
            const size_t from = same / 8;
            KeepCodes(column + from * 8, column + from * 8, keep_.data() + from,
                      (last + 7) / 8 - from);
            return;
          }
          const auto* all = codes + static_cast<size_t>(c) * count;
          for (size_t i = 0; i < uncovered; ++i)
            column[i] = all[static_cast<size_t>(uncovered_[i] - 1)];
        },
        threads);
  };
  const size_t size = codeColumns_ * room;
  if (!codes_.empty()) {
    compact_.resize(size);
    run(codes_.data(), compact_.data());
  } else {
    compactWide_.resize(size);
    run(codesWide_.data(), compactWide_.data());
  }
  compactHeld_ = true;
}

void ExampleIndex::IndexWords(const TMaterial& m, size_t firstWord, size_t lastWord) {
  // Set s of the tile's word k at tile[s * TileWords + k]; one row more for
  // the examples of no value of a feature.
  uint64_t tile[static_cast<size_t>(MaxSets + 1) * TileWords];
  const size_t setCount = static_cast<size_t>(setCount_);
  for (size_t w0 = firstWord; w0 < lastWord; w0 += TileWords) {
    const size_t n = std::min(TileWords, lastWord - w0);
    std::fill_n(tile, (setCount + 1) * TileWords, uint64_t{0});
    // 1 - The value and class sets, example after example in the order of the
    // table: from the codes where they were made for m, else from the values.
    if (!fromCodes_)
      TileFromValues(m, tile, w0, n);
    else if (!codes_.empty())
      TileFromCodes(compact_.data(), tile, w0, n);
    else
      TileFromCodes(compactWide_.data(), tile, w0, n);
    // 2 - A feature's in-range examples are those holding one of its values.
    for (int f = 1; f <= featureCount_; ++f) {
      uint64_t* valid = &tile[static_cast<size_t>(validSet_ + f - 1) * TileWords];
      for (int32_t v = 0; v < nValues_[f]; ++v) {
        const uint64_t* value = &tile[static_cast<size_t>(firstSet_[f] + v) * TileWords];
        for (size_t k = 0; k < n; ++k) valid[k] |= value[k];
      }
    }
    // A whole tile by moves of a size known when compiled, not a call each.
    for (size_t s = 0; s < setCount; ++s)
      if (n == TileWords)
        std::copy_n(&tile[s * TileWords], TileWords, Set(static_cast<int32_t>(s)) + w0);
      else
        std::copy_n(&tile[s * TileWords], n, Set(static_cast<int32_t>(s)) + w0);
    // 3 - The rows of each group, each from one with a value fewer; a group's
    // row 0 accepts nothing.
    for (int f = 1; f <= featureCount_; ++f) {
      if (rowFirst_[f] < 0) continue;
      const int32_t bits = rowBits_[f];
      for (int32_t at = 0; at < nValues_[f]; at += bits) {
        const int32_t first = rowFirst_[f] + ((at / bits) << bits);
        const int32_t values = std::min(bits, nValues_[f] - at);
        std::fill_n(Set(first) + w0, n, uint64_t{0});
        for (uint32_t a = 1; a < (1u << values); ++a) {
          uint64_t* row = Set(first + static_cast<int32_t>(a)) + w0;
          const uint64_t* rest = Set(first + static_cast<int32_t>(a & (a - 1))) + w0;
          const uint64_t* value =
              &tile[static_cast<size_t>(firstSet_[f] + at + __builtin_ctz(a)) * TileWords];
          for (size_t k = 0; k < n; ++k) row[k] = rest[k] | value[k];
        }
      }
      // A term accepts every value only where its block holds no '0', which
      // lets every example through, one of no value in range too: so reads
      // the single group's row of all values.
      if (bits == nValues_[f]) {
        uint64_t* all = Set(rowFirst_[f] + static_cast<int32_t>((1u << bits) - 1)) + w0;
        for (size_t k = 0; k < n; ++k) all[k] = w0 + k + 1 == words_ ? lastWordMask_ : ~uint64_t{0};
      }
    }
  }
}

void ExampleIndex::MakeKey(const RuleBits& bits, uint64_t* key) const {
  for (size_t w = 0; w < keyWords_; ++w) key[w] = 0;
  const int32_t length = matchesNothing_ ? 0 : conditionBits_ + classCount_;
  // Positions p + 1 .. p + 16 at a time: '0' in the condition part, '1' in the
  // class part.
  for (int32_t p = 0; p < length; p += 16) {
    uint32_t zeros = 0, ones = 0;
#if defined(__SSE2__)
    if (p + 16 <= MaxRuleLength) {
      const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&bits[p + 1]));
      zeros = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chars, _mm_set1_epi8('0'))));
      ones = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(chars, _mm_set1_epi8('1'))));
    } else
#endif
    {
      for (int32_t i = 0; i < 16 && p + 1 + i <= MaxRuleLength; ++i) {
        zeros |= static_cast<uint32_t>(bits[p + 1 + i] == '0') << i;
        ones |= static_cast<uint32_t>(bits[p + 1 + i] == '1') << i;
      }
    }
    const int32_t inCondition = std::clamp(conditionBits_ - p, 0, 16);
    const uint32_t condition = inCondition == 16 ? 0xffffu : (1u << inCondition) - 1;
    uint32_t piece = (zeros & condition) | (ones & ~condition);
    if (length - p < 16) piece &= (1u << (length - p)) - 1;
    key[p / 64] |= static_cast<uint64_t>(piece) << (p % 64);
  }
}

void ExampleIndex::MakeKey(const TRule& rule, uint64_t* key) const {
  // '0' in the condition part and '1' in the class part, as the characters
  // give them; a position not written holds filler, neither.
  const size_t used = keyWords_ - 1;
  for (size_t w = 0; w < used; ++w)
    key[w] = (rule.Words[w] ^ conditionMask_[w]) & keyMask_[w] &
             PositionMask(static_cast<int32_t>(w), 1, rule.Written);
  key[used] = 0;
}

void ExampleIndex::MakePlan(const uint64_t* key, Plan& plan) const {
  plan.TermCount = 0;
  plan.ClassSetCount = 0;
  plan.Predicts = false;
  if (matchesNothing_) return;
  for (int32_t c0 = 0; c0 < classCount_; c0 += 64) {
    uint64_t ones = KeyBits(key, conditionBits_ + c0) & LowBits(classCount_ - c0);
    while (ones) {
      plan.ClassSets[plan.ClassSetCount++] = classSet_ + c0 + __builtin_ctzll(ones);
      ones &= ones - 1;
    }
  }
  plan.Predicts = plan.ClassSetCount > 0;
  if (!plan.Predicts) return;

  // Each feature whose block holds a '0' is one term: the OR of its accepted
  // values, or the in-range examples without its rejected ones. The features
  // are found from the key's '0' bits.
  int32_t used = 0;
  const int32_t conditionWords = (conditionBits_ + 63) / 64;
  for (int32_t pos = 0; pos < conditionBits_;) {
    int32_t w = pos / 64;
    uint64_t z = key[w] & ~LowBits(pos % 64);
    while (z == 0 && ++w < conditionWords) z = key[w];
    if (z == 0) break;
    const int32_t bit = w * 64 + __builtin_ctzll(z);
    if (bit >= conditionBits_) break;
    pos = blockEnd_[static_cast<size_t>(bit)];
    const int32_t f = featureOf_[static_cast<size_t>(bit)];
    if (f == 0) continue;
    const int32_t n = nValues_[f];
    const int32_t at = offset_[f];
    int32_t rejected = 0;
    for (int32_t v = 0; v < n; v += 64) rejected += BitCount(KeyBits(key, at + v) & LowBits(n - v));
    const int32_t accepted = n - rejected;
    Term& t = plan.Terms[plan.TermCount++];
    t.First = used;
    const bool complement = rejected < accepted;
    t.Width = complement ? 1000 - rejected : accepted;
    if (rowFirst_[f] >= 0) {
      // A row per group where that reads fewer sets than the values' own.
      int32_t rows[MaxGroups];
      const int32_t count =
          AcceptedRows(~KeyBits(key, at) & LowBits(n), n, rowBits_[f], rowFirst_[f], rows);
      const int32_t plain = complement ? rejected + (validFull_[f] ? 0 : 1) : accepted;
      if (rowBits_[f] == n || count <= plain) {
        for (int32_t r = 0; r < count; ++r) plan.Sets[used++] = rows[r];
        t.Valid = UnionOfSets;
        t.Count = count;
        continue;
      }
    }
    t.Valid = !complement ? UnionOfSets : validFull_[f] ? OutsideOfSets : validSet_ + f - 1;
    // The sets of the rejected values (complement) or of the accepted ones.
    const int32_t first = firstSet_[f];
    for (int32_t v = 0; v < n; v += 64) {
      const uint64_t zeros = KeyBits(key, at + v);
      uint64_t mask = (complement ? zeros : ~zeros) & LowBits(n - v);
      while (mask) {
        plan.Sets[used++] = first + v + __builtin_ctzll(mask);
        mask &= mask - 1;
      }
    }
    t.Count = used - t.First;
  }
  // Over several chunks, narrow terms first: a chunk's match set tends to run
  // empty sooner. Within one chunk the order gains less than sorting costs.
  if (words_ > ChunkWords) {
    auto width = [](const Term& t) { return t.Width; };
    for (int32_t i = 1; i < plan.TermCount; ++i) {
      const Term t = plan.Terms[i];
      int32_t j = i;
      for (; j > 0 && width(plan.Terms[j - 1]) > width(t); --j) plan.Terms[j] = plan.Terms[j - 1];
      plan.Terms[j] = t;
    }
  }
}

namespace {

// The match set acc[0..n-1] narrowed to set; whether it is empty then. One
// pass does both.
__attribute__((always_inline)) inline bool NoneLeftIn(uint64_t* acc, const uint64_t* set,
                                                      size_t n) {
  uint64_t any = 0;
  for (size_t i = 0; i < n; ++i) {
    acc[i] &= set[i];
    any |= acc[i];
  }
  return any == 0;
}

// The same for the in-range examples valid without those of t.
__attribute__((always_inline)) inline bool NoneLeftOutside(uint64_t* acc, const uint64_t* valid,
                                                           const uint64_t* t, size_t n) {
  uint64_t any = 0;
  for (size_t i = 0; i < n; ++i) {
    acc[i] &= valid[i] & ~t[i];
    any |= acc[i];
  }
  return any == 0;
}

// The examples in the match set acc[0..n-1] (Match), adding to ok those among
// them of a predicted class, whose union is classes.
__attribute__((always_inline)) inline int64_t Tally(const uint64_t* acc, const uint64_t* classes,
                                                    size_t n, int64_t& ok) {
  // Two words a step into four sums: the additions overlap.
  int64_t match = 0, good = 0, match2 = 0, good2 = 0;
  size_t i = 0;
  for (; i + 2 <= n; i += 2) {
    match += __builtin_popcountll(acc[i]);
    match2 += __builtin_popcountll(acc[i + 1]);
    good += __builtin_popcountll(acc[i] & classes[i]);
    good2 += __builtin_popcountll(acc[i + 1] & classes[i + 1]);
  }
  for (; i < n; ++i) {
    match += __builtin_popcountll(acc[i]);
    good += __builtin_popcountll(acc[i] & classes[i]);
  }
  ok += good + good2;
  return match + match2;
}

// Words w0..w0+n-1 of the union of the sets given: the one set itself, or
// the union made in room.
__attribute__((always_inline)) inline const uint64_t* Union(const uint64_t* base, size_t words,
                                                            size_t w0, size_t n,
                                                            const int32_t* sets, int32_t count,
                                                            uint64_t* room) {
  const auto set = [&](int32_t s) { return base + static_cast<size_t>(sets[s]) * words + w0; };
  if (count == 1) return set(0);
  if (count < 1) {
    for (size_t i = 0; i < n; ++i) room[i] = 0;
    return room;
  }
  const uint64_t *first = set(0), *second = set(1);
  for (size_t i = 0; i < n; ++i) room[i] = first[i] | second[i];
  for (int32_t s = 2; s < count; ++s) {
    const uint64_t* more = set(s);
    for (size_t i = 0; i < n; ++i) room[i] |= more[i];
  }
  return room;
}

// How a term narrows the match set: to the union of its sets, to its valid
// set without their union, or to all examples without it.
enum class Narrow { Into, Within, Without };

// The match set acc[0..n-1] narrowed by a term of K sets, read in one pass.
// Whether it is empty then.
template <int K, Narrow How>
__attribute__((always_inline)) inline bool NarrowBy(uint64_t* acc, const uint64_t* valid,
                                                    const uint64_t* a, const uint64_t* b,
                                                    const uint64_t* c, const uint64_t* d,
                                                    size_t n) {
  uint64_t any = 0;
  for (size_t i = 0; i < n; ++i) {
    uint64_t u = a[i];
    if constexpr (K > 1) u |= b[i];
    if constexpr (K > 2) u |= c[i];
    if constexpr (K > 3) u |= d[i];
    if constexpr (How == Narrow::Within)
      acc[i] &= valid[i] & ~u;
    else if constexpr (How == Narrow::Without)
      acc[i] &= ~u;
    else
      acc[i] &= u;
    any |= acc[i];
  }
  return any == 0;
}

template <Narrow How>
__attribute__((always_inline)) inline bool NarrowByTerm(uint64_t* acc, const uint64_t* valid,
                                                        const uint64_t* base, size_t words,
                                                        size_t w0, size_t n, const int32_t* sets,
                                                        int32_t count, uint64_t* room) {
  const auto set = [&](int32_t s) { return base + static_cast<size_t>(sets[s]) * words + w0; };
  switch (count) {
    case 1: return NarrowBy<1, How>(acc, valid, set(0), nullptr, nullptr, nullptr, n);
    case 2: return NarrowBy<2, How>(acc, valid, set(0), set(1), nullptr, nullptr, n);
    case 3: return NarrowBy<3, How>(acc, valid, set(0), set(1), set(2), nullptr, n);
    case 4: return NarrowBy<4, How>(acc, valid, set(0), set(1), set(2), set(3), n);
    default:
      return NarrowBy<1, How>(acc, valid, Union(base, words, w0, n, sets, count, room), nullptr,
                              nullptr, nullptr, n);
  }
}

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
    const int32_t* termSets = sets + term.First;
    if (term.Valid == UnionOfSets) {
      if (NarrowByTerm<Narrow::Into>(acc, nullptr, base, words, w0, n, termSets, term.Count, t))
        return 0;
    } else if (term.Valid == OutsideOfSets) {
      if (NarrowByTerm<Narrow::Without>(acc, nullptr, base, words, w0, n, termSets, term.Count, t))
        return 0;
    } else {
      const uint64_t* valid = base + static_cast<size_t>(term.Valid) * words + w0;
      if (NarrowByTerm<Narrow::Within>(acc, valid, base, words, w0, n, termSets, term.Count, t))
        return 0;
    }
  }
  return Tally(acc, Union(base, words, w0, n, classSets, classSetCount, t), n, ok);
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

// One rule's counts over sets of at most ChunkWords words, planned on the way:
// the features with a '0' are found from the key's bits, and each one's term
// goes into the match set at once. Returns Match and adds OK. Words, when not
// 0, is the number of words a set has, known when compiled.
template <size_t Words>
__attribute__((always_inline)) inline int64_t CountSmallBody(const ExampleIndex::KeyLayout& l,
                                                             const uint64_t* key, int64_t& ok) {
  const size_t n = Words != 0 ? Words : l.Words;
  uint64_t predicted[KeyCapacity];  // written and read for the class words only
  bool predicts = false;
  for (int32_t c0 = 0; c0 < l.ClassCount; c0 += 64) {
    predicted[c0 / 64] = KeyBits(key, l.ConditionBits + c0) & LowBits(l.ClassCount - c0);
    predicts = predicts || predicted[c0 / 64] != 0;
  }
  if (!predicts || n == 0) return 0;
  uint64_t acc[ChunkWords], t[ChunkWords];
  for (size_t i = 0; i < n; ++i) acc[i] = ~uint64_t{0};
  acc[n - 1] = l.LastMask;
  if (l.ReadEveryFeature == EveryFeature::OneRow) {
    // Every feature's row, as cheap as finding those with a '0'.
    for (int32_t f = 1; f <= l.FeatureCount; ++f) {
      const uint64_t accepted = ~KeyBits(key, l.Offset[f]) & LowBits(l.NValues[f]);
      if (NoneLeftIn(acc, l.Sets + (static_cast<size_t>(l.RowFirst[f]) + accepted) * n, n))
        return 0;
    }
  } else if (l.ReadEveryFeature == EveryFeature::UpToTwoRows) {
    // The same with the OR of two groups' rows where a feature has two.
    for (int32_t f = 1; f <= l.FeatureCount; ++f) {
      const int32_t bits = l.RowBits[f];
      const uint64_t accepted = ~KeyBits(key, l.Offset[f]) & LowBits(l.NValues[f]);
      const uint64_t* low =
          l.Sets + (static_cast<size_t>(l.RowFirst[f]) + (accepted & LowBits(bits))) * n;
      if (l.NValues[f] == bits) {
        if (NoneLeftIn(acc, low, n)) return 0;
        continue;
      }
      const uint64_t* high =
          l.Sets + (static_cast<size_t>(l.RowFirst[f] + (1 << bits)) + (accepted >> bits)) * n;
      if (NarrowBy<2, Narrow::Into>(acc, nullptr, low, high, nullptr, nullptr, n)) return 0;
    }
  }
  const int32_t conditionWords =
      l.ReadEveryFeature != EveryFeature::No ? 0 : (l.ConditionBits + 63) / 64;
  int32_t w = 0;
  uint64_t z = conditionWords > 0 ? key[0] : 0;  // the '0's of word w not walked past
  for (;;) {
    // The next '0' of the condition part.
    while (z == 0 && ++w < conditionWords) z = key[w];
    if (z == 0) break;
    const int32_t bit = w * 64 + __builtin_ctzll(z);
    if (bit >= l.ConditionBits) break;
    // The walk goes on behind the block at once, within the word where the
    // block ends there; the feature is read beside.
    z &= l.KeepBehind[bit];
    if (const int32_t end = l.BlockEnd[bit]; end > (w + 1) * 64) {
      w = end / 64;
      z = w < conditionWords ? key[w] & ~LowBits(end % 64) : 0;
    }
    const int32_t f = l.FeatureOf[bit];
    if (f == 0) continue;
    const int32_t at = l.Offset[f], values = l.NValues[f];
    if (const int32_t bits = l.RowBits[f]; bits > 0) {
      // A row per group of values, the row of none where a group accepts
      // nothing: a fixed number of sets read without a branch on the values.
      const uint64_t accepted = ~KeyBits(key, at) & LowBits(values);
      const int32_t first = l.RowFirst[f];
      const auto row = [&](int32_t j) {
        const auto part = static_cast<int32_t>((accepted >> (j * bits)) & LowBits(bits));
        return l.Sets + static_cast<size_t>(first + (j << bits) + part) * n;
      };
      bool none;
      if (values <= bits)
        none = NoneLeftIn(acc, row(0), n);
      else if (values <= 2 * bits)
        none = NarrowBy<2, Narrow::Into>(acc, nullptr, row(0), row(1), nullptr, nullptr, n);
      else if (values <= 3 * bits)
        none = NarrowBy<3, Narrow::Into>(acc, nullptr, row(0), row(1), row(2), nullptr, n);
      else
        none = NarrowBy<4, Narrow::Into>(acc, nullptr, row(0), row(1), row(2), row(3), n);
      if (none) return 0;
      continue;
    }
    int32_t rejected = 0;
    for (int32_t v = 0; v < values; v += 64)
      rejected += __builtin_popcountll(KeyBits(key, at + v) & LowBits(values - v));
    const bool complement = rejected < values - rejected;
    for (size_t i = 0; i < n; ++i) t[i] = 0;
    for (int32_t v = 0; v < values; v += 64) {
      const uint64_t zeros = KeyBits(key, at + v);
      uint64_t mask = (complement ? zeros : ~zeros) & LowBits(values - v);
      while (mask) {
        const uint64_t* set =
            l.Sets + static_cast<size_t>(l.FirstSet[f] + v + __builtin_ctzll(mask)) * n;
        for (size_t i = 0; i < n; ++i) t[i] |= set[i];
        mask &= mask - 1;
      }
    }
    if (complement) {
      const uint64_t* valid = l.Sets + static_cast<size_t>(l.ValidSet + f - 1) * n;
      if (NoneLeftOutside(acc, valid, t, n)) return 0;
    } else if (NoneLeftIn(acc, t, n)) {
      return 0;
    }
  }
  for (size_t i = 0; i < n; ++i) t[i] = 0;
  for (int32_t c0 = 0; c0 < l.ClassCount; c0 += 64) {
    uint64_t ones = predicted[c0 / 64];
    while (ones) {
      const uint64_t* set =
          l.Sets + static_cast<size_t>(l.ClassSet + c0 + __builtin_ctzll(ones)) * n;
      for (size_t i = 0; i < n; ++i) t[i] |= set[i];
      ones &= ones - 1;
    }
  }
  return Tally(acc, t, n, ok);
}

using SmallCounter = int64_t (*)(const ExampleIndex::KeyLayout&, const uint64_t*, int64_t&);

// Sets of up to eight words, as in a material of a few hundred examples, are
// counted by loops of a length fixed when compiled.
#define GESECO_SMALL_COUNTER(name, attributes)                                                  \
  attributes int64_t name(const ExampleIndex::KeyLayout& l, const uint64_t* key, int64_t& ok) { \
    switch (l.Words) {                                                                          \
      case 1: return CountSmallBody<1>(l, key, ok);                                             \
      case 2: return CountSmallBody<2>(l, key, ok);                                             \
      case 3: return CountSmallBody<3>(l, key, ok);                                             \
      case 4: return CountSmallBody<4>(l, key, ok);                                             \
      case 5: return CountSmallBody<5>(l, key, ok);                                             \
      case 6: return CountSmallBody<6>(l, key, ok);                                             \
      case 7: return CountSmallBody<7>(l, key, ok);                                             \
      case 8: return CountSmallBody<8>(l, key, ok);                                             \
      default: return CountSmallBody<0>(l, key, ok);                                            \
    }                                                                                           \
  }

GESECO_SMALL_COUNTER(CountSmallPlain, )
#if defined(__x86_64__)
GESECO_SMALL_COUNTER(CountSmallPopcnt, __attribute__((target("popcnt,sse4.2"))))
GESECO_SMALL_COUNTER(CountSmallAvx2, __attribute__((target("popcnt,avx2"))))
#endif

ChunkCounter ChooseChunkCounter() {
#if defined(__x86_64__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt")) return CountChunkAvx2;
  if (__builtin_cpu_supports("popcnt")) return CountChunkPopcnt;
#endif
  return CountChunkPlain;
}

SmallCounter ChooseSmallCounter() {
#if defined(__x86_64__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt")) return CountSmallAvx2;
  if (__builtin_cpu_supports("popcnt")) return CountSmallPopcnt;
#endif
  return CountSmallPlain;
}

const ChunkCounter CountChunk = ChooseChunkCounter();
const SmallCounter CountSmall = ChooseSmallCounter();

}  // namespace

void ExampleIndex::CountKey(const uint64_t* key, int32_t& ok, int32_t& match) const {
  ok = 0;
  match = 0;
  if (matchesNothing_ || words_ == 0) return;
  if (words_ <= ChunkWords) {
    int64_t small = 0;
    match = static_cast<int32_t>(CountSmall(*layout_, key, small));
    ok = static_cast<int32_t>(small);
    return;
  }
  Plan plan;
  MakePlan(key, plan);
  if (!plan.Predicts || words_ == 0) return;
  int64_t totalOk = 0, totalMatch = 0;
  for (size_t w0 = 0; w0 < words_; w0 += ChunkWords) {
    const size_t n = std::min(ChunkWords, words_ - w0);
    totalMatch +=
        CountChunk(sets_.get(), words_, w0, n, lastWordMask_, plan.Terms.data(), plan.TermCount,
                   plan.Sets.data(), plan.ClassSets.data(), plan.ClassSetCount, totalOk);
  }
  ok = static_cast<int32_t>(totalOk);
  match = static_cast<int32_t>(totalMatch);
}

void ExampleIndex::CountRule(const RuleBits& bits, int32_t& ok, int32_t& match) const {
  std::array<uint64_t, KeyCapacity> key;
  MakeKey(bits, key.data());
  CountKey(key.data(), ok, match);
}

void ExampleIndex::CountRule(const TRule& rule, int32_t& ok, int32_t& match) const {
  std::array<uint64_t, KeyCapacity> key;
  MakeKey(rule, key.data());
  CountKey(key.data(), ok, match);
}

bool ExampleIndex::MatchedExamples(const RuleBits& bits, std::vector<int32_t>& examples,
                                   std::vector<int32_t>& left) const {
  examples.clear();
  left.clear();
  if (matchesNothing_) return false;
  left.assign(static_cast<size_t>(classCount_) + 1, 0);
  std::array<uint64_t, KeyCapacity> key;
  MakeKey(bits, key.data());
  Plan plan;
  MakePlan(key.data(), plan);
  // Word by word: once per rule taken, against a count per rule bred.
  for (size_t w = 0; w < words_; ++w) {
    uint64_t matched = !plan.Predicts ? 0 : (w + 1 == words_ ? lastWordMask_ : ~uint64_t{0});
    for (int32_t k = 0; k < plan.TermCount && matched != 0; ++k) {
      const Term& term = plan.Terms[static_cast<size_t>(k)];
      uint64_t any = 0;
      for (int32_t s = term.First; s < term.First + term.Count; ++s)
        any |= Set(plan.Sets[static_cast<size_t>(s)])[w];
      matched &= term.Valid == UnionOfSets     ? any
                 : term.Valid == OutsideOfSets ? ~any
                                               : Set(term.Valid)[w] & ~any;
    }
    for (uint64_t rest = matched; rest != 0; rest &= rest - 1)
      examples.push_back(uncovered_[w * 64 + static_cast<size_t>(__builtin_ctzll(rest))]);
    for (int32_t c = 1; c <= classCount_; ++c)
      left[static_cast<size_t>(c)] += BitCount(Set(classSet_ + c - 1)[w] & ~matched);
  }
  return true;
}
