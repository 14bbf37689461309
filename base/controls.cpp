/*
 * Holds the constant tables that describe the widgets of both forms and hands them out in two
 * ways. The row functions return a whole table as a span; RowOf picks one row by using the enum
 * value as the index, and the name, text and enabled lookups are built on it. That indexing works
 * only while row i describes enum value i, so static assertions check the order and length of the
 * five tables that have an enum. Group boxes have none and are referred to by name, through the
 * Parent column of other rows.
 */
#include "base/controls.h"

#include <cstddef>
#include <cstring>
#include <iterator>

namespace {

// The tables read as tables: one row per control, a row wrapped only where it
// is too long.
// clang-format off
constexpr GroupBoxRow kGroupBoxes[] = {
    {.Name = "GroupBox1", .Where = Form::Main, .Order = 10, .At = {8, 0, 217, 129},
     .Caption = "Material"},
    // Frames the three file rows of the loader.
    {.Name = "LoadC45F.GroupBox1", .Where = Form::Loader, .Order = 20, .At = {8, 280, 281, 121},
     .Caption = "Material"},
};

// The rows follow enum Edit, not the creation order: Edit7 comes first but has Order 70, after
// StemFileE with 50. Designators must keep the member order of EditRow, and one that is left out
// takes its default there; a row without Order would get 0. At is relative to the parent, so
// NamNameE ends at 64 + 209 = 273, within the 281 of its group box. Edit9 gives no Label, so its
// label name stays null, which means that it has none.
constexpr EditRow kEdits[] = {
    {.Id = Edit::Edit7, .Name = "Edit7", .Where = Form::Main, .Order = 70,
     .At = {128, 152, 97, 21}, .Text = "0",
     .Label = {.Name = "Label8", .Left = 128, .Top = 136, .Caption = "Memory in Use"}},
    {.Id = Edit::Edit9, .Name = "Edit9", .Where = Form::Main, .Order = 170,
     .At = {536, 8, 33, 21}},
    {.Id = Edit::Edit10, .Name = "Edit10", .Where = Form::Main, .Order = 190,
     .At = {640, 24, 41, 21},
     .Label = {.Name = "Label11", .Left = 600, .Top = 32, .Caption = "#Rules"}},
    {.Id = Edit::Edit12, .Name = "Edit12", .Where = Form::Main, .Order = 60,
     .At = {8, 152, 105, 21},
     .Label = {.Name = "Label9", .Left = 8, .Top = 136, .Caption = "Progress"}},
    {.Id = Edit::StemFileE, .Name = "StemFileE", .Where = Form::Main, .Parent = "GroupBox1",
     .Order = 50, .At = {8, 100, 201, 21},
     .Label = {.Name = "Label1", .Left = 8, .Top = 80,
               .Caption = "Pathname + stem .log, .rls and .bst file:"}},
    {.Id = Edit::RandomSeedE, .Name = "RandomSeedE", .Where = Form::Main, .Order = 80,
     .At = {344, 8, 57, 21}, .Text = "1", .ChangesParameter = true,
     .Label = {.Name = "Seed", .Left = 240, .Top = 8, .Caption = "Randomize seed"}},
    {.Id = Edit::BitStringChanceE, .Name = "BitStringChanceE", .Where = Form::Main, .Order = 90,
     .At = {344, 32, 57, 21}, .Text = "0.5", .ChangesParameter = true,
     .Label = {.Name = "Label5", .Left = 240, .Top = 32, .Caption = "BitString 1 chance"}},
    {.Id = Edit::NPopElementsE, .Name = "NPopElementsE", .Where = Form::Main, .Order = 100,
     .At = {344, 56, 57, 21}, .Text = "500", .ChangesParameter = true,
     .Label = {.Name = "Label2", .Left = 240, .Top = 56, .Caption = "# Pop elements"}},
    {.Id = Edit::MaxGenerationsE, .Name = "MaxGenerationsE", .Where = Form::Main, .Order = 110,
     .At = {344, 80, 57, 21}, .Text = "500", .ChangesParameter = true,
     .Label = {.Name = "Label3", .Left = 240, .Top = 80, .Caption = "Max generations"}},
    {.Id = Edit::PatientFactorE, .Name = "PatientFactorE", .Where = Form::Main, .Order = 120,
     .At = {344, 104, 57, 21}, .Text = "25", .ChangesParameter = true,
     .Label = {.Name = "Label4", .Left = 240, .Top = 104, .Caption = "Patience factor"}},
    {.Id = Edit::CoveringWeightE, .Name = "CoveringWeightE", .Where = Form::Main, .Order = 130,
     .At = {344, 128, 57, 21}, .Text = "0", .Enabled = false, .ChangesParameter = true,
     .Label = {.Name = "Label10", .Left = 240, .Top = 128, .Caption = "Covering weight"}},
    {.Id = Edit::RuleRelThresholdE, .Name = "RuleRelThresholdE", .Where = Form::Main,
     .Order = 140, .At = {344, 152, 57, 21}, .Text = "50", .ChangesParameter = true,
     .Label = {.Name = "Label6", .Left = 240, .Top = 152, .Caption = "Minimum fitness"}},
    {.Id = Edit::MinCoveringE, .Name = "MinCoveringE", .Where = Form::Main, .Order = 150,
     .At = {344, 176, 57, 21}, .Text = "100", .ChangesParameter = true,
     .Label = {.Name = "Label7", .Left = 240, .Top = 176, .Caption = "Minimum covering"}},
    {.Id = Edit::NamNameE, .Name = "NamNameE", .Where = Form::Loader,
     .Parent = "LoadC45F.GroupBox1", .Order = 40, .At = {64, 16, 209, 21}, .Enabled = false,
     .ReadOnly = true},
    {.Id = Edit::DatNameE, .Name = "DatNameE", .Where = Form::Loader,
     .Parent = "LoadC45F.GroupBox1", .Order = 60, .At = {64, 48, 209, 21}, .Enabled = false},
    {.Id = Edit::TesNameE, .Name = "TesNameE", .Where = Form::Loader,
     .Parent = "LoadC45F.GroupBox1", .Order = 80, .At = {64, 80, 209, 21}, .Enabled = false},
    // The memory figure, shown by the loader's creation handler.
    {.Id = Edit::LoaderEdit1, .Name = "LoadC45F.Edit1", .Where = Form::Loader, .Order = 90,
     .At = {296, 304, 121, 21},
     .Label = {.Name = "LoadC45F.Label1", .Left = 296, .Top = 288, .Caption = "Memory in Use:",
               .Description = "Shows the memory in use (before and after loading the material)"}},
};

// Order also decides what covers what. The check boxes above Memo1 end at 216 + 17 = 233, one
// pixel past its top of 232, and their lower Order (210 and 220 against 230) puts them beneath it.
// Renumbering a pane or its check box can therefore change what is visible at that edge.
constexpr MemoRow kMemos[] = {
    // The population pane.
    {.Id = Memo::Memo1, .Name = "Memo1", .Where = Form::Main, .Order = 230,
     .At = {416, 232, 265, 201}, .ScrollBars = true},
    // The message pane.
    {.Id = Memo::Memo2, .Name = "Memo2", .Where = Form::Main, .Order = 240,
     .At = {8, 208, 393, 225}, .ScrollBars = true},
    // The rule set pane.
    {.Id = Memo::Memo3, .Name = "Memo3", .Where = Form::Main, .Order = 200,
     .At = {416, 48, 265, 161}, .ScrollBars = true},
    {.Id = Memo::LoaderMemo1, .Name = "LoadC45F.Memo1", .Where = Form::Loader, .Order = 10,
     .At = {8, 8, 409, 217}},
};

// The four large command buttons of the main window.
constexpr FontChoice kCommandFont = {.Face = "Arial", .PixelSize = 13, .Bold = true};

// A button without Enabled starts enabled, so those that must wait for something to be loaded or
// chosen say false here. A button without Font keeps the form's font; LoaderExitB sets only Bold,
// which leaves Face null and so means the form's own font in bold.
constexpr ButtonRow kButtons[] = {
    {.Id = Button::LoadNamesB, .Name = "LoadNamesB", .Where = Form::Main, .Parent = "GroupBox1",
     .Order = 20, .At = {8, 16, 97, 25}, .Caption = "Load C45 Material",
     .Hint = "load the features and the possible values"},
    {.Id = Button::LoadRulesB, .Name = "LoadRulesB", .Where = Form::Main, .Parent = "GroupBox1",
     .Order = 30, .At = {112, 16, 97, 25}, .Caption = "Load rules", .Enabled = false},
    {.Id = Button::SaveRulesB, .Name = "SaveRulesB", .Where = Form::Main, .Parent = "GroupBox1",
     .Order = 40, .At = {112, 48, 97, 25}, .Caption = "Save rules", .Enabled = false},
    {.Id = Button::LearnRulesB, .Name = "LearnRulesB", .Where = Form::Main, .Order = 250,
     .At = {8, 440, 89, 25}, .Caption = "Learn rules", .Enabled = false, .Font = kCommandFont},
    {.Id = Button::StopLearningB, .Name = "StopLearningB", .Where = Form::Main, .Order = 260,
     .At = {104, 440, 89, 25}, .Caption = "Stop learning", .Font = kCommandFont},
    {.Id = Button::TestRulesB, .Name = "TestRulesB", .Where = Form::Main, .Order = 270,
     .At = {200, 440, 89, 25}, .Caption = "Test rules", .Font = kCommandFont},
    {.Id = Button::ExitB, .Name = "ExitB", .Where = Form::Main, .Order = 280,
     .At = {600, 440, 81, 25}, .Caption = "Exit", .Font = kCommandFont},
    {.Id = Button::NamNameB, .Name = "NamNameB", .Where = Form::Loader,
     .Parent = "LoadC45F.GroupBox1", .Order = 30, .At = {8, 16, 49, 25}, .Caption = "Nam",
     .Hint = "Define Nam-file in C4.5 format"},
    {.Id = Button::DatMatB, .Name = "DatMatB", .Where = Form::Loader,
     .Parent = "LoadC45F.GroupBox1", .Order = 50, .At = {8, 48, 49, 25}, .Caption = "Dat",
     .Hint = "Define the learning material in C4.5 format", .Enabled = false},
    {.Id = Button::TesMatB, .Name = "TesMatB", .Where = Form::Loader,
     .Parent = "LoadC45F.GroupBox1", .Order = 70, .At = {8, 80, 49, 25}, .Caption = "Tes",
     .Hint = "Define the testmaterial (if available) in C4.5 format", .Enabled = false},
    {.Id = Button::TranslateToAnn, .Name = "TranslateToAnn", .Where = Form::Loader, .Order = 100,
     .At = {296, 336, 121, 25}, .Caption = "TranslateTo Ann",
     .Hint = "Translate the files in c4.5 format to local NN-format", .Enabled = false},
    {.Id = Button::LoaderExitB, .Name = "LoadC45F.ExitB", .Where = Form::Loader, .Order = 110,
     .At = {360, 376, 57, 25}, .Caption = "OK", .Hint = "Exit the c4.5 load modul",
     .Font = {.Bold = true}},
};

// Only CheckBox1 makes a click read the run parameters again; the other three leave the flag at
// its default of false.
constexpr CheckBoxRow kCheckBoxes[] = {
    {.Id = CheckBox::CheckBox1, .Name = "CheckBox1", .Where = Form::Main, .Order = 160,
     .At = {416, 16, 121, 17}, .Caption = "Use default rule P=", .ChangesParameter = true},
    {.Id = CheckBox::ShowRulesCB, .Name = "ShowRulesCB", .Where = Form::Main, .Order = 180,
     .At = {416, 32, 97, 17}, .Caption = "Show rules"},
    {.Id = CheckBox::ShowPopCB, .Name = "ShowPopCB", .Where = Form::Main, .Order = 210,
     .At = {416, 216, 113, 17}, .Caption = "Show population"},
    {.Id = CheckBox::TraceClassificationCB, .Name = "TraceClassificationCB", .Where = Form::Main,
     .Order = 220, .At = {568, 216, 113, 17}, .Caption = "Log classification"},
};

// Entries are counted from 1, one for each pair of description and pattern: the main filter splits
// at '|' into eight pieces, so four entries, and the third is the Rules pair. A pair put in front
// of an existing one shifts the numbers by which the commands choose their entry.
constexpr FileDialogRow kFileDialogs[] = {
    // Used by "Load rules" with its third entry.
    {.Id = FileDialog::MainOpenDialog1, .Name = "OpenDialog1", .Where = Form::Main,
     .Filter = "Names|*.nam|Learning or Test Material|*.dat; *.tes|Rules|*.rls|All|*.*"},
    // Entries 1, 2 and 3 are chosen by Nam, Dat and Tes.
    {.Id = FileDialog::LoaderOpenDialog1, .Name = "LoadC45F.OpenDialog1", .Where = Form::Loader,
     .Filter = "c45 name files (*.nam)|*.nam|c45 data files (*.dat)|*.dat|c45 test files "
               "(*.tes)|*.tes"},
};

// clang-format on

// Row i describes the enum value i.
template <typename Rows>
constexpr bool InEnumOrder(const Rows& rows) {
  // Evaluated at compile time by the assertions below. In the edit table, for example, row 4 must
  // be StemFileE, whose enum value is 4; a swapped, repeated or skipped row stops the build.
  for (size_t i = 0; i < std::size(rows); ++i)
    if (static_cast<size_t>(rows[i].Id) != i) return false;
  // A table that merely ends too early also gets here, which is why the lengths are checked
  // separately.
  return true;
}
static_assert(InEnumOrder(kEdits), "the edit rows must follow the order of enum Edit");
static_assert(InEnumOrder(kMemos), "the memo rows must follow the order of enum Memo");
static_assert(InEnumOrder(kButtons), "the button rows must follow the order of enum Button");
static_assert(InEnumOrder(kCheckBoxes), "the check box rows must follow enum CheckBox");
static_assert(InEnumOrder(kFileDialogs), "the file dialog rows must follow enum FileDialog");
// The last value of each enum has its row.
static_assert(std::size(kEdits) == static_cast<size_t>(Edit::LoaderEdit1) + 1);
// LoaderMemo1 has the value 3, so four rows are required. A value added after the last one must
// replace it in this assertion, or a missing row would go unnoticed.
static_assert(std::size(kMemos) == static_cast<size_t>(Memo::LoaderMemo1) + 1);
static_assert(std::size(kButtons) == static_cast<size_t>(Button::LoaderExitB) + 1);
static_assert(std::size(kCheckBoxes) == static_cast<size_t>(CheckBox::TraceClassificationCB) + 1);
static_assert(std::size(kFileDialogs) == static_cast<size_t>(FileDialog::LoaderOpenDialog1) + 1);

}  // namespace

