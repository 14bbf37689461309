#pragma once

#include <QMainWindow>
#include <QRect>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gui/form_controls.h"
#include "ruleset/rule_report.h"

class QAction;
class QMenu;
class QtUserInterface;
class TLearningCurve;
class TRuleTable;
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
  QMenu* View1;
  QAction* LearningCurve1;
  QAction* RuleTable1;
  QAction* CrossValidate1;
  QAction* Help1;
  // Tools, between View and About: commands beyond the buttons.
  QMenu* Tools1;
  QAction* ImportMaterial1;
  QAction* RuleReport1;
  QAction* ClassifyCases1;

  // The windows of the View menu, hidden until chosen there.
  TLearningCurve* LearningCurve;
  TRuleTable* RuleTable;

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
  // The choices the Tools commands ask for (tests put answers here): the
  // report's format (nullopt: Cancel) and the file of cases ("": Cancel).
  std::function<std::optional<ReportFormat>()> ChooseReportFormat;
  std::function<std::string()> ChooseCasesFile;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BuildMenu();
  std::optional<ReportFormat> AskReportFormat();
  std::string AskCasesFile();
  // The room beyond the designed size goes to the three memo panes; the
  // buttons along the bottom move down with it.
  void Reflow();
  // "# Pop elements" framed, its tooltip naming the limits, while it holds a
  // whole number outside them.
  void MarkPopulationSize();
  void ConnectHandlers();
  // Connects a button's click to a handler run at the port's boundary under
  // the name ControlName(button) + "Click".
  void OnClick(Button button, void (*handler)(Program&, QtUserInterface&));

  Program& p_;
  QtUserInterface& ui_;
  struct Anchor {
    QWidget* Control;
    QRect Designed;
    // How much of the extra width and height each edge takes: 0 none, 1 the
    // half, 2 the other half, 3 all of it.
    int X, Y, Width, Height;
  };
  std::vector<Anchor> anchors_;
  bool closing_ = false;  // an Exit is under way
  bool ending_ = false;   // the application has been told to end
};
