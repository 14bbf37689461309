/*
 * Writes a rule set as an SQL expression, a Python function or a PMML document that classifies a
 * case by the first rule that holds. ExportRules checks the names, has ListOf reduce the rule set
 * to the rules that can decide a case plus a fallback class, and hands that list to one writer.
 * SQL and Python share ConditionsText and differ in their ConditionSyntax, while PMML builds
 * nested predicates from the same RuleConditions through PmmlWriter. Names are quoted or escaped
 * at the point where they are written, by the target's own function.
 */
#include "ruleset/rule_export.h"

#include <functional>
#include <set>
#include <vector>

#include "base/guard.h"
#include "base/number_format.h"
#include "ruleset/rule_conditions.h"

namespace {

// The rules of the decision list as exported: those that can decide a case,
// up to the first default rule, which becomes the fallback.
struct ExportedList {
  // Each rule keeps its 1-based number in the rule set, since rules left out make gaps. The
  // writers print it as R1, R2 and so on.
  std::vector<std::pair<int32_t, RuleConditions>> Rules;
  int32_t Fallback = 0;      // the default rule's class, 0: none
  int32_t FallbackRule = 0;  // its number
};

// Stops at the first default rule, as no case gets past it. If R1 has no class, R2 has conditions
// and R3 is a default rule, Rules holds R2 alone, Fallback is R3's class and R4 is not even
// described.
ExportedList ListOf(const TMaterial& m, const TRuleSet& rules) {
  if (rules.RuleSetCount < 0 || rules.RuleSetCount > MaxRules)
    Fail("the rule set does not fit the tables");
  const RuleDescriber describer(m);
  ExportedList list;
  for (int32_t r = 1; r <= rules.RuleSetCount; ++r) {
    RuleConditions rule = describer.Describe(rules.RuleSet[r].Bits);
    // This must come before the test for a default rule: a rule with neither conditions nor a
    // class would otherwise end the list with no fallback.
    if (rule.NeverFires()) continue;
    if (rule.Default()) {
      list.Fallback = rule.Class;
      list.FallbackRule = r;
      break;
    }
    // A rule that gets here has at least one condition, and each accepts something, so the writers
    // need not handle an empty WHEN, if or predicate.
    list.Rules.emplace_back(r, std::move(rule));
  }
  return list;
}

void CheckNames(const TMaterial& m, const OriginalNames& names) {
  // The exported code tells features apart by name alone, so two of one name would become one
  // column. Names are compared exactly: Age and age count as different.
  std::set<std::string> seen;
  for (int32_t f = 1; f <= m.FeatureCount; ++f) {
    const std::string& name = names.Feature(m, f);
    if (name.empty()) Fail("feature " + FormatInt(f) + " has no name");
    if (!seen.insert(name).second)
      Fail("two features are named " + name + "; the export names its columns after the features");
  }
  auto noNul = [](const std::string& text) {
    if (text.find('\0') != std::string::npos) Fail("a name holds a NUL character");
  };
  // Starts at 0 because the values of feature 0 are the classes, which Pmml lists from there.
  for (int32_t f = 0; f <= m.FeatureCount; ++f) {
    noNul(names.Feature(m, f));
    for (int32_t v = 1; v <= m.Features[f].NValues; ++v) noNul(names.Value(m, f, v));
  }
}

// The code points of UTF-8 text; nullopt when it is no UTF-8.
std::optional<std::vector<uint32_t>> CodePoints(const std::string& text) {
  std::vector<uint32_t> points;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int more = 0;
    uint32_t point = lead;
    // The bytes C0, C1 and F5 upwards begin no valid character and end in nullopt, as does a stray
    // continuation byte. For C3 A9 the lead leaves 3, and the loop below makes it 3 * 64 + 0x29 =
    // 0xE9.
    if (lead >= 0xC2 && lead <= 0xDF) {
      more = 1;
      point = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      more = 2;
      point = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      more = 3;
      point = lead & 0x07u;
    } else if (lead >= 0x80) {
      return std::nullopt;
    }
    for (int k = 1; k <= more; ++k) {
      // Text that ends in the middle of a character is refused rather than read past its end.
      if (i + k >= text.size()) return std::nullopt;
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0u) != 0x80u) return std::nullopt;
      point = (point << 6) | (next & 0x3Fu);
    }
    // The smallest code point for each count of following bytes. E0 80 80 decodes to 0, below
    // 0x800, so it is an overlong form; ED A0 80 gives the surrogate 0xD800. Both are refused.
    const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (point < least[more] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
      return std::nullopt;
    points.push_back(point);
    i += static_cast<size_t>(more) + 1;
  }
  return points;
}

