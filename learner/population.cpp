#include "learner/population.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "base/guard.h"
#include "base/number_format.h"
#include "base/random.h"
#include "base/run_log.h"
#include "base/run_parameters.h"
#include "base/user_interface.h"
#include "learner/draws_ahead.h"

namespace {

constexpr const char* PrepareBox = "Error in PrepareEmptyPopulation!";

// A rule layout the population's strings can hold.
void CheckLayout(const TMaterial& m) {
  if (m.ConditionBits < 0 || m.ClassCount < 1 || m.RuleLength < m.ConditionBits ||
      m.ConditionBits + m.ClassCount > MaxRuleLength || m.RuleLength > MaxRuleLength)
    Fail("the rule layout does not fit the rule string");
}

void CheckElements(const Population& pop, int32_t last) {
  if (last > pop.Created) Fail("population element " + FormatInt(last) + " was not created");
}

}  // namespace

void ReleasePopulation(Population& pop) {
  pop.Pop.fill(nullptr);
  pop.NextPop.fill(nullptr);
  pop.Created = 0;
  std::vector<TRule>().swap(pop.Storage);
}

void PrepareEmptyPopulation(Population& pop, int32_t popSize, RunLog& log, UserInterface& ui) {
  Guard(ui, PrepareBox, [&] {
    // 1 - The elements of an earlier run are released first.
    ReleasePopulation(pop);
    pop.BredKeep = 0;
    if (!PopSizeFits(popSize))
      Fail("population size " + FormatInt(popSize) + " does not fit the population");

    // 2 - One block for both arrays: Pop owns the first half, NextPop the second.
    const int32_t count = popSize + 3;
    try {
      pop.Storage.resize(static_cast<size_t>(count) * 2);
    } catch (const std::bad_alloc&) {
      try {
        log.WriteLine("Out of memory error!");
      } catch (...) {
      }
      log.CloseQuietly();
      ui.ShowError(PrepareBox);
      ui.EndProgram();
      throw ProgramEnd{};
    }

    // 3 - Filler until a rule is written.
    for (int32_t i = 1; i <= count; ++i) {
      TRule& current = pop.Storage[i - 1];
      TRule& next = pop.Storage[count + i - 1];
      current.Filler = 'x';
      next.Filler = 'X';
      pop.Pop[i] = &current;
      pop.NextPop[i] = &next;
    }
    pop.Created = count;
  });
}

void GenerateRandomPopE(Population& pop, const LearnerContext& cx, int32_t defaultClass,
                        int32_t i) {
  Guard(cx.Ui, "Error in GenerateRandomPopE!", [&] {
    const TMaterial& m = cx.Material;
    if (i < 1) Fail("no population element " + FormatInt(i));
    CheckElements(pop, i);
    CheckLayout(m);
    TRule& e = *pop.Pop[i];

    // 1 - Not evaluated yet.
    e.Fitness = 0;
    e.OK = 0;
    e.Match = 0;

    // 2 - The condition part, one real draw per position ('1' below the
    // chance), a word at a time.
    // The states of the next four draws are x0..x3, each made from the one
    // four before it, so that no draw waits for the one just before it.
    const int32_t conditionBits = m.ConditionBits;
    const uint64_t below = RandomGenerator::StatesBelow(cx.Params.BitString1Chance);
    static constexpr GeneratorStep One{};
    static constexpr GeneratorStep Four = One.Then(One).Then(One.Then(One));
    auto drawn = static_cast<uint32_t>(cx.Random.RandomState);
    uint32_t x0 = One(drawn), x1 = One(x0), x2 = One(x1), x3 = One(x2);
    for (int32_t w = 0; w * 64 < conditionBits; ++w) {
      const int32_t last = std::min(64, conditionBits - w * 64);
      uint64_t word = 0;
      int32_t b = 0;
      for (; b + 4 <= last; b += 4) {
        word |= static_cast<uint64_t>(x0 < below) << b |
                static_cast<uint64_t>(x1 < below) << (b + 1) |
                static_cast<uint64_t>(x2 < below) << (b + 2) |
                static_cast<uint64_t>(x3 < below) << (b + 3);
        drawn = x3;
        x0 = Four(x0);
        x1 = Four(x1);
        x2 = Four(x2);
        x3 = Four(x3);
      }
      for (; b < last; ++b) {
        word |= static_cast<uint64_t>(x0 < below) << b;
        drawn = x0;
        x0 = x1;
        x1 = x2;
        x2 = x3;
        x3 = One(x3);
      }
      const uint64_t part = PositionMask(w, 1, conditionBits);
      e.Words[static_cast<size_t>(w)] = (e.Words[static_cast<size_t>(w)] & ~part) | word;
    }
    cx.Random.RandomState = static_cast<int32_t>(drawn);

    // 3 - Exactly one class. With the default class in use it is not drawn,
    // unless it is the only class there is: then the first draw is taken.
    int32_t c = cx.Random.RandomInt(m.ClassCount) + 1;
    if (cx.Params.UseDefault && m.ClassCount > 1)
      while (c == defaultClass) c = cx.Random.RandomInt(m.ClassCount) + 1;
    const int32_t classAt = conditionBits + c;
    const int32_t end = std::max(m.RuleLength, classAt);
    for (int32_t w = conditionBits / 64; w * 64 < end; ++w) {
      uint64_t& word = e.Words[static_cast<size_t>(w)];
      word = (word & ~PositionMask(w, conditionBits + 1, m.RuleLength)) |
             PositionMask(w, classAt, classAt);
    }
    e.Written = std::max(e.Written, end);
  });
}

