/*
 * Creates the controls of a form from static tables and keeps them findable by their ids.
 * BuildControls() has to run first: it picks the rows of one form, creates the widgets in the
 * form's order and fills one map per kind. The lookups, AttachControls() and OnParameterChange()
 * then work from those maps. The widgets belong to their Qt parents; the maps merely point to
 * them.
 */
#include "gui/form_controls.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "gui/form_support.h"
#include "gui/qt_user_interface.h"

namespace {

QString L1(const char* text) {
  return QString::fromLatin1(text);
}

QRect Geometry(const Placement& at) {
  return QRect(at.Left, at.Top, at.Width, at.Height);
}

// What every kind of control takes from its row.
template <typename Row>
void Seat(QWidget* control, const Row& row) {
  // Hint must point to a text, as it is read without a null test; an empty one means no tooltip.
  control->setObjectName(L1(WidgetName(row.Name)));
  control->setGeometry(Geometry(row.At));
  if (*row.Hint) control->setToolTip(L1(row.Hint));
}

// With nothing chosen the control keeps the font it inherits. A face selects a new font; without
// one the form's font is varied, so Bold alone gives the form's face and size in bold, and a size
// alone gives it not bold.
void SetFont(QWidget* control, const FontChoice& font, const QFont& formFont) {
  if (!font.Face && !font.PixelSize && !font.Bold) return;
  QFont chosen = font.Face ? FormFont(L1(font.Face), font.PixelSize, font.Bold) : formFont;
  if (!font.Face) {
    if (font.PixelSize) chosen.setPixelSize(font.PixelSize);
    chosen.setBold(font.Bold);
  }
  control->setFont(chosen);
}

template <typename Key, typename Widget>
Widget* Find(const std::map<Key, Widget*>& controls, Key key) {
  // An id that this form does not have gives nullptr, which callers of Control() must expect.
  auto it = controls.find(key);
  return it == controls.end() ? nullptr : it->second;
}

}  // namespace

QPlainTextEdit* FormControls::Control(Memo memo) const {
  return Find(memos_, memo);
}
QLineEdit* FormControls::Control(Edit edit) const {
  return Find(edits_, edit);
}
QPushButton* FormControls::Control(Button button) const {
  return Find(buttons_, button);
}
QCheckBox* FormControls::Control(CheckBox box) const {
  return Find(boxes_, box);
}