// Fills the digits from the right, four bits at a time, so leading zeros stay: Hex(10, 2) is 0a.
// Higher digits that do not fit are lost, so the caller must choose a wide enough width.
std::string Hex(uint32_t value, int digits) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text(static_cast<size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4)
    text[static_cast<size_t>(i)] = kDigits[value & 15];
  return text;
}

// ---- SQL

// Text between two `quote` characters, each quote in it doubled: SQL's
// identifiers ('"') and string literals ('\'').
std::string QuotedByDoubling(const std::string& text, char quote) {
  // With a single quote, it's becomes 'it''s'. Other characters pass unchanged, backslashes and
  // line breaks included.
  std::string quoted(1, quote);
  for (const char c : text) {
    if (c == quote) quoted += quote;
    quoted += c;
  }
  return quoted + quote;
}

std::string SqlIdentifier(const std::string& name) {
  return QuotedByDoubling(name, '"');
}

std::string SqlString(const std::string& text) {
  return QuotedByDoubling(text, '\'');
}

// Range stays unset, which makes ConditionText write a range bounded at both ends as two
// comparisons in a group.
const ConditionSyntax& SqlSyntax() {
  static const ConditionSyntax syntax = [] {
    ConditionSyntax s;
    s.Name = SqlIdentifier;
    s.Literal = SqlString;
    s.And = " AND ";
    s.Or = " OR ";
    s.Equals = " = ";
    s.SetOpen = " IN (";
    s.SetSep = ", ";
    s.SetClose = ")";
    s.Less = " < ";
    s.LessEqual = " <= ";
    s.Greater = " > ";
    s.GreaterEqual = " >= ";
    s.GroupOpen = "(";
    s.GroupClose = ")";
    return s;
  }();
  return syntax;
}

// Missing values need no code here: a comparison with NULL is unknown, and CASE takes a WHEN only
// if it is true.
std::string Sql(const TMaterial& m, const ExportedList& list, const OriginalNames& names) {
  const auto className = [&](int32_t c) { return SqlString(names.Class(m, c)); };
  std::string out =
      "-- A rule set as one SQL expression over columns named after the features:\n"
      "-- the first rule whose conditions hold decides" +
      std::string(list.Fallback > 0 ? ", the default rule closes the list.\n"
                                    : "; NULL when none holds.\n") +
      "CASE\n";
  // The rule number follows in a line comment, so it must be the last thing on its line.
  for (const auto& [r, rule] : list.Rules)
    out += "  WHEN " + ConditionsText(m, rule, SqlSyntax(), names) + "\n    THEN " +
           className(rule.Class) + "  -- R" + FormatInt(r) + "\n";
  // CASE needs at least one WHEN. If no rule with conditions is left, a branch that cannot hold is
  // inserted right after the CASE line, and ELSE decides.
  if (list.Fallback > 0)
    out += "  ELSE " + className(list.Fallback) + "  -- R" + FormatInt(list.FallbackRule) + "\n";
  else
    out += "  ELSE NULL\n";
  // A rule set of the default rule alone is still a CASE expression.
  if (list.Rules.empty()) out.replace(out.find("CASE\n") + 5, 0, "  WHEN 1 = 0 THEN NULL\n");
  return out + "END\n";
}

// ---- Python

// A Python string literal of ASCII characters only: UTF-8 text by its code
// points, other bytes as Latin-1 characters (\xNN).
std::string PythonString(const std::string& text) {
  // Text that is no UTF-8 still gives a valid literal, one character per byte: the byte FF becomes
  // \xff.
  const auto points = CodePoints(text);
  std::vector<uint32_t> chars;
  if (points) {
    chars = *points;
  } else {
    for (const char c : text) chars.push_back(static_cast<unsigned char>(c));
  }
  std::string quoted = "\"";
  for (const uint32_t c : chars) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      quoted += static_cast<char>(c);
    } else if (c < 0x100) {
      quoted += "\\x" + Hex(c, 2);
    } else if (c < 0x10000) {
      quoted += "\\u" + Hex(c, 4);
    } else {
      quoted += "\\U" + Hex(c, 8);
    }
  }
  return quoted + "\"";
}