void GenerateCoveringPopE(Population& pop, const LearnerContext& cx, int32_t defaultClass,
                          int32_t i, int32_t example) {
  Guard(cx.Ui, "Error in GenerateRandomPopE!", [&] {
    const TMaterial& m = cx.Material;
    if (i < 1) Fail("no population element " + FormatInt(i));
    CheckElements(pop, i);
    CheckLayout(m);
    if (example < 1 || example > m.LearnCount()) Fail("no learning example " + FormatInt(example));
    TRule& rule = *pop.Pop[i];
    rule.Fitness = 0;
    rule.OK = 0;
    rule.Match = 0;

    // 1 - Feature after feature, one real draw: below the bit chance the
    // feature is left free (every position '1'), otherwise it accepts the
    // example's value alone. A number outside the feature's values is
    // accepted by the free block only.
    RuleBits bits = rule.Chars();
    const TExample e = m.LearnExamples[example];
    for (int32_t f = 1, offset = 0; f <= m.FeatureCount; offset += m.Features[f++].NValues) {
      const int32_t n = m.Features[f].NValues;
      const int32_t v = ValueNumber(e.Value(f));
      const bool free = cx.Random.RandomReal() < cx.Params.BitString1Chance || v < 1 || v > n;
      for (int32_t k = 1; k <= n; ++k) bits[offset + k] = free || k == v ? '1' : '0';
    }

    // 2 - The example's class; a class the material does not have is drawn
    // as a random rule's is.
    for (int32_t p = m.ConditionBits + 1; p <= m.RuleLength; ++p) bits[p] = '0';
    int32_t c = ValueNumber(e.Value(0));
    if (c < 1 || c > m.ClassCount) {
      c = cx.Random.RandomInt(m.ClassCount) + 1;
      if (cx.Params.UseDefault && m.ClassCount > 1)
        while (c == defaultClass) c = cx.Random.RandomInt(m.ClassCount) + 1;
    }
    bits[m.ConditionBits + c] = '1';
    rule.SetChars(bits, m.RuleLength);
  });
}

namespace {

// The uncovered learning examples a covering rule may start from: with the
// default class in use, those of the other classes.
void FindSeeds(Population& pop, const LearnerContext& cx, int32_t defaultClass) {
  const TMaterial& m = cx.Material;
  const ExampleTable& learn = m.LearnExamples;
  pop.Seeds.clear();
  for (int32_t e = 1; e <= learn.Count(); ++e) {
    if (learn.Covered(e)) continue;
    const bool ofDefault =
        cx.Params.UseDefault && m.ClassCount > 1 && ValueNumber(learn.Value(e, 0)) == defaultClass;
    if (!ofDefault) pop.Seeds.push_back(e);
  }
}

}  // namespace

