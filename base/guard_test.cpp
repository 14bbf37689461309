/*
 * Runs Guard with bodies that fail in different ways and reads back from a RecordingUi what was
 * shown. The first test compares the box and its reason for several kinds of exception; the second
 * covers boxes shown by the body itself and ProgramEnd.
 */
#include "base/guard.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "base/recording_ui.h"

TEST(Guard, TheBoxKeepsItsTextAndGivesTheReasonItCaught) {
  struct Case {
    const char* Name;
    std::function<void()> Body;
    std::string Reason;
  };
  // Expected reasons for the library's exceptions come from what() of an equal object, because
  // their wording is up to the library.
  const std::vector<Case> cases = {
      {"a routine's failure", [] { Fail("feature 1 has an empty range (division by zero)"); },
       "feature 1 has an empty range (division by zero)"},
      {"out of memory", [] { throw std::bad_alloc(); }, std::bad_alloc().what()},
      {"a system error",
       [] {
         throw std::system_error(std::make_error_code(std::errc::no_space_on_device), "write");
       },
       std::system_error(std::make_error_code(std::errc::no_space_on_device), "write").what()},
      {"something that is no exception", [] { throw 7; }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    RecordingUi ui;
    EXPECT_FALSE(Guard(ui, "Error in LoadNamesBClick!", c.Body));
    EXPECT_EQ(ui.Errors(), std::vector<std::string>{"Error in LoadNamesBClick!"});
    EXPECT_EQ(ui.Reasons(), std::vector<std::string>{c.Reason});
    EXPECT_EQ(ui.Events(), std::vector<std::string>{"box: Error in LoadNamesBClick!"});
  }
}

TEST(Guard, BoxesShownInsideTheBodyHaveNoReasonAndTheEndPassesThrough) {
  RecordingUi ui;
  // A box shown by the body is no failure: the body runs to its end and Guard returns true.
  EXPECT_TRUE(Guard(ui, "Error in Init Parameters!",
                    [&] { ui.ShowError("Not a valid real number! (delimiter?)"); }));
  EXPECT_FALSE(
      Guard(ui, "Error in Init Parameters!", [] { Fail("'x' is not a valid integer value"); }));
  EXPECT_EQ(ui.Errors(), (std::vector<std::string>{"Not a valid real number! (delimiter?)",
                                                   "Error in Init Parameters!"}));
  EXPECT_EQ(ui.Reasons(), (std::vector<std::string>{"", "'x' is not a valid integer value"}));
  // ProgramEnd is rethrown ahead of the catch-all, so no box is added and the count below stays at
  // two.
  EXPECT_THROW(Guard(ui, "Error in LearnRules!", [] { throw ProgramEnd{}; }), ProgramEnd);
  EXPECT_EQ(ui.Errors().size(), 2u);
}
