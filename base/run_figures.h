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
