#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "gui/cv_dialog.h"
#include "gui/form_controls.h"
#include "gui/qt_user_interface.h"
#include "ruleset/rule_report.h"

class QAction;
class QMenu;
class TEvaluationView;
class THelpPage;
class TLearningCurve;
class TResultWindow;
class TRuleTable;
class TRunStatus;
struct Program;

// The main window (form GeSeCo). Its controls are built from the tables of
// base/controls.h: they carry the program's names as object names and sit at
// fixed client positions; each handler calls one core routine through the
// port's boundary, so no exception reaches Qt.
//
// Beyond the form: the menus reach every command from the keyboard, the
// parameter edits mark a text the reading will not take instead of a box at
// each keystroke, the commands are enabled when they can do something, a
// status bar and the busy cursor show the work under way, and a names, ARFF
// or CSV file dropped on the window is loaded.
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
  QAction* Evaluation1;
  QAction* StatusBar1;
  // Rules: the commands of the buttons along the bottom, and a fresh start.
  QMenu* Rules1;
  QAction* LearnRules1;
  QAction* StopLearning1;
  QAction* TestRules1;
  QAction* ClearRules1;
  QAction* CrossValidate1;
  // Learner: the learner's options of the window's runs and loads, each off
  // at the start. The covering start, the Laplace fitness and the covering
  // share are taken by the next run, the cuts by the next load.
  QMenu* Learner1;
  QAction* CoveringStart1;
  QAction* LaplaceFitness1;
  QAction* CoverShare1;
  QAction* WidthCuts1;
  QAction* FrequencyCuts1;
  QAction* MdlCuts1;
  // Tools, between View and About: commands beyond the buttons.
  QMenu* Tools1;
  QAction* ImportMaterial1;
  QAction* RuleReport1;
  QAction* ClassifyCases1;
  QMenu* HelpMenu1;
  QAction* UsingIt1;
  QAction* Help1;

  // The windows of their own, hidden until asked for.
  TLearningCurve* LearningCurve;
  TRuleTable* RuleTable;
  TEvaluationView* EvaluationView;
  TResultWindow* ReportWindow;
  TResultWindow* CasesWindow;
  THelpPage* HelpPage();
  // The cross-validation dialog while it is open.
  CrossValidationDialog* CrossValidation() const { return cv_; }
  TRunStatus* RunStatus;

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

  // The files a drop on the window loads: a names file, an ARFF or a CSV file.
  static bool LoadsWhenDropped(const QString& path);
  // Loads such a file as "Load C45 Material" loads a names file; an ARFF or
  // CSV file is imported in memory (a share of 0.3 of each class tests).
  void LoadDroppedFile(const QString& path);
  // Shows a window of its own, beside the main window the first time.
  void ShowBeside(QWidget* window);

  // Ends the application's event loop with exit code 0.
  std::function<void()> QuitApplication;
  // The choices the Tools commands ask for (tests put answers here): the
  // report's format (nullopt: Cancel) and the file of cases ("": Cancel).
  std::function<std::optional<ReportFormat>()> ChooseReportFormat;
  std::function<std::string()> ChooseCasesFile;
  // The covering share the Learner menu asks for (nullopt: Cancel).
  std::function<std::optional<double>()> ChooseCoverShare;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildMenu();
  void SetFocusOrder();
  std::optional<ReportFormat> AskReportFormat();
  std::string AskCasesFile();
  std::optional<double> AskCoverShare();
  void ConnectLearnerMenu();
  // The room beyond the designed size goes to the three memo panes; the
  // buttons along the bottom move down with it.
  void Reflow();
  void ConnectHandlers();
  // Runs a command at the port's boundary, then takes up what it changed:
  // a run it started, the commands enabled.
  void Command(const char* name, const std::function<void()>& body);
  // Connects a button's click, and `item` when given, to `body` run as the
  // command ControlName(button) + "Click"; the item is enabled with the button.
  void OnClick(Button button, QAction* item, std::function<void()> body);

  // The parameters read again with the boxes of texts that do not convert
  // held back: the edits show them.
  void ReadParameters();
  void ReadParametersHeld(const std::function<void()>& read);
  // Every parameter edit framed, its tooltip giving the reason, while the
  // reading will not take its text; whether any is.
  bool MarkParameterEdits();
  void MarkEdit(Edit edit);

  void LearnRulesClick();
  void TestRulesClick();
  void ClearRulesClick();
  void RuleReportClick();
  void ClassifyCasesClick();
  void CrossValidateClick();
  // Enables the commands that can do something now.
  void UpdateCommands();
  void RunBegan();
  void RunFinished();
  void ShowHeldBoxes(const std::vector<QtUserInterface::HeldBox>& boxes);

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
  THelpPage* helpPage_ = nullptr;
  QPointer<CrossValidationDialog> cv_;
  // The ARFF or CSV file last dropped, and the stem of its material:
  // cross-validation reads the same input while that material is loaded.
  std::optional<ImportedInput> dropped_;
  std::string droppedStem_;
  bool closing_ = false;      // an Exit is under way
  bool ending_ = false;       // the application has been told to end
  bool running_ = false;      // the window has taken up the start of a run
  bool stopPressed_ = false;  // "Stop learning" during the run
};
