#pragma once

#include <QObject>
#include <functional>
#include <map>
#include <string>

#include "base/controls.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;
class QtUserInterface;

// The controls of one form, built from the tables of base/controls.h. A form
// builds them once; afterwards each control is found by its enum value.
class FormControls {
 public:
  // The control of this form, or nullptr when it sits on another form.
  QPlainTextEdit* Control(Memo memo) const;
  QLineEdit* Control(Edit edit) const;
  QPushButton* Control(Button button) const;
  QCheckBox* Control(CheckBox box) const;

 protected:
  // Creates every control of `form` on `client` in the form's order (group
  // boxes, labels, edits, memos, buttons and check boxes as their rows say),
  // with its object name, place, text, hint, state and font.
  void BuildControls(Form form, QWidget* client);
  // Registers the controls and the form's file dialogs (owned by `owner`)
  // with the port.
  void AttachControls(QtUserInterface& ui, QWidget* owner) const;
  // Connects every control whose row changes a parameter: `changed` is called
  // with the handler's name (Name + "Change" or Name + "Click").
  void OnParameterChange(QObject* context,
                         const std::function<void(const std::string& handler)>& changed) const;

 private:
  Form form_ = Form::Main;
  std::map<Memo, QPlainTextEdit*> memos_;
  std::map<Edit, QLineEdit*> edits_;
  std::map<Button, QPushButton*> buttons_;
  std::map<CheckBox, QCheckBox*> boxes_;
};