const ConditionSyntax& PythonSyntax() {
  static const ConditionSyntax syntax = [] {
    ConditionSyntax s;
    // A subscript raises KeyError for an absent key, so the dict needs an entry for each feature
    // tested, with None for a missing value.
    s.Name = [](const std::string& name) { return "case[" + PythonString(name) + "]"; };
    s.Literal = PythonString;
    s.And = " and ";
    s.Or = " or ";
    s.Equals = " == ";
    s.SetOpen = " in {";
    s.SetSep = ", ";
    s.SetClose = "}";
    s.Less = " < ";
    s.LessEqual = " <= ";
    s.Greater = " > ";
    s.GreaterEqual = " >= ";
    // Python chains comparisons: 30 <= case["age"] < 42.5 reads the value as one condition and
    // needs no brackets next to and.
    s.Range = [](const std::string& name, const Threshold& lo, const Threshold& hi) {
      return lo.Text + (lo.Inclusive ? " <= " : " < ") + name + (hi.Inclusive ? " <= " : " < ") +
             hi.Text;
    };
    s.GroupOpen = "(";
    s.GroupClose = ")";
    return s;
  }();
  return syntax;
}

std::string Python(const TMaterial& m, const ExportedList& list, const OriginalNames& names) {
  std::string out =
      "from __future__ import annotations\n"
      "\n"
      "\n"
      "def classify(case: dict) -> str | None:\n"
      "    \"\"\"The class of `case`, a dict from feature name to value (a number for a\n"
      "    continuous feature, a str for a symbolic one): the first rule whose\n"
      "    conditions hold decides; None when none holds.\"\"\"\n";
  // None, a missing value, meets no condition. A number compared with it would
  // raise; NaN compares false with every number.
  bool numbers = false;
  for (const auto& [r, rule] : list.Rules)
    for (const FeatureCondition& c : rule.Conditions) numbers = numbers || c.Continuous;
  // Tests on symbolic features are false for None as it is, and for NaN too, so the dict is copied
  // only when some rule compares a number.
  if (numbers)
    out +=
        "    # A missing value (None) meets no condition: as NaN no comparison holds.\n"
        "    case = {k: float(\"nan\") if v is None else v for k, v in case.items()}\n";
  // Each rule returns from its own if, so the order of the statements is the order of the list.
  for (const auto& [r, rule] : list.Rules)
    out += "    if " + ConditionsText(m, rule, PythonSyntax(), names) + ":\n        return " +
           PythonString(names.Class(m, rule.Class)) + "  # R" + FormatInt(r) + "\n";
  if (list.Fallback > 0)
    out += "    return " + PythonString(names.Class(m, list.Fallback)) + "  # R" +
           FormatInt(list.FallbackRule) + "\n";
  else
    out += "    return None\n";
  return out;
}

// ---- PMML

// Text for an XML attribute value; a name XML cannot hold is a Failure.
std::string XmlAttribute(const std::string& text) {
  // Decoded only as a check. The loop below copies bytes, and those of longer characters pass
  // through the default case unchanged.
  const auto points = CodePoints(text);
  if (!points) Fail("the name " + text + " is no UTF-8 text, which PMML needs");
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      // An XML parser turns a raw tab or line break in an attribute into a space; a character
      // reference keeps it.
      case '\t': out += "&#9;"; break;
      case '\n': out += "&#10;"; break;
      case '\r': out += "&#13;"; break;
      default:
        // Without the cast, bytes from 0x80 up would be negative where char is signed and be taken
        // for control characters.
        if (static_cast<unsigned char>(c) < 0x20)
          Fail("a name holds a control character, which PMML cannot hold");
        out += c;
    }
  }
  return out;
}

// Collects the document in out, two spaces of indentation per depth. It holds references, so the
// material and the names must outlive it. Field escapes the feature's name itself, but Simple
// writes its value as given: callers escape it first.
struct PmmlWriter {
  const TMaterial& m;
  const OriginalNames& names;
  std::string out;

