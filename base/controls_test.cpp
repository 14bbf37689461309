// The tables of the controls hold together: names and places unique within a
// form, every control inside its form and its parent, parents built first.

#include "base/controls.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// What every row says about where its control sits.
struct Seat {
  std::string Name;
  Form Where;
  // Empty when the control sits directly on its form.
  std::string Parent;
  int Order;
  Placement At;
};

// Accepts any row type that has these five columns, so one list can hold controls of different
// kinds.
template <typename Rows>
void AddSeats(const Rows& rows, std::vector<Seat>& seats) {
  for (const auto& row : rows)
    seats.push_back({row.Name, row.Where, row.Parent, row.Order, row.At});
}

// File dialogs are left out because their rows have no parent, order or placement. Labels are left
// out too; the name test adds them itself.
std::vector<Seat> AllSeats() {
  std::vector<Seat> seats;
  AddSeats(GroupBoxRows(), seats);
  AddSeats(EditRows(), seats);
  AddSeats(MemoRows(), seats);
  AddSeats(ButtonRows(), seats);
  AddSeats(CheckBoxRows(), seats);
  return seats;
}

}  // namespace

TEST(Controls, NamesAreTheProgramsAndUniqueWithinAForm) {
  EXPECT_STREQ(ControlName(Edit::LoaderEdit1), "LoadC45F.Edit1");
  EXPECT_STREQ(ControlName(Memo::LoaderMemo1), "LoadC45F.Memo1");
  EXPECT_STREQ(ControlName(Button::LoaderExitB), "LoadC45F.ExitB");
  EXPECT_STREQ(ControlName(Edit::NamNameE), "NamNameE");
  EXPECT_STREQ(ControlName(CheckBox::TraceClassificationCB), "TraceClassificationCB");
  EXPECT_STREQ(WidgetName("LoadC45F.Edit1"), "Edit1");
  EXPECT_STREQ(WidgetName("Edit1"), "Edit1");

  std::set<std::string> names;
  // Full names must be unique across both forms, but widget names only within one: "GroupBox1" and
  // "LoadC45F.GroupBox1" share the widget name GroupBox1 and are accepted because their forms
  // differ.
  std::map<Form, std::set<std::string>> widgetNames;
  auto add = [&](const char* name, Form form) {
    EXPECT_TRUE(names.insert(name).second) << name;
    EXPECT_TRUE(widgetNames[form].insert(WidgetName(name)).second) << name;
    // Only a loader control carries the form's name, and only one.
    const std::string full = name;
    // Both sides must agree: "LoadC45F.Edit1" on the loader gives true and true, "NamNameE" gives
    // false and false. A main form name with a dot gives true and false, and fails.
    EXPECT_EQ(full != WidgetName(name), form == Form::Loader && full.rfind("LoadC45F.", 0) == 0)
        << name;
  };
  for (const Seat& seat : AllSeats()) add(seat.Name.c_str(), seat.Where);
  // Labels share the same name sets, so a label may not repeat a control's name either.
  for (const EditRow& row : EditRows())
    if (row.Label.Name) add(row.Label.Name, row.Where);
}

TEST(Controls, EachControlHasItsPlaceInsideItsParent) {
  const std::vector<Seat> seats = AllSeats();
  // No control reaches past its form's outer size.
  const std::map<Form, Placement> client = {{Form::Main, {0, 0, 695, 519}},
                                            {Form::Loader, {0, 0, 434, 433}}};
  // Kept per form, since both forms number their controls from 10.
  std::map<Form, std::set<int>> orders;
  for (const Seat& seat : seats) {
    SCOPED_TRACE(seat.Name);
    EXPECT_TRUE(orders[seat.Where].insert(seat.Order).second) << "order " << seat.Order;
    EXPECT_GT(seat.At.Width, 0);
    EXPECT_GT(seat.At.Height, 0);
    // Starts as the form's size and is replaced by the group box's size when the control has a
    // parent, because At is relative to that parent.
    Placement parent = client.at(seat.Where);
    if (!seat.Parent.empty()) {
      const GroupBoxRow* group = nullptr;
      for (const GroupBoxRow& row : GroupBoxRows())
        if (row.Name == seat.Parent && row.Where == seat.Where) group = &row;
      // ASSERT leaves the test here, since the next lines dereference group.
      ASSERT_NE(group, nullptr) << "no group box " << seat.Parent;
      EXPECT_LT(group->Order, seat.Order) << "the group box is built first";
      parent = {0, 0, group->At.Width, group->At.Height};
    }
    EXPECT_GE(seat.At.Left, 0);
    EXPECT_GE(seat.At.Top, 0);
    // For StemFileE in GroupBox1 this is 8 + 201 = 209 against 217, and below it 100 + 21 = 121
    // against 129.
    EXPECT_LE(seat.At.Left + seat.At.Width, parent.Width);
    EXPECT_LE(seat.At.Top + seat.At.Height, parent.Height);
  }
}

TEST(Controls, InitialStateAsTheFormsShowIt) {
  EXPECT_STREQ(InitialText(Edit::Edit7), "0");
  EXPECT_STREQ(InitialText(Edit::RandomSeedE), "1");
  EXPECT_STREQ(InitialText(Edit::BitStringChanceE), "0.5");
  EXPECT_STREQ(InitialText(Edit::NPopElementsE), "500");
  EXPECT_STREQ(InitialText(Edit::MaxGenerationsE), "500");
  EXPECT_STREQ(InitialText(Edit::PatientFactorE), "25");
  EXPECT_STREQ(InitialText(Edit::CoveringWeightE), "0");
  EXPECT_STREQ(InitialText(Edit::RuleRelThresholdE), "50");
  EXPECT_STREQ(InitialText(Edit::MinCoveringE), "100");
  // The row gives no Text, so this checks the default.
  EXPECT_STREQ(InitialText(Edit::StemFileE), "");
  // Every button the core switches starts disabled.
  for (Button b : {Button::LearnRulesB, Button::LoadRulesB, Button::SaveRulesB, Button::DatMatB,
                   Button::TesMatB, Button::TranslateToAnn})
    EXPECT_FALSE(InitiallyEnabled(b)) << ControlName(b);
  EXPECT_TRUE(InitiallyEnabled(Button::LoadNamesB));

  // The parameter edits: those InitParameters reads.
  std::vector<Edit> parameters;
  for (const EditRow& row : EditRows())
    if (row.ChangesParameter) parameters.push_back(row.Id);
  // Vectors compare element by element, so the order of the rows counts as well as which edits
  // carry the flag.
  EXPECT_EQ(parameters,
            (std::vector<Edit>{Edit::RandomSeedE, Edit::BitStringChanceE, Edit::NPopElementsE,
                               Edit::MaxGenerationsE, Edit::PatientFactorE, Edit::CoveringWeightE,
                               Edit::RuleRelThresholdE, Edit::MinCoveringE}));
}
