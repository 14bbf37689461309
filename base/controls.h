#pragma once

#include <span>

// The controls of the two forms, one table per kind: what each control is
// called, where it sits and what it shows when its form is first shown. The
// forms build their widgets from these tables, the port names the controls by
// these enums, and the recorder and the console port take their initial state
// from here.
//
// Adding an edit: a value in `Edit` and, at the same position in the edit
// table (controls.cpp), its row; a parameter edit says so in its row, other
// edits need whatever handler reads or writes them.

// The controls, named as the program names them. A loader control whose name
// carries the form's name ("LoadC45F.Edit1") has the prefix Loader here.
enum class Memo { Memo1, Memo2, Memo3, LoaderMemo1 };

enum class Edit {
  Edit7,
  Edit9,
  Edit10,
  Edit12,
  StemFileE,
  RandomSeedE,
  BitStringChanceE,
  NPopElementsE,
  MaxGenerationsE,
  PatientFactorE,
  CoveringWeightE,
  RuleRelThresholdE,
  MinCoveringE,
  NamNameE,
  DatNameE,
  TesNameE,
  LoaderEdit1,
};

enum class Button {
  LoadNamesB,
  LoadRulesB,
  SaveRulesB,
  LearnRulesB,
  StopLearningB,
  TestRulesB,
  ExitB,
  NamNameB,
  DatMatB,
  TesMatB,
  TranslateToAnn,
  LoaderExitB,
};

enum class CheckBox { CheckBox1, ShowRulesCB, ShowPopCB, TraceClassificationCB };

// The two file-open dialogs: the main window's (filters Names, Learning or Test
// Material, Rules, All) and the loader dialog's (nam, dat, tes).
enum class FileDialog { MainOpenDialog1, LoaderOpenDialog1 };

// The form a control sits on.
enum class Form { Main, Loader };

// Left, top, width and height in pixels at the form's designed size (96 dots
// per inch), in the client area of the control's parent.
struct Placement {
  int Left = 0, Top = 0, Width = 0, Height = 0;
};

// A font other than the form's: Face at PixelSize, or, without a face, the
// form's own font.
struct FontChoice {
  const char* Face = nullptr;
  int PixelSize = 0;
  bool Bold = false;
};

// The columns every kind of control has.
//   Name    as the program names the control; some of the loader's controls
//           carry the form's name in front ("LoadC45F.Edit1"); the widget's
//           object name is the part after the dot (WidgetName).
//   Parent  the name of the group box the control sits in, or "" for the
//           form's client area.
//   Order   the control's place in its form's creation order, which is also its
//           tab order and its stacking order (later ones lie on top). The
//           numbers go in tens, so that a new control fits in between.
struct GroupBoxRow {
  const char* Name;
  Form Where;
  const char* Parent = "";
  int Order;
  Placement At;
  const char* Caption;
};

// A label that captions an edit: created right before its edit, in the same
// parent, enabled when the edit is, sized to its caption. Description is a
// hint that the label carries but does not show.
struct LabelRow {
  const char* Name = nullptr;  // no label
  int Left = 0, Top = 0;
  const char* Caption = "";
  const char* Description = "";
};

struct EditRow {
  Edit Id;
  const char* Name;
  Form Where;
  const char* Parent = "";
  int Order;
  Placement At;
  const char* Text = "";  // the initial text
  const char* Hint = "";
  bool Enabled = true;
  bool ReadOnly = false;
  // Every change of its text, keystroke by keystroke, reads the run parameters
  // again; the handler is called Name + "Change".
  bool ChangesParameter = false;
  LabelRow Label = {};
};

struct MemoRow {
  Memo Id;
  const char* Name;
  Form Where;
  const char* Parent = "";
  int Order;
  Placement At;
  const char* Hint = "";
  // Both scroll bars always shown and lines never wrapped; otherwise the
  // memo wraps its lines and shows scroll bars as needed.
  bool ScrollBars = false;
};

struct ButtonRow {
  Button Id;
  const char* Name;
  Form Where;
  const char* Parent = "";
  int Order;
  Placement At;
  const char* Caption;
  const char* Hint = "";
  bool Enabled = true;
  FontChoice Font = {};
};

struct CheckBoxRow {
  CheckBox Id;
  const char* Name;
  Form Where;
  const char* Parent = "";
  int Order;
  Placement At;
  const char* Caption;
  const char* Hint = "";
  // Every click reads the run parameters again; the handler is called
  // Name + "Click".
  bool ChangesParameter = false;
};

struct FileDialogRow {
  FileDialog Id;
  const char* Name;
  Form Where;
  // Pairs of description and pattern, separated by '|'; the patterns of one
  // pair separated by ';'.
  const char* Filter;
};

// The tables; the row of each enum value sits at the value's position.
std::span<const GroupBoxRow> GroupBoxRows();
std::span<const EditRow> EditRows();
std::span<const MemoRow> MemoRows();
std::span<const ButtonRow> ButtonRows();
std::span<const CheckBoxRow> CheckBoxRows();
std::span<const FileDialogRow> FileDialogRows();

const EditRow& RowOf(Edit edit);
const MemoRow& RowOf(Memo memo);
const ButtonRow& RowOf(Button button);
const CheckBoxRow& RowOf(CheckBox box);
const FileDialogRow& RowOf(FileDialog dialog);

const char* ControlName(Memo memo);
const char* ControlName(Edit edit);
const char* ControlName(Button button);
const char* ControlName(CheckBox box);
const char* ControlName(FileDialog dialog);

// The name of a control within its form: "LoadC45F.Edit1" -> "Edit1".
const char* WidgetName(const char* controlName);

// The text an edit shows when its window is first shown.
const char* InitialText(Edit edit);
// Whether a button is enabled when its window is first shown.
bool InitiallyEnabled(Button button);
