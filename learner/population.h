#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/learn_settings.h"
#include "base/random.h"
#include "base/run_parameters.h"
#include "learner/rule.h"
#include "material/material.h"

class UserInterface;
class RunLog;
struct LocaleInfo;
struct RandomGenerator;

// The most elements a population holds: the largest population and the three
// spare elements PrepareEmptyPopulation creates behind every population.
// Breeding may put the last pair's second child into the first spare element
// of NextPop; nothing writes the others, which keep their filler.
constexpr int PopulationSlots = MaxPopSize + 3;

// The linear ranking of TakePopEl over n elements as a table: First[i] is the
// least generator state whose draw gives index i (First[n + 1] = 2^32), and
// Bucket[b] the index of state b * 2^20. Empty until n is first drawn over.
struct RankTable {
  static constexpr int BucketShift = 20;
  int32_t N = 0;
  bool Exact = false;    // the table gives every draw's index
  bool OneStep = false;  // no bucket holds more than one index's first state
  std::vector<uint64_t> First;
  std::vector<int32_t> Bucket;
};

// A fitness with its place, the key by which SortPopulation orders.
struct SortKey {
  double Fitness;
  int32_t Index;
};

// Room for sorting the keys: a table of the different fitness values, whose
// slots belong to the table of the current sort when their Stamp is Current.
struct SortLevels {
  static constexpr int SlotBits = 11;
  static constexpr uint32_t Slots = uint32_t{1} << SlotBits;
  static constexpr int32_t Most = 128;
  static constexpr int32_t Counted = 128;  // SortSlots sorts up to so many by counting
  uint32_t Current = 0;
  std::array<uint32_t, Slots> Stamp{};
  std::array<double, Slots> Value{};
  std::array<int32_t, Slots> Count{};
  std::array<int32_t, Slots> Next{};
  std::array<uint32_t, PopulationSlots + 1> Order{};
  std::array<uint16_t, PopulationSlots + 1> SlotOf{};
  std::array<SortKey, PopulationSlots + 1> Out{};
  std::array<uint64_t, PopulationSlots + 1> Code{}, CodeOut{};
};
static_assert(SortLevels::Slots > PopulationSlots, "every fitness of a population needs a slot");

// The current generation Pop and the breeding space NextPop, indexed from 1,
// with the statistics of the current search.
struct Population {
  std::array<TRule*, PopulationSlots + 1> Pop{};
  std::array<TRule*, PopulationSlots + 1> NextPop{};
  int32_t Created = 0;  // elements 1..Created of both arrays exist

  int32_t Generation = 0;
  double MaxFit = 0;
  double AvgFit = 0;
  int32_t FittestIndex = 0;
  int32_t PatienceCount = 0;

  // Owns the elements; replaced by every PrepareEmptyPopulation.
  std::vector<TRule> Storage;
  // Room for the sort, so that no generation allocates.
  std::array<TRule*, PopulationSlots + 1> SortScratch{};
  std::array<SortKey, PopulationSlots + 1> SortKeys{};
  std::array<SortKey, PopulationSlots + 1> SurvivorKeys{};

  // What the last UpdatePop bred, for the sort that follows it: elements
  // 1..BredKeep survived from the places SurvivorFrom[k] of a generation of
  // BredSize elements sorted by fitness; 0 when unknown.
  int32_t BredKeep = 0;
  int32_t BredSize = 0;
  std::array<int32_t, PopulationSlots + 1> SurvivorFrom{};
  // Room for the sort.
  std::array<int32_t, PopulationSlots + 1> SurvivorAt{}, SurvivorRun{}, RunNext{},
      SurvivorsInOrder{};
  std::array<double, PopulationSlots + 1> RunFitness{};
  std::array<uint32_t, PopulationSlots + 1> RunSlot{};
  SortLevels Levels;
  RankTable Ranks;

  // The uncovered learning examples a covering rule of the current search may
  // start from (found by GenerateRandomPop with Init Covering only).
  std::vector<int32_t> Seeds;
};

class FastEvaluator;

// What the learner's routines read besides the population.
struct LearnerContext {
  const TMaterial& Material;
  const TRunParameters& Params;
  RandomGenerator& Random;
  UserInterface& Ui;
  char DecimalSeparator = '.';
  // Counts the population when set (indexed for the current search); the plain
  // reference count otherwise.
  FastEvaluator* Evaluator = nullptr;
  // The learner's options (learn_settings.h); both off: the window's learner.
  // The fitness of a rule taken into the rule set is always the plain one.
  RuleStart Init = RuleStart::Random;
  FitnessKind Fitness = FitnessKind::Plain;
};

// Releases every element of both arrays (Created 0); the statistics stay.
void ReleasePopulation(Population& pop);

// Creates elements 1..PopSize+3 of Pop (reading as filler 'x') and NextPop ('X').
// Elements of an earlier call are released. When memory runs out: the line
// "Out of memory error!" to the run log, the log closed, the box
// "Error in PrepareEmptyPopulation!", then the program ends.
void PrepareEmptyPopulation(Population& pop, int32_t popSize, RunLog& log, UserInterface& ui);

// A random rule into Pop[i]: ConditionBits real draws, then the class draw(s).
void GenerateRandomPopE(Population& pop, const LearnerContext& cx, int32_t defaultClass, int32_t i);

// A rule that matches learning example `example` into Pop[i], predicting its
// class: per feature one real draw; below BitString1Chance the feature's
// positions are all '1', otherwise only its value's. A feature whose number
// lies outside its values is left with every position '1'; a class the
// material does not have is drawn as GenerateRandomPopE draws one.
void GenerateCoveringPopE(Population& pop, const LearnerContext& cx, int32_t defaultClass,
                          int32_t i, int32_t example);

// Clears MaxFit, AvgFit, PatienceCount, then GenerateRandomPopE(1..PopSize).
// With Init Covering, each element is GenerateCoveringPopE of a Seeds example
// drawn by RandomInt (with UseDefault, the uncovered examples of the other
// classes; GenerateRandomPopE while there is none).
void GenerateRandomPop(Population& pop, const LearnerContext& cx, int32_t defaultClass);

// Orders Pop[1..n] by falling Fitness, equal ones keeping their order; sets
// FittestIndex to 1. Right after UpdatePop it merges the survivors, whose
// order is known from the last sort, with the sorted children.
void SortPopulation(Population& pop, int32_t n, UserInterface& ui);

// Linear ranking: one real draw, an index in 1..n, better elements more often.
int32_t TakePopEl(Population& pop, const LearnerContext& cx, int32_t n);

// The index of the ranking over t.N elements when a draw leaves the generator
// in `state`, from a table that gives every draw's index (t.Exact).
inline int32_t RankedIndex(const RankTable& t, uint32_t state) {
  int32_t index = t.Bucket[state >> RankTable::BucketShift];
  if (t.OneStep) return index + (state >= t.First[static_cast<size_t>(index) + 1] ? 1 : 0);
  while (state >= t.First[static_cast<size_t>(index) + 1]) ++index;
  return index;
}

// The table of the ranking over n elements, made now unless it is made; no
// draw.
const RankTable& RankTableOf(Population& pop, int32_t n);

// The index TakePopEl gives over n elements when the draw leaves the generator
// in `state`, by the ranking's formula.
int32_t LinearRankIndex(uint32_t state, int32_t n);

// Shows Pop[1..PopSize] in Memo1 and unticks "Show population".
void UpdatePopListBox(const Population& pop, const LearnerContext& cx);
