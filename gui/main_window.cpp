#include "gui/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <string>

#include "gui/about_box.h"
#include "gui/cv_dialog.h"
#include "gui/form_support.h"
#include "gui/qt_user_interface.h"
#include "program/learning_run.h"
#include "program/load_command.h"
#include "program/program.h"
#include "program/rule_commands.h"

TGeSeCo::TGeSeCo(Program& p, QtUserInterface& ui)
    : QuitApplication([] { QCoreApplication::exit(0); }), p_(p), ui_(ui) {
  setObjectName(QStringLiteral("GeSeCo"));
  setWindowTitle(QStringLiteral("Genetic Algorithm (Ortolan) to learn a set of rules v1.06"));
  setFont(FormFont(QStringLiteral("MS Sans Serif"), 11));

  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("GeSeCoClient"));
  setCentralWidget(client);
  BuildControls(Form::Main, client);
  BuildMenu();
  SetOuterGeometry(this, QPoint(292, 128), QSize(695, 519));

  ui_.AttachMainWindow(this);
  AttachControls(ui_, this);

  ConnectHandlers();
}

TGeSeCo::~TGeSeCo() {
  ui_.OnLearningFinished = nullptr;
  ui_.OnProgramEnd = nullptr;
}

void TGeSeCo::BuildMenu() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("MainMenu1"));
  File1 = bar->addMenu(QStringLiteral("&File"));
  File1->setObjectName(QStringLiteral("File1"));
  // The commands these items name are reached through the buttons.
  LoadC45material1 = File1->addAction(QStringLiteral("load &C45 material"));
  LoadC45material1->setObjectName(QStringLiteral("LoadC45material1"));
  LoadOldruleset1 = File1->addAction(QStringLiteral("load &Old rule set"));
  LoadOldruleset1->setObjectName(QStringLiteral("LoadOldruleset1"));
  Saverules1 = File1->addAction(QStringLiteral("&Save rules"));
  Saverules1->setObjectName(QStringLiteral("Saverules1"));
  Exit1 = File1->addAction(QStringLiteral("&Exit"));
  Exit1->setObjectName(QStringLiteral("Exit1"));
  Tools1 = bar->addMenu(QStringLiteral("&Tools"));
  Tools1->setObjectName(QStringLiteral("Tools1"));
  CrossValidate1 = Tools1->addAction(QStringLiteral("&Cross-validate..."));
  CrossValidate1->setObjectName(QStringLiteral("CrossValidate1"));
  Help1 = bar->addAction(QStringLiteral("&About"));
  Help1->setObjectName(QStringLiteral("Help1"));
}

void TGeSeCo::OnClick(Button button, void (*handler)(Program&, QtUserInterface&)) {
  connect(Control(button), &QPushButton::clicked, this,
          [this, handler, name = std::string(ControlName(button)) + "Click"] {
            ui_.RunHandler(name.c_str(), [this, handler] { handler(p_, ui_); });
          });
}

void TGeSeCo::ConnectHandlers() {
  OnClick(Button::LoadNamesB, [](Program& p, QtUserInterface& ui) { LoadNamesBClick(p, ui); });
  OnClick(Button::LoadRulesB, [](Program& p, QtUserInterface& ui) { LoadRulesBClick(p, ui); });
  OnClick(Button::SaveRulesB, [](Program& p, QtUserInterface& ui) { SaveRulesBClick(p, ui); });
  OnClick(Button::TestRulesB, [](Program& p, QtUserInterface& ui) { TestRulesBClick(p, ui); });
  OnClick(Button::LearnRulesB, [](Program& p, QtUserInterface& ui) { LearnRulesBClick(p, ui); });
  OnClick(Button::StopLearningB, [](Program& p, QtUserInterface&) { StopLearningBClick(p); });
  connect(CrossValidate1, &QAction::triggered, this, [this] {
    ui_.RunHandler("CrossValidate1Click", [this] { CrossValidate1Click(p_, ui_, this); });
  });
  connect(Control(Button::ExitB), &QPushButton::clicked, this,
          [this] { ui_.RunHandler("ExitBClick", [this] { ExitBClick(); }); });

  // Every change of a parameter edit's text, keystroke by keystroke, and every
  // click of CheckBox1 reads the parameters again.
  OnParameterChange(this, [this](const std::string& handler) {
    ui_.RunHandler(handler.c_str(), [this] { ParameterChanged(p_, ui_); });
  });

  connect(Help1, &QAction::triggered, this,
          [this] { ui_.RunHandler("Help1Click", [this] { Help1Click(); }); });

  ui_.OnLearningFinished = [this] { FinishLearning(p_, ui_); };
  ui_.OnProgramEnd = [this] { EndApplication(); };
}

void TGeSeCo::Help1Click() {
  TAbout about(ui_, this);
  about.NaamL->setText(QStringLiteral("Genetic Algorithm"));
  about.AfkortingL->setText(QStringLiteral("(Ortolan)"));
  about.exec();
}

void TGeSeCo::WaitForLearning() {
  if (!LearningActive(p_)) return;
  // The worker may be inside a call that waits for this thread, and it says
  // that it has finished through an event: keep serving events. The ticker
  // wakes the wait so the loop sees the end.
  QTimer ticker;
  ticker.start(10);
  while (LearningActive(p_))
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void TGeSeCo::ExitBClick() {
  if (closing_ || ending_) return;
  closing_ = true;
  // 1 - A learning run stops after its current generation; its last lines still
  // reach the run log and the panes.
  RequestExit(p_);
  WaitForLearning();
  // 2 - The run log is closed; when that fails the program goes on, and a later
  // run is not stopped by this Exit.
  if (!::ExitBClick(p_, ui_)) {
    p_.Learning.ExitRequested = false;
    closing_ = false;
    return;
  }
  // 3 - The application ends.
  ending_ = true;
  if (QuitApplication) QuitApplication();
}

void TGeSeCo::EndApplication() {
  if (ending_) return;
  closing_ = true;
  RequestExit(p_);
  WaitForLearning();
  ::ExitBClick(p_, ui_);
  ending_ = true;
  if (QuitApplication) QuitApplication();
}

void TGeSeCo::closeEvent(QCloseEvent* event) {
  if (ending_) {
    event->accept();
    return;
  }
  // The window stays until the application ends, or for good when Exit fails.
  event->ignore();
  // While a modal window is open it has to be answered first, as it would
  // have to be before "Exit" could be pressed.
  if (QApplication::activeModalWidget()) return;
  ui_.RunHandler("ExitBClick", [this] { ExitBClick(); });
}