void GenerateRandomPop(Population& pop, const LearnerContext& cx, int32_t defaultClass) {
  Guard(cx.Ui, "Error in GenerateRandomPop!", [&] {
    pop.MaxFit = 0;
    pop.AvgFit = 0;
    pop.PatienceCount = 0;
    pop.BredKeep = 0;
    CheckElements(pop, cx.Params.PopSize);
    if (cx.Init == RuleStart::Random) {
      for (int32_t i = 1; i <= cx.Params.PopSize; ++i) GenerateRandomPopE(pop, cx, defaultClass, i);
      return;
    }
    FindSeeds(pop, cx, defaultClass);
    const auto seeds = static_cast<int32_t>(pop.Seeds.size());
    for (int32_t i = 1; i <= cx.Params.PopSize; ++i) {
      if (cx.Init == RuleStart::Covering && seeds > 0)
        GenerateCoveringPopE(pop, cx, defaultClass, i,
                             pop.Seeds[static_cast<size_t>(cx.Random.RandomInt(seeds))]);
      else
        GenerateRandomPopE(pop, cx, defaultClass, i);
    }
  });
}

namespace {

// A stable merge sort by falling fitness over rules[0..n-1], with scratch room
// for n references: runs of 16 by insertion, then merges that take from the
// right run only when its element is strictly fitter.
void StableSortByFitness(TRule** rules, TRule** scratch, int32_t n) {
  constexpr int32_t Run = 16;
  for (int32_t lo = 0; lo < n; lo += Run) {
    const int32_t hi = std::min(lo + Run, n);
    for (int32_t i = lo + 1; i < hi; ++i) {
      TRule* r = rules[i];
      int32_t j = i;
      for (; j > lo && rules[j - 1]->Fitness < r->Fitness; --j) rules[j] = rules[j - 1];
      rules[j] = r;
    }
  }
  TRule** from = rules;
  TRule** to = scratch;
  for (int32_t width = Run; width < n; width *= 2) {
    for (int32_t lo = 0; lo < n; lo += 2 * width) {
      const int32_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
      int32_t a = lo, b = mid, k = lo;
      while (a < mid && b < hi)
        to[k++] = from[b]->Fitness > from[a]->Fitness ? from[b++] : from[a++];
      while (a < mid) to[k++] = from[a++];
      while (b < hi) to[k++] = from[b++];
    }
    std::swap(from, to);
  }
  if (from != rules) std::copy(from, from + n, rules);
}

}  // namespace

