/*
 * Checks how learning settings get from text into a LearnSettings value and back. Texts go in
 * through SetLearnSetting, CheckLearnSettings judges whole values, and LearnerOptionText gives an
 * option's text in the form SetLearnSetting takes. Failures are compared by exact field and
 * reason, so a changed message breaks these tests as surely as a changed range. Cases start from a
 * fresh default value, since both the refusal checks and the off-by-default checks compare with
 * the defaults.
 */
#include "base/learn_settings.h"

#include <gtest/gtest.h>

#include <string>

// RunParametersOf is checked on untouched defaults, so a changed default or a field mapped to the
// wrong parameter shows here.
TEST(LearnSettings, DefaultsAreTheWindowsFirstTextsAndPass) {
  const LearnSettings s;
  EXPECT_FALSE(CheckLearnSettings(s).Failed());
  const TRunParameters p = RunParametersOf(s);
  EXPECT_EQ(p.PopSize, 500);
  EXPECT_EQ(p.MaxGenerations, 500);
  EXPECT_EQ(p.PatienceFactor, 25);
  EXPECT_EQ(p.BitString1Chance, 0.5);
  EXPECT_EQ(p.RuleRelThreshold, 50.0);
  EXPECT_EQ(p.MinCovering, 100);
  EXPECT_FALSE(p.UseDefault);
}

TEST(LearnSettings, EachBadTextIsNamedWithItsReasonAndChangesNothing) {
  struct Case {
    const char* Name;
    const char* Text;
    const char* Reason;  // empty: taken
  };
  // The rows pair the ends of a range with the values just outside: for pop, 1500 is taken while 1
  // and 1501 are refused. Text that does not convert gets a different reason from a number out of
  // range, and 4294967296, too big for the 32-bit seed, counts as the former.
  const Case cases[] = {
      {"pop", "abc", "\"abc\" is not a whole number"},
      {"pop", "1", "must lie in 2..1500"},
      {"pop", "1501", "must lie in 2..1500"},
      {"pop", "1500", ""},
      {"bitchance", "2", "must lie in 0..1"},
      {"bitchance", "-1", "must lie in 0..1"},
      {"bitchance", "abc", "\"abc\" is not a number"},
      {"bitchance", "0,9", "\"0,9\" is not a number"},
      {"bitchance", "1", ""},
      {"mincover", "-5", "must lie in 0..2147483647"},
      {"mincover", "0", ""},
      {"maxgen", "0", "must lie in 1..2147483647"},
      {"patience", "0", "must lie in 1..2147483647"},
      {"minfit", "100.5", "must lie in 0..100"},
      {"minfit", "nan", "\"nan\" is not a number"},
      {"seed", "-7", ""},
      {"seed", "4294967296", "\"4294967296\" is not a whole number"},
      {"colour", "1", "no such learning setting"},
      {"minfit", "", "\"\" is not a number"},
      {"init", "covering", ""},
      {"init", "Covering", "\"Covering\" is none of random, covering"},
      {"discretise", "mdl", ""},
      {"discretise", "5", "\"5\" is none of width, frequency, mdl"},
      {"fitness", "laplace", ""},
      {"covershare", "1.5", "must lie in 0..1"},
      {"covershare", "0.01", ""},
      {"prune", "0.95", "must lie in 0..0.9"},
      {"prune", "0.25", ""},
      {"vote", "0", "must lie in 1..100"},
      {"vote", "2.5", "\"2.5\" is not a whole number"},
      {"vote", "5", ""},
      {"vote", "101", "must lie in 1..100"},
  };
  for (const Case& c : cases) {
    LearnSettings s;
    const CoreError error = SetLearnSetting(s, c.Name, c.Text);
    // One comparison serves both outcomes, because a setting that was taken leaves Reason empty.
    EXPECT_EQ(error.Reason, c.Reason) << c.Name << "=" << c.Text;
    if (error.Failed()) {
      EXPECT_EQ(error.Field, c.Name);
      // Pop size and bit chance stand in for the whole value: a refused "1501" must leave 500
      // behind.
      EXPECT_EQ(RunParametersOf(s).PopSize, 500) << "a refused value changed the settings";
      EXPECT_EQ(s.BitChance, 0.5);
    }
  }
}

