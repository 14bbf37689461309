/*
 * Builds the main window and ties buttons, menu items, parameter edits and dropped files to the
 * core's commands on one shared Program. A button and its menu item run the same body through
 * Command, which calls it at the boundary, notices a run that has begun and refreshes what is
 * enabled. A learning run works on in its own thread; its end comes back through a callback of the
 * user interface object. Parameter errors are collected while the edits are read and shown as
 * frames on the edits where possible. Controls must exist before the menu is connected to them,
 * and leaving waits for the worker before the run log is closed.
 */
#include "gui/main_window.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <string>

#include "base/conversions.h"
#include "base/run_log.h"
#include "base/run_parameters.h"
#include "gui/about_box.h"
#include "gui/cv_dialog.h"
#include "gui/form_support.h"
#include "gui/help_page.h"
#include "gui/import_dialog.h"
#include "gui/learning_curve.h"
#include "gui/parameter_check.h"
#include "gui/result_windows.h"
#include "gui/rule_table.h"
#include "gui/run_status.h"
#include "program/case_classification.h"
#include "program/learning_run.h"
#include "program/load_command.h"
#include "program/material_source.h"
#include "program/program.h"
#include "program/rule_commands.h"
#include "program/tool_commands.h"
#include "ruleset/evaluation.h"

namespace {

// The rows of classified cases shown; Save writes them all.
constexpr int CasesShown = 200;

// The share `part` (0 none, 1 the half, 2 the other half, 3 all) of `extra`.
int Share(int part, int extra) {
  // Parts 1 and 2 add up to the whole even when it is odd: of 5 spare pixels part 1 takes 2 and
  // part 2 takes 3, so two panes that share the room leave no gap.
  switch (part) {
    case 1: return extra / 2;
    case 2: return extra - extra / 2;
    case 3: return extra;
    default: return 0;
  }
}

// Keeps a menu item enabled exactly when its button is.
class EnabledWithButton : public QObject {
 public:
  // The filter is a child of the item and is deleted with it, so nobody has to keep a pointer to
  // it. The state is copied once here because the filter sees only later changes of the button.
  EnabledWithButton(QPushButton* button, QAction* item) : QObject(item), item_(item) {
    item->setEnabled(button->isEnabled());
    button->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Qt sends this event after the state has changed, so isEnabled() already gives the new value.
    if (event->type() == QEvent::EnabledChange)
      item_->setEnabled(static_cast<QWidget*>(watched)->isEnabled());
    // False passes the event on to the button, which still has to handle it to repaint itself.
    return false;
  }

 private:
  QAction* item_;
};

QAction* Item(QMenu* menu, const char* name, const char* text,
              const QKeySequence& keys = QKeySequence()) {
  QAction* item = menu->addAction(QString::fromLatin1(text));
  item->setObjectName(QString::fromLatin1(name));
  if (!keys.isEmpty()) item->setShortcut(keys);
  return item;
}

QMenu* Menu(QMenuBar* bar, const char* name, const char* text) {
  QMenu* menu = bar->addMenu(QString::fromLatin1(text));
  menu->setObjectName(QString::fromLatin1(name));
  return menu;
}

// Gives a path as the bytes the file system uses, the form in which the core takes file names;
// QFile::decodeName is the way back, used below for names that are shown.
std::string Bytes(const QString& path) {
  const QByteArray bytes = QFile::encodeName(path);
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

}  // namespace

// The order matters: the controls come first, because the anchors, the focus order and the
// handlers look them up; then the menu, because ConnectHandlers and UpdateCommands use its
// actions. Both `p` and `ui` are kept by reference and must outlive the window.
TGeSeCo::TGeSeCo(Program& p, QtUserInterface& ui)
    : QuitApplication([] { QCoreApplication::exit(0); }), p_(p), ui_(ui) {
  setObjectName(QStringLiteral("GeSeCo"));
  setWindowTitle(QStringLiteral("Genetic Algorithm (Ortolan) to learn a set of rules v1.06"));
  setFont(FormFont(QStringLiteral("MS Sans Serif"), 11));
  setAcceptDrops(true);

  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("GeSeCoClient"));
  setCentralWidget(client);
  BuildControls(Form::Main, client);
  BuildMenu();
  LearningCurve = new TLearningCurve(ui_.Pictures(), this);
  RuleTable = new TRuleTable(ui_.Pictures(), this);
  EvaluationView = new TEvaluationView(this);
  ReportWindow = new TResultWindow(QStringLiteral("ReportWindow"), this);
  ReportWindow->setWindowTitle(QStringLiteral("Rule report"));
  CasesWindow = new TResultWindow(QStringLiteral("CasesWindow"), this);
  CasesWindow->setWindowTitle(QStringLiteral("Classified cases"));
  statusBar()->setObjectName(QStringLiteral("StatusBar"));
  RunStatus = new TRunStatus(ui_.Pictures(), statusBar());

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
  // The geometry is recorded before the window gets its size, while each control still sits where
  // the form's design puts it. Reflow works from these rectangles. A name without a control is
  // skipped.
  for (const auto& a : anchors) {
    auto* control = client->findChild<QWidget*>(QLatin1String(a.Name));
    if (control) anchors_.push_back({control, control->geometry(), a.X, a.Y, a.Width, a.Height});
  }
  // The designed client area, and the status bar below it.
  SetOuterGeometry(this, QPoint(292, 128), QSize(695, 519 + statusBar()->sizeHint().height()),
                   true);

