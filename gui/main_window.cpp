#include "gui/main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "gui/about_box.h"
#include "gui/form_support.h"
#include "gui/qt_user_interface.h"
#include "program/learning_run.h"
#include "program/load_command.h"
#include "program/program.h"
#include "program/rule_commands.h"

namespace {

QString L1(const char* text) {
  return QString::fromLatin1(text);
}

QPushButton* MakeButton(QWidget* parent, const char* name, QRect geometry, const char* caption) {
  auto* button = new QPushButton(L1(caption), parent);
  button->setObjectName(L1(name));
  button->setGeometry(geometry);
  return button;
}

// A label sized to its caption, as the form's labels are.
QLabel* MakeLabel(QWidget* parent, const char* name, QPoint pos, const char* caption) {
  auto* label = new QLabel(L1(caption), parent);
  label->setObjectName(L1(name));
  label->move(pos);
  label->adjustSize();
  return label;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, QRect geometry, Edit edit) {
  auto* line = new QLineEdit(L1(InitialText(edit)), parent);
  line->setObjectName(L1(name));
  line->setGeometry(geometry);
  return line;
}

QCheckBox* MakeCheckBox(QWidget* parent, const char* name, QRect geometry, const char* caption) {
  auto* box = new QCheckBox(L1(caption), parent);
  box->setObjectName(L1(name));
  box->setGeometry(geometry);
  return box;
}

QPlainTextEdit* MakeMemo(QWidget* parent, const char* name, QRect geometry) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setObjectName(L1(name));
  memo->setGeometry(geometry);
  memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  return memo;
}

}  // namespace

TGeSeCo::TGeSeCo(Program& p, QtUserInterface& ui)
    : QuitApplication([] { QCoreApplication::exit(0); }), p_(p), ui_(ui) {
  setObjectName(QStringLiteral("GeSeCo"));
  setWindowTitle(QStringLiteral("Genetic Algorithm (Ortolan) to learn a set of rules v1.06"));
  setFont(FormFont(QStringLiteral("MS Sans Serif"), 11));

  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("GeSeCoClient"));
  setCentralWidget(client);
  BuildControls(client);
  BuildMenu();
  SetOuterGeometry(this, QPoint(292, 128), QSize(695, 519));

  ui_.AttachMainWindow(this);
  ui_.Attach(Memo::Memo1, Memo1);
  ui_.Attach(Memo::Memo2, Memo2);
  ui_.Attach(Memo::Memo3, Memo3);
  ui_.Attach(Edit::Edit7, Edit7);
  ui_.Attach(Edit::Edit9, Edit9);
  ui_.Attach(Edit::Edit10, Edit10);
  ui_.Attach(Edit::Edit12, Edit12);
  ui_.Attach(Edit::StemFileE, StemFileE);
  ui_.Attach(Edit::RandomSeedE, RandomSeedE);
  ui_.Attach(Edit::BitStringChanceE, BitStringChanceE);
  ui_.Attach(Edit::NPopElementsE, NPopElementsE);
  ui_.Attach(Edit::MaxGenerationsE, MaxGenerationsE);
  ui_.Attach(Edit::PatientFactorE, PatientFactorE);
  ui_.Attach(Edit::CoveringWeightE, CoveringWeightE);
  ui_.Attach(Edit::RuleRelThresholdE, RuleRelThresholdE);
  ui_.Attach(Edit::MinCoveringE, MinCoveringE);
  ui_.Attach(Button::LearnRulesB, LearnRulesB);
  ui_.Attach(Button::LoadRulesB, LoadRulesB);
  ui_.Attach(Button::SaveRulesB, SaveRulesB);
  ui_.Attach(CheckBox::CheckBox1, CheckBox1);
  ui_.Attach(CheckBox::ShowRulesCB, ShowRulesCB);
  ui_.Attach(CheckBox::ShowPopCB, ShowPopCB);
  ui_.Attach(CheckBox::TraceClassificationCB, TraceClassificationCB);
  ui_.AttachFileDialog(FileDialog::MainOpenDialog1, this, OpenDialog1Filter);

  ConnectHandlers();
}