namespace {

// A new, empty table of levels.
void ClearLevels(SortLevels& l) {
  if (++l.Current == 0) {
    l.Stamp.fill(0);
    l.Current = 1;
  }
}

// The slot of fitness f in the table (0 and -0 are one), taken for it when f
// is new there, which `fresh` tells. The table must have a free slot.
uint32_t LevelSlot(SortLevels& l, double f, bool& fresh) {
  constexpr uint32_t Slots = SortLevels::Slots;
  // -0 + 0 is 0, any other f + 0 is f: without a branch, which 0, a
  // common fitness, would make a coin toss.
  const double value = f + 0.0;
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  auto slot = static_cast<uint32_t>((bits * 0x9e3779b97f4a7c15u) >> (64 - SortLevels::SlotBits));
  const uint32_t current = l.Current;
  while (l.Stamp[slot] == current && l.Value[slot] != value) slot = (slot + 1) & (Slots - 1);
  fresh = l.Stamp[slot] != current;
  l.Stamp[slot] = current;
  l.Value[slot] = value;
  return slot;
}

// Orders the slots l.Order[0..count-1], of different values, by falling
// value. Up to SortLevels::Counted by counting for each the values above it,
// four at a time and without a branch; the values are padded with -infinity,
// which is above none.
void SortSlots(SortLevels& l, int32_t count) {
  uint32_t* order = l.Order.data();
  if (count > SortLevels::Counted) {
    std::sort(order, order + count,
              [&](uint32_t x, uint32_t y) { return l.Value[x] > l.Value[y]; });
    return;
  }
  constexpr int32_t Width = 4;
  alignas(16) std::array<double, SortLevels::Counted> value;
  std::array<uint32_t, SortLevels::Counted> slot;
  const int32_t padded = (count + Width - 1) / Width * Width;
  for (int32_t i = 0; i < padded; ++i) {
    slot[static_cast<size_t>(i)] = i < count ? order[i] : 0;
    value[static_cast<size_t>(i)] = i < count ? l.Value[order[i]] : -HUGE_VAL;
  }
  for (int32_t i = 0; i < count; ++i) {
    const __m128d each = _mm_set1_pd(value[static_cast<size_t>(i)]);
    __m128i low = _mm_setzero_si128(), high = _mm_setzero_si128();
    for (int32_t j = 0; j < padded; j += Width) {
      // A value above gives a mask of all ones, -1.
      low = _mm_sub_epi64(low, _mm_castpd_si128(_mm_cmpgt_pd(_mm_load_pd(&value[j]), each)));
      high = _mm_sub_epi64(high, _mm_castpd_si128(_mm_cmpgt_pd(_mm_load_pd(&value[j + 2]), each)));
    }
    alignas(16) std::array<int64_t, 2> sum;
    _mm_store_si128(reinterpret_cast<__m128i*>(sum.data()), _mm_add_epi64(low, high));
    order[sum[0] + sum[1]] = slot[static_cast<size_t>(i)];
  }
}

// The different fitness values of keys[0..n-1] (0 and -0 are one) when there
// are at most SortLevels::Most: l.Order[0..levels-1] their slots by falling
// value, l.Count the keys of each slot, l.SlotOf the slot of each key. Returns
// the number of levels, or -1 when there are more.
int32_t FindLevels(const SortKey* keys, SortLevels& l, int32_t n) {
  ClearLevels(l);
  int32_t levels = 0;
  for (int32_t i = 0; i < n; ++i) {
    bool fresh;
    const uint32_t slot = LevelSlot(l, keys[i].Fitness, fresh);
    // Without a branch: whether a value is new is a coin toss.
    l.Count[slot] = fresh ? 1 : l.Count[slot] + 1;
    l.Order[static_cast<size_t>(levels)] = slot;
    levels += fresh ? 1 : 0;
    if (levels > SortLevels::Most) return -1;
    l.SlotOf[static_cast<size_t>(i)] = static_cast<uint16_t>(slot);
  }
  SortSlots(l, levels);
  return levels;
}

// Orders keys[0..n-1], given in rising index order, by falling fitness and
// then rising index when they hold at most SortLevels::Most different fitness
// values: the levels are sorted, then the keys spread over them in index
// order. Returns false, the keys untouched, when there are more.
bool SortByFewLevels(SortKey* keys, SortLevels& l, int32_t n) {
  const int32_t levels = FindLevels(keys, l, n);
  if (levels < 0) return false;
  int32_t start = 0;
  for (int32_t r = 0; r < levels; ++r) {
    const uint32_t slot = l.Order[static_cast<size_t>(r)];
    l.Next[slot] = start;
    start += l.Count[slot];
  }
  for (int32_t i = 0; i < n; ++i)
    l.Out[static_cast<size_t>(l.Next[l.SlotOf[static_cast<size_t>(i)]]++)] = keys[i];
  std::copy(l.Out.begin(), l.Out.begin() + n, keys);
  return true;
}

// The same order for any keys: a stable sort by byte, lowest first, of each
// fitness made into an unsigned number that falls as the fitness rises.
void SortByRadix(SortKey* keys, SortLevels& l, int32_t n) {
  uint64_t* code = l.Code.data();
  uint64_t* codeOut = l.CodeOut.data();
  SortKey* out = l.Out.data();
  uint64_t differ = 0;
  for (int32_t i = 0; i < n; ++i) {
    const double f = keys[i].Fitness + 0.0;  // -0 becomes 0
    uint64_t u;
    std::memcpy(&u, &f, sizeof u);
    u = (u >> 63) != 0 ? ~u : u ^ (uint64_t{1} << 63);  // rises with the fitness
    code[i] = ~u;
    differ |= code[i] ^ code[0];
  }
  for (int shift = 0; shift < 64; shift += 8) {
    if (((differ >> shift) & 0xff) == 0) continue;  // one digit for all: nothing moves
    std::array<int32_t, 257> next{};
    for (int32_t i = 0; i < n; ++i) ++next[((code[i] >> shift) & 0xff) + 1];
    for (size_t d = 1; d < next.size(); ++d) next[d] += next[d - 1];
    for (int32_t i = 0; i < n; ++i) {
      const int32_t to = next[(code[i] >> shift) & 0xff]++;
      out[to] = keys[i];
      codeOut[to] = code[i];
    }
    std::copy(out, out + n, keys);
    std::copy(codeOut, codeOut + n, code);
  }
}

}  // namespace