  ui_.AttachMainWindow(this);
  AttachControls(ui_, this);
  SetFocusOrder();

  ConnectHandlers();
  // Run once by hand, since no command has yet run to bring the enabled states in line with the
  // rule set.
  UpdateCommands();
}

// Both callbacks capture this window, while the user interface object lives longer. Cleared here,
// a late call cannot reach a destroyed window.
TGeSeCo::~TGeSeCo() {
  ui_.OnLearningFinished = nullptr;
  ui_.OnProgramEnd = nullptr;
}

void TGeSeCo::BuildMenu() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("MainMenu1"));
  File1 = Menu(bar, "File1", "&File");
  LoadC45material1 = Item(File1, "LoadC45material1", "load &C45 material", QKeySequence::Open);
  LoadOldruleset1 = Item(File1, "LoadOldruleset1", "load &Old rule set");
  Saverules1 = Item(File1, "Saverules1", "&Save rules", QKeySequence::Save);
  File1->addSeparator();
  // Some platforms give no standard key to quit: Ctrl+Q then, as most do.
  const QKeySequence quit(QKeySequence::Quit);
  Exit1 = Item(File1, "Exit1", "&Exit", quit.isEmpty() ? QKeySequence(Qt::CTRL | Qt::Key_Q) : quit);
  View1 = Menu(bar, "View1", "&View");
  LearningCurve1 = Item(View1, "LearningCurve1", "&Learning curve");
  RuleTable1 = Item(View1, "RuleTable1", "&Rule table");
  Evaluation1 = Item(View1, "Evaluation1", "&Evaluation");
  View1->addSeparator();
  StatusBar1 = Item(View1, "StatusBar1", "&Status bar");
  StatusBar1->setCheckable(true);
  StatusBar1->setChecked(true);
  Rules1 = Menu(bar, "Rules1", "&Rules");
  LearnRules1 = Item(Rules1, "LearnRules1", "&Learn rules", QKeySequence(Qt::Key_F5));
  StopLearning1 =
      Item(Rules1, "StopLearning1", "&Stop learning", QKeySequence(Qt::SHIFT | Qt::Key_F5));
  TestRules1 = Item(Rules1, "TestRules1", "&Test rules", QKeySequence(Qt::CTRL | Qt::Key_T));
  Rules1->addSeparator();
  ClearRules1 = Item(Rules1, "ClearRules1", "&Clear rules");
  Learner1 = Menu(bar, "Learner1", "L&earner");
  // A QMenu does not show the tooltips of its actions by default; without this the hints on when
  // an option is taken would stay hidden.
  Learner1->setToolTipsVisible(true);
  CoveringStart1 = Item(Learner1, "CoveringStart1", "Start rules from &uncovered examples");
  LaplaceFitness1 = Item(Learner1, "LaplaceFitness1", "&Laplace fitness");
  CoverShare1 = Item(Learner1, "CoverShare1", "Minimum covering as a &share of the uncovered...");
  for (QAction* option : {CoveringStart1, LaplaceFitness1, CoverShare1}) {
    option->setCheckable(true);
    option->setToolTip(QStringLiteral("Taken by the next learning run"));
  }
  Learner1->addSeparator();
  WidthCuts1 = Item(Learner1, "WidthCuts1", "Continuous features in equal &widths");
  FrequencyCuts1 = Item(Learner1, "FrequencyCuts1", "Continuous features in equal &frequencies");
  MdlCuts1 = Item(Learner1, "MdlCuts1", "Continuous features cut by the &classes (MDL)");
  // An action group is exclusive by default: checking one of the three cuts unchecks the other
  // two.
  auto* cuts = new QActionGroup(Learner1);
  for (QAction* option : {WidthCuts1, FrequencyCuts1, MdlCuts1}) {
    option->setCheckable(true);
    option->setToolTip(QStringLiteral("Taken by the next load of material"));
    cuts->addAction(option);
  }
  // Sets the mark only. The handlers of these items listen to triggered, which setChecked does not
  // emit, so p_.Options.Discretise is not written here.
  WidthCuts1->setChecked(true);
  Tools1 = Menu(bar, "Tools1", "&Tools");
  ImportMaterial1 = Item(Tools1, "ImportMaterial1", "&Import material...");
  RuleReport1 = Item(Tools1, "RuleReport1", "&Rule report...");
  ClassifyCases1 = Item(Tools1, "ClassifyCases1", "&Classify cases...");
  CrossValidate1 = Item(Tools1, "CrossValidate1", "Cross-&validate...");
  HelpMenu1 = Menu(bar, "HelpMenu1", "&Help");
  UsingIt1 = Item(HelpMenu1, "UsingIt1", "&Using geseco", QKeySequence::HelpContents);
  // Added to the bar itself and not to a menu, so one click on it opens the About box.
  Help1 = bar->addAction(QStringLiteral("&About"));
  Help1->setObjectName(QStringLiteral("Help1"));
}