  void Line(int depth, const std::string& text) {
    out += std::string(static_cast<size_t>(depth) * 2, ' ') + text + "\n";
  }
  std::string Field(int32_t f) const {
    return "field=\"" + XmlAttribute(names.Feature(m, f)) + "\"";
  }
  void Simple(int depth, int32_t f, const char* op, const std::string& value) {
    Line(depth,
         "<SimplePredicate " + Field(f) + " operator=\"" + op + "\" value=\"" + value + "\"/>");
  }
  // Calls parts between the opening and the closing line, with the depth for the children, so
  // predicates nest by nesting lambdas.
  void Compound(int depth, const char* op, const std::function<void(int)>& parts) {
    Line(depth, std::string("<CompoundPredicate booleanOperator=\"") + op + "\">");
    parts(depth + 1);
    Line(depth, "</CompoundPredicate>");
  }
  void Lower(int depth, int32_t f, const Threshold& t) {
    Simple(depth, f, t.Inclusive ? "greaterOrEqual" : "greaterThan", t.Text);
  }
  void Upper(int depth, int32_t f, const Threshold& t) {
    Simple(depth, f, t.Inclusive ? "lessOrEqual" : "lessThan", t.Text);
  }
  void Range(int depth, int32_t f, const RawRange& r) {
    if (r.OpenBelow()) return Upper(depth, f, UpperThreshold(r.Hi));
    if (r.OpenAbove()) return Lower(depth, f, LowerThreshold(r.Lo));
    Compound(depth, "and", [&](int d) {
      Lower(d, f, LowerThreshold(r.Lo));
      Upper(d, f, UpperThreshold(r.Hi));
    });
  }
  void Condition(int depth, const FeatureCondition& c) {
    auto value = [&](int32_t v) -> const std::string& { return names.Value(m, c.Feature, v); };
    if (c.Continuous) {
      // PMML wants at least two predicates in a CompoundPredicate, so a single range is written
      // without one.
      if (c.Ranges.size() == 1) return Range(depth, c.Feature, c.Ranges[0]);
      return Compound(depth, "or", [&](int d) {
        for (const RawRange& r : c.Ranges) Range(d, c.Feature, r);
      });
    }
    if (c.Values.size() == 1)
      return Simple(depth, c.Feature, "equal", XmlAttribute(value(c.Values[0])));
    // An array holds a value in double quotes, a quote in it after a backslash;
    // a value with a quote or a backslash is compared on its own instead.
    bool plain = true;
    // Tests the raw value: escaping would hide a quote that the XML parser restores before the
    // array is split into values.
    for (const int32_t v : c.Values)
      plain = plain && value(v).find_first_of("\"\\") == std::string::npos;
    if (!plain) {
      return Compound(depth, "or", [&](int d) {
        for (const int32_t v : c.Values) Simple(d, c.Feature, "equal", XmlAttribute(value(v)));
      });
    }
    std::string array;
    // The values sunny and rain give "sunny" "rain". Even an empty value adds its two quotes, so
    // only the first is written without a space before it.
    for (const int32_t v : c.Values)
      array += (array.empty() ? "\"" : " \"") + XmlText(value(v)) + "\"";
    Line(depth, "<SimpleSetPredicate " + Field(c.Feature) + " booleanOperator=\"isIn\">");
    Line(depth + 1, "<Array n=\"" + FormatInt(static_cast<int64_t>(c.Values.size())) +
                        "\" type=\"string\">" + array + "</Array>");
    Line(depth, "</SimpleSetPredicate>");
  }
  // Attribute escaping covers more than element text needs, and a parser reads it back to the same
  // characters there.
  static std::string XmlText(const std::string& text) { return XmlAttribute(text); }
};

// A name for the class field that no feature has.
std::string TargetName(const TMaterial& m, const OriginalNames& names) {
  std::set<std::string> features;
  for (int32_t f = 1; f <= m.FeatureCount; ++f) features.insert(names.Feature(m, f));
  std::string name = "class";
  // Ends because the features are finite in number: with class and class2 taken, the result is
  // class3.
  for (int k = 2; features.count(name) > 0; ++k) name = "class" + FormatInt(k);
  return name;
}