// Two fields are wrong at once, and pop must be named before mincover; mending one bad field at a
// time brings the next to light.
TEST(LearnSettings, TheCheckNamesTheFirstFieldOutOfRange) {
  LearnSettings s;
  s.PopSize = 0;
  s.MinCovering = -1;
  EXPECT_EQ(CheckLearnSettings(s).Field, "pop");
  s.PopSize = 2;
  EXPECT_EQ(CheckLearnSettings(s).Text(), "mincover: must lie in 0..2147483647");
  s.MinCovering = 0;
  s.Threads = -1;
  EXPECT_EQ(CheckLearnSettings(s).Field, "threads");
}

// The learner's options are off by default; each has a name the command line
// and the grids take, and no window edit: the window reads an empty text for
// such an edit, which leaves the option off.
TEST(LearnSettings, LearnerOptionsAreOffUnlessNamed) {
  EXPECT_FALSE(LearnSettings().AnyLearnerOption());
  const std::pair<const char*, const char*> on[] = {
      {"init", "covering"},   {"discretise", "frequency"},
      {"fitness", "laplace"}, {"covershare", "0.02"},
      {"prune", "0.3"},       {"vote", "3"}};
  for (const auto& [name, text] : on) {
    ASSERT_TRUE(IsLearnSetting(name)) << name;
    LearnSettings s;
    EXPECT_EQ(LearnerOptionText(s, name), "") << name;
    ASSERT_FALSE(SetLearnSetting(s, name, text).Failed()) << name;
    EXPECT_TRUE(s.AnyLearnerOption()) << name;
    // The option's text is what set it, and no other option has one.
    EXPECT_EQ(LearnerOptionText(s, name), text);
    // Setting one option must not switch on another, so the remaining five still have to give an
    // empty text.
    for (const auto& [other, unused] : on) {
      if (std::string(other) != name) {
        EXPECT_EQ(LearnerOptionText(s, other), "") << other;
      }
    }
    EXPECT_FALSE(CheckLearnSettings(s).Failed()) << name;
    // An empty text turns an option off again, whereas a window setting such as minfit refuses it
    // as not a number.
    EXPECT_FALSE(SetLearnSetting(s, name, "").Failed()) << name;
    EXPECT_FALSE(s.AnyLearnerOption()) << name << " stays on after an empty text";
  }
  for (const LearnSettingInfo& info : LearnSettingInfos()) {
    const bool option =
        std::string(info.Name) == "init" || std::string(info.Name) == "discretise" ||
        std::string(info.Name) == "fitness" || std::string(info.Name) == "covershare" ||
        std::string(info.Name) == "prune" || std::string(info.Name) == "vote";
    // The equality works both ways: an option must have no window edit, and every other setting
    // must have one.
    EXPECT_EQ(info.WindowEdit == NoWindowEdit, option) << info.Name;
  }
  LearnSettings s;
  EXPECT_EQ(LearnerOptionText(s, "pop"), "") << "a window setting is not an option";
  // The sum is not exactly 0.3 in binary, so a text rounded to a few digits would fail the exact
  // comparison below.
  s.CoverShare = 0.1 + 0.2;
  LearnSettings back;
  ASSERT_FALSE(SetLearnSetting(back, "covershare", LearnerOptionText(s, "covershare")).Failed());
  EXPECT_EQ(back.CoverShare, s.CoverShare) << "the text gives the number back exactly";
  // Writing the field directly bypasses SetLearnSetting, which leaves CheckLearnSettings to catch
  // the value.
  s.Vote = 0;
  EXPECT_EQ(CheckLearnSettings(s).Text(), "vote: must lie in 1..100");
}