// Collects one step per matching row first and runs them all at the end, because the tables are
// split by kind while the form's order mixes the kinds. That order matters: Qt derives the default
// Tab order from it and stacks later siblings on top.
void FormControls::BuildControls(Form form, QWidget* client) {
  form_ = form;
  // Keyed by string_view so that a row's Parent matches a group's Name by its text, not by its
  // address.
  std::map<std::string_view, QGroupBox*> groups;
  const auto parentOf = [&](const char* parent) -> QWidget* {
    // An empty parent name places the control directly on the client. An unknown one makes at()
    // throw.
    if (!*parent) return client;
    return groups.at(parent);  // the tables' test holds that the group box came first
  };
  // The steps of every control of the form, run in the form's order.
  std::vector<std::pair<int, std::function<void()>>> steps;

  for (const GroupBoxRow& row : GroupBoxRows()) {
    if (row.Where != form) continue;
    // The row is copied into the step, while the other locals are taken by reference. This holds
    // because all steps run before the function returns; they must not be kept longer.
    steps.emplace_back(row.Order, [&, row] {
      auto* group = new QGroupBox(L1(row.Caption), parentOf(row.Parent));
      group->setObjectName(L1(WidgetName(row.Name)));
      group->setGeometry(Geometry(row.At));
      groups[row.Name] = group;
    });
  }
  for (const EditRow& row : EditRows()) {
    if (row.Where != form) continue;
    steps.emplace_back(row.Order, [&, row] {
      QWidget* parent = parentOf(row.Parent);
      // A null name means that the edit has no label. The row gives no size for one, so it is
      // fitted to its caption, and it is greyed together with its edit.
      if (row.Label.Name) {
        auto* label = new QLabel(L1(row.Label.Caption), parent);
        label->setObjectName(L1(WidgetName(row.Label.Name)));
        label->move(row.Label.Left, row.Label.Top);
        label->adjustSize();
        if (*row.Label.Description) label->setAccessibleDescription(L1(row.Label.Description));
        if (!row.Enabled) label->setEnabled(false);
      }
      auto* edit = new QLineEdit(L1(row.Text), parent);
      Seat(edit, row);
      // The program writes the edits that change no parameter: they take no
      // typing, and Tab passes them by.
      if (row.ReadOnly || !row.ChangesParameter) {
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::ClickFocus);
      }
      // A file dropped on the form is material to load, not text.
      edit->setAcceptDrops(false);
      if (!row.Enabled) edit->setEnabled(false);
      edits_[row.Id] = edit;
    });
  }
  for (const MemoRow& row : MemoRows()) {
    if (row.Where != form) continue;
    steps.emplace_back(row.Order, [&, row] {
      auto* memo = new QPlainTextEdit(parentOf(row.Parent));
      Seat(memo, row);
      // Output panes: read, selected and copied, never typed into; Tab moves
      // on to the next control.
      memo->setReadOnly(true);
      // setReadOnly() sets these flags itself, so the wider choice, with selection by keyboard,
      // has to follow it.
      memo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
      memo->setTabChangesFocus(true);
      memo->setAcceptDrops(false);
      // Long lines scroll sideways here; without this option they wrap at the pane's width.
      if (row.ScrollBars) {
        memo->setLineWrapMode(QPlainTextEdit::NoWrap);
        memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
      }
      memos_[row.Id] = memo;
    });
  }
  for (const ButtonRow& row : ButtonRows()) {
    if (row.Where != form) continue;
    steps.emplace_back(row.Order, [&, row] {
      auto* button = new QPushButton(L1(row.Caption), parentOf(row.Parent));
      Seat(button, row);
      if (!row.Enabled) button->setEnabled(false);
      // The client's font is the base for partial choices, so it must be set before the controls
      // are built.
      SetFont(button, row.Font, client->font());
      buttons_[row.Id] = button;
    });
  }
  for (const CheckBoxRow& row : CheckBoxRows()) {
    if (row.Where != form) continue;
    steps.emplace_back(row.Order, [&, row] {
      auto* box = new QCheckBox(L1(row.Caption), parentOf(row.Parent));
      Seat(box, row);
      boxes_[row.Id] = box;
    });
  }

  // The stable sort keeps rows of equal order as they were collected: a group box and an edit both
  // at 3 are created in that sequence, so the box exists for the edit.
  std::stable_sort(steps.begin(), steps.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& step : steps) step.second();
}

void FormControls::AttachControls(QtUserInterface& ui, QWidget* owner) const {
  for (const auto& [memo, control] : memos_) ui.Attach(memo, control);
  for (const auto& [edit, control] : edits_) ui.Attach(edit, control);
  for (const auto& [button, control] : buttons_) ui.Attach(button, control);
  for (const auto& [box, control] : boxes_) ui.Attach(box, control);
  // File dialogs have no widget in the maps, so they are picked from their table by the form that
  // BuildControls() stored.
  for (const FileDialogRow& row : FileDialogRows())
    if (row.Where == form_) ui.AttachFileDialog(row.Id, owner, row.Filter);
}

// Reports a change under the row's name plus "Change" for an edit or "Click" for a check box. Each
// connection holds its own copy of `changed` and ends when `context` is destroyed.
void FormControls::OnParameterChange(
    QObject* context, const std::function<void(const std::string& handler)>& changed) const {
  for (const auto& [edit, control] : edits_) {
    if (!RowOf(edit).ChangesParameter) continue;
    // textChanged also fires when the program sets the text, whereas clicked, used for the boxes
    // below, fires for the user's action and not for setChecked().
    QObject::connect(
        control, &QLineEdit::textChanged, context,
        [changed, handler = std::string(RowOf(edit).Name) + "Change"] { changed(handler); });
  }
  for (const auto& [box, control] : boxes_) {
    if (!RowOf(box).ChangesParameter) continue;
    QObject::connect(
        control, &QCheckBox::clicked, context,
        [changed, handler = std::string(RowOf(box).Name) + "Click"] { changed(handler); });
  }
}