// The span views an array with static storage, so it stays valid for the whole run and the caller
// owns nothing.
std::span<const GroupBoxRow> GroupBoxRows() {
  return kGroupBoxes;
}
std::span<const EditRow> EditRows() {
  return kEdits;
}
std::span<const MemoRow> MemoRows() {
  return kMemos;
}
std::span<const ButtonRow> ButtonRows() {
  return kButtons;
}
std::span<const CheckBoxRow> CheckBoxRows() {
  return kCheckBoxes;
}
std::span<const FileDialogRow> FileDialogRows() {
  return kFileDialogs;
}

// No bounds check is made: the assertions above guarantee a row for each named enumerator, and a
// number cast to the enum from elsewhere must lie in the same range.
const EditRow& RowOf(Edit edit) {
  return kEdits[static_cast<size_t>(edit)];
}
const MemoRow& RowOf(Memo memo) {
  return kMemos[static_cast<size_t>(memo)];
}
const ButtonRow& RowOf(Button button) {
  return kButtons[static_cast<size_t>(button)];
}
const CheckBoxRow& RowOf(CheckBox box) {
  return kCheckBoxes[static_cast<size_t>(box)];
}
const FileDialogRow& RowOf(FileDialog dialog) {
  return kFileDialogs[static_cast<size_t>(dialog)];
}

// The ControlName overloads return the full name, with the form's name in front where the row has
// it; WidgetName takes that part off.
const char* ControlName(Memo memo) {
  return RowOf(memo).Name;
}
const char* ControlName(Edit edit) {
  return RowOf(edit).Name;
}
const char* ControlName(Button button) {
  return RowOf(button).Name;
}
const char* ControlName(CheckBox box) {
  return RowOf(box).Name;
}
const char* ControlName(FileDialog dialog) {
  return RowOf(dialog).Name;
}

// The result points into the argument and lives only as long as it does. In "LoadC45F.Edit1" the
// last dot is at index 8, so the result starts at index 9; a name without a dot comes back
// unchanged. The argument must not be null.
const char* WidgetName(const char* controlName) {
  const char* dot = std::strrchr(controlName, '.');
  return dot ? dot + 1 : controlName;
}

// A row that gives no Text yields an empty string, not null.
const char* InitialText(Edit edit) {
  return RowOf(edit).Text;
}

// This is the state in the table only; it does not follow later changes to the widget.
bool InitiallyEnabled(Button button) {
  return RowOf(button).Enabled;
}
