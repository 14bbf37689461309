#pragma once

#include <QDialog>

#include "gui/form_controls.h"

class QtUserInterface;
struct Program;

// The "Load C45 material" dialog (form LoadC45F). Created once at start-up and
// reused for every load: its memo, edits and buttons keep their state between
// showings. Its controls are built from the tables of base/controls.h; its
// buttons call the loader's handlers; its controls are reached by the core
// through the port.
class TLoadC45F : public QDialog, public FormControls {
  Q_OBJECT

 public:
  // Builds the dialog hidden, registers its controls with `ui` and shows the
  // first memory figure.
  TLoadC45F(Program& p, QtUserInterface& ui, QWidget* parent = nullptr);

  // Shown in the middle of the screen every time.
  int exec() override;

 private:
  // Connects a button's click to a handler run at the port's boundary under
  // the name ControlName(button) + "Click".
  void OnClick(Button button, void (*handler)(Program&, QtUserInterface&));

  Program& p_;
  QtUserInterface& ui_;
};