void TGeSeCo::SetFocusOrder() {
  // The way a load, the parameters and a run are taken: the commands that
  // read material, the parameters and their check boxes in the order of the
  // form, the run's commands, the panes, Exit. The edits the program writes
  // are skipped.
  const char* const order[] = {
      "LoadNamesB",
      "LoadRulesB",
      "SaveRulesB",
      "RandomSeedE",
      "BitStringChanceE",
      "NPopElementsE",
      "MaxGenerationsE",
      "PatientFactorE",
      "CoveringWeightE",
      "RuleRelThresholdE",
      "MinCoveringE",
      "CheckBox1",
      "ShowRulesCB",
      "ShowPopCB",
      "TraceClassificationCB",
      "LearnRulesB",
      "StopLearningB",
      "TestRulesB",
      "Memo2",
      "Memo3",
      "Memo1",
      "ExitB",
  };
  QWidget* previous = nullptr;
  for (const char* name : order) {
    auto* control = centralWidget()->findChild<QWidget*>(QLatin1String(name));
    // A missing control does not break the chain: `previous` stays, and the next control found
    // follows it directly. Without StopLearningB, for example, Tab would go from LearnRulesB to
    // TestRulesB.
    if (!control) continue;
    if (previous) setTabOrder(previous, control);
    previous = control;
  }
}

std::optional<ReportFormat> TGeSeCo::AskReportFormat() {
  const QStringList formats = {QStringLiteral("text"), QStringLiteral("csv"),
                               QStringLiteral("json")};
  bool ok = false;
  // The list is not editable, so the answer is one of the three names above; Cancel is told apart
  // by `ok`, not by the text.
  const QString chosen = QInputDialog::getItem(
      this, QStringLiteral("Rule report"),
      QStringLiteral("The report of the rules is written beside the material, in the format:"),
      formats, 0, false, &ok);
  if (!ok) return std::nullopt;
  return ReportFormatNamed(chosen.toStdString());
}

std::optional<double> TGeSeCo::AskCoverShare() {
  bool ok = false;
  // The dialog starts at 0.01 and takes 0.001 to 1 with three decimals, so 0, which stands for the
  // option being off, cannot be entered.
  const double share = QInputDialog::getDouble(
      this, QStringLiteral("Minimum covering"),
      QStringLiteral("Each search's minimum covering is this share of the learning examples\n"
                     "not yet covered (at least 1):"),
      0.01, 0.001, 1, 3, &ok);
  if (!ok) return std::nullopt;
  return share;
}

std::string TGeSeCo::AskCasesFile() {
  // The dialog opens in the folder of the loaded material. Without material the stem is empty and
  // no folder is passed on. Cancel gives an empty string, which the caller takes as no choice.
  const QString folder = QFileInfo(QString::fromStdString(p_.Material.Stem)).absolutePath();
  return QFileDialog::getOpenFileName(this, QStringLiteral("Classify cases"),
                                      p_.Material.Stem.empty() ? QString() : folder)
      .toStdString();
}

// Commands that can start a run or change the rule set go through here. The start is found by
// comparing: a worker is active though running_ is still false. A command given during a run
// therefore does not start the status display again.
void TGeSeCo::Command(const char* name, const std::function<void()>& body) {
  ui_.RunHandler(name, body);
  if (!running_ && LearningActive(p_)) RunBegan();
  UpdateCommands();
}

