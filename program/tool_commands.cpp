/*
 * Runs the two commands on the material and rules a Program holds in memory. Each first passes
 * Refused, which tells the user why nothing can be done, then derives its output path from its
 * input's name. The write and its Memo2 line share one guarded body, so a write that throws leaves
 * no line claiming success.
 */
#include "program/tool_commands.h"

#include "base/atomic_file.h"
#include "base/guard.h"
#include "base/number_format.h"
#include "base/user_interface.h"
#include "program/case_classification.h"
#include "program/material_check.h"
#include "program/program.h"

namespace {

// Why the rule set in memory cannot be used, or "" when it can.
std::string RulesUnusable(const Program& p) {
  if (p.Rules.RuleSetCount < 1) return "there are no rules";
  const std::string mismatch = MaterialNotReady(p.Material);
  if (!mismatch.empty()) return "the material cannot be used: " + mismatch;
  if (p.Material.LearnExamples.AsRead)
    return "the material was not loaded completely; load it again";
  // Rule bits are read by position, so rules laid out for other features or intervals would be
  // misread.
  if (p.Rules.Layout != RuleLayout(p.Material))
    return "the rules were made for other material; load or learn rules for this one";
  return "";
}

// True means the caller must return at once, the user having been told. The learning check comes
// first, so the rules are not examined during a run.
bool Refused(const Program& p, UserInterface& ui, const char* command, const char* what) {
  if (RefusedWhileLearning(p, ui, command)) return true;
  const std::string why = RulesUnusable(p);
  if (why.empty()) return false;
  ui.ShowError(std::string(what) + ": " + why + ".");
  return true;
}

}  // namespace

std::string RuleReportFile(const std::string& stem, ReportFormat format) {
  return stem + ".report." + ReportExtension(format);
}

// The suffix follows the whole name, extension included: cases.txt gives cases.txt.classified.csv.
std::string ClassifiedCasesFile(const std::string& casesFile) {
  return casesFile + ".classified.csv";
}

void RuleReportCommand(Program& p, UserInterface& ui, ReportFormat format) {
  if (Refused(p, ui, "Rule report", "No rule report was written")) return;
  const std::string path = RuleReportFile(p.Material.Stem, format);
  Guard(ui, "The rule report could not be written to " + path, [&] {
    const TMaterial& m = p.Material;
    WriteWholeFile(path, RuleReport(m, p.Rules, m.NamFile, m.TestCount() > 0, format));
    ui.AddLine(Memo::Memo2, "Rule report written to " + path);
  });
}

void ClassifyCasesCommand(Program& p, UserInterface& ui, const std::string& casesFile) {
  // Tested before Refused, so a cancelled dialog stays silent even during a run.
  if (casesFile.empty()) return;
  if (Refused(p, ui, "Classify cases", "No cases were classified")) return;
  const std::string path = ClassifiedCasesFile(casesFile);
  const CaseClassification result = ClassifyCaseFile(p.Material, p.Rules, casesFile);
  // Only a failure of the whole file ends here; an unreadable case keeps its error in its own row
  // of the Csv.
  if (!result.Ok()) {
    ui.ShowError("No cases were classified: " + result.Error.File +
                 (result.Error.Line > 0 ? " line " + FormatInt(result.Error.Line) : std::string()) +
                 ": " + result.Error.Reason);
    return;
  }
  Guard(ui, "The classified cases could not be written to " + path, [&] {
    WriteWholeFile(path, result.Csv);
    ui.AddLine(Memo::Memo2, "Cases classified in " + path);
  });
}
