#include "learner/population.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

#include "base/guard.h"
#include "base/test_support.h"
#include "learner/draws_ahead.h"
#include "learner/learner_test_support.h"

// Allocations above this many bytes fail, so that running out of memory can be
// shown without exhausting the machine.
static std::atomic<size_t> failAllocationsAbove{static_cast<size_t>(-1)};

// The replacements pair malloc with free; GCC cannot see that both sides are
// replaced.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
  // The limit starts at the largest size_t, which no size exceeds, so allocations are unaffected
  // until a test lowers it.
  if (size > failAllocationsAbove.load()) throw std::bad_alloc();
  // malloc(0) may return null, which would look like running out of memory; asking for 1 byte
  // keeps a size of 0 from failing.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  // This form is noexcept, so the refusal has to be a null pointer; a throw here would terminate
  // the program.
  if (size > failAllocationsAbove.load()) return nullptr;
  return std::malloc(size ? size : 1);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
// Population elements are aligned to cache lines.
void* operator new(size_t size, std::align_val_t align) {
  if (size > failAllocationsAbove.load()) throw std::bad_alloc();
  const auto a = static_cast<size_t>(align);
  // aligned_alloc is given a multiple of the alignment: 100 bytes at 64 become (100 + 63) / 64 *
  // 64 = 128. The limit above is compared with the size before rounding.
  if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p, std::align_val_t) noexcept {
  // Memory from aligned_alloc goes back through free like that from malloc, so the aligned and
  // plain forms release alike.
  std::free(p);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept {
  std::free(p);
}
#pragma GCC diagnostic pop

namespace {

using learner_testing::Learner;
using learner_testing::MakeMaterial;
using learner_testing::Text;

// Must equal the text of PrepareBox in population.cpp, which is local to that file and cannot be
// used here.
const char* const kPrepareBox = "Error in PrepareEmptyPopulation!";

// --- PrepareEmptyPopulation ------------------------------------------------------

TEST(PrepareEmptyPopulation, CreatesThreeSpareElementsFilledWithFiller) {
  for (int32_t popSize : {2, 7, 1500}) {
    Learner l(popSize);
    const Population& pop = *l.Pop;
    EXPECT_TRUE(l.Ui.Errors().empty());
    ASSERT_EQ(pop.Created, popSize + 3);
    for (int32_t i = 1; i <= popSize + 3; ++i) {
      ASSERT_NE(pop.Pop[i], nullptr);
      ASSERT_NE(pop.NextPop[i], nullptr);
      ASSERT_NE(pop.Pop[i], pop.NextPop[i]);
      EXPECT_EQ(Text(pop.Pop[i]->Chars(), MaxRuleLength), std::string(MaxRuleLength, 'x'));
      EXPECT_EQ(Text(pop.NextPop[i]->Chars(), MaxRuleLength), std::string(MaxRuleLength, 'X'));
    }
    if (popSize + 4 <= PopulationSlots) {
      EXPECT_EQ(pop.Pop[popSize + 4], nullptr);
    }
  }
}

TEST(PrepareEmptyPopulation, ARunAfterAnotherGetsFreshElementsAndKeepsNoOldOnes) {
  Learner l(500);
  l.Pop->Pop[1]->SetChars(learner_testing::Bits("1"), 1);
  PrepareEmptyPopulation(*l.Pop, 10, l.Log, l.Ui);
  EXPECT_EQ(l.Pop->Created, 13);
  EXPECT_EQ(l.Pop->Storage.size(), 26u);
  EXPECT_EQ(l.Pop->Pop[1]->At(1), 'x');
  EXPECT_EQ(l.Pop->Pop[14], nullptr);
  EXPECT_EQ(l.Pop->NextPop[14], nullptr);
}

TEST(PrepareEmptyPopulation, ASizeBeyondTheArraysIsRefusedWithItsBox) {
  for (int32_t popSize : {-5, 0, 1, 1501, 100000}) {
    Learner l(20);
    l.Ui.ClearEvents();
    // The size is checked only after the old elements are released, so a refused call leaves no
    // population at all: Created is 0 and the pointers are null, though 20 was prepared before.
    PrepareEmptyPopulation(*l.Pop, popSize, l.Log, l.Ui);
    EXPECT_EQ(l.Ui.Errors(), std::vector<std::string>{kPrepareBox}) << popSize;
    EXPECT_EQ(l.Pop->Created, 0) << popSize;
    EXPECT_EQ(l.Pop->Pop[1], nullptr);
    EXPECT_FALSE(l.Ui.Ended());
  }
}

TEST(PrepareEmptyPopulation, OutOfMemoryLogsClosesTheLogAndEndsTheProgram) {
  testing_support::TempDir dir;
  const std::string logFile = dir.File("run.log");
  Learner l(20);
  l.Log.Open(logFile);
  l.Log.WriteLine("before");
  l.Ui.ClearEvents();

  // 500 asks for 503 * 2 = 1006 rules in one block, beyond 100000 bytes already at 100 bytes a
  // rule. Small allocations, such as the strings for the log line and the box, still succeed.
  failAllocationsAbove = 100000;
  bool ended = false;
  try {
    PrepareEmptyPopulation(*l.Pop, 500, l.Log, l.Ui);
  } catch (const ProgramEnd&) {
    ended = true;
  }
  // Raised before the checks, since these allocate too, for instance to read the log file.
  failAllocationsAbove = static_cast<size_t>(-1);

  EXPECT_TRUE(ended);
  EXPECT_TRUE(l.Ui.Ended());
  EXPECT_EQ(l.Ui.Errors(), std::vector<std::string>{kPrepareBox});
  EXPECT_TRUE(l.Ui.Lines(Memo::Memo2).empty());
  EXPECT_FALSE(l.Log.IsFileOpen());
  EXPECT_EQ(testing_support::ReadFile(logFile), "before\r\nOut of memory error!\r\n");
  // The box comes before the end.
  const auto events = l.Ui.Events();
  // The box and the end are the only events: ClearEvents dropped those of the set-up, and Guard
  // adds no second box for ProgramEnd.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0], std::string("box: ") + kPrepareBox);
}

TEST(PrepareEmptyPopulation, OutOfMemoryWithoutARunLogStillEnds) {
  Learner l(20);
  failAllocationsAbove = 100000;
  // The log was never opened. Whatever WriteLine throws is swallowed, so the box and the end
  // follow all the same.
  EXPECT_THROW(PrepareEmptyPopulation(*l.Pop, 500, l.Log, l.Ui), ProgramEnd);
  failAllocationsAbove = static_cast<size_t>(-1);
  EXPECT_EQ(l.Ui.Errors(), std::vector<std::string>{kPrepareBox});
  EXPECT_TRUE(l.Ui.Ended());
}

// --- GenerateRandomPopE / GenerateRandomPop --------------------------------------

// The rules of the first random population from seed 1 with a chance of 0.5
// for a '1', worked out from the generator: per rule seven real draws (a '1'
// when below 0.5), then RandomInt(2) + 1 for the class, and with the default
// class in use a new class draw for every draw of the default class.
TEST(GenerateRandomPop, FirstPopulationFromSeedOne) {
  Learner l;
  l.Pop->Generation = 4;
  l.Pop->FittestIndex = 3;
  l.Pop->MaxFit = 9;
  l.Pop->AvgFit = 8;
  l.Pop->PatienceCount = 7;
  for (int k = 1; k <= 7; ++k) l.Set(k, "", 50, 3, 4);

  GenerateRandomPop(*l.Pop, l.Context(), 1);

  EXPECT_TRUE(l.Ui.Errors().empty());
  const char* const expected[] = {"101101110", "111101101", "101000110", "111011101",
                                  "100100110", "101010001", "001000001"};
  RandomGenerator replay;
  replay.RandomState = 1;
  for (int k = 1; k <= 7; ++k) {
    std::string rule;
    for (int p = 1; p <= 7; ++p) rule += replay.RandomReal() < 0.5 ? '1' : '0';
    rule += replay.RandomInt(2) == 0 ? "10" : "01";
    EXPECT_EQ(rule, expected[k - 1]) << "replayed rule " << k;
    EXPECT_EQ(l.Rule(k), expected[k - 1]) << "rule " << k;
    const TRule& e = *l.Pop->Pop[k];
    EXPECT_EQ(e.Fitness, 0);
    EXPECT_EQ(e.OK, 0);
    EXPECT_EQ(e.Match, 0);
    EXPECT_EQ(Text(e.Chars(), MaxRuleLength).substr(9), std::string(MaxRuleLength - 9, 'x'));
  }
  EXPECT_EQ(l.Random.RandomState, replay.RandomState);
  EXPECT_EQ(l.Pop->MaxFit, 0);
  EXPECT_EQ(l.Pop->AvgFit, 0);
  EXPECT_EQ(l.Pop->PatienceCount, 0);
  EXPECT_EQ(l.Pop->Generation, 4);
  EXPECT_EQ(l.Pop->FittestIndex, 3);
  // The spare elements are not touched.
  EXPECT_EQ(l.Pop->Pop[8]->At(1), 'x');
}

TEST(GenerateRandomPop, TheDefaultClassIsDrawnAgain) {
  Learner l(40);
  l.Params.UseDefault = true;
  GenerateRandomPop(*l.Pop, l.Context(), 2);

  RandomGenerator replay;
  replay.RandomState = 1;
  int redraws = 0;
  for (int k = 1; k <= 40; ++k) {
    std::string rule;
    for (int p = 1; p <= 7; ++p) rule += replay.RandomReal() < 0.5 ? '1' : '0';
    while (replay.RandomInt(2) + 1 == 2) ++redraws;
    // With two classes and class 2 the default, only class 1 is left, so each rule ends in "10"
    // however often the class was drawn.
    EXPECT_EQ(l.Rule(k), rule + "10") << "rule " << k;
  }
  // Without at least one redraw the test would pass even if the default class were ignored.
  EXPECT_GT(redraws, 0);
  EXPECT_EQ(l.Random.RandomState, replay.RandomState);
}

TEST(GenerateRandomPop, OneClassWithTheDefaultInUseTakesTheFirstDraw) {
  Learner l(5);
  l.Material = MakeMaterial({2, 3, 2}, 1);
  // The only class is also the default. Drawing until another comes up would never end, which is
  // why the code redraws only with more than one class.
  l.Params.UseDefault = true;
  GenerateRandomPop(*l.Pop, l.Context(), 1);
  EXPECT_TRUE(l.Ui.Errors().empty());
  RandomGenerator replay;
  replay.RandomState = 1;
  // Seven condition bits and one class draw make 8 draws for each of the 5 rules. The class draw
  // moves the state as a real draw does, so the replay can use RandomReal throughout.
  for (int draw = 0; draw < 5 * 8; ++draw) replay.RandomReal();
  EXPECT_EQ(l.Random.RandomState, replay.RandomState);
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(l.Rule(k).substr(7), "1");
}

TEST(GenerateRandomPop, ChanceAndClassesOverManyRules) {
  struct Case {
    double Chance;
    bool UseDefault;
    const char* Condition;  // every condition part, or "" when they vary
  };
  // Real draws lie in [0, 1): none is below 0, and all are below 1 or 1.5, so the first three
  // cases have fixed condition parts. The third also leaves out class 3, the default.
  for (const Case& c : {Case{0, false, "0000000"}, Case{1, false, "1111111"},
                        Case{1.5, true, "1111111"}, Case{0.3, false, ""}}) {
    Learner l(300);
    l.Material = MakeMaterial({2, 3, 2}, 3);
    l.Params.BitString1Chance = c.Chance;
    l.Params.UseDefault = c.UseDefault;
    GenerateRandomPop(*l.Pop, l.Context(), 3);
    int perClass[4] = {};
    for (int k = 1; k <= 300; ++k) {
      const std::string rule = l.Rule(k);
      if (*c.Condition) {
        ASSERT_EQ(rule.substr(0, 7), c.Condition);
      }
      const std::string classes = rule.substr(7);
      ASSERT_EQ(std::count(classes.begin(), classes.end(), '1'), 1) << rule;
      ASSERT_EQ(std::count(classes.begin(), classes.end(), '0'), 2) << rule;
      // find counts from 0 and classes from 1: "010" gives 1, which is class 2.
      ++perClass[classes.find('1') + 1];
    }
    EXPECT_GT(perClass[1], 0);
    EXPECT_GT(perClass[2], 0);
    EXPECT_EQ(perClass[3] > 0, !c.UseDefault) << c.Chance;
  }
}

// Long condition parts, of several words and of lengths that four does not
// divide, get the draws of one RandomReal() < chance per position, whatever
// the chance, and leave the generator where those draws and the class draw do.
TEST(GenerateRandomPop, EachConditionPositionIsOneRealDraw) {
  for (const double chance : {0.0, 1e-300, 0.25, 0.5, 0.9, 1.0, 2.0, -1.0, std::nan("")}) {
    for (int layout = 0; layout < 4; ++layout) {
      Learner l(3);
      l.Material = layout == 0   ? MakeMaterial({64, 60, 7}, 3)
                   : layout == 1 ? MakeMaterial({1}, 3)
                   : layout == 2 ? MakeMaterial({3, 2}, 3)
                                 : MakeMaterial({250, 6}, 3);
      const TMaterial& m = *l.Material;
      l.Params.BitString1Chance = chance;
      for (int32_t state : {1, -7, 123456789}) {
        l.Random.RandomState = state;
        RandomGenerator replay = l.Random;
        GenerateRandomPopE(*l.Pop, l.Context(), 1, 2);
        std::string rule;
        for (int p = 1; p <= m.ConditionBits; ++p) rule += replay.RandomReal() < chance ? '1' : '0';
        const int32_t c = replay.RandomInt(m.ClassCount) + 1;
        for (int k = 1; k <= m.ClassCount; ++k) rule += k == c ? '1' : '0';
        ASSERT_EQ(l.Rule(2), rule) << chance << " " << m.ConditionBits << " " << state;
        ASSERT_EQ(l.Random.RandomState, replay.RandomState);
      }
    }
  }
  // No condition part: only the class is drawn.
  Learner l(3);
  l.Material = MakeMaterial({}, 2);
  RandomGenerator replay = l.Random;
  GenerateRandomPopE(*l.Pop, l.Context(), 1, 1);
  EXPECT_EQ(l.Rule(1), replay.RandomInt(2) == 0 ? "10" : "01");
  EXPECT_EQ(l.Random.RandomState, replay.RandomState);
}

TEST(GenerateRandomPop, FailuresShowTheirBoxes) {
  {
    Learner l;
    GenerateRandomPopE(*l.Pop, l.Context(), 1, 11);
    GenerateRandomPopE(*l.Pop, l.Context(), 1, 0);
    l.Material->RuleLength = 1001;
    GenerateRandomPopE(*l.Pop, l.Context(), 1, 1);
    EXPECT_EQ(l.Ui.Errors(), std::vector<std::string>(3, "Error in GenerateRandomPopE!"));
    EXPECT_EQ(l.Random.RandomState, 1);
  }
  {
    // More elements than were created: one box, nothing generated.
    Learner l;
    l.Params.PopSize = 11;
    GenerateRandomPop(*l.Pop, l.Context(), 1);
    EXPECT_EQ(l.Ui.Errors(), std::vector<std::string>{"Error in GenerateRandomPop!"});
    EXPECT_EQ(l.Pop->Pop[1]->At(1), 'x');
  }
}

// --- GenerateCoveringPopE -----------------------------------------------------------

// Covering rules start from uncovered examples: each rule matches the example
// it was drawn from and predicts its class; a feature is free (all '1') when
// its draw lies below the bit chance, otherwise it accepts the example's value
// alone. With the default class in use, no rule starts from its examples.
TEST(GenerateCoveringPop, RulesMatchTheExampleTheyStartFrom) {
  struct Case {
    double Chance;
    bool UseDefault;
  };
  for (const Case c : {Case{0, false}, Case{0.5, false}, Case{1, false}, Case{0.5, true}}) {
    Learner l(60);
    learner_testing::AddExample(*l.Material, 1, {1, 1, 1});
    learner_testing::AddExample(*l.Material, 2, {2, 3, 2});
    learner_testing::AddExample(*l.Material, 2, {1, 2, 2});  // covered
    learner_testing::AddExample(*l.Material, 1, {2, 7, 1});  // a value outside feature 2
    l.Material->LearnExamples.SetCovered(3, true);
    l.Params.BitString1Chance = c.Chance;
    l.Params.UseDefault = c.UseDefault;
    LearnerContext cx = l.Context();
    cx.Init = RuleStart::Covering;
    GenerateRandomPop(*l.Pop, cx, 2);
    EXPECT_TRUE(l.Ui.Errors().empty());
    const std::vector<int32_t> seeds =
        c.UseDefault ? std::vector<int32_t>{1, 4} : std::vector<int32_t>{1, 2, 4};
    ASSERT_EQ(l.Pop->Seeds, seeds);
    int free = 0, fixed = 0;
    for (int32_t k = 1; k <= 60; ++k) {
      const TRule& rule = *l.Pop->Pop[k];
      const std::string text = l.Rule(k);
      int32_t from = 0;
      for (int32_t e : seeds)
        if (ApplyRule(*l.Material, rule.Chars(), l.Material->LearnExamples[e]) ==
            RoundHalfEven(l.Material->LearnExamples.Value(e, 0)))
          from = e;
      ASSERT_NE(from, 0) << "rule " << k << " " << text << " matches none of its seeds";
      EXPECT_EQ(std::count(text.begin() + 7, text.end(), '1'), 1) << text;
      // Each feature block is all '1' or holds the one value; a value outside
      // the block leaves it free.
      for (const auto& [offset, n] : {std::pair{0, 2}, std::pair{2, 3}, std::pair{5, 2}}) {
        const auto ones = std::count(text.begin() + offset, text.begin() + offset + n, '1');
        EXPECT_TRUE(ones == 1 || ones == n) << text;
        if (from == 4 && offset == 2) {
          EXPECT_EQ(ones, 3) << text;
          continue;
        }
        (ones == n ? free : fixed) += 1;
      }
      EXPECT_EQ(rule.OK + rule.Match, 0);
    }
    if (c.Chance == 0) {
      EXPECT_EQ(free, 0);
    }
    if (c.Chance == 1) {
      EXPECT_EQ(fixed, 0);
    }
    if (c.Chance == 0.5) {
      EXPECT_GT(free, 0);
      EXPECT_GT(fixed, 0);
    }
  }
}

// Without an example to start from, the population is random.
TEST(GenerateCoveringPop, NoSeedGivesRandomRules) {
  Learner l(7), plain(7);
  LearnerContext cx = l.Context();
  cx.Init = RuleStart::Covering;
  GenerateRandomPop(*l.Pop, cx, 1);
  GenerateRandomPop(*plain.Pop, plain.Context(), 1);
  for (int32_t k = 1; k <= 7; ++k) EXPECT_EQ(l.Rule(k), plain.Rule(k));
  EXPECT_EQ(l.Random.RandomState, plain.Random.RandomState);
}

// --- SortPopulation ---------------------------------------------------------------

TEST(SortPopulation, FallingFitnessAndEqualOnesKeepTheirOrder) {
  Learner l;
  const double fitness[] = {10, 50, 20, 50, 0, 30, 40};
  // Element k's rule is k ones: a rule string holds only '0' and '1'.
  for (int k = 1; k <= 7; ++k) l.Set(k, std::string(k, '1'), fitness[k - 1], k);
  l.Set(8, std::string(8, '1'), 99);  // behind n: not sorted in
  SortPopulation(*l.Pop, 7, l.Ui);
  std::string order;
  for (int k = 1; k <= 8; ++k) {
    const std::string rule = l.Rule(k);
    order += std::to_string(std::count(rule.begin(), rule.end(), '1'));
  }
  EXPECT_EQ(order, "24763158");
  EXPECT_EQ(l.Pop->Pop[1]->OK, 2);
  EXPECT_EQ(l.Pop->FittestIndex, 1);
  EXPECT_TRUE(l.Ui.Errors().empty());
}

TEST(SortPopulation, NoneOrOneElementChangesNothingButSetsFittestIndex) {
  for (int32_t n : {0, 1}) {
    Learner l;
    l.Set(1, "1", 5);
    l.Set(2, "0", 9);
    l.Pop->FittestIndex = 2;
    SortPopulation(*l.Pop, n, l.Ui);
    EXPECT_EQ(l.Rule(1)[0], '1');
    EXPECT_EQ(l.Rule(2)[0], '0');
    EXPECT_EQ(l.Pop->FittestIndex, 1);
  }
}

// The order of the bubble sort of exchanging neighbours, on populations with
// many ties: few fitness levels, runs already in order, all equal, all rising.
TEST(SortPopulation, GivesTheOrderOfTheBubbleSort) {
  // The 500 rising values exceed the 128 levels of SortByFewLevels and go on to SortByRadix; the
  // other cases have few levels. SortBred declines them all, as no breeding took place and
  // BredKeep is 0.
  const struct {
    int32_t N;
    std::vector<double> Levels;  // empty: rising fitness k
    int Runs;                    // > 0: the levels in this many falling runs
  } cases[] = {
      {1500, {0, 0, 25, 50, 97.2972972972973, -100, 33.333333333333336}, 0},
      {500, {0, 0, 0, 0, 0, 0, 0, 0, 0, 12.5}, 0},
      {500, {0}, 0},
      {500, {}, 0},
      {500, {75, 50, 50, 25, 0}, 3},
      {2, {5}, 0},
      {17, {1, 2}, 0},
      {300, {0.0, -0.0, 5, -0.0}, 0},  // 0 and -0 are equal
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.N) + " elements");
    Learner l(std::max(c.N, MinPopSize));
    RandomGenerator g;
    g.RandomState = 77;
    // Indexed from 1 like the population; entry 0 is unused.
    std::vector<std::pair<double, int>> bubble(static_cast<size_t>(c.N) + 1);
    const auto levels = static_cast<int32_t>(c.Levels.size());
    for (int k = 1; k <= c.N; ++k) {
      double f = k;
      // With 500 elements, 5 levels and 3 runs, k = 1 takes level 0 (75), k = 35 level 34 * 15 /
      // 500 = 1 (50), and k = 168 reaches 167 * 15 / 500 = 5, which wraps to level 0 and starts
      // the second run.
      if (c.Runs > 0)
        f = c.Levels[static_cast<size_t>((k - 1) * levels * c.Runs / c.N % levels)];
      else if (levels > 0)
        f = c.Levels[static_cast<size_t>(g.RandomInt(levels))];
      l.Set(k, "", f, k);
      bubble[static_cast<size_t>(k)] = {f, k};
    }
    // Equal neighbours are never exchanged, so ties keep their places. The passes end with the
    // first one that exchanges nothing.
    for (bool exchanged = true; exchanged;) {
      exchanged = false;
      for (size_t j = 1; j < static_cast<size_t>(c.N); ++j)
        if (bubble[j].first < bubble[j + 1].first) {
          std::swap(bubble[j], bubble[j + 1]);
          exchanged = true;
        }
    }
    SortPopulation(*l.Pop, c.N, l.Ui);
    // OK holds the old place, so elements of equal fitness are told apart, which comparing fitness
    // alone could not do.
    for (int k = 1; k <= c.N; ++k)
      ASSERT_EQ(l.Pop->Pop[k]->OK, bubble[static_cast<size_t>(k)].second) << k;
  }
}