namespace {

// The order of Pop[1..n] when UpdatePop bred it, as references into
// out[0..n-1]: the survivors in the order of their old places, which is by
// falling fitness when nothing changed them since, equal ones then by their
// new place, merged with the children sorted by themselves; at equal fitness
// a survivor, whose place is lower, comes first. Returns false, with nothing
// written into out, when it does not know the breeding or the survivors are
// no longer in order.
bool SortBred(Population& pop, TRule** out, int32_t n) {
  const int32_t keep = pop.BredKeep;
  pop.BredKeep = 0;
  if (keep < 1 || keep >= n || pop.BredSize != n) return false;
  // 1 - The survivors by their old places.
  int32_t* at = pop.SurvivorAt.data();
  std::fill(at + 1, at + n + 1, 0);
  for (int32_t k = 1; k <= keep; ++k) {
    const int32_t from = pop.SurvivorFrom[k];
    if (from < 1 || from > n || at[from] != 0) return false;
    at[from] = k;
  }
  // Their keys, read in the order of their new places.
  SortKey* survivorKey = pop.SurvivorKeys.data();
  for (int32_t k = 1; k <= keep; ++k) survivorKey[k] = {pop.Pop[k]->Fitness, k};
  // Each survivor's run of equal fitness (0 and -0 are equal) in that order,
  // with the run's fitness and first place among the survivors; the
  // survivors go by run and within a run by new place.
  int32_t* runOf = pop.SurvivorRun.data();
  int32_t* runStart = pop.RunNext.data();
  double* runFitness = pop.RunFitness.data();
  int32_t runs = 0;
  // The survivors in the order of their old places, gathered without a
  // branch per place.
  int32_t* inOrder = pop.SurvivorsInOrder.data();
  int32_t found = 0;
  for (int32_t r = 1; r <= n; ++r) {
    inOrder[found] = at[r];
    found += at[r] != 0 ? 1 : 0;
  }
  // Without a branch per survivor: whether a run starts is a coin toss. The
  // entries of the next run are written ahead and kept when it starts.
  bool ordered = true;
  double last = survivorKey[inOrder[0]].Fitness;
  for (int32_t j = 0; j < found; ++j) {
    const int32_t k = inOrder[j];
    const double f = survivorKey[k].Fitness;
    ordered = ordered & !std::isnan(f) & !(f > last);
    runFitness[runs] = f;
    runStart[runs] = j;
    runs += j == 0 || f != last ? 1 : 0;
    runOf[k] = runs - 1;
    last = f;
  }
  if (!ordered) return false;
  runStart[runs] = keep;
  for (int32_t i = keep + 1; i <= n; ++i)
    if (std::isnan(pop.Pop[i]->Fitness)) return false;

  // 2 - The table of levels holds the runs' fitness values, different from
  // each other, then the children's: a child's level is a run's or one of the
  // fresh ones, which alone need sorting.
  SortLevels& l = pop.Levels;
  ClearLevels(l);
  uint32_t* runSlot = pop.RunSlot.data();
  for (int32_t r = 0; r < runs; ++r) {
    bool fresh;
    runSlot[r] = LevelSlot(l, runFitness[r], fresh);
    l.Count[runSlot[r]] = 0;
  }
  const int32_t c = n - keep;
  uint32_t* freshSlots = l.Order.data();
  int32_t freshCount = 0;
  for (int32_t i = 0; i < c; ++i) {
    bool fresh;
    const uint32_t slot = LevelSlot(l, pop.Pop[keep + 1 + i]->Fitness, fresh);
    // Without a branch: whether a value is new is a coin toss.
    l.Count[slot] = fresh ? 1 : l.Count[slot] + 1;
    freshSlots[freshCount] = slot;
    freshCount += fresh ? 1 : 0;
    l.SlotOf[static_cast<size_t>(i)] = static_cast<uint16_t>(slot);
  }
  SortSlots(l, freshCount);

  // 3 - Where each run and level starts: by falling fitness, a run's
  // survivors before the children of its fitness. Then every element
  // straight to its place.
  int32_t start = 0, q = 0;
  const auto place = [&](uint32_t slot) {
    l.Next[slot] = start;
    start += l.Count[slot];
  };
  for (int32_t r = 0; r < runs; ++r) {
    for (; q < freshCount && l.Value[freshSlots[q]] > runFitness[r]; ++q) place(freshSlots[q]);
    const int32_t count = runStart[r + 1] - runStart[r];
    runStart[r] = start;
    start += count;
    place(runSlot[r]);
  }
  for (; q < freshCount; ++q) place(freshSlots[q]);
  for (int32_t k = 1; k <= keep; ++k) out[runStart[runOf[k]]++] = pop.Pop[k];
  for (int32_t i = 0; i < c; ++i)
    out[l.Next[l.SlotOf[static_cast<size_t>(i)]]++] = pop.Pop[keep + 1 + i];
  return true;
}

}  // namespace