void TGeSeCo::OnClick(Button button, QAction* item, std::function<void()> body) {
  // The lambda outlives this call, so it owns the body and keeps the name as a std::string; the
  // pointer given to Command stays valid while the command runs.
  auto run = [this, body = std::move(body), name = std::string(ControlName(button)) + "Click"] {
    Command(name.c_str(), body);
  };
  connect(Control(button), &QPushButton::clicked, this, run);
  if (!item) return;
  // Not leaked: the constructor makes the item its parent.
  new EnabledWithButton(Control(button), item);
  connect(item, &QAction::triggered, this, run);
}

void TGeSeCo::ConnectHandlers() {
  OnClick(Button::LoadNamesB, LoadC45material1, [this] { LoadNamesBClick(p_, ui_); });
  OnClick(Button::LoadRulesB, LoadOldruleset1, [this] { LoadRulesBClick(p_, ui_); });
  OnClick(Button::SaveRulesB, Saverules1, [this] { SaveRulesBClick(p_, ui_); });
  OnClick(Button::TestRulesB, TestRules1, [this] { TestRulesClick(); });
  OnClick(Button::LearnRulesB, LearnRules1, [this] { LearnRulesClick(); });
  OnClick(Button::StopLearningB, StopLearning1, [this] {
    // Noted before the stop is passed on, while the run still counts as active. A press without a
    // run leaves the flag alone, and a second press does not clear it; RunBegan does that for the
    // next run.
    stopPressed_ = stopPressed_ || LearningActive(p_);
    StopLearningBClick(p_);
  });
  OnClick(Button::ExitB, Exit1, [this] { ExitBClick(); });
  // This command has no button, so it is connected to Command directly instead of through OnClick.
  connect(ClearRules1, &QAction::triggered, this,
          [this] { Command("ClearRulesClick", [this] { ClearRulesClick(); }); });
  connect(CrossValidate1, &QAction::triggered, this,
          [this] { Command("CrossValidate1Click", [this] { CrossValidateClick(); }); });

  // Every change of a parameter edit's text, keystroke by keystroke, and every
  // click of CheckBox1 reads the parameters again.
  OnParameterChange(this, [this](const std::string& handler) {
    // Goes through RunHandler and not Command, so the enabled states are not worked out again at
    // every keystroke.
    ui_.RunHandler(handler.c_str(), [this] { ReadParameters(); });
  });

  ChooseReportFormat = [this] { return AskReportFormat(); };
  ChooseCasesFile = [this] { return AskCasesFile(); };
  ConnectLearnerMenu();
  connect(ImportMaterial1, &QAction::triggered, this, [this] {
    Command("ImportMaterialClick", [this] { ImportMaterialClick(this, p_, ui_); });
  });
  connect(RuleReport1, &QAction::triggered, this,
          [this] { Command("RuleReport1Click", [this] { RuleReportClick(); }); });
  connect(ClassifyCases1, &QAction::triggered, this,
          [this] { Command("ClassifyCases1Click", [this] { ClassifyCasesClick(); }); });
  connect(Help1, &QAction::triggered, this,
          [this] { ui_.RunHandler("Help1Click", [this] { Help1Click(); }); });
  // HelpPage() is called inside the lambda, so the page is built at the first request and not
  // while the window is set up.
  connect(UsingIt1, &QAction::triggered, this, [this] { ShowBeside(HelpPage()); });
  connect(LearningCurve1, &QAction::triggered, this, [this] { ShowBeside(LearningCurve); });
  connect(RuleTable1, &QAction::triggered, this, [this] { ShowBeside(RuleTable); });
  connect(Evaluation1, &QAction::triggered, this, [this] { ShowBeside(EvaluationView); });
  connect(StatusBar1, &QAction::toggled, statusBar(), &QWidget::setVisible);

  // FinishLearning comes first, so that RunFinished updates the commands from the state it leaves.
  // Its boxes are held like those of a parameter reading, and the edits are marked again
  // afterwards.
  ui_.OnLearningFinished = [this] {
    ReadParametersHeld([this] { FinishLearning(p_, ui_); });
    RunFinished();
  };
  ui_.OnProgramEnd = [this] { EndApplication(); };
}

