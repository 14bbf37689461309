#pragma once

#include <QMainWindow>
#include <functional>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QtUserInterface;
struct Program;

// The main window (form GeSeCo). Its controls carry the program's names as
// object names and sit at fixed client positions; each handler calls one core
// routine through the port's boundary, so no exception reaches Qt.
class TGeSeCo : public QMainWindow {
  Q_OBJECT

 public:
  // The filter of OpenDialog1, used by "Load rules".
  static constexpr const char* OpenDialog1Filter =
      "Names|*.nam|Learning or Test Material|*.dat; *.tes|Rules|*.rls|All|*.*";

  // Builds the window and registers its controls with `ui`.
  TGeSeCo(Program& p, QtUserInterface& ui);
  ~TGeSeCo() override;

  QGroupBox* GroupBox1;
  QPushButton* LoadNamesB;
  QPushButton* LoadRulesB;
  QPushButton* SaveRulesB;
  QLabel* Label1;
  QLineEdit* StemFileE;
  QLabel* Label9;
  QLineEdit* Edit12;
  QLabel* Label8;
  QLineEdit* Edit7;
  QLabel* Seed;
  QLineEdit* RandomSeedE;
  QLabel* Label5;
  QLineEdit* BitStringChanceE;
  QLabel* Label2;
  QLineEdit* NPopElementsE;
  QLabel* Label3;
  QLineEdit* MaxGenerationsE;
  QLabel* Label4;
  QLineEdit* PatientFactorE;
  QLabel* Label10;
  QLineEdit* CoveringWeightE;
  QLabel* Label6;
  QLineEdit* RuleRelThresholdE;
  QLabel* Label7;
  QLineEdit* MinCoveringE;
  QCheckBox* CheckBox1;
  QLineEdit* Edit9;
  QCheckBox* ShowRulesCB;
  QLabel* Label11;
  QLineEdit* Edit10;
  QPlainTextEdit* Memo3;
  QCheckBox* ShowPopCB;
  QCheckBox* TraceClassificationCB;
  QPlainTextEdit* Memo1;
  QPlainTextEdit* Memo2;
  QPushButton* LearnRulesB;
  QPushButton* StopLearningB;
  QPushButton* TestRulesB;
  QPushButton* ExitB;

  QMenu* File1;
  QAction* LoadC45material1;
  QAction* LoadOldruleset1;
  QAction* Saverules1;
  QAction* Exit1;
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
  void BuildControls(QWidget* client);
  void BuildMenu();
  void ConnectHandlers();
  // Connects a button's click to a handler run at the port's boundary.
  void OnClick(QPushButton* button, const char* name, void (*handler)(Program&, QtUserInterface&));

  Program& p_;
  QtUserInterface& ui_;
  bool closing_ = false;  // an Exit is under way
  bool ending_ = false;   // the application has been told to end
};