void SortPopulation(Population& pop, int32_t n, UserInterface& ui) {
  Guard(ui, "Error in SortPopulation!", [&] {
    CheckElements(pop, n);
    // The order of a bubble sort that exchanges only strictly smaller
    // neighbours: falling fitness, equal ones in their old order, which is the
    // one order by falling fitness and then rising place. Sorting the keys
    // beside the rules reads no rule during the sort; moving the references
    // gives the order without copying any rule string.
    if (n <= 1) {
      pop.FittestIndex = 1;
      return;
    }
    if (TRule** scratch = pop.SortScratch.data() + 1; SortBred(pop, scratch, n)) {
      std::copy(scratch, scratch + n, pop.Pop.data() + 1);
      pop.FittestIndex = 1;
      return;
    }
    SortKey* keys = pop.SortKeys.data();
    bool comparable = true;
    for (int32_t i = 0; i < n; ++i) {
      keys[i] = {pop.Pop[i + 1]->Fitness, i + 1};
      comparable = comparable && !std::isnan(keys[i].Fitness);
    }
    if (!comparable) {
      StableSortByFitness(pop.Pop.data() + 1, pop.SortScratch.data() + 1, n);
    } else {
      if (!SortByFewLevels(keys, pop.Levels, n)) SortByRadix(keys, pop.Levels, n);
      TRule** scratch = pop.SortScratch.data() + 1;
      for (int32_t i = 0; i < n; ++i) scratch[i] = pop.Pop[keys[i].Index];
      std::copy(scratch, scratch + n, pop.Pop.data() + 1);
    }
    pop.FittestIndex = 1;
  });
}

int32_t LinearRankIndex(uint32_t state, int32_t n) {
  // u has density 1.5 - u on [0, 1).
  const long double r = static_cast<double>(state) * (1.0 / 4294967296.0);
  const long double u = 1.5L - std::sqrt(2.25L - 2.0L * r);
  return static_cast<int32_t>(std::trunc(static_cast<long double>(n) * u)) + 1;
}

