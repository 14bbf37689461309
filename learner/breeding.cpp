#include "learner/breeding.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/guard.h"
#include "base/number_format.h"
#include "base/random.h"
#include "base/run_parameters.h"
#include "learner/draws_ahead.h"

namespace {

constexpr double MutationChance = 0.001;

void CheckIndex(const Population& pop, int32_t k) {
  if (k < 1 || k > pop.Created) Fail("no population element " + FormatInt(k));
}

// The cut points and the flipped position lie in the condition part.
void CheckConditionPart(const TMaterial& m) {
  if (m.ConditionBits < 1 || m.ConditionBits > MaxRuleLength)
    Fail("no condition part to cut or flip");
}

// The children of `first` and `second`: copies of their positions 1..length
// with lo+1..hi exchanged. The children's positions behind those keep what
// they held.
void Cross(const TRule& first, const TRule& second, TRule& child1, TRule& child2, int32_t length,
           int32_t lo, int32_t hi) {
  const int32_t end = std::max(length, hi);
  for (int32_t w = 0; w * 64 < end; ++w) {
    const auto i = static_cast<size_t>(w);
    const uint64_t cut = PositionMask(w, lo + 1, hi);
    const uint64_t kept = PositionMask(w, 1, length) & ~cut;
    const uint64_t stay = ~(kept | cut);
    child1.Words[i] = (child1.Words[i] & stay) | (first.Words[i] & kept) | (second.Words[i] & cut);
    child2.Words[i] = (child2.Words[i] & stay) | (second.Words[i] & kept) | (first.Words[i] & cut);
  }
  child1.Written = std::max(child1.Written, end);
  child2.Written = std::max(child2.Written, end);
}

// Position p flipped: a '1' becomes '0', anything else '1'.
void Flip(TRule& e, int32_t p) {
  const bool one = e.At(p) == '1';
  const auto i = static_cast<size_t>(p - 1);
  e.Words[i / 64] = (e.Words[i / 64] & ~(uint64_t{1} << (i % 64))) | (uint64_t{!one} << (i % 64));
  e.Written = std::max(e.Written, p);
}

// Breeding's draws from the states ahead of the generator, with the ranking
// looked up inline: for a table that gives every draw's index.
struct DrawsAheadOf {
  DrawsAhead States;
  const RankTable& Ranks;

  int32_t Ranked() { return RankedIndex(Ranks, States.Next()); }
  int32_t Int(int32_t n) { return RandomGenerator::IntOf(States.Next(), n); }
  double Real() { return RandomGenerator::RealOf(States.Next()); }
  void Finish(RandomGenerator& random) const { random.RandomState = States.State(); }
};

// The same draws from the generator itself, the ranking through TakePopEl.
struct PlainDraws {
  Population& Pop;
  const LearnerContext& Cx;
  int32_t N;

