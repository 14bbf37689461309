#include "gui/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <string>

#include "base/conversions.h"
#include "base/run_parameters.h"
#include "gui/about_box.h"
#include "gui/cv_dialog.h"
#include "gui/form_support.h"
#include "gui/import_dialog.h"
#include "gui/learning_curve.h"
#include "gui/qt_user_interface.h"
#include "gui/rule_table.h"
#include "program/learning_run.h"
#include "program/load_command.h"
#include "program/program.h"
#include "program/rule_commands.h"
#include "program/tool_commands.h"

namespace {

void ShowTool(QWidget* window) {
  window->show();
  window->raise();
  window->activateWindow();
}

// The share `part` (0 none, 1 the half, 2 the other half, 3 all) of `extra`.
int Share(int part, int extra) {
  switch (part) {
    case 1: return extra / 2;
    case 2: return extra - extra / 2;
    case 3: return extra;
    default: return 0;
  }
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
  BuildControls(Form::Main, client);
  BuildMenu();
  LearningCurve = new TLearningCurve(ui_.Pictures(), this);
  RuleTable = new TRuleTable(ui_.Pictures(), this);

  // Left column, right column (the rule set and the population panes), and
  // the bottom row; the parameter column keeps its place.
  const struct {
    const char* Name;
    int X, Y, Width, Height;
  } anchors[] = {
      {"Memo2", 0, 0, 1, 3},
      {"LearnRulesB", 0, 3, 0, 0},
      {"StopLearningB", 0, 3, 0, 0},
      {"TestRulesB", 0, 3, 0, 0},
      {"ExitB", 3, 3, 0, 0},
      {"CheckBox1", 1, 0, 0, 0},
      {"Edit9", 1, 0, 0, 0},
      {"ShowRulesCB", 1, 0, 0, 0},
      {"Label11", 3, 0, 0, 0},
      {"Edit10", 3, 0, 0, 0},
      {"Memo3", 1, 0, 2, 1},
      {"ShowPopCB", 1, 1, 0, 0},
      {"TraceClassificationCB", 3, 1, 0, 0},
      {"Memo1", 1, 1, 2, 2},
  };
  for (const auto& a : anchors) {
    auto* control = client->findChild<QWidget*>(QLatin1String(a.Name));
    if (control) anchors_.push_back({control, control->geometry(), a.X, a.Y, a.Width, a.Height});
  }
  SetOuterGeometry(this, QPoint(292, 128), QSize(695, 519), true);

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
  View1 = bar->addMenu(QStringLiteral("&View"));
  View1->setObjectName(QStringLiteral("View1"));
  LearningCurve1 = View1->addAction(QStringLiteral("&Learning curve"));
  LearningCurve1->setObjectName(QStringLiteral("LearningCurve1"));
  RuleTable1 = View1->addAction(QStringLiteral("&Rule table"));
  RuleTable1->setObjectName(QStringLiteral("RuleTable1"));
  Help1 = bar->addAction(QStringLiteral("&About"));
  Help1->setObjectName(QStringLiteral("Help1"));
  Tools1 = new QMenu(QStringLiteral("&Tools"), bar);
  Tools1->setObjectName(QStringLiteral("Tools1"));
  bar->insertMenu(Help1, Tools1);
  ImportMaterial1 = Tools1->addAction(QStringLiteral("&Import material..."));
  ImportMaterial1->setObjectName(QStringLiteral("ImportMaterial1"));
  RuleReport1 = Tools1->addAction(QStringLiteral("&Rule report..."));
  RuleReport1->setObjectName(QStringLiteral("RuleReport1"));
  ClassifyCases1 = Tools1->addAction(QStringLiteral("&Classify cases..."));
  ClassifyCases1->setObjectName(QStringLiteral("ClassifyCases1"));
  CrossValidate1 = Tools1->addAction(QStringLiteral("&Cross-validate..."));
  CrossValidate1->setObjectName(QStringLiteral("CrossValidate1"));
}

std::optional<ReportFormat> TGeSeCo::AskReportFormat() {
  const QStringList formats = {QStringLiteral("text"), QStringLiteral("csv"),
                               QStringLiteral("json")};
  bool ok = false;
  const QString chosen = QInputDialog::getItem(
      this, QStringLiteral("Rule report"),
      QStringLiteral("The report of the rules is written beside the material, in the format:"),
      formats, 0, false, &ok);
  if (!ok) return std::nullopt;
  return ReportFormatNamed(chosen.toStdString());
}

std::string TGeSeCo::AskCasesFile() {
  const QString folder = QFileInfo(QString::fromStdString(p_.Material.Stem)).absolutePath();
  return QFileDialog::getOpenFileName(this, QStringLiteral("Classify cases"),
                                      p_.Material.Stem.empty() ? QString() : folder)
      .toStdString();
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

  ChooseReportFormat = [this] { return AskReportFormat(); };
  ChooseCasesFile = [this] { return AskCasesFile(); };
  connect(ImportMaterial1, &QAction::triggered, this, [this] {
    ui_.RunHandler("ImportMaterialClick", [this] { ImportMaterialClick(this, p_, ui_); });
  });
  connect(RuleReport1, &QAction::triggered, this, [this] {
    ui_.RunHandler("RuleReport1Click", [this] {
      // Refused during a run before the dialog opens.
      if (RefusedWhileLearning(p_, ui_, "Rule report")) return;
      if (const auto format = ChooseReportFormat()) RuleReportCommand(p_, ui_, *format);
    });
  });
  connect(ClassifyCases1, &QAction::triggered, this, [this] {
    ui_.RunHandler("ClassifyCases1Click", [this] {
      if (RefusedWhileLearning(p_, ui_, "Classify cases")) return;
      ClassifyCasesCommand(p_, ui_, ChooseCasesFile());
    });
  });
  connect(Help1, &QAction::triggered, this,
          [this] { ui_.RunHandler("Help1Click", [this] { Help1Click(); }); });
  connect(LearningCurve1, &QAction::triggered, this, [this] { ShowTool(LearningCurve); });
  connect(RuleTable1, &QAction::triggered, this, [this] { ShowTool(RuleTable); });
  connect(Control(Edit::NPopElementsE), &QLineEdit::textChanged, this,
          [this] { MarkPopulationSize(); });

  ui_.OnLearningFinished = [this] { FinishLearning(p_, ui_); };
  ui_.OnProgramEnd = [this] { EndApplication(); };
}

void TGeSeCo::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  Reflow();
}