void TGeSeCo::ConnectLearnerMenu() {
  ChooseCoverShare = [this] { return AskCoverShare(); };
  // The handlers capture the object behind this reference, p_.Options, so they stay valid after
  // this function has returned, as long as the Program outlives the window.
  LearnSettings& options = p_.Options;
  connect(CoveringStart1, &QAction::toggled, this,
          [&options](bool on) { options.Init = on ? RuleStart::Covering : RuleStart::Random; });
  connect(LaplaceFitness1, &QAction::toggled, this, [&options](bool on) {
    options.Fitness = on ? FitnessKind::Laplace : FitnessKind::Plain;
  });
  // Connected to triggered, not toggled: the setChecked below emits toggled and would otherwise
  // call this handler again. The click has already flipped the mark when it runs, so `on` is the
  // new state.
  connect(CoverShare1, &QAction::triggered, this, [this, &options](bool on) {
    const std::optional<double> share = on ? ChooseCoverShare() : std::nullopt;
    // Cancel, or a share outside 0..1, leaves the option off.
    options.CoverShare = share && *share > 0 && *share <= 1 ? *share : 0;
    // Brings the mark in line with the value. After Cancel the share is 0 and the mark the click
    // has set goes off again; after 0.05 it stays and the text ends in "(0.05)".
    CoverShare1->setChecked(options.CoverShare > 0);
    CoverShare1->setText(
        QStringLiteral("Minimum covering as a &share of the uncovered...") +
        (options.CoverShare > 0 ? QStringLiteral(" (%1)").arg(options.CoverShare) : QString()));
  });
  const std::pair<QAction*, CutKind> cuts[] = {
      {WidthCuts1, CutKind::Width}, {FrequencyCuts1, CutKind::Frequency}, {MdlCuts1, CutKind::Mdl}};
  // `kind = kind` gives each handler its own copy of the value, since the loop's binding is gone
  // when the item is triggered.
  for (const auto& [item, kind] : cuts)
    connect(item, &QAction::triggered, this,
            [&options, kind = kind] { options.Discretise = kind; });
}

// --- the parameter edits -------------------------------------------------------

void TGeSeCo::ReadParameters() {
  ReadParametersHeld([this] { ParameterChanged(p_, ui_); });
}

void TGeSeCo::ReadParametersHeld(const std::function<void()>& read) {
  // HoldBoxes runs `read` and returns the error boxes it asked for instead of showing them. One
  // framed edit is enough to drop all the boxes of this reading; they appear only when no edit is
  // marked.
  const std::vector<QtUserInterface::HeldBox> held = ui_.HoldBoxes(read);
  // A box the edits do not explain is shown as the reading asked for it.
  if (!MarkParameterEdits()) ShowHeldBoxes(held);
}

void TGeSeCo::ShowHeldBoxes(const std::vector<QtUserInterface::HeldBox>& boxes) {
  for (const QtUserInterface::HeldBox& box : boxes) ui_.ShowErrorWithReason(box.Text, box.Reason);
}

bool TGeSeCo::MarkParameterEdits() {
  bool any = false;
  for (Edit edit : ParameterEdits()) {
    // Called for every edit, even after an invalid one has been found, so that each frame and
    // tooltip follows its own text. Only the property check after it stops early.
    MarkEdit(edit);
    if (QLineEdit* control = Control(edit)) any = any || control->property("invalid").toBool();
  }
  return any;
}

void TGeSeCo::MarkEdit(Edit edit) {
  QLineEdit* control = Control(edit);
  if (!control) return;
  const std::string text = ToCore(control->text());
  // An empty reason means that the text is taken; the decimal separator of the locale decides how
  // a fraction must be written.
  const std::string why = ParameterRefusal(edit, text, p_.Locale.DecimalSeparator);
  const bool invalid = !why.empty();
  // Only the success of the conversion counts; the number itself is not used.
  int32_t size = 0;
  // A whole number beyond the population's limits, as against one that does
  // not convert.
  const bool outOfRange = edit == Edit::NPopElementsE && TryStrToInt(text, size) && invalid;
  // Set before the early return below, so it follows the text even when frame and reason stay the
  // same.
  control->setProperty("outOfRange", outOfRange);
  // Nothing is touched while state and reason are unchanged, which spares a new style at each
  // keystroke. A property never set reads as false, so an edit that was valid from the start keeps
  // its look. An invalid edit with a new reason goes on, to change its tooltip.
  if (invalid == control->property("invalid").toBool() &&
      (!invalid || control->toolTip() == FromCore(why)))
    return;
  control->setProperty("invalid", invalid);
  // A style sheet set and taken away again would leave the application's
  // font on the edit instead of the form's.
  const QFont font = control->font();
  control->setStyleSheet(invalid ? QStringLiteral("QLineEdit { border: 2px solid #d00000; }")
                                 : QString());
  control->setFont(font);
  control->setToolTip(invalid ? FromCore(why) : QString::fromLatin1(RowOf(edit).Hint));
}

// --- the commands --------------------------------------------------------------

void TGeSeCo::LearnRulesClick() {
  // A parameter the reading does not take: its box, as the reading gives it,
  // and no run.
  if (!LearningActive(p_) && MarkParameterEdits()) {
    // Reads the parameters once more, only to get the boxes for the marked edits, this time to
    // show them. If the reading asks for no box, the run is started after all.
    const std::vector<QtUserInterface::HeldBox> held =
        ui_.HoldBoxes([this] { ParameterChanged(p_, ui_); });
    ShowHeldBoxes(held);
    if (!held.empty()) return;
  }
  LearnRulesBClick(p_, ui_);
}

