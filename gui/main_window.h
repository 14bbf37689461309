#pragma once

#include <QMainWindow>
#include <functional>

#include "gui/form_controls.h"

class QAction;
class QMenu;
class QtUserInterface;
struct Program;

// The main window (form GeSeCo). Its controls are built from the tables of
// base/controls.h: they carry the program's names as object names and sit at
// fixed client positions; each handler calls one core routine through the
// port's boundary, so no exception reaches Qt.
class TGeSeCo : public QMainWindow, public FormControls {
  Q_OBJECT

 public:
  // Builds the window and registers its controls with `ui`.
  TGeSeCo(Program& p, QtUserInterface& ui);
  ~TGeSeCo() override;

  QMenu* File1;
  QAction* LoadC45material1;
  QAction* LoadOldruleset1;
  QAction* Saverules1;
  QAction* Exit1;
  QMenu* Tools1;
  QAction* CrossValidate1;
  QAction* Help1;

  // "Exit", also when the window is closed by its frame: a learning run is asked
  // to stop and served until it has ended, then the run log is closed and the
  // application ends. If closing the log fails the program goes on.
  void ExitBClick();
  // "&About": a fresh modal About box.
  void Help1Click();
  // The end the core asked for: as Exit, but the application ends in any case.
  void EndApplication();
  // Serves events until no learning worker runs any more.
  void WaitForLearning();

  // Ends the application's event loop with exit code 0.
  std::function<void()> QuitApplication;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildMenu();
  void ConnectHandlers();
  // Connects a button's click to a handler run at the port's boundary under
  // the name ControlName(button) + "Click".
  void OnClick(Button button, void (*handler)(Program&, QtUserInterface&));

  Program& p_;
  QtUserInterface& ui_;
  bool closing_ = false;  // an Exit is under way
  bool ending_ = false;   // the application has been told to end
};
