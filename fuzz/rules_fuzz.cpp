// The rule file reader on arbitrary bytes.
#include <fstream>

#include "fuzz/fuzz_common.h"
#include "ruleset/rule_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto p = fuzzing::FreshProgram();  // the rule set is large: reuse it
  fuzzing::QuietUi ui;
  p->Material.ConditionBits = 7;
  p->Material.ClassCount = 2;
  p->Material.RuleLength = 9;
  const std::string file = fuzzing::ScratchDir() + "/rules.rls";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  ReadRuleSetBin(p->Rules, p->Material, file, p->Log, ui);
  return 0;
}