void TGeSeCo::TestRulesClick() {
  // Refused during a run: the refusal's line stays the last of its pane.
  if (LearningActive(p_)) return TestRulesBClick(p_, ui_);
  // Taken before the test, because the command returns nothing: a changed revision together with a
  // table counted on the test examples is the sign that it went through.
  const uint64_t revision = ui_.Pictures().TableRevision;
  TestRulesBClick(p_, ui_);
  const RunPictures& pictures = ui_.Pictures();
  if (pictures.TableRevision == revision ||
      pictures.Table.CountedOn != RuleTableReport::Counts::Test)
    return;
  // The test went through: its evaluation for View > Evaluation.
  const TMaterial& m = p_.Material;
  // The class names are the values of feature 0 and are counted from 1, so three classes are read
  // from Values[1] to Values[3]. MaxClasses bounds the loop as well.
  std::vector<std::string> classes;
  for (int32_t c = 1; c <= m.ClassCount && c <= MaxClasses; ++c)
    classes.push_back(m.Features[0].Values[c]);
  EvaluationView->Show(
      Evaluate(p_.Rules, m, m.TestExamples), classes,
      QStringLiteral("The test of the %1 rules (the default rule among them) on the %2 "
                     "test examples of %3")
          .arg(p_.Rules.RuleSetCount)
          .arg(m.TestCount())
          .arg(FromCore(m.TesFile)));
}

void TGeSeCo::ClearRulesClick() {
  ClearRulesCommand(p_, ui_);
  // The random generator starts from the seed again, as after a load.
  if (!LearningActive(p_)) ReadParameters();
}

void TGeSeCo::RuleReportClick() {
  // Refused during a run, and without rules, before the format is asked for.
  if (RefusedWhileLearning(p_, ui_, "Rule report")) return;
  // The format is only a filler here: without rules the command is called for its refusal, and the
  // user is not asked for a format first.
  if (p_.Rules.RuleSetCount < 1) return RuleReportCommand(p_, ui_, ReportFormat::Text);
  const std::optional<ReportFormat> format = ChooseReportFormat();
  if (!format) return;
  // The command writes the file. A held box means that it reported a problem; the box is then
  // shown and the window with the report stays as it was.
  const std::vector<QtUserInterface::HeldBox> held =
      ui_.HoldBoxes([&] { RuleReportCommand(p_, ui_, *format); });
  if (!held.empty()) return ShowHeldBoxes(held);
  const TMaterial& m = p_.Material;
  // Worked out from the same stem and format as the command was given. The text shown is generated
  // again from the rules, not read back from the file.
  const std::string file = RuleReportFile(m.Stem, *format);
  ReportWindow->SuggestedFile = QFile::decodeName(file.c_str());
  ReportWindow->ShowText(QStringLiteral("The report of the %1 rules, written to %2")
                             .arg(p_.Rules.RuleSetCount)
                             .arg(QFile::decodeName(file.c_str())),
                         RuleReport(m, p_.Rules, m.NamFile, m.TestCount() > 0, *format));
  ShowBeside(ReportWindow);
}

void TGeSeCo::ClassifyCasesClick() {
  if (RefusedWhileLearning(p_, ui_, "Classify cases")) return;
  const std::string cases = ChooseCasesFile();
  if (cases.empty()) return;
  const std::vector<QtUserInterface::HeldBox> held =
      ui_.HoldBoxes([&] { ClassifyCasesCommand(p_, ui_, cases); });
  if (!held.empty()) return ShowHeldBoxes(held);
  // The command has written its file; this second classification supplies the text for the window.
  const CaseClassification result = ClassifyCaseFile(p_.Material, p_.Rules, cases);
  if (!result.Ok()) return;
  const std::string file = ClassifiedCasesFile(cases);
  // Counts line ends and takes one off for the heading: a heading and three cases give 4 - 1 = 3
  // rows. The lower bound of 0 keeps an empty text from counting as -1.
  const auto rows = std::max<qsizetype>(0, QByteArray::fromStdString(result.Csv).count('\n') - 1);
  CasesWindow->SuggestedFile = QFile::decodeName(file.c_str());
  CasesWindow->ShowCsv(
      QStringLiteral("%1 cases classified, written to %2%3")
          .arg(rows)
          .arg(QFile::decodeName(file.c_str()))
          .arg(rows > CasesShown ? QStringLiteral("; the first %1 are shown").arg(CasesShown)
                                 : QString()),
      result.Csv, CasesShown);
  ShowBeside(CasesWindow);
}

