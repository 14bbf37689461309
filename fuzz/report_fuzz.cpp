// The commands beside the program on arbitrary material and rule files: the
// quiet reading, the rule report in every format and every export. The input
// holds the names, learning, test and rule files separated by lines "%%".
#include <fstream>

#include "base/guard.h"
#include "fuzz/fuzz_common.h"
#include "program/quiet_load.h"
#include "ruleset/rule_export.h"
#include "ruleset/rule_report.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const char* const extensions[] = {".nam", ".dat", ".tes", ".rls"};
  const std::string stem = fuzzing::ScratchDir() + "/m";
  size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    const size_t end = i < 3 ? input.find("\n%%\n", start) : std::string::npos;
    fuzzing::WriteFile(stem + extensions[i],
                       start == std::string::npos
                           ? std::string()
                           : input.substr(start, end == std::string::npos ? end : end - start));
    start = end == std::string::npos ? end : end + 4;
  }
  QuietLoadParts parts;
  parts.TestWhenPresent = true;
  parts.RulesFile = stem + ".rls";
  const QuietLoad load = LoadQuietly(stem, parts);
  if (!load.Ok()) return 0;
  for (const ReportFormat format : {ReportFormat::Text, ReportFormat::Csv, ReportFormat::Json}) {
    try {
      RuleReport(*load.Material, *load.Rules, stem, load.HaveTest, format);
    } catch (const Failure&) {
    }
  }
  for (const ExportTarget target : {ExportTarget::Sql, ExportTarget::Python, ExportTarget::Pmml}) {
    try {
      ExportRules(*load.Material, *load.Rules, target);
    } catch (const Failure&) {
    }
  }
  return 0;
}
