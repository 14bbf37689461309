#include "bench/console_ui.h"

#include <gtest/gtest.h>

#include <string>

#include "base/guard.h"

// The driver's boxes on standard error: the box line as it always was, and the
// reason on a line of its own only when there is one.
TEST(ConsoleUi, AGuardsBoxGivesItsReasonOnALineOfItsOwn) {
  ConsoleUi ui;
  testing::internal::CaptureStderr();
  ui.ShowError("Not a valid real number! (delimiter?)");
  Guard(ui, "Error in LoadNamesBClick!",
        [] { Fail("feature 1 has an empty range (division by zero)"); });
  Guard(ui, "Error in LearnRules!", [] { throw 7; });
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "ERROR BOX: Not a valid real number! (delimiter?)\n"
            "ERROR BOX: Error in LoadNamesBClick!\n"
            "ERROR REASON: feature 1 has an empty range (division by zero)\n"
            "ERROR BOX: Error in LearnRules!\n");
  EXPECT_EQ(ui.ErrorBoxes(), 3);
}