TGeSeCo::~TGeSeCo() {
  ui_.OnLearningFinished = nullptr;
  ui_.OnProgramEnd = nullptr;
}

void TGeSeCo::BuildControls(QWidget* client) {
  GroupBox1 = new QGroupBox(QStringLiteral("Material"), client);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  GroupBox1->setGeometry(8, 0, 217, 129);
  LoadNamesB = MakeButton(GroupBox1, "LoadNamesB", {8, 16, 97, 25}, "Load C45 Material");
  LoadNamesB->setToolTip(QStringLiteral("load the features and the possible values"));
  LoadRulesB = MakeButton(GroupBox1, "LoadRulesB", {112, 16, 97, 25}, "Load rules");
  SaveRulesB = MakeButton(GroupBox1, "SaveRulesB", {112, 48, 97, 25}, "Save rules");
  Label1 = MakeLabel(GroupBox1, "Label1", {8, 80}, "Pathname + stem .log, .rls and .bst file:");
  StemFileE = MakeEdit(GroupBox1, "StemFileE", {8, 100, 201, 21}, Edit::StemFileE);

  Label9 = MakeLabel(client, "Label9", {8, 136}, "Progress");
  Edit12 = MakeEdit(client, "Edit12", {8, 152, 105, 21}, Edit::Edit12);
  Label8 = MakeLabel(client, "Label8", {128, 136}, "Memory in Use");
  Edit7 = MakeEdit(client, "Edit7", {128, 152, 97, 21}, Edit::Edit7);

  Seed = MakeLabel(client, "Seed", {240, 8}, "Randomize seed");
  RandomSeedE = MakeEdit(client, "RandomSeedE", {344, 8, 57, 21}, Edit::RandomSeedE);
  Label5 = MakeLabel(client, "Label5", {240, 32}, "BitString 1 chance");
  BitStringChanceE =
      MakeEdit(client, "BitStringChanceE", {344, 32, 57, 21}, Edit::BitStringChanceE);
  Label2 = MakeLabel(client, "Label2", {240, 56}, "# Pop elements");
  NPopElementsE = MakeEdit(client, "NPopElementsE", {344, 56, 57, 21}, Edit::NPopElementsE);
  Label3 = MakeLabel(client, "Label3", {240, 80}, "Max generations");
  MaxGenerationsE = MakeEdit(client, "MaxGenerationsE", {344, 80, 57, 21}, Edit::MaxGenerationsE);
  Label4 = MakeLabel(client, "Label4", {240, 104}, "Patience factor");
  PatientFactorE = MakeEdit(client, "PatientFactorE", {344, 104, 57, 21}, Edit::PatientFactorE);
  Label10 = MakeLabel(client, "Label10", {240, 128}, "Covering weight");
  Label10->setEnabled(false);
  CoveringWeightE = MakeEdit(client, "CoveringWeightE", {344, 128, 57, 21}, Edit::CoveringWeightE);
  CoveringWeightE->setEnabled(false);
  Label6 = MakeLabel(client, "Label6", {240, 152}, "Minimum fitness");
  RuleRelThresholdE =
      MakeEdit(client, "RuleRelThresholdE", {344, 152, 57, 21}, Edit::RuleRelThresholdE);
  Label7 = MakeLabel(client, "Label7", {240, 176}, "Minimum covering");
  MinCoveringE = MakeEdit(client, "MinCoveringE", {344, 176, 57, 21}, Edit::MinCoveringE);

  CheckBox1 = MakeCheckBox(client, "CheckBox1", {416, 16, 121, 17}, "Use default rule P=");
  Edit9 = MakeEdit(client, "Edit9", {536, 8, 33, 21}, Edit::Edit9);
  ShowRulesCB = MakeCheckBox(client, "ShowRulesCB", {416, 32, 97, 17}, "Show rules");
  Label11 = MakeLabel(client, "Label11", {600, 32}, "#Rules");
  Edit10 = MakeEdit(client, "Edit10", {640, 24, 41, 21}, Edit::Edit10);
  Memo3 = MakeMemo(client, "Memo3", {416, 48, 265, 161});
  ShowPopCB = MakeCheckBox(client, "ShowPopCB", {416, 216, 113, 17}, "Show population");
  TraceClassificationCB =
      MakeCheckBox(client, "TraceClassificationCB", {568, 216, 113, 17}, "Log classification");
  Memo1 = MakeMemo(client, "Memo1", {416, 232, 265, 201});
  Memo2 = MakeMemo(client, "Memo2", {8, 208, 393, 225});

  LearnRulesB = MakeButton(client, "LearnRulesB", {8, 440, 89, 25}, "Learn rules");
  StopLearningB = MakeButton(client, "StopLearningB", {104, 440, 89, 25}, "Stop learning");
  TestRulesB = MakeButton(client, "TestRulesB", {200, 440, 89, 25}, "Test rules");
  ExitB = MakeButton(client, "ExitB", {600, 440, 81, 25}, "Exit");
  const QFont commandFont = FormFont(QStringLiteral("Arial"), 13, true);
  for (QPushButton* command : {LearnRulesB, StopLearningB, TestRulesB, ExitB})
    command->setFont(commandFont);

  LearnRulesB->setEnabled(InitiallyEnabled(Button::LearnRulesB));
  LoadRulesB->setEnabled(InitiallyEnabled(Button::LoadRulesB));
  SaveRulesB->setEnabled(InitiallyEnabled(Button::SaveRulesB));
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
  Help1 = bar->addAction(QStringLiteral("&About"));
  Help1->setObjectName(QStringLiteral("Help1"));
}