void TGeSeCo::Reflow() {
  // The minimum size is the designed one (the frame taken off).
  const int dx = std::max(0, width() - minimumWidth());
  const int dy = std::max(0, height() - minimumHeight());
  for (const Anchor& a : anchors_) {
    const QRect& r = a.Designed;
    a.Control->setGeometry(r.x() + Share(a.X, dx), r.y() + Share(a.Y, dy),
                           r.width() + Share(a.Width, dx), r.height() + Share(a.Height, dy));
  }
}

void TGeSeCo::MarkPopulationSize() {
  QLineEdit* edit = Control(Edit::NPopElementsE);
  int32_t size = 0;
  const bool outside = TryStrToInt(ToCore(edit->text()), size) && !PopSizeFits(size);
  if (outside == edit->property("outOfRange").toBool()) return;
  edit->setProperty("outOfRange", outside);
  // A style sheet set and taken away again would leave the application's
  // font on the edit instead of the form's.
  const QFont font = edit->font();
  edit->setStyleSheet(outside ? QStringLiteral("QLineEdit { border: 2px solid #d00000; }")
                              : QString());
  edit->setFont(font);
  edit->setToolTip(outside ? FromCore(PopSizeLimits() + ".")
                           : QString::fromLatin1(RowOf(Edit::NPopElementsE).Hint));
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