namespace {

constexpr int BucketShift = RankTable::BucketShift;

// The table of n elements. Every step of the formula rounds monotonically, so
// the index never falls as the state rises, and each index's first state can
// be searched for.
void MakeRankTable(RankTable& t, int32_t n) {
  t.N = n;
  t.OneStep = false;
  t.Exact = n >= 1 && n <= PopulationSlots && LinearRankIndex(0, n) == 1 &&
            LinearRankIndex(~uint32_t{0}, n) <= n;
  if (!t.Exact) return;
  constexpr uint64_t States = uint64_t{1} << 32;
  const auto index = [n](uint64_t state) {
    return LinearRankIndex(static_cast<uint32_t>(state), n);
  };
  t.First.assign(static_cast<size_t>(n) + 2, States);
  t.First[1] = 0;
  for (int32_t i = 2; i <= n; ++i) {
    // The least state from First[i - 1] on whose index is i or more, found
    // from the inverse of the formula: ranges doubling from there bracket it,
    // halving ones close in. Near the guess the formula is evaluated a few
    // dozen times instead of on a search over all states.
    const uint64_t from = t.First[i - 1];
    const long double q = static_cast<long double>(i - 1) / n;
    const long double guess = (1.5L * q - 0.5L * q * q) * static_cast<long double>(States);
    uint64_t lo, hi;  // index(lo) < i <= index(hi), hi = States standing for "none"
    const uint64_t at = guess <= static_cast<long double>(from) ? from
                        : guess >= static_cast<long double>(States - 1)
                            ? States - 1
                            : static_cast<uint64_t>(guess);
    if (index(at) >= i) {
      hi = at;
      lo = at;
      for (uint64_t step = 1; lo > from && index(lo) >= i; step *= 2) {
        hi = lo;
        lo = lo - from > step ? lo - step : from;
      }
      if (index(lo) >= i) {
        t.First[i] = lo;  // at First[i - 1] already: index i - 1 is empty
        continue;
      }
    } else {
      lo = at;
      hi = at;
      for (uint64_t step = 1; hi < States && index(hi) < i; step *= 2) {
        lo = hi;
        hi = States - hi > step ? hi + step : States;
      }
    }
    while (lo + 1 < hi) {
      const uint64_t mid = lo + (hi - lo) / 2;
      (index(mid) >= i ? hi : lo) = mid;
    }
    t.First[i] = hi;
  }
  t.OneStep = true;
  for (int32_t i = 2; i < n; ++i)
    t.OneStep = t.OneStep && t.First[i + 1] - t.First[i] >= uint64_t{1} << BucketShift;
  // A bucket's first state has the greatest index whose first state is not
  // beyond it.
  t.Bucket.resize(size_t{1} << (32 - BucketShift));
  int32_t i = 1;
  for (size_t b = 0; b < t.Bucket.size(); ++b) {
    const uint64_t state = uint64_t{b} << BucketShift;
    while (i < n && t.First[static_cast<size_t>(i) + 1] <= state) ++i;
    t.Bucket[b] = i;
  }
}

}  // namespace

const RankTable& RankTableOf(Population& pop, int32_t n) {
  if (pop.Ranks.N != n) MakeRankTable(pop.Ranks, n);
  return pop.Ranks;
}

int32_t TakePopEl(Population& pop, const LearnerContext& cx, int32_t n) {
  int32_t index = 0;
  const bool drawn = Guard(cx.Ui, "Error in TakePopEl!", [&] {
    // 1 - Linear ranking, looked up: the real draw is the state / 2^32.
    cx.Random.RandomReal();
    const auto state = static_cast<uint32_t>(cx.Random.RandomState);
    const RankTable& ranks = RankTableOf(pop, n);
    if (ranks.Exact) {
      index = RankedIndex(ranks, state);
    } else {
      index = LinearRankIndex(state, n);
    }
    // 2 - Never reached through UpdatePop; an index beyond the population is
    // brought back into it so that no caller reads past it.
    const int32_t popSize = cx.Params.PopSize;
    if (index < 1 || index > popSize) {
      cx.Ui.ShowError("Error! TakePopEl out of range (1..PopSize).");
      index = std::clamp(index, 1, std::max(popSize, 1));
    }
  });
  if (!drawn) index = cx.Random.RandomInt(n) + 1;
  return index;
}

void UpdatePopListBox(const Population& pop, const LearnerContext& cx) {
  Guard(cx.Ui, "Error in UpdateRuleListBox!", [&] {
    const TMaterial& m = cx.Material;
    CheckElements(pop, cx.Params.PopSize);
    CheckLayout(m);
    cx.Ui.ClearMemo(Memo::Memo1);
    for (int32_t k = 1; k <= cx.Params.PopSize; ++k) {
      const TRule& e = *pop.Pop[k];
      std::string text(static_cast<size_t>(m.RuleLength), '0');
      for (int32_t p = 1; p <= m.RuleLength; ++p) text[static_cast<size_t>(p - 1)] = e.At(p);
      cx.Ui.AddLine(Memo::Memo1, FormatInt(k) + ": " + text +
                                     " (F=" + FormatFixed(e.Fitness, 2, cx.DecimalSeparator, 5) +
                                     " OK=" + FormatInt(e.OK) + " Match=" + FormatInt(e.Match) +
                                     ")");
    }
    cx.Ui.SetChecked(CheckBox::ShowPopCB, false);
  });
}