void TGeSeCo::CrossValidateClick() {
  // One dialog at a time: while it exists, the command brings it to the front. cv_ is a QPointer
  // and turns null by itself when the dialog is destroyed, so the next call opens a new one.
  if (cv_) {
    ShowBeside(cv_);
    return;
  }
  // The dropped file counts only while its material is the loaded one. After another load the
  // stems differ and the dialog gets no dropped input.
  const bool dropped = dropped_ && p_.Material.Stem == droppedStem_;
  cv_ = CrossValidate1Click(p_, ui_, this, dropped ? dropped_ : std::nullopt);
  if (!cv_) return;
  connect(cv_, &CrossValidationDialog::RunsStarted, this, [this] {
    setCursor(Qt::BusyCursor);
    RunStatus->WorkStarted(QStringLiteral("Cross-validating..."));
  });
  connect(cv_, &CrossValidationDialog::RunsEnded, this, [this](const QString& status) {
    // A learning run and a cross-validation share the busy cursor, so whichever ends first must
    // leave it to the other. RunFinished makes the matching check.
    if (!running_) unsetCursor();
    RunStatus->WorkEnded(QStringLiteral("Cross-validation: ") + status);
  });
  // Takes the cursor off when the dialog goes away too, whatever it signalled last.
  connect(cv_, &QObject::destroyed, this, [this] {
    if (!running_) unsetCursor();
  });
  ShowBeside(cv_);
}

void TGeSeCo::LoadDroppedFile(const QString& path) {
  Command("LoadDroppedFile", [&] {
    if (RefusedWhileLearning(p_, ui_, Button::LoadNamesB, "Load C45 Material")) return;
    std::string input = Bytes(path);
    // Cuts the four bytes of ".nam" in any case: "golf.NAM" becomes "golf". ARFF and CSV files
    // keep their full name, by which IsImportInput tells them apart later.
    if (path.endsWith(QLatin1String(".nam"), Qt::CaseInsensitive))
      input.resize(input.size() - 4);  // the stem
    ImportOptions options;
    options.TestFraction = 0.3;  // as the import dialog splits a single file
    MaterialParts parts;
    parts.Cuts = p_.Options.Discretise;
    LoadedMaterial loaded = ReadMaterial(input, options, parts);
    if (!loaded.Ok()) {
      const CoreError& e = loaded.Error;
      ui_.ShowError("The material of " + Bytes(path) + " could not be read: " + e.File +
                    (e.Line > 0 ? " line " + std::to_string(e.Line) : std::string()) + ": " +
                    e.Reason);
      return;
    }
    // Checked before the loaded material is replaced. This return and the one above leave the
    // Program's material, and the record of the last drop, as they were.
    if (loaded.Material->LearnCount() == 0 || loaded.Material->TestCount() == 0) {
      ui_.ShowError("The material of " + Bytes(path) +
                    " cannot be loaded: it needs learning and test examples.");
      return;
    }
    // Moves the material out, so `loaded` must not be asked for it again; its summary is a
    // separate member and is still whole for the next line.
    LoadReadMaterial(p_, ui_, std::move(*loaded.Material));
    for (const std::string& line : loaded.Summary) ui_.AddLine(Memo::Memo2, line);
    // Forgotten only now that the new material is in place. A names file leaves it empty; an ARFF
    // or CSV file is noted with its import options, so that cross-validation can use the same
    // ones.
    dropped_.reset();
    if (IsImportInput(input)) {
      dropped_ = ImportedInput{input, options};
      droppedStem_ = p_.Material.Stem;
    }
  });
}

bool TGeSeCo::LoadsWhenDropped(const QString& path) {
  // Takes what follows the last dot, in lower case, so "golf.old.CSV" counts as csv. The isFile()
  // test keeps out a folder with such a name.
  const QString suffix = QFileInfo(path).suffix().toLower();
  return QFileInfo(path).isFile() &&
         (suffix == QLatin1String("nam") || suffix == QLatin1String("arff") ||
          suffix == QLatin1String("csv"));
}

void TGeSeCo::dragEnterEvent(QDragEnterEvent* event) {
  // Exactly one local file is accepted. For anything else the event stays unaccepted and Qt does
  // not offer the window as a place to drop.
  const QList<QUrl> urls = event->mimeData()->urls();
  if (urls.size() == 1 && urls.first().isLocalFile() &&
      LoadsWhenDropped(urls.first().toLocalFile()))
    event->acceptProposedAction();
}

