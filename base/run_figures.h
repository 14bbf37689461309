#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The rule set as the person reads it in a table: one row per rule, its
// readable conditions (a line per constrained feature, as the run log's
// readable rules write them), its class and its counts.
struct RuleRow {
  int32_t Number = 0;
  std::vector<std::string> Conditions;  // empty: the rule matches every example
  std::string Class;
  int32_t OK = 0;
  int32_t Match = 0;
};

struct RuleTableReport {
  // Which examples OK and Match were counted on: the learning examples (a
  // learning run), the test examples (a test), or as the rule file gave them.
  enum class Counts { Learning, Test, RuleFile };
  Counts CountedOn = Counts::Learning;
  // The number of examples of that kind (learning examples for a rule file),
  // against which a rule's share is reckoned.
  int32_t Examples = 0;
  std::vector<RuleRow> Rules;
};

// Figures of a learning run and of the rule set, for pictures of them. They
// arrive in the order of the run, from the thread that learns; a sink without
// pictures ignores them.
class RunFigureSink {
 public:
  virtual ~RunFigureSink() = default;

  //   RunStarted      a learning run begins with `covered` of `toCover`
  //                   learning examples covered by the rules already there
  //   SearchStarted   a new random population for rule number `rule`
  //   GenerationDone  the statistics of a generation just counted
  //   RuleTaken       the rule joined the rule set; learning examples covered now
  //   RuleSetChanged  the rule set as it stands, after a rule was taken, the
  //                   default rule written, a test or a rule file read
  virtual void RunStarted(int32_t covered, int32_t toCover) {
    (void)covered;
    (void)toCover;
  }
  virtual void SearchStarted(int32_t rule) { (void)rule; }
  virtual void GenerationDone(int32_t generation, double maxFit, double avgFit) {
    (void)generation;
    (void)maxFit;
    (void)avgFit;
  }
  virtual void RuleTaken(int32_t rule, int32_t covered, int32_t toCover) {
    (void)rule;
    (void)covered;
    (void)toCover;
  }
  virtual void RuleSetChanged(const RuleTableReport& table) { (void)table; }
  // Whether the sink does anything with RuleSetChanged: for one that throws
  // the tables away, a run need not make them.
  virtual bool WantsRuleTables() { return true; }
};
