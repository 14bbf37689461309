#pragma once

#include <cstdint>
#include <vector>

#include "base/run_figures.h"

// What the pictures of a learning run show, kept by the GUI thread from the
// figures the run reports: the statistics of every generation of the last run,
// the rules it took, and the rule set as last reported. The windows that draw
// them read it when its revision has moved on.
struct RunPictures {
  struct GenerationPoint {
    int32_t RunGeneration;  // counted over every search of the run, from 1
    int32_t Search;         // the rule number the search was for
    int32_t Generation;     // within its search
    double MaxFit, AvgFit;
  };
  struct RulePoint {
    int32_t Rule;
    int32_t RunGeneration;  // the generation the rule was taken after
    int32_t Covered;        // learning examples covered after it
  };

  std::vector<GenerationPoint> Generations;
  std::vector<RulePoint> Rules;
  int32_t CoveredAtStart = 0;
  int32_t ToCover = 0;
  int32_t Search = 0;
  int32_t SearchStart = 1;  // the run generation where the current search began
  bool Running = false;     // from the run's start until its end was taken up
  uint64_t CurveRevision = 0;
  uint64_t Run = 0;  // counts the runs started

  RuleTableReport Table;
  uint64_t TableRevision = 0;

  void StartRun(int32_t covered, int32_t toCover) {
    Generations.clear();
    Rules.clear();
    CoveredAtStart = covered;
    ToCover = toCover;
    Search = 0;
    SearchStart = 1;
    Running = true;
    ++Run;
    ++CurveRevision;
  }
  void EndRun() {
    Running = false;
    Search = 0;
    ++CurveRevision;
  }
  void StartSearch(int32_t rule) {
    Search = rule;
    SearchStart = static_cast<int32_t>(Generations.size()) + 1;
    ++CurveRevision;
  }
  void AddGeneration(int32_t generation, double maxFit, double avgFit) {
    Generations.push_back(GenerationPoint{static_cast<int32_t>(Generations.size()) + 1, Search,
                                          generation, maxFit, avgFit});
    ++CurveRevision;
  }
  void AddRule(int32_t rule, int32_t covered, int32_t toCover) {
    Rules.push_back(RulePoint{rule, static_cast<int32_t>(Generations.size()), covered});
    ToCover = toCover;
    ++CurveRevision;
  }
};