void TGeSeCo::OnClick(QPushButton* button, const char* name,
                      void (*handler)(Program&, QtUserInterface&)) {
  connect(button, &QPushButton::clicked, this,
          [this, name, handler] { ui_.RunHandler(name, [this, handler] { handler(p_, ui_); }); });
}

void TGeSeCo::ConnectHandlers() {
  OnClick(LoadNamesB, "LoadNamesBClick",
          [](Program& p, QtUserInterface& ui) { LoadNamesBClick(p, ui); });
  OnClick(LoadRulesB, "LoadRulesBClick",
          [](Program& p, QtUserInterface& ui) { LoadRulesBClick(p, ui); });
  OnClick(SaveRulesB, "SaveRulesBClick",
          [](Program& p, QtUserInterface& ui) { SaveRulesBClick(p, ui); });
  OnClick(TestRulesB, "TestRulesBClick",
          [](Program& p, QtUserInterface& ui) { TestRulesBClick(p, ui); });
  OnClick(LearnRulesB, "LearnRulesBClick",
          [](Program& p, QtUserInterface& ui) { LearnRulesBClick(p, ui); });
  OnClick(StopLearningB, "StopLearningBClick",
          [](Program& p, QtUserInterface&) { StopLearningBClick(p); });
  connect(ExitB, &QPushButton::clicked, this,
          [this] { ui_.RunHandler("ExitBClick", [this] { ExitBClick(); }); });

  // Every change of a parameter edit's text, keystroke by keystroke, and every
  // click of CheckBox1 reads the parameters again.
  const auto parameterChanged = [this](const char* name) {
    return [this, name] { ui_.RunHandler(name, [this] { ParameterChanged(p_, ui_); }); };
  };
  const std::pair<QLineEdit*, const char*> parameterEdits[] = {
      {RandomSeedE, "RandomSeedEChange"},
      {BitStringChanceE, "BitStringChanceEChange"},
      {NPopElementsE, "NPopElementsEChange"},
      {MaxGenerationsE, "MaxGenerationsEChange"},
      {PatientFactorE, "PatientFactorEChange"},
      {CoveringWeightE, "CoveringWeightEChange"},
      {RuleRelThresholdE, "RuleRelThresholdEChange"},
      {MinCoveringE, "MinCoveringEChange"},
  };
  for (const auto& [edit, name] : parameterEdits)
    connect(edit, &QLineEdit::textChanged, this, parameterChanged(name));
  connect(CheckBox1, &QCheckBox::clicked, this, parameterChanged("CheckBox1Click"));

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