TEST(SortPopulation, MoreElementsThanCreatedShowsItsBox) {
  Learner l;
  l.Pop->FittestIndex = 4;
  SortPopulation(*l.Pop, 11, l.Ui);
  EXPECT_EQ(l.Ui.Errors(), std::vector<std::string>{"Error in SortPopulation!"});
  // The check against Created fails before anything is moved or set.
  EXPECT_EQ(l.Pop->FittestIndex, 4);
}

// --- TakePopEl ----------------------------------------------------------------------

TEST(TakePopEl, OneElementIsAlwaysTheFirst) {
  Learner l;
  // u stays below 1, so trunc(1 * u) + 1 is 1 for every draw.
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(TakePopEl(*l.Pop, l.Context(), 1), 1);
}

TEST(TakePopEl, RanksFavourTheFirstElementsLinearly) {
  Learner l(10);
  constexpr int draws = 400000;
  int counts[11] = {};
  for (int i = 0; i < draws; ++i) {
    const int32_t before = l.Random.RandomState;
    const int32_t index = TakePopEl(*l.Pop, l.Context(), 10);
    ASSERT_GE(index, 1);
    ASSERT_LE(index, 10);
    // One real draw per call.
    RandomGenerator replay;
    replay.RandomState = before;
    replay.RandomReal();
    ASSERT_EQ(l.Random.RandomState, replay.RandomState);
    ++counts[index];
  }
  // The density 1.5 - u over the tenth k gives 0.15 - (2k - 1) / 200: 0.145 for the first element
  // and 0.055 for the last.
  EXPECT_NEAR(counts[1] / double(draws), 0.145, 0.002);
  EXPECT_NEAR(counts[10] / double(draws), 0.055, 0.002);
  // Neighbours differ by 0.01, about 4000 of the 400000 draws, far more than the scatter of a
  // count.
  for (int k = 1; k < 10; ++k) EXPECT_GT(counts[k], counts[k + 1]) << k;
  EXPECT_TRUE(l.Ui.Errors().empty());
}

