#include "ruleset/rule_file.h"

#include <algorithm>
#include <vector>

#include "base/atomic_file.h"
#include "base/guard.h"
#include "base/number_format.h"
#include "base/run_log.h"
#include "base/text_file.h"
#include "base/user_interface.h"

namespace {

const char kSomethingWrong[] = "Something seems wrong with this rule-set!";

// A rule line is echoed with at most this many characters, then "..." when it
// was longer; only that much of a line is held while it is read. The bits of
// the longest rules fit with the blank after them.
constexpr size_t kEchoLength = 1100;
static_assert(MaxRuleLength < kEchoLength);

std::string RuleLine(const TRuleSetEntry& entry, int32_t r, int32_t ruleLength) {
  return BitsText(entry.Bits, ruleLength) + "  R" + FormatInt(r) + ": " + FormatInt(entry.OK) +
         "/" + FormatInt(entry.Match) + "\r\n";
}

}  // namespace

bool SaveRuleSetBin(const TRuleSet& rules, const TMaterial& m, const std::string& fileName,
                    UserInterface& ui, Durability durability) {
  return Guard(ui, "Error in SaveRuleSetBin!", [&] {
    if (rules.RuleSetCount > MaxRules) Fail("rule count out of range");
    if (m.RuleLength < 0 || m.RuleLength > MaxRuleLength) Fail("rule length out of range");
    // 1 - The lines go to a temporary file beside the target.
    AtomicFile file(fileName);
    // 2 - One line per rule.
    for (int32_t r = 1; r <= rules.RuleSetCount; ++r)
      file.Write(RuleLine(rules.RuleSet[r], r, m.RuleLength));
    // 3 - Only a file written, flushed and closed whole replaces the earlier
    // one; any failure leaves that as it was, without the success line.
    file.Commit(durability);
    // 4 - To the pane only, not to the run log.
    ui.AddLine(Memo::Memo2, "Rules saved in " + fileName);
  });
}

void ReadRuleSetBin(TRuleSet& rules, const TMaterial& m, const std::string& fileName, RunLog& log,
                    UserInterface& ui) {
  Guard(ui, "Error in ReadRuleSetBin!", [&] {
    // 1 - Announce the file.
    WriteMessage(log, ui, "Read old rule set " + fileName);
    const int32_t length = m.RuleLength;
    if (length < 0 || length > MaxRuleLength) Fail("rule length out of range");
    // 2 - Open it.
    InputFile file;
    if (!file.Open(fileName)) Fail("cannot open " + fileName);
    LineReader reader(file.Stream(), false);
    // 3 - One rule per line, gathered aside: a failure part way (a file that
    // cannot be read on, a run log whose disk is full) leaves the rule set as
    // it was instead of half replaced.
    std::vector<TRuleSetEntry> read;
    int32_t n = 0;
    std::string line;
    while (reader.Next(line, kEchoLength)) {
      if (n == MaxRules) {
        WriteMessage(log, ui,
                     "The rule file holds more than " + FormatInt(MaxRules) +
                         " rules; only the first " + FormatInt(MaxRules) + " were read.");
        break;
      }
      ++n;
      // The bit string must be whole, and a blank (or nothing) must follow it;
      // anything else hints at a file written for other material, but the line
      // is taken all the same.
      const size_t full = reader.LastLength();
      if (full < static_cast<size_t>(length) ||
          (full > static_cast<size_t>(length) && line[length] != ' '))
        WriteMessage(log, ui, kSomethingWrong);
      WriteMessage(log, ui, full > kEchoLength ? line + "..." : line);
      // Positions beyond RuleLength keep what the slot held.
      TRuleSetEntry& entry = read.emplace_back(rules.RuleSet[n]);
      for (int32_t p = 1; p <= length; ++p)
        entry.Bits[p] = p <= static_cast<int32_t>(line.size()) ? line[p - 1] : '0';
      entry.OK = 0;
      entry.Match = 0;
    }
    // 4 - The rule set is what the file held.
    for (size_t r = 0; r < read.size(); ++r) rules.RuleSet[r + 1] = read[r];
    rules.RuleSetCount = n;
  });
}