void TGeSeCo::dropEvent(QDropEvent* event) {
  // The drop brings its own data, so the tests made on entering are made again.
  const QList<QUrl> urls = event->mimeData()->urls();
  if (urls.size() != 1 || !urls.first().isLocalFile()) return;
  const QString path = urls.first().toLocalFile();
  if (!LoadsWhenDropped(path)) return;
  event->acceptProposedAction();
  // After the drop has ended: the load may show boxes.
  QTimer::singleShot(0, this, [this, path] { LoadDroppedFile(path); });
}

// --- enabling, and the work under way ----------------------------------------------

void TGeSeCo::UpdateCommands() {
  const bool learning = LearningActive(p_);
  // Stop is the one command set during a run. The menu items of Stop and Test follow their buttons
  // through EnabledWithButton; the three actions below have no button and are set directly.
  Control(Button::StopLearningB)->setEnabled(learning);
  // The rule set belongs to the worker during a run: its state at the start holds.
  if (learning) return;
  const bool rules = p_.Rules.RuleSetCount > 0;
  Control(Button::TestRulesB)->setEnabled(rules);
  RuleReport1->setEnabled(rules);
  ClassifyCases1->setEnabled(rules);
  ClearRules1->setEnabled(rules);
}

void TGeSeCo::RunBegan() {
  running_ = true;
  // Clears a Stop from an earlier run, which would otherwise make this one be reported as stopped.
  stopPressed_ = false;
  setCursor(Qt::BusyCursor);
  RunStatus->RunStarted(p_.Params.MaxGenerations);
}

void TGeSeCo::RunFinished() {
  // Does nothing for a run whose start the window never took up, and makes a second call harmless.
  if (!running_) return;
  running_ = false;
  if (!cv_ || !cv_->Running()) unsetCursor();
  RunStatus->RunEnded(stopPressed_ || p_.Learning.ExitRequested);
  // The end of a run arrives through a callback and not through Command, so the commands have to
  // be updated here.
  UpdateCommands();
}

void TGeSeCo::ShowBeside(QWidget* window) {
  // A dynamic property on the window itself remembers the first showing. It is unset, and so
  // false, until then; later showings leave the window where the user has moved it.
  if (!window->property("placed").toBool()) {
    window->setProperty("placed", true);
    PlaceBeside(window, this);
  }
  window->show();
  window->raise();
  window->activateWindow();
}

THelpPage* TGeSeCo::HelpPage() {
  // Built once and kept; as a child of the main window it is deleted with it.
  if (!helpPage_) helpPage_ = new THelpPage(this);
  return helpPage_;
}

// --- the form ------------------------------------------------------------------

void TGeSeCo::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  Reflow();
}

void TGeSeCo::Reflow() {
  // The minimum size is the designed one (the frame taken off); the status
  // bar keeps its own height.
  const int dx = std::max(0, width() - minimumWidth());
  // With 61 pixels of extra height Memo3 grows by 30, Memo1 moves down 30 and grows by 31, and the
  // bottom buttons move down the full 61, so the gaps between them stay as designed.
  const int dy = std::max(0, height() - minimumHeight());
  for (const Anchor& a : anchors_) {
    // Always starts from the designed rectangle and not the current one, so rounding does not add
    // up over many resizes.
    const QRect& r = a.Designed;
    a.Control->setGeometry(r.x() + Share(a.X, dx), r.y() + Share(a.Y, dy),
                           r.width() + Share(a.Width, dx), r.height() + Share(a.Height, dy));
  }
}

void TGeSeCo::Help1Click() {
  // A local box: each showing starts fresh, and it is destroyed when exec() returns.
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
  // Bounds each wait to about 10 ms; otherwise the loop could sleep on if the worker's last event
  // had been served just before its state changed.
  ticker.start(10);
  while (LearningActive(p_))
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void TGeSeCo::ExitBClick() {
  // WaitForLearning serves events, so another click on Exit or a close of the frame can arrive
  // while the first is still waiting; it returns here.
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
    // Lets Exit be tried again after the log could not be closed.
    closing_ = false;
    return;
  }
  // 3 - The application ends.
  ending_ = true;
  // The function can be replaced, even by an empty one, and calling an empty std::function would
  // throw.
  if (QuitApplication) QuitApplication();
}

void TGeSeCo::EndApplication() {
  // Tests ending_ but not closing_, so an end asked for by the core is carried out even while an
  // Exit is waiting. The result of closing the log is not looked at, unlike in ExitBClick.
  if (ending_) return;
  closing_ = true;
  RequestExit(p_);
  WaitForLearning();
  ::ExitBClick(p_, ui_);
  ending_ = true;
  if (QuitApplication) QuitApplication();
}

void TGeSeCo::closeEvent(QCloseEvent* event) {
  // Once the application has been told to end, a close goes through. Before that, closing the
  // frame acts as a press on Exit, and the event loop is ended by QuitApplication, not by the
  // closed window.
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