// The indices of the first draws from seed 1, over ten elements.
TEST(TakePopEl, TheFirstIndicesFromSeedOne) {
  Learner l(10);
  l.Random.RandomState = 1;
  std::vector<int32_t> indices;
  indices.reserve(24);
  // The first call makes the table for ten elements; the later ones find N unchanged and only look
  // up.
  for (int i = 0; i < 24; ++i) indices.push_back(TakePopEl(*l.Pop, l.Context(), 10));
  EXPECT_EQ(indices, (std::vector<int32_t>{1, 8, 2, 2, 6, 3, 2, 3, 4, 1, 4, 1,
                                           8, 1, 3, 9, 3, 7, 3, 6, 8, 6, 3, 2}));
  EXPECT_TRUE(l.Ui.Errors().empty());
}

// Each state is one whose next real draw is the one named: 0 takes the first
// element, the largest real below 1 the last, and of two elements the first is
// taken exactly while the real stays below 0.625.
TEST(TakePopEl, TheEndsOfTheDrawAndTheSplitOfTwoElements) {
  // For two elements the first ends at u = 0.5. A real of 0.625 gives u = 1.5 - sqrt(2.25 - 1.25)
  // = 0.5, so 2 * u reaches 1 and the index becomes 2.
  const struct {
    double Real;
    int32_t State, N, Index;
  } cases[] = {
      {0, 649090867, 1, 1},
      {0, 649090867, 7, 1},
      {0, 649090867, 1500, 1},
      {1 - 0x1p-32, 1298181734, 1, 1},
      {1 - 0x1p-32, 1298181734, 2, 2},
      {1 - 0x1p-32, 1298181734, 7, 7},
      {1 - 0x1p-32, 1298181734, 1500, 1500},
      {0.625 - 0x1p-32, 1835052646, 2, 1},
      {0.625, 1185961779, 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("state " + std::to_string(c.State) + " over " + std::to_string(c.N));
    RandomGenerator next;
    next.RandomState = c.State;
    // Confirms that the state leads to the named real; otherwise the case would not test the edge
    // it is meant for.
    ASSERT_EQ(next.RandomReal(), c.Real);
    Learner l(std::max(c.N, MinPopSize));
    l.Random.RandomState = c.State;
    EXPECT_EQ(TakePopEl(*l.Pop, l.Context(), c.N), c.Index);
    EXPECT_TRUE(l.Ui.Errors().empty());
  }
}

// The table TakePopEl looks the draw up in gives the formula's index at every
// state tried: the first states of each index and the ones before them, and
// states spread over the whole range.
TEST(TakePopEl, TheTableGivesTheIndexOfTheFormula) {
  for (int32_t n : {1, 2, 3, 7, 10, 100, 500, 1000, 1500}) {
    SCOPED_TRACE(std::to_string(n) + " elements");
    Learner l(std::max(n, MinPopSize));
    std::vector<uint32_t> states;
    for (uint64_t s = 0; s < (uint64_t{1} << 32); s += 2654435761u / 16)
      states.push_back(static_cast<uint32_t>(s));
    states.push_back(~uint32_t{0});
    // Around each index's first state, found by the formula.
    for (uint64_t s = 0, step = (uint64_t{1} << 32) / (4 * static_cast<uint64_t>(n));
         s + step < (uint64_t{1} << 32); s += step)
      if (LinearRankIndex(static_cast<uint32_t>(s), n) !=
          LinearRankIndex(static_cast<uint32_t>(s + step), n)) {
        uint64_t lo = s, hi = s + step;
        while (lo + 1 < hi) {
          const uint64_t mid = (lo + hi) / 2;
          (LinearRankIndex(static_cast<uint32_t>(mid), n) ==
                   LinearRankIndex(static_cast<uint32_t>(s), n)
               ? lo
               : hi) = mid;
        }
        states.push_back(static_cast<uint32_t>(lo));
        states.push_back(static_cast<uint32_t>(hi));
      }
    for (uint32_t state : states) {
      // The state before the one that the draw leaves.
      const auto before = static_cast<int32_t>((state - 1u) * 3645876429u);
      l.Random.RandomState = before;
      ASSERT_EQ(TakePopEl(*l.Pop, l.Context(), n), LinearRankIndex(state, n)) << state;
      // Breeding's lookup in the table made.
      ASSERT_EQ(RankedIndex(l.Pop->Ranks, state), LinearRankIndex(state, n)) << state;
    }
    // Every bucket of the table holds at most two indices.
    EXPECT_TRUE(l.Pop->Ranks.OneStep);
    EXPECT_TRUE(l.Ui.Errors().empty());
  }
}

TEST(TakePopEl, AnIndexBeyondThePopulationShowsItsBoxAndStaysInside) {
  Learner l(5);
  int boxes = 0;
  for (int i = 0; i < 100; ++i) {
    // PopSize is 5 but the draw runs over 1000. An index of at most 5 has a chance of about 1.5 *
    // 5 / 1000 = 0.0075, so nearly every call shows a box and is brought back to 5.
    const int32_t index = TakePopEl(*l.Pop, l.Context(), 1000);
    ASSERT_GE(index, 1);
    ASSERT_LE(index, 5);
    boxes = static_cast<int>(l.Ui.Errors().size());
  }
  EXPECT_GT(boxes, 90);
  EXPECT_EQ(l.Ui.Errors()[0], "Error! TakePopEl out of range (1..PopSize).");
}

// --- DrawsAhead --------------------------------------------------------------------

// The states made ahead are the generator's, across the refills, and the
// generator goes on from the last one given.
TEST(DrawsAhead, GivesTheGeneratorsStatesInOrder) {
  for (const int32_t start : {0, 1, -1, 987654321}) {
    for (const int given : {0, 1, 3, 63, 64, 65, 200}) {
      RandomGenerator plain;
      plain.RandomState = start;
      DrawsAhead ahead(plain);
      for (int k = 0; k < given; ++k) {
        const double real = plain.RandomReal();
        const uint32_t state = ahead.Next();
        ASSERT_EQ(state, static_cast<uint32_t>(plain.RandomState)) << start << " " << k;
        ASSERT_EQ(RandomGenerator::RealOf(state), real);
      }
      EXPECT_EQ(ahead.State(), plain.RandomState) << start << " " << given;
    }
  }
}

// --- UpdatePopListBox ----------------------------------------------------------------

TEST(UpdatePopListBox, ListsTheElementsInTheirOrderAndUnticksTheBox) {
  for (char sep : {'.', ','}) {
    Learner l(3);
    l.DecimalSeparator = sep;
    // A line from before, which must be gone from the list.
    l.Ui.AddLine(Memo::Memo1, "old");
    l.Ui.SetChecked(CheckBox::ShowPopCB, true);
    l.Set(1, "111010101", 2.0L / 3.0L * 100, 2, 2);
    l.Set(2, "000000010", 0, 0, 0);
    l.Set(3, "110011101", 97.297297297297291, 36, 36);
    // Puts the third rule first, so the numbers in the list are places after sorting, not the
    // order of the Set calls.
    SortPopulation(*l.Pop, 3, l.Ui);
    UpdatePopListBox(*l.Pop, l.Context());
    const std::string s(1, sep);
    // Fitness is rounded to two decimals, 66.666... to 66.67, with the context's separator; 0
    // appears as 0.00 with no blank before it.
    EXPECT_EQ(l.Ui.Lines(Memo::Memo1),
              (std::vector<std::string>{"1: 110011101 (F=97" + s + "30 OK=36 Match=36)",
                                        "2: 111010101 (F=66" + s + "67 OK=2 Match=2)",
                                        "3: 000000010 (F=0" + s + "00 OK=0 Match=0)"}));
    EXPECT_FALSE(l.Ui.IsChecked(CheckBox::ShowPopCB));
    EXPECT_TRUE(l.Ui.Errors().empty());
  }
}

TEST(UpdatePopListBox, FailureShowsTheRuleListBox) {
  Learner l(3);
  // Only 3 + 3 = 6 elements exist. The check fails before the memo is cleared or the box unticked,
  // so the tick remains.
  l.Params.PopSize = 9;
  l.Ui.SetChecked(CheckBox::ShowPopCB, true);
  UpdatePopListBox(*l.Pop, l.Context());
  EXPECT_EQ(l.Ui.Errors(), std::vector<std::string>{"Error in UpdateRuleListBox!"});
  EXPECT_TRUE(l.Ui.IsChecked(CheckBox::ShowPopCB));
}

}  // namespace