std::string Pmml(const TMaterial& m, const ExportedList& list, const OriginalNames& names) {
  PmmlWriter w{m, names, {}};
  // Escaped once here; categorical and the predicted MiningField write the name they are given
  // unchanged.
  const std::string target = XmlAttribute(TargetName(m, names));
  w.Line(0, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  w.Line(0, "<PMML xmlns=\"http://www.dmg.org/PMML-4_4\" version=\"4.4\">");
  w.Line(1,
         "<Header description=\"An ordered rule set: the first rule whose conditions hold "
         "decides\"/>");
  w.Line(1, "<DataDictionary numberOfFields=\"" + FormatInt(m.FeatureCount + 1) + "\">");
  auto categorical = [&](const std::string& name, int32_t f) {
    w.Line(2, "<DataField name=\"" + name + "\" optype=\"categorical\" dataType=\"string\">");
    // Several values may share a name; each distinct name is listed once, at its first place.
    std::set<std::string> written;
    for (int32_t v = 1; v <= m.Features[f].NValues; ++v)
      if (written.insert(names.Value(m, f, v)).second)
        w.Line(3, "<Value value=\"" + XmlAttribute(names.Value(m, f, v)) + "\"/>");
    w.Line(2, "</DataField>");
  };
  for (int32_t f = 1; f <= m.FeatureCount; ++f) {
    if (m.Features[f].Kind == 's')
      categorical(XmlAttribute(names.Feature(m, f)), f);
    else
      w.Line(2, "<DataField name=\"" + XmlAttribute(names.Feature(m, f)) +
                    "\" optype=\"continuous\" dataType=\"double\"/>");
  }
  categorical(target, 0);
  w.Line(1, "</DataDictionary>");
  w.Line(1, "<RuleSetModel functionName=\"classification\">");
  w.Line(2, "<MiningSchema>");
  for (int32_t f = 1; f <= m.FeatureCount; ++f)
    w.Line(3, "<MiningField name=\"" + XmlAttribute(names.Feature(m, f)) + "\"/>");
  w.Line(3, "<MiningField name=\"" + target + "\" usageType=\"predicted\"/>");
  w.Line(2, "</MiningSchema>");
  // Without a default rule the attribute is left out, so a case that meets no rule gets no score.
  w.Line(2, "<RuleSet" +
                (list.Fallback > 0
                     ? " defaultScore=\"" + XmlAttribute(names.Class(m, list.Fallback)) + "\""
                     : std::string()) +
                ">");
  w.Line(3, "<RuleSelectionMethod criterion=\"firstHit\"/>");
  for (const auto& [number, described] : list.Rules) {
    const RuleConditions& rule = described;  // a lambda below refers to it
    w.Line(3, "<SimpleRule id=\"R" + FormatInt(number) + "\" score=\"" +
                  XmlAttribute(names.Class(m, rule.Class)) + "\">");
    // ListOf passes on no rule without conditions, so the choice is between one bare predicate and
    // a compound of two or more.
    if (rule.Conditions.size() == 1) {
      w.Condition(4, rule.Conditions[0]);
    } else {
      w.Compound(4, "and", [&](int d) {
        for (const FeatureCondition& c : rule.Conditions) w.Condition(d, c);
      });
    }
    w.Line(3, "</SimpleRule>");
  }
  w.Line(2, "</RuleSet>");
  w.Line(1, "</RuleSetModel>");
  w.Line(0, "</PMML>");
  return w.out;
}

}  // namespace

std::optional<ExportTarget> ExportTargetNamed(const std::string& name) {
  // The match is exact, so "SQL" gives nullopt.
  if (name == "sql") return ExportTarget::Sql;
  if (name == "python") return ExportTarget::Python;
  if (name == "pmml") return ExportTarget::Pmml;
  return std::nullopt;
}

std::string ExportRules(const TMaterial& m, const TRuleSet& rules, ExportTarget target,
                        const OriginalNames& names) {
  // Comes first, so the writers can rely on feature names that are present and distinct.
  // Characters that only PMML refuses are left to XmlAttribute and do not stop the other targets.
  CheckNames(m, names);
  const ExportedList list = ListOf(m, rules);
  switch (target) {
    case ExportTarget::Sql: return Sql(m, list, names);
    case ExportTarget::Python: return Python(m, list, names);
    case ExportTarget::Pmml: return Pmml(m, list, names);
  }
  // Reached only by a value that is none of the enumerators, as the switch returns for all three.
  return "";
}
