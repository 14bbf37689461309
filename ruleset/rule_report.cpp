/*
 * Builds a rule set's report as one string in text, CSV or JSON. RuleReport checks the layout,
 * describes the rules, evaluates them on the learning examples and, when asked, on the test
 * examples, and gathers the results in one ReportData. A single writer for the chosen format then
 * reads that structure. The writers share its counts and figures, so a new figure belongs in
 * ReportData or a helper, not in one writer. An undefined figure appears as "-" in text, as an
 * empty field in CSV and as null in JSON.
 */
#include "ruleset/rule_report.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "base/csv.h"
#include "base/guard.h"
#include "base/number_format.h"
#include "learner/fitness.h"
#include "ruleset/rule_conditions.h"

namespace {

// Dividing by nothing gives no figure instead of 0 or NaN: 3 of 4 is 0.75, while 0 of 0 is
// undefined, so a rule that decided no example is not shown as one that was always wrong.
Figure Share(double part, double whole) {
  if (whole == 0) return std::nullopt;
  return part / whole;
}

// Runs before any table is sized or indexed. A negative rule count would turn into a huge size in
// the casts to size_t that follow.
void CheckLayout(const TMaterial& m, const TRuleSet& rules) {
  if (m.ClassCount < 1 || m.ClassCount > MaxClasses || rules.RuleSetCount < 0 ||
      rules.RuleSetCount > MaxRules)
    Fail("the rule set does not fit the tables");
}

// The point is passed explicitly instead of the locale's separator, because a decimal comma would
// split a CSV field in two.
std::string Fixed(double x) {
  return FormatFixed(static_cast<long double>(x), 4, '.');
}

// Unclassified examples count as wrong here: with 10 examples, 8 classified and 6 correct, the
// accuracy is 0.6.
Figure Accuracy(const Evaluation& e) {
  return Share(e.Correct, e.Examples);
}

// Leaves the unclassified examples out: the same 6 correct of 8 classified give 0.75. Undefined
// when no rule decided any example.
Figure ClassifiedAccuracy(const Evaluation& e) {
  return Share(e.Correct, e.Classified);
}

std::string FigureText(const Figure& f, const char* undefined) {
  return f ? Fixed(*f) : undefined;
}

// A default-constructed JSON value is null, which is how an undefined figure is written.
nlohmann::ordered_json FigureJson(const Figure& f) {
  return f ? nlohmann::ordered_json(*f) : nlohmann::ordered_json();
}

// Widths are counted in bytes. Text that is already wide enough is returned uncut; without that
// test the unsigned subtraction would wrap round to a huge count of blanks.
std::string Padded(const std::string& text, size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string PaddedLeft(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

// Everything the three formats write.
struct ReportData {
  // The material, the rules and the names are held by reference, so a ReportData must not outlive
  // the arguments of RuleReport.
  const TMaterial& m;
  const TRuleSet& rules;
  std::string material;
  bool withTest;
  // Indexed by rule number like learn and test, with entry 0 unused. Without test examples `test`
  // stays empty, so it may be read only when withTest is set.
  std::vector<RuleConditions> described;
  std::vector<RuleFigures> learn, test;
  // Holds the test examples' evaluation only; it keeps its initial state when withTest is false.
  Evaluation evaluation;
  const OriginalNames& names;

  // Class 0 stands for a rule that sets no class and must not reach the name lookup.
  std::string ClassName(int32_t c) const { return c >= 1 ? names.Class(m, c) : ""; }
  std::vector<std::string> ConditionLines(int32_t r) const {
    return ReportLines(m, described[r], names);
  }
  // Why a rule never decides a case, or "".
  std::string NeverText(int32_t r) const {
    // Tested first, so a rule with both defects is explained by its missing class alone.
    if (described[r].Class == 0) return "sets no class: it never decides a case";
    if (described[r].NeverFires()) return "a feature accepts no value: it never decides a case";
    return "";
  }
};

std::string RuleFiguresText(const char* label, const RuleFigures& f) {
  return std::string(label) + "matched " + FormatInt(f.Matched) + ", correct " +
         FormatInt(f.Correct) + ", precision " + FigureText(f.Precision, "-") + ", coverage " +
         FigureText(f.Coverage, "-") + ", lift " + FigureText(f.Lift, "-");
}

// Each row goes through `line`, which ends it. Column widths are worked out from the names and
// counts before the tables are written.
std::string TextReport(const ReportData& d) {
  const TMaterial& m = d.m;
  std::string out;
  auto line = [&out](const std::string& text) {
    // Trailing blanks left by the padding are cut. For an empty or all-blank text the search
    // returns npos, and npos + 1 wraps to 0, which gives an empty line.
    out += text.substr(0, text.find_last_not_of(' ') + 1) + "\n";
  };
  line("Rule report of " + d.material);
  line("Learning examples: " + FormatInt(m.LearnCount()) +
       (d.withTest ? ", test examples: " + FormatInt(m.TestCount()) : ", no test examples"));
  line("Rules: " + FormatInt(d.rules.RuleSetCount) +
       ", taken in order: the first rule that matches a case decides it.");
  line("Figures per rule: matched = examples the rule decides, precision = correct / matched,");
  line("coverage = matched / all examples, lift = precision / the share of the rule's class.");
  for (int32_t r = 1; r <= d.rules.RuleSetCount; ++r) {
    line("");
    const RuleConditions& rule = d.described[r];
    const std::string label = "R" + FormatInt(r);
    // One more than the label, so that "AND " falls under "IF  ": for R12 the indent is 4 blanks
    // and each condition starts after 8 characters.
    const std::string indent(label.size() + 1, ' ');
    const std::vector<std::string> conditions = d.ConditionLines(r);
    if (conditions.empty()) {
      line(label + " IF true (default rule)");
    } else {
      for (size_t i = 0; i < conditions.size(); ++i)
        line((i == 0 ? label + " IF  " : indent + "AND ") + conditions[i]);
    }
    line(indent + "THEN " + (rule.Class > 0 ? d.ClassName(rule.Class) : "(no class)"));
    if (const std::string never = d.NeverText(r); !never.empty()) line(indent + never);
    // Both labels are 10 characters long, so the learning and test figures line up.
    line(indent + RuleFiguresText("learning: ", d.learn[r]));
    if (d.withTest) line(indent + RuleFiguresText("test:     ", d.test[r]));
  }
  line("");
  // Everything after this point reads the evaluation, which was not filled without test examples.
  if (!d.withTest) {
    line("No test examples: no evaluation.");
    return out;
  }
  const Evaluation& e = d.evaluation;
  line("Evaluation on the test examples");
  line("examples " + FormatInt(e.Examples) + ", classified " + FormatInt(e.Classified) +
       ", unclassified " + FormatInt(e.Examples - e.Classified) + ", correct " +
       FormatInt(e.Correct));
  line("accuracy " + FigureText(Accuracy(e), "-") + ", over the classified examples " +
       FigureText(ClassifiedAccuracy(e), "-"));
  line("Cohen's kappa " + FigureText(e.Kappa(), "-") + ", Matthews' correlation coefficient " +
       FigureText(e.Mcc(), "-"));
  line("");
  // Starts from the longest of the fixed row names, so the mean rows fit even when all class names
  // are short.
  size_t width = std::string("weighted mean").size();
  for (int32_t c = 1; c <= m.ClassCount; ++c) width = std::max(width, d.ClassName(c).size());
  // Each figure takes 2 blanks and 9 characters. The heading text below is spaced by hand to the
  // same 11 per column, so the two must change together.
  auto row = [&](const std::string& name, const Evaluation::Shares& f, const std::string& n) {
    line(Padded(name, width) + "  " + PaddedLeft(Fixed(f.Precision), 9) + "  " +
         PaddedLeft(Fixed(f.Recall), 9) + "  " + PaddedLeft(Fixed(f.F1), 9) + "  " +
         PaddedLeft(n, 9));
  };
  line(Padded("class", width) + "  precision     recall         F1    support");
  for (int32_t c = 1; c <= m.ClassCount; ++c)
    row(d.ClassName(c), e.ClassShares(c), FormatInt(e.Support(c)));
  // The means have no support; the blanks of the empty column are trimmed by `line`.
  row("macro mean", e.MacroMean(), "");
  row("weighted mean", e.WeightedMean(), "");
  line("");
  line("Confusion matrix: rows are the actual class, columns the predicted class" +
       std::string(e.Examples > e.Classified ? " (none: no rule decided)" : ""));
  // The extra column appears only when some example was left undecided, the same condition as in
  // the title above.
  const bool none = e.Examples > e.Classified;
  // At least as wide as the heading "none" when that column is shown. The loop starts at p = 0
  // because column 0 of the matrix holds the undecided examples.
  size_t cell = none ? 4 : 1;
  for (int32_t a = 1; a <= m.ClassCount; ++a)
    for (int32_t p = 0; p <= m.ClassCount; ++p)
      cell = std::max(cell, FormatInt(e.Cell(a, p)).size());
  // The class names head the columns too, so they widen the cells as well as the row names.
  for (int32_t c = 1; c <= m.ClassCount; ++c) cell = std::max(cell, d.ClassName(c).size());
  std::string header = Padded("", width);
  for (int32_t p = 1; p <= m.ClassCount; ++p) header += "  " + PaddedLeft(d.ClassName(p), cell);
  if (none) header += "  " + PaddedLeft("none", cell);
  line(header);
  for (int32_t a = 1; a <= m.ClassCount; ++a) {
    std::string text = Padded(d.ClassName(a), width);
    for (int32_t p = 1; p <= m.ClassCount; ++p)
      text += "  " + PaddedLeft(FormatInt(e.Cell(a, p)), cell);
    if (none) text += "  " + PaddedLeft(FormatInt(e.Cell(a, 0)), cell);
    line(text);
  }
  return out;
}

// The order must match the `figures` headings in CsvReport. Undefined figures leave their field
// empty, so the number of commas stays the same.
std::string CsvFigures(const RuleFigures& f) {
  return FormatInt(f.Matched) + "," + FormatInt(f.Correct) + "," + FigureText(f.Precision, "") +
         "," + FigureText(f.Coverage, "") + "," + FigureText(f.Lift, "");
}

// Writes up to four tables, each with its own heading row and separated by a blank line: rules,
// measures, classes and confusion matrix. Without test examples only the first is written.
std::string CsvReport(const ReportData& d) {
  const TMaterial& m = d.m;
  std::string out = "rule,conditions,class,default";
  const char* figures[] = {"matched", "correct", "precision", "coverage", "lift"};
  for (const char* set : {"learn", "test"}) {
    // "test" is the last set, so stopping here leaves just the learn_ columns, in step with the
    // rows below.
    if (std::string(set) == "test" && !d.withTest) break;
    for (const char* f : figures) out += std::string(",") + set + "_" + f;
  }
  out += "\n";
  for (int32_t r = 1; r <= d.rules.RuleSetCount; ++r) {
    std::string conditions;
    // All conditions of a rule are joined into one field; a rule without conditions gets an empty
    // text.
    for (const std::string& c : d.ConditionLines(r))
      conditions += (conditions.empty() ? "" : " and ") + c;
    out += FormatInt(r) + "," + CsvField(conditions) + "," +
           CsvField(d.ClassName(d.described[r].Class)) + "," +
           (d.described[r].Default() ? "yes" : "no") + "," + CsvFigures(d.learn[r]);
    if (d.withTest) out += "," + CsvFigures(d.test[r]);
    out += "\n";
  }
  if (!d.withTest) return out;
  const Evaluation& e = d.evaluation;
  out += "\nmeasure,value\n";
  out += "examples," + FormatInt(e.Examples) + "\nclassified," + FormatInt(e.Classified) +
         "\nunclassified," + FormatInt(e.Examples - e.Classified) + "\ncorrect," +
         FormatInt(e.Correct) + "\naccuracy," + FigureText(Accuracy(e), "") +
         "\nclassified_accuracy," + FigureText(ClassifiedAccuracy(e), "") + "\nkappa," +
         FigureText(e.Kappa(), "") + "\nmcc," + FigureText(e.Mcc(), "") + "\n";
  out += "\nclass,precision,recall,f1,support\n";
  // Ends with a comma so that the support can follow. The mean rows add nothing after it, which
  // leaves that field empty.
  auto sharesCsv = [](const Evaluation::Shares& f) {
    return Fixed(f.Precision) + "," + Fixed(f.Recall) + "," + Fixed(f.F1) + ",";
  };
  for (int32_t c = 1; c <= m.ClassCount; ++c)
    out += CsvField(d.ClassName(c)) + "," + sharesCsv(e.ClassShares(c)) + FormatInt(e.Support(c)) +
           "\n";
  out += "macro mean," + sharesCsv(e.MacroMean()) + "\n";
  out += "weighted mean," + sharesCsv(e.WeightedMean()) + "\n";
  out += "\nactual \\ predicted";
  for (int32_t p = 1; p <= m.ClassCount; ++p) out += "," + CsvField(d.ClassName(p));
  // Unlike in the text report, this column is written even when every example was decided, so the
  // table's shape depends on the class count alone.
  out += ",none\n";
  for (int32_t a = 1; a <= m.ClassCount; ++a) {
    out += CsvField(d.ClassName(a));
    for (int32_t p = 1; p <= m.ClassCount; ++p) out += "," + FormatInt(e.Cell(a, p));
    out += "," + FormatInt(e.Cell(a, 0)) + "\n";
  }
  return out;
}

// The ordered JSON type keeps the keys in the order given here.
nlohmann::ordered_json FiguresJson(const RuleFigures& f) {
  return {{"matched", f.Matched},
          {"correct", f.Correct},
          {"precision", FigureJson(f.Precision)},
          {"coverage", FigureJson(f.Coverage)},
          {"lift", FigureJson(f.Lift)}};
}

std::string JsonReport(const ReportData& d) {
  const TMaterial& m = d.m;
  nlohmann::ordered_json report;
  report["material"] = d.material;
  report["learning_examples"] = m.LearnCount();
  // Null says that the test examples were not read, which differs from a count of 0.
  report["test_examples"] =
      d.withTest ? nlohmann::ordered_json(m.TestCount()) : nlohmann::ordered_json();
  nlohmann::ordered_json rules = nlohmann::ordered_json::array();
  for (int32_t r = 1; r <= d.rules.RuleSetCount; ++r) {
    const RuleConditions& rule = d.described[r];
    nlohmann::ordered_json item;
    item["rule"] = r;
    item["conditions"] = d.ConditionLines(r);
    item["class"] =
        rule.Class > 0 ? nlohmann::ordered_json(d.ClassName(rule.Class)) : nlohmann::ordered_json();
    item["default"] = rule.Default();
    item["never_fires"] = rule.NeverFires();
    item["learn"] = FiguresJson(d.learn[r]);
    // Without test examples the key is left out, not set to null; the same holds for "evaluation"
    // below.
    if (d.withTest) item["test"] = FiguresJson(d.test[r]);
    rules.push_back(item);
  }
  report["rules"] = rules;
  if (d.withTest) {
    const Evaluation& e = d.evaluation;
    nlohmann::ordered_json ev;
    ev["examples"] = e.Examples;
    ev["classified"] = e.Classified;
    ev["unclassified"] = e.Examples - e.Classified;
    ev["correct"] = e.Correct;
    ev["accuracy"] = FigureJson(Accuracy(e));
    ev["classified_accuracy"] = FigureJson(ClassifiedAccuracy(e));
    ev["kappa"] = FigureJson(e.Kappa());
    ev["mcc"] = FigureJson(e.Mcc());
    nlohmann::ordered_json classes = nlohmann::ordered_json::array();
    for (int32_t c = 1; c <= m.ClassCount; ++c) {
      const Evaluation::Shares f = e.ClassShares(c);
      classes.push_back({{"class", d.ClassName(c)},
                         {"precision", f.Precision},
                         {"recall", f.Recall},
                         {"f1", f.F1},
                         {"support", e.Support(c)}});
    }
    ev["classes"] = classes;
    auto sharesJson = [](const Evaluation::Shares& f) {
      return nlohmann::ordered_json{{"precision", f.Precision}, {"recall", f.Recall}, {"f1", f.F1}};
    };
    ev["macro"] = sharesJson(e.MacroMean());
    ev["weighted"] = sharesJson(e.WeightedMean());
    nlohmann::ordered_json matrix;
    matrix["rows"] = "actual class";
    matrix["columns"] = "predicted class";
    std::vector<std::string> names;
    for (int32_t c = 1; c <= m.ClassCount; ++c) names.push_back(d.ClassName(c));
    matrix["classes"] = names;
    // The arrays count from 0 while classes count from 1: counts[0][1] is the number of class 1
    // examples predicted as class 2, and unclassified[0] the class 1 examples no rule decided.
    nlohmann::ordered_json counts = nlohmann::ordered_json::array(),
                           unclassified = nlohmann::ordered_json::array();
    for (int32_t a = 1; a <= m.ClassCount; ++a) {
      std::vector<int64_t> row;
      for (int32_t p = 1; p <= m.ClassCount; ++p) row.push_back(e.Cell(a, p));
      counts.push_back(row);
      unclassified.push_back(e.Cell(a, 0));
    }
    matrix["counts"] = counts;
    matrix["unclassified"] = unclassified;
    ev["confusion_matrix"] = matrix;
    report["evaluation"] = ev;
  }
  // Names are bytes from the person's files: what is no UTF-8 is replaced.
  return report.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace

// The match is exact, so "JSON" or an empty name gives nullopt and the caller decides what to do.
std::optional<ReportFormat> ReportFormatNamed(const std::string& name) {
  if (name == "text") return ReportFormat::Text;
  if (name == "csv") return ReportFormat::Csv;
  if (name == "json") return ReportFormat::Json;
  return std::nullopt;
}

std::string ReportExtension(ReportFormat format) {
  switch (format) {
    case ReportFormat::Text: return "txt";
    case ReportFormat::Csv: return "csv";
    case ReportFormat::Json: return "json";
  }
  // Reached only for a value outside the enumeration; RuleReport likewise falls back to text.
  return "txt";
}

// Works for either table of examples, as long as the evaluation was made with these same rules in
// this order.
std::vector<RuleFigures> RuleFiguresOn(const TMaterial& m, const TRuleSet& rules,
                                       const Evaluation& table) {
  CheckLayout(m, rules);
  // A different rule count shows that the evaluation belongs to other rules; reading on could run
  // past its end.
  if (table.RuleMatch.size() != static_cast<size_t>(rules.RuleSetCount))
    Fail("the evaluation is of another rule set");
  std::vector<RuleFigures> figures(static_cast<size_t>(rules.RuleSetCount) + 1);
  const double n = table.Examples;
  for (int32_t r = 1; r <= rules.RuleSetCount; ++r) {
    RuleFigures& f = figures[r];
    // The evaluation counts rules from 0, the result from 1.
    f.Matched = table.RuleMatch[static_cast<size_t>(r - 1)];
    f.Correct = table.RuleOK[static_cast<size_t>(r - 1)];
    f.Precision = Share(f.Correct, f.Matched);
    f.Coverage = Share(f.Matched, n);
    const int32_t c = RuleClass(m, rules.RuleSet[r].Bits);
    const Figure classShare =
        c >= 1 ? Share(static_cast<double>(table.Support(c)), n) : std::nullopt;
    // With 200 examples, 40 matched, 30 correct and 50 of the rule's class, precision is 0.75, the
    // class share 0.25 and lift 3. Lift stays undefined for a rule that matched nothing, sets no
    // class or predicts a class absent from the table.
    if (f.Precision && classShare && *classShare > 0) f.Lift = *f.Precision / *classShare;
  }
  return figures;
}

std::string RuleReport(const TMaterial& m, const TRuleSet& rules, const std::string& material,
                       bool withTest, ReportFormat format, const OriginalNames& names) {
  CheckLayout(m, rules);
  // The values are assigned by position, so their order must follow the members of ReportData.
  ReportData d{m, rules, material, withTest, {}, {}, {}, {}, names};
  const RuleDescriber describer(m);
  d.described.resize(static_cast<size_t>(rules.RuleSetCount) + 1);
  for (int32_t r = 1; r <= rules.RuleSetCount; ++r)
    d.described[r] = describer.Describe(rules.RuleSet[r].Bits);
  // The learning evaluation is used for the rule figures and dropped; only the one on the test
  // examples is kept for the report.
  d.learn = RuleFiguresOn(m, rules, Evaluate(rules, m, m.LearnExamples));
  if (withTest) {
    d.evaluation = Evaluate(rules, m, m.TestExamples);
    d.test = RuleFiguresOn(m, rules, d.evaluation);
  }
  switch (format) {
    case ReportFormat::Csv: return CsvReport(d);
    case ReportFormat::Json: return JsonReport(d);
    case ReportFormat::Text: break;
  }
  return TextReport(d);
}