  int32_t Ranked() { return TakePopEl(Pop, Cx, N); }
  int32_t Int(int32_t n) { return Cx.Random.RandomInt(n); }
  double Real() { return Cx.Random.RandomReal(); }
  void Finish(RandomGenerator&) const {}
};

// Two cut points drawn in a condition part of conditionBits positions, as
// the lower and the higher.
template <class Draws>
std::pair<int32_t, int32_t> DrawCuts(Draws& draws, int32_t conditionBits) {
  const int32_t c1 = draws.Int(conditionBits) + 1;
  const int32_t c2 = draws.Int(conditionBits) + 1;
  return {std::min(c1, c2), std::max(c1, c2)};
}

// The steps of UpdatePop, which has checked the sizes, from `draws`.
template <class Draws>
void Breed(Population& pop, int32_t popSize, int32_t keepCount, int32_t conditionBits,
           int32_t length, Draws& draws) {
  // 1 - The fittest always survives; further survivors by ranking, each
  // element at most once: a draw of one already taken is written over by
  // the next. A survivor is not copied: its element moves into the new
  // generation below.
  std::array<bool, MaxPopSize + 1> taken{};
  std::array<int32_t, MaxPopSize + 1> survivor;  // 1..keepCount written below
  survivor[1] = 1;
  taken[1] = true;
  for (int32_t k = 2; k <= keepCount;) {
    const int32_t p = draws.Ranked();
    survivor[k] = p;
    k += taken[p] ? 0 : 1;
    taken[p] = true;
  }

  // 2 - Children of ranked pairs into NextPop[keepCount + 1..]; a pair of
  // equal picks is drawn again.
  int32_t i = keepCount;
  do {
    const int32_t a = draws.Ranked();
    const int32_t b = draws.Ranked();
    if (a != b) {
      const auto [lo, hi] = DrawCuts(draws, conditionBits);
      Cross(*pop.Pop[a], *pop.Pop[b], *pop.NextPop[i + 1], *pop.NextPop[i + 2], length, lo, hi);
      i += 2;
    }
  } while (i < popSize);

  // 3 - The new generation: the survivors' elements in the order drawn,
  // then the children's. The elements of the others and NextPop's first
  // keepCount become NextPop's room for the next children; the spare
  // elements behind the population stay where they are.
  std::array<TRule*, MaxPopSize + 1> next;  // 1..popSize written below
  for (int32_t k = 1; k <= keepCount; ++k) next[k] = pop.Pop[survivor[k]];
  for (int32_t k = keepCount + 1; k <= popSize; ++k) next[k] = pop.NextPop[k];
  // Without a branch per element, whose outcome is a coin toss: slot
  // popSize + 1, written last when the final element survived, holds the
  // spare child and is written back.
  TRule* const spare = pop.NextPop[popSize + 1];
  int32_t free = keepCount;
  for (int32_t k = 1; k <= popSize; ++k) {
    pop.NextPop[free + 1] = pop.Pop[k];
    free += taken[k] ? 0 : 1;
  }
  pop.NextPop[popSize + 1] = spare;
  std::copy(next.begin() + 1, next.begin() + popSize + 1, pop.Pop.begin() + 1);

  // What the sort that follows needs to merge instead of sorting all.
  pop.BredKeep = keepCount;
  pop.BredSize = popSize;
  std::copy(survivor.begin() + 1, survivor.begin() + keepCount + 1, pop.SurvivorFrom.begin() + 1);

  // 4 - Only children mutate, and only they are evaluated again.
  for (int32_t k = keepCount + 1; k <= popSize; ++k) {
    TRule& e = *pop.Pop[k];
    if (draws.Real() < MutationChance) Flip(e, draws.Int(conditionBits) + 1);
    e.Fitness = 0;
    e.OK = 0;
    e.Match = 0;
  }
}

}  // namespace

void UpdatePop(Population& pop, const LearnerContext& cx, int32_t keepCount) {
  Guard(cx.Ui, "Error in UpdatePop!", [&] {
    const int32_t popSize = cx.Params.PopSize;
    // Two different parents are needed, and the last pair's spare child needs
    // the slot behind the population.
    if (!PopSizeFits(popSize)) Fail("population size " + FormatInt(popSize) + " cannot breed");
    if (popSize + 1 > pop.Created) Fail("the population was not created for this size");
    if (keepCount < 1 || keepCount >= popSize)
      Fail("cannot keep " + FormatInt(keepCount) + " of " + FormatInt(popSize));
    CheckConditionPart(cx.Material);
    const int32_t conditionBits = cx.Material.ConditionBits;
    const int32_t length = std::clamp(cx.Material.RuleLength, 0, MaxRuleLength);

    // The draws are made ahead where the ranking's table gives every index;
    // nothing between here and the generator's new state can fail.
    const RankTable& ranks = RankTableOf(pop, popSize);
    if (ranks.Exact) {
      DrawsAheadOf draws{DrawsAhead(cx.Random), ranks};
      Breed(pop, popSize, keepCount, conditionBits, length, draws);
      draws.Finish(cx.Random);
    } else {
      PlainDraws draws{pop, cx, popSize};
      Breed(pop, popSize, keepCount, conditionBits, length, draws);
    }
  });
}

void TwoPointCrossover(Population& pop, const LearnerContext& cx, int32_t childIndex,
                       int32_t parent1, int32_t parent2) {
  Guard(cx.Ui, "Error in TwoPointCrossover!", [&] {
    CheckIndex(pop, childIndex + 1);
    CheckIndex(pop, childIndex + 2);
    CheckIndex(pop, parent1);
    CheckIndex(pop, parent2);
    CheckConditionPart(cx.Material);

    // 1 - Two cut points in the condition part.
    PlainDraws draws{pop, cx, 0};
    const auto [lo, hi] = DrawCuts(draws, cx.Material.ConditionBits);

    // 2 - Copies of the parents with lo+1..hi exchanged; the class part stays.
    Cross(*pop.Pop[parent1], *pop.Pop[parent2], *pop.NextPop[childIndex + 1],
          *pop.NextPop[childIndex + 2], std::clamp(cx.Material.RuleLength, 0, MaxRuleLength), lo,
          hi);
  });
}

void Mutate(Population& pop, const LearnerContext& cx, int32_t k) {
  Guard(cx.Ui, "Error in Mutate!", [&] {
    CheckIndex(pop, k);
    CheckConditionPart(cx.Material);
    Flip(*pop.Pop[k], cx.Random.RandomInt(cx.Material.ConditionBits) + 1);
  });
}
