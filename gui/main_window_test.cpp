#include "gui/main_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "base/guard.h"
#include "base/number_format.h"
#include "base/test_support.h"
#include "gui/about_box.h"
#include "gui/form_support.h"
#include "gui/loader_dialog.h"
#include "gui/qt_user_interface.h"
#include "program/program.h"

using namespace testing_support;

namespace {

QString L1(const char* text) {
  return QString::fromLatin1(text);
}

// The program's forms as main() builds them, on a fresh Program.
struct Gui {
  std::unique_ptr<Program> P = [] {
    auto p = std::make_unique<Program>();
    p->Locale = FixedLocale();
    return p;
  }();
  QtUserInterface Ui;
  TGeSeCo Window{*P, Ui};
  TLoadC45F Loader{*P, Ui, &Window};

  Gui() { Window.show(); }
  ~Gui() {
    // A test that failed half-way must not leave a worker behind.
    P->Learning.StopRequested = true;
    P->Learning.ExitRequested = true;
    Window.WaitForLearning();
    if (P->Learning.Worker.joinable()) P->Learning.Worker.join();
  }
};

// Answers every modal window that opens while it lives, through `answer`. After
// a few seconds it rejects whatever is still open, so that a broken test fails
// instead of hanging.
class ModalAnswerer {
 public:
  explicit ModalAnswerer(std::function<void(QWidget*)> answer) : answer_(std::move(answer)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start(10);
    clock_.start();
  }

  // The texts of the message boxes answered, in order.
  QStringList Texts;
  bool TimedOut = false;

 private:
  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    if (clock_.elapsed() > 5000) {
      TimedOut = true;
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
      return;
    }
    if (auto* box = qobject_cast<QMessageBox*>(modal)) Texts << box->text();
    answer_(modal);
  }

  std::function<void(QWidget*)> answer_;
  QTimer timer_;
  QElapsedTimer clock_;
};

// Presses OK in a message box or an About box.
void PressOk(QWidget* modal) {
  if (auto* box = qobject_cast<QMessageBox*>(modal)) {
    box->button(QMessageBox::Ok)->click();
  } else if (auto* about = qobject_cast<TAbout*>(modal)) {
    about->Button1->click();
  } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
    dialog->reject();
  }
}

QString ControlText(QWidget* w) {
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title();
  if (auto* m = qobject_cast<QPlainTextEdit*>(w)) return m->toPlainText();
  return QString();
}

QStringList MemoLines(QPlainTextEdit* memo) {
  const QString text = memo->toPlainText();
  return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

// "Load C45 Material" with the names file stem + ".nam" chosen in the dialog,
// which is then closed with OK. Returns the texts of the boxes that appeared.
QStringList LoadThroughTheDialog(Gui& g, const std::string& stem) {
  g.Ui.Chooser = [stem](FileDialog, QWidget*, const QStringList&, int) {
    return QString::fromStdString(stem + ".nam");
  };
  ModalAnswerer answerer([&](QWidget* modal) {
    if (modal != &g.Loader) return PressOk(modal);
    g.Loader.NamNameB->click();
    g.Loader.ExitB->click();
  });
  g.Window.LoadNamesB->click();
  if (answerer.TimedOut) answerer.Texts << QStringLiteral("timed out");
  return answerer.Texts;
}

}  // namespace

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { ApplyProgramStyle(); }
  void MainWindowControls_data();
  void MainWindowControls();
  void MainWindowFormAndMenu();
  void FileDialogFilters();
  void FileDialogIsShownOnItsEntry();
  void AboutBoxIsBuiltForEachShowing();
  void TypingReadsTheParameters();
  void WorkerUpdatesArriveInOrder();
  void WorkerErrorBoxBlocksTheWorker();
  void ExitServesTheRunThenClosesTheLog_data();
  void ExitServesTheRunThenClosesTheLog();
  void ExitDuringARealRunLosesNoLine();
  void LoaderDialogControls_data();
  void LoaderDialogControls();
  void LoaderDialogIsReused();
  void LoaderReadsTheChosenMaterial();
  void LoadLearnAndTestThroughTheWindow();
  void EndProgramClosesTheDialogAndEndsAtTheOutermostHandler();
  void OtherFailuresAtTheBoundaryBecomeTheHandlersBox();
  void LocaleForTheCore();
  void TheWholeRoad();
  void GrabForms();
};

// --- the main window -----------------------------------------------------------

void MainWindowTest::MainWindowControls_data() {
  QTest::addColumn<QString>("parent");
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QRect>("geometry");  // labels: size 0 x 0, only the position counts
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("enabled");
  struct Row {
    const char* Name;
    const char* Parent;
    const char* Kind;
    QRect Geometry;
    const char* Text;
    bool Enabled;
  };
  const char* const client = "GeSeCoClient";
  const Row rows[] = {
      {"GroupBox1", client, "QGroupBox", {8, 0, 217, 129}, "Material", true},
      {"LoadNamesB", "GroupBox1", "QPushButton", {8, 16, 97, 25}, "Load C45 Material", true},
      {"LoadRulesB", "GroupBox1", "QPushButton", {112, 16, 97, 25}, "Load rules", false},
      {"SaveRulesB", "GroupBox1", "QPushButton", {112, 48, 97, 25}, "Save rules", false},
      {"Label1",
       "GroupBox1",
       "QLabel",
       {8, 80, 0, 0},
       "Pathname + stem .log, .rls and .bst file:",
       true},
      {"StemFileE", "GroupBox1", "QLineEdit", {8, 100, 201, 21}, "", true},
      {"Label9", client, "QLabel", {8, 136, 0, 0}, "Progress", true},
      {"Edit12", client, "QLineEdit", {8, 152, 105, 21}, "", true},
      {"Label8", client, "QLabel", {128, 136, 0, 0}, "Memory in Use", true},
      {"Edit7", client, "QLineEdit", {128, 152, 97, 21}, "0", true},
      {"Seed", client, "QLabel", {240, 8, 0, 0}, "Randomize seed", true},
      {"RandomSeedE", client, "QLineEdit", {344, 8, 57, 21}, "1", true},
      {"Label5", client, "QLabel", {240, 32, 0, 0}, "BitString 1 chance", true},
      {"BitStringChanceE", client, "QLineEdit", {344, 32, 57, 21}, "0.5", true},
      {"Label2", client, "QLabel", {240, 56, 0, 0}, "# Pop elements", true},
      {"NPopElementsE", client, "QLineEdit", {344, 56, 57, 21}, "500", true},
      {"Label3", client, "QLabel", {240, 80, 0, 0}, "Max generations", true},
      {"MaxGenerationsE", client, "QLineEdit", {344, 80, 57, 21}, "500", true},
      {"Label4", client, "QLabel", {240, 104, 0, 0}, "Patience factor", true},
      {"PatientFactorE", client, "QLineEdit", {344, 104, 57, 21}, "25", true},
      {"Label10", client, "QLabel", {240, 128, 0, 0}, "Covering weight", false},
      {"CoveringWeightE", client, "QLineEdit", {344, 128, 57, 21}, "0", false},
      {"Label6", client, "QLabel", {240, 152, 0, 0}, "Minimum fitness", true},
      {"RuleRelThresholdE", client, "QLineEdit", {344, 152, 57, 21}, "50", true},
      {"Label7", client, "QLabel", {240, 176, 0, 0}, "Minimum covering", true},
      {"MinCoveringE", client, "QLineEdit", {344, 176, 57, 21}, "100", true},
      {"CheckBox1", client, "QCheckBox", {416, 16, 121, 17}, "Use default rule P=", true},
      {"Edit9", client, "QLineEdit", {536, 8, 33, 21}, "", true},
      {"ShowRulesCB", client, "QCheckBox", {416, 32, 97, 17}, "Show rules", true},
      {"Label11", client, "QLabel", {600, 32, 0, 0}, "#Rules", true},
      {"Edit10", client, "QLineEdit", {640, 24, 41, 21}, "", true},
      {"Memo3", client, "QPlainTextEdit", {416, 48, 265, 161}, "", true},
      {"ShowPopCB", client, "QCheckBox", {416, 216, 113, 17}, "Show population", true},
      {"TraceClassificationCB",
       client,
       "QCheckBox",
       {568, 216, 113, 17},
       "Log classification",
       true},
      {"Memo1", client, "QPlainTextEdit", {416, 232, 265, 201}, "", true},
      {"Memo2", client, "QPlainTextEdit", {8, 208, 393, 225}, "", true},
      {"LearnRulesB", client, "QPushButton", {8, 440, 89, 25}, "Learn rules", false},
      {"StopLearningB", client, "QPushButton", {104, 440, 89, 25}, "Stop learning", true},
      {"TestRulesB", client, "QPushButton", {200, 440, 89, 25}, "Test rules", true},
      {"ExitB", client, "QPushButton", {600, 440, 81, 25}, "Exit", true},
  };
  for (const Row& r : rows)
    QTest::newRow(r.Name) << L1(r.Parent) << L1(r.Kind) << r.Geometry << L1(r.Text) << r.Enabled;
}

void MainWindowTest::MainWindowControls() {
  QFETCH(QString, parent);
  QFETCH(QString, kind);
  QFETCH(QRect, geometry);
  QFETCH(QString, text);
  QFETCH(bool, enabled);
  Gui g;
  auto* control = g.Window.findChild<QWidget*>(QString::fromLatin1(QTest::currentDataTag()));
  QVERIFY(control);
  QCOMPARE(L1(control->metaObject()->className()), kind);
  QCOMPARE(control->parentWidget()->objectName(), parent);
  if (geometry.size().isEmpty())
    QCOMPARE(control->pos(), geometry.topLeft());
  else
    QCOMPARE(control->geometry(), geometry);
  QCOMPARE(ControlText(control), text);
  QCOMPARE(control->isEnabled(), enabled);
  // Client positions count from below the menu.
  QCOMPARE(g.Window.centralWidget()->objectName(), L1("GeSeCoClient"));
  if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
    QCOMPARE(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  }
}

void MainWindowTest::MainWindowFormAndMenu() {
  Gui g;
  QCOMPARE(g.Window.windowTitle(), L1("Genetic Algorithm (Ortolan) to learn a set of rules v1.06"));
  QCOMPARE(g.Window.frameGeometry(), QRect(292, 128, 695, 519));
  QCOMPARE(g.Window.LoadNamesB->toolTip(), L1("load the features and the possible values"));
  QCOMPARE(g.Window.font().pixelSize(), 11);
  for (QPushButton* command :
       {g.Window.LearnRulesB, g.Window.StopLearningB, g.Window.TestRulesB, g.Window.ExitB}) {
    QVERIFY(command->font().bold());
    QCOMPARE(command->font().pixelSize(), 13);
    QCOMPARE(command->font().family(), ResolvedFamily(L1("Arial")));
  }
  QCOMPARE(g.Window.LoadNamesB->font().bold(), false);

  const QList<QAction*> top = g.Window.menuBar()->actions();
  QCOMPARE(top.size(), 2);
  QCOMPARE(top[0]->text(), L1("&File"));
  QCOMPARE(top[1], g.Window.Help1);
  QCOMPARE(top[1]->text(), L1("&About"));
  QStringList items;
  for (QAction* item : g.Window.File1->actions())
    items << item->objectName() + L1("=") + item->text();
  QCOMPARE(items, QStringList({L1("LoadC45material1=load &C45 material"),
                               L1("LoadOldruleset1=load &Old rule set"),
                               L1("Saverules1=&Save rules"), L1("Exit1=&Exit")}));
  // Choosing them does nothing: no box, no dialog, the window goes on.
  for (QAction* item : g.Window.File1->actions()) item->trigger();
  QTest::qWait(20);
  QVERIFY(!QApplication::activeModalWidget());
  QVERIFY(g.Window.isVisible());
  QVERIFY(g.Window.Memo2->toPlainText().isEmpty());
}

void MainWindowTest::FileDialogFilters() {
  Gui g;
  QCOMPARE(QtNameFilters(TGeSeCo::OpenDialog1Filter),
           QStringList({L1("Names (*.nam)"), L1("Learning or Test Material (*.dat *.tes)"),
                        L1("Rules (*.rls)"), L1("All (*)")}));
  QCOMPARE(QtNameFilters(TLoadC45F::OpenDialog1Filter),
           QStringList({L1("c45 name files (*.nam)"), L1("c45 data files (*.dat)"),
                        L1("c45 test files (*.tes)")}));
  QCOMPARE(QtNameFilters(""), QStringList());

  // Each dialog opens over its own form with its own filters and the entry asked for.
  QStringList seen;
  g.Ui.Chooser = [&](FileDialog, QWidget* owner, const QStringList& filters, int index) {
    seen << owner->objectName() + L1(":") + filters.value(index - 1);
    return index == 3 ? L1("/tmp/chosen.rls") : QString();
  };
  QCOMPARE(g.Ui.ChooseFile(FileDialog::MainOpenDialog1, 3), std::string("/tmp/chosen.rls"));
  QCOMPARE(g.Ui.ChooseFile(FileDialog::LoaderOpenDialog1, 2), std::string());
  QCOMPARE(seen, QStringList({L1("GeSeCo:Rules (*.rls)"), L1("LoadC45F:c45 data files (*.dat)")}));
}

void MainWindowTest::FileDialogIsShownOnItsEntry() {
  Gui g;
  TempDir dir;
  const std::string rules = dir.File("old.rls");
  WriteFile(rules, "1\n");
  QStringList seen;
  int showings = 0;
  ModalAnswerer answerer([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (!dialog) return PressOk(modal);
    auto* name = dialog->findChild<QLineEdit*>(L1("fileNameEdit"));
    seen << dialog->selectedNameFilter() + L1(" [") + (name ? name->text() : L1("?")) + L1("]");
    QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
    if (++showings == 1 && name) {
      name->setText(QString::fromStdString(rules));
      static_cast<QDialog*>(dialog)->accept();
    } else {
      dialog->reject();
    }
  });
  QCOMPARE(g.Ui.ChooseFile(FileDialog::MainOpenDialog1, 3), rules);
  QCOMPARE(g.Ui.ChooseFile(FileDialog::LoaderOpenDialog1, 1), std::string());
  QVERIFY(!answerer.TimedOut);
  QCOMPARE(seen, QStringList({L1("Rules (*.rls) []"), L1("c45 name files (*.nam) []")}));
}

void MainWindowTest::AboutBoxIsBuiltForEachShowing() {
  Gui g;
  QStringList captions;
  QList<QPointer<TAbout>> boxes;
  QList<QRect> frames;
  int quits = 0;
  g.Window.QuitApplication = [&] { ++quits; };
  ModalAnswerer answerer([&](QWidget* modal) {
    if (auto* about = qobject_cast<TAbout*>(modal)) {
      captions << about->NaamL->text() + L1(" / ") + about->AfkortingL->text();
      boxes << about;
      frames << about->frameGeometry();
      // The open box has to be answered before the window can be closed.
      g.Window.close();
    }
    PressOk(modal);
  });
  g.Window.Help1->trigger();
  g.Window.Help1->trigger();
  QVERIFY(!answerer.TimedOut);
  QCOMPARE(captions,
           QStringList({L1("Genetic Algorithm / (Ortolan)"), L1("Genetic Algorithm / (Ortolan)")}));
  // Destroyed after each showing.
  QCOMPARE(boxes.size(), 2);
  QVERIFY(boxes[0].isNull() && boxes[1].isNull());
  QCOMPARE(frames[0], QRect(308, 271, 449, 303));
  QCOMPARE(quits, 0);
  QVERIFY(g.P->Learning.ExitRequested == false);
  QVERIFY(answerer.Texts.isEmpty());
}

void MainWindowTest::TypingReadsTheParameters() {
  Gui g;
  TRunParameters& params = g.P->Params;
  QCOMPARE(params.PopSize, 0);  // nothing is read at start-up

  g.Window.NPopElementsE->selectAll();
  QTest::keyClicks(g.Window.NPopElementsE, L1("300"));
  QCOMPARE(params.PopSize, 300);
  QCOMPARE(params.MaxGenerations, 500);
  QCOMPARE(params.PatienceFactor, 25);
  QCOMPARE(params.BitString1Chance, 0.5);
  QCOMPARE(params.RuleRelThreshold, 50.0);
  QCOMPARE(params.MinCovering, 100);
  QCOMPARE(g.P->Random.RandomState, 1);

  g.Window.RandomSeedE->selectAll();
  QTest::keyClicks(g.Window.RandomSeedE, L1("77"));
  QCOMPARE(g.P->Random.RandomState, 77);

  QCOMPARE(params.UseDefault, false);
  QTest::mouseClick(g.Window.CheckBox1, Qt::LeftButton);
  QCOMPARE(params.UseDefault, true);

  // An empty edit gives the routine's box; what was read before stays.
  ModalAnswerer answerer(PressOk);
  g.Window.NPopElementsE->clear();
  QVERIFY(!answerer.TimedOut);
  QCOMPARE(answerer.Texts, QStringList({L1("Error in Init Parameters!")}));
  QCOMPARE(params.PopSize, 300);
  QCOMPARE(params.UseDefault, true);
}

// --- the port from the learning worker --------------------------------------------

void MainWindowTest::WorkerUpdatesArriveInOrder() {
  Gui g;
  QtUserInterface& ui = g.Ui;
  constexpr int Count = 6000;
  constexpr int Segment = 700;  // the worker clears Memo2 every so many lines

  // Whenever Edit12 shows k, Memo2 must hold exactly the lines of k's segment up
  // to k: nothing lost, nothing early, nothing late.
  int changes = 0;
  QStringList faults;
  QObject::connect(g.Window.Edit12, &QLineEdit::textChanged, [&](const QString& text) {
    ++changes;
    const int k = text.toInt();
    const int first = (k - 1) / Segment * Segment + 1;
    QTextDocument* doc = g.Window.Memo2->document();
    const QString want =
        L1("line ") + QString::number(first) + L1(" .. line ") + QString::number(k);
    const QString got = doc->firstBlock().text() + L1(" .. ") + doc->lastBlock().text();
    if (got != want || doc->blockCount() != k - first + 1) faults << want + L1(" but ") + got;
  });

  bool checkedSeen = false, tickedByPersonSeen = false;
  std::string textSeen;
  g.Window.TraceClassificationCB->click();
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (int i = 1; i <= Count; ++i) {
      if (i % Segment == 1) ui.ClearMemo(Memo::Memo2);
      ui.AddLine(Memo::Memo2, "line " + FormatInt(i));
      ui.SetText(Edit::Edit12, FormatInt(i));
      ui.SetEnabled(Button::SaveRulesB, i % 2 == 1);
    }
    // A call that answers sees every update queued before it.
    ui.SetChecked(CheckBox::ShowPopCB, true);
    checkedSeen = ui.IsChecked(CheckBox::ShowPopCB);
    tickedByPersonSeen = ui.IsChecked(CheckBox::TraceClassificationCB);
    ui.SetText(Edit::Edit9, "0.65");
    textSeen = ui.GetText(Edit::Edit9);
    ui.SetChecked(CheckBox::ShowPopCB, false);
    done = true;
  });
  QVERIFY(QTest::qWaitFor([&] { return done.load(); }, 20000));
  worker.join();
  ui.Drain();

  QCOMPARE(faults, QStringList());
  QCOMPARE(changes, Count);
  QVERIFY(checkedSeen);
  QVERIFY(tickedByPersonSeen);
  QCOMPARE(textSeen, std::string("0.65"));
  QVERIFY(!g.Window.ShowPopCB->isChecked());
  QCOMPARE(g.Window.SaveRulesB->isEnabled(), Count % 2 == 1);
  const QStringList lines = MemoLines(g.Window.Memo2);
  QCOMPARE(lines.size(), Count - (Count - 1) / Segment * Segment);
  QCOMPARE(lines.last(), L1("line ") + QString::number(Count));
}

void MainWindowTest::WorkerErrorBoxBlocksTheWorker() {
  Gui g;
  std::atomic<bool> returned{false};
  QString memoWhenShown, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int buttons = 0;
  bool returnedWhileShown = true;
  // The box runs its own event loop on the GUI thread; it is answered from there.
  ModalAnswerer answerer([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (!box) return PressOk(modal);
    memoWhenShown = g.Window.Memo2->toPlainText();
    text = box->text();
    icon = box->icon();
    buttons = static_cast<int>(box->buttons().size());
    QTest::qWait(100);
    returnedWhileShown = returned;
    box->button(QMessageBox::Ok)->click();
  });
  std::thread worker([&] {
    g.Ui.AddLine(Memo::Memo2, "before the box");
    g.Ui.ShowError("Error in LearnRules!");
    returned = true;
  });
  const bool ended = QTest::qWaitFor([&] { return returned.load(); }, 10000);
  if (!ended) g.Ui.Drain();
  worker.join();
  QVERIFY(ended);
  QVERIFY(!answerer.TimedOut);
  // The line queued before the box was there, and the worker waited for OK.
  QCOMPARE(memoWhenShown, L1("before the box"));
  QVERIFY(!returnedWhileShown);
  QCOMPARE(text, L1("Error in LearnRules!"));
  QCOMPARE(icon, QMessageBox::Critical);
  QCOMPARE(buttons, 1);
}

void MainWindowTest::ExitServesTheRunThenClosesTheLog_data() {
  QTest::addColumn<bool>("byFrame");
  QTest::newRow("Exit") << false;
  QTest::newRow("closed by its frame") << true;
}

void MainWindowTest::ExitServesTheRunThenClosesTheLog() {
  QFETCH(bool, byFrame);
  Gui g;
  TempDir dir;
  const std::string logPath = dir.File("run.log");
  g.P->Log.Open(logPath);
  g.P->Log.LogOpen = true;

  // A stand-in for a learning worker that runs until asked to stop, then writes
  // its last lines through the port (one of them waits for the GUI thread).
  Program& p = *g.P;
  p.Learning.Active = true;
  p.Learning.Worker = std::thread([&p, &g] {
    while (!p.Learning.StopRequested) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    (void)g.Ui.IsChecked(CheckBox::ShowPopCB);
    WriteMessage(p.Log, g.Ui, "Ready: the last line");
    g.Ui.LearningFinished();
  });
  QTest::qWait(20);

  int quits = 0;
  g.Window.QuitApplication = [&] { ++quits; };
  if (byFrame)
    g.Window.close();
  else
    g.Window.ExitB->click();

  QCOMPARE(quits, 1);
  QVERIFY(!LearningActive(p));
  QVERIFY(!p.Learning.Worker.joinable());
  QCOMPARE(MemoLines(g.Window.Memo2), QStringList({L1("Ready: the last line")}));
  QVERIFY(!p.Log.IsFileOpen());
  QCOMPARE(CrLfLines(ReadFile(logPath)), std::vector<std::string>({"Ready: the last line"}));
}

void MainWindowTest::ExitDuringARealRunLosesNoLine() {
  Gui g;
  TempDir dir;
  const std::string stem = CopyDataset("iris", dir.Path());
  QCOMPARE(LoadThroughTheDialog(g, stem), QStringList());
  g.Window.MinCoveringE->setText(L1("10"));
  int quits = 0;
  g.Window.QuitApplication = [&] { ++quits; };
  g.Window.LearnRulesB->click();
  QVERIFY(LearningActive(*g.P));
  g.Window.ExitB->click();
  QCOMPARE(quits, 1);
  QVERIFY(!LearningActive(*g.P));
  QVERIFY(!g.P->Learning.Worker.joinable());
  QVERIFY(!g.P->Log.IsFileOpen());
  const std::vector<std::string> log = CrLfLines(ReadFile(stem + ".log"));
  QVERIFY(!log.empty());
  QVERIFY2(QString::fromStdString(log.back()).startsWith(L1("Ready: ")), log.back().c_str());
}

// --- the loader dialog ------------------------------------------------------------

void MainWindowTest::LoaderDialogControls_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QRect>("geometry");  // in the dialog's client pixels; labels as above
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QString>("hint");
  QTest::addColumn<bool>("enabled");
  struct Row {
    const char* Name;
    const char* Kind;
    QRect Geometry;
    const char* Caption;
    const char* Hint;
    bool Enabled;
  };
  const Row rows[] = {
      {"Memo1", "QPlainTextEdit", {8, 8, 409, 217}, "", "", true},
      {"GroupBox1", "QGroupBox", {8, 280, 281, 121}, "Material", "", true},
      {"NamNameB", "QPushButton", {16, 296, 49, 25}, "Nam", "Define Nam-file in C4.5 format", true},
      {"NamNameE", "QLineEdit", {72, 296, 209, 21}, "", "", false},
      {"DatMatB",
       "QPushButton",
       {16, 328, 49, 25},
       "Dat",
       "Define the learning material in C4.5 format",
       false},
      {"DatNameE", "QLineEdit", {72, 328, 209, 21}, "", "", false},
      {"TesMatB",
       "QPushButton",
       {16, 360, 49, 25},
       "Tes",
       "Define the testmaterial (if available) in C4.5 format",
       false},
      {"TesNameE", "QLineEdit", {72, 360, 209, 21}, "", "", false},
      {"Label1", "QLabel", {296, 288, 0, 0}, "Memory in Use:", "", true},
      {"TranslateToAnn",
       "QPushButton",
       {296, 336, 121, 25},
       "TranslateTo Ann",
       "Translate the files in c4.5 format to local NN-format",
       false},
      {"ExitB", "QPushButton", {360, 376, 57, 25}, "OK", "Exit the c4.5 load modul", true},
  };
  for (const Row& r : rows)
    QTest::newRow(r.Name) << L1(r.Kind) << r.Geometry << L1(r.Caption) << L1(r.Hint) << r.Enabled;
}

void MainWindowTest::LoaderDialogControls() {
  QFETCH(QString, kind);
  QFETCH(QRect, geometry);
  QFETCH(QString, caption);
  QFETCH(QString, hint);
  QFETCH(bool, enabled);
  Gui g;
  TLoadC45F& d = g.Loader;
  QCOMPARE(d.windowTitle(), L1("Load C45 material"));
  QCOMPARE(d.frameGeometry().size(), QSize(434, 433));
  QVERIFY(!d.isVisible());
  auto* control = d.findChild<QWidget*>(QString::fromLatin1(QTest::currentDataTag()));
  QVERIFY(control);
  QCOMPARE(L1(control->metaObject()->className()), kind);
  if (geometry.size().isEmpty())
    QCOMPARE(control->mapTo(&d, QPoint(0, 0)), geometry.topLeft());
  else
    QCOMPARE(QRect(control->mapTo(&d, QPoint(0, 0)), control->size()), geometry);
  QCOMPARE(ControlText(control), caption);
  QCOMPARE(control->toolTip(), hint);
  QCOMPARE(control->isEnabled(), enabled);
  QVERIFY(d.NamNameE->isReadOnly());
  QVERIFY(d.ExitB->font().bold());
  // The creation handler shows the memory in use.
  QVERIFY(QRegularExpression(L1("^[0-9]+$")).match(d.Edit1->text()).hasMatch());
}

void MainWindowTest::LoaderDialogIsReused() {
  Gui g;
  TLoadC45F& d = g.Loader;
  // OK ends the first showing, the title bar's close the second; the memo keeps
  // what it held.
  int showings = 0;
  QRect centred;
  ModalAnswerer answerer([&](QWidget* modal) {
    if (modal != &d) return PressOk(modal);
    ++showings;
    centred = d.frameGeometry();
    if (showings == 1) {
      d.Memo1->appendPlainText(L1("Names:"));
      d.ExitB->click();
    } else {
      d.close();
    }
  });
  g.Ui.ShowLoaderDialog();
  g.Ui.ShowLoaderDialog();
  QVERIFY(!answerer.TimedOut);
  QCOMPARE(showings, 2);
  QCOMPARE(d.Memo1->toPlainText(), L1("Names:"));
  const QRect screen = d.screen()->geometry();
  QCOMPARE(centred.center().x() - screen.center().x(), 0);
  QVERIFY(std::abs(centred.center().y() - screen.center().y()) <= 1);
}

void MainWindowTest::LoaderReadsTheChosenMaterial() {
  Gui g;
  TempDir dir;
  const std::string stem = CopyDataset("weather", dir.Path());
  int filterIndex = 0;
  g.Ui.Chooser = [&](FileDialog dialog, QWidget*, const QStringList&, int index) {
    filterIndex = dialog == FileDialog::LoaderOpenDialog1 ? index : -1;
    return QString::fromStdString(stem + ".nam");
  };
  ModalAnswerer answerer(PressOk);
  g.Loader.NamNameB->click();
  QVERIFY(!answerer.TimedOut);
  QCOMPARE(answerer.Texts, QStringList());
  QCOMPARE(filterIndex, 1);
  QCOMPARE(g.Loader.NamNameE->text(), QString::fromStdString(stem + ".nam"));
  QCOMPARE(g.Loader.DatNameE->text(), QString::fromStdString(stem + ".dat"));
  QCOMPARE(g.Loader.TesNameE->text(), QString::fromStdString(stem + ".tes"));
  QVERIFY(g.Loader.DatMatB->isEnabled());
  QVERIFY(g.Loader.TesMatB->isEnabled());
  const QStringList memo = MemoLines(g.Loader.Memo1);
  QVERIFY(!memo.isEmpty());
  QCOMPARE(memo.first(), L1("Names:"));
  QVERIFY(memo.last().endsWith(L1(" tes-elements readed.")));
}

// The whole road through the window: load in the dialog, learn on the worker,
// test the rules.
void MainWindowTest::LoadLearnAndTestThroughTheWindow() {
  Gui g;
  TempDir dir;
  const std::string stem = CopyDataset("iris", dir.Path());
  QCOMPARE(LoadThroughTheDialog(g, stem), QStringList());
  QVERIFY(g.Window.LearnRulesB->isEnabled());
  QVERIFY(g.Window.LoadRulesB->isEnabled());
  QCOMPARE(g.Window.StemFileE->text(), QString::fromStdString(stem));
  QVERIFY(MemoLines(g.Window.Memo2).filter(L1(" dat-examples available")).size() == 1);

  g.Window.MinCoveringE->setText(L1("10"));
  QCOMPARE(g.P->Params.MinCovering, 10);
  g.Window.ShowRulesCB->setChecked(true);
  g.Window.LearnRulesB->click();
  QVERIFY(QTest::qWaitFor([&] { return !LearningActive(*g.P); }, 60000));
  QVERIFY(!g.P->Learning.Worker.joinable());
  QVERIFY(g.Window.LearnRulesB->isEnabled());
  QVERIFY(g.Window.SaveRulesB->isEnabled());
  QVERIFY(g.P->Rules.RuleSetCount >= 1);
  QVERIFY(!g.Window.Memo3->toPlainText().isEmpty());
  g.P->Log.Flush();
  const std::vector<std::string> log = CrLfLines(ReadFile(stem + ".log"));
  QVERIFY(!log.empty());
  QVERIFY(QString::fromStdString(log.back()).startsWith(L1("Ready: ")));

  const int before = g.Window.Memo2->blockCount();
  ModalAnswerer answerer(PressOk);
  g.Window.TestRulesB->click();
  QVERIFY(g.Window.Memo2->blockCount() > before);
  QCOMPARE(answerer.Texts, QStringList());
}

void MainWindowTest::EndProgramClosesTheDialogAndEndsAtTheOutermostHandler() {
  Gui g;
  int ends = 0;
  g.Ui.OnProgramEnd = [&] { ++ends; };
  bool afterDialog = false;
  int endsInsideDialog = -1;
  // A handler inside the dialog ends the program (as the sixth reading error
  // does); the dialog closes and the handler that showed it ends too.
  ModalAnswerer answerer([&](QWidget* modal) {
    if (modal != &g.Loader) return PressOk(modal);
    g.Ui.RunHandler("NamNameBClick", [&] {
      g.Ui.EndProgram();
      throw ProgramEnd{};
    });
    endsInsideDialog = ends;
  });
  g.Ui.RunHandler("LoadNamesBClick", [&] {
    g.Ui.ShowLoaderDialog();
    afterDialog = true;
  });
  QVERIFY(!answerer.TimedOut);
  QVERIFY(!afterDialog);
  QVERIFY(!g.Loader.isVisible());
  QCOMPARE(endsInsideDialog, 0);
  QCOMPARE(ends, 1);
}

void MainWindowTest::OtherFailuresAtTheBoundaryBecomeTheHandlersBox() {
  Gui h;
  ModalAnswerer boxes(PressOk);
  h.Ui.RunHandler("TestRulesBClick", [] { throw std::runtime_error("unexpected"); });
  QCOMPARE(boxes.Texts, QStringList({L1("Error in TestRulesBClick!")}));
}

void MainWindowTest::LocaleForTheCore() {
  const std::pair<const char*, const char*> formats[] = {
      {"HH:mm:ss t", "HH:mm:ss"}, {"h:mm:ss AP t", "h:mm:ss AP"},
      {"t HH:mm:ss", "HH:mm:ss"}, {"HH:mm:ss 'ta' tttt", "HH:mm:ss 'ta'"},
      {"HH:mm:ss", "HH:mm:ss"},
  };
  for (const auto& [format, want] : formats) QCOMPARE(WithoutTimeZone(L1(format)), L1(want));

  QCOMPARE(LocaleInfoFrom(QLocale(QLocale::German, QLocale::Germany)).DecimalSeparator, ',');
  const LocaleInfo c = LocaleInfoFrom(QLocale::c());
  QCOMPARE(c.DecimalSeparator, '.');
  const QString now = QString::fromStdString(c.Now());
  QVERIFY2(QRegularExpression(L1("^\\d{1,2} [A-Z][a-z]{2} \\d{4}  \\d{2}:\\d{2}:\\d{2}$"))
               .match(now)
               .hasMatch(),
           qPrintable(now));
}

// Pictures of the forms for looking at them (scripts/screenshot.sh).
// One typical use from start to end: load through the dialog, learn with the
// population shown once, a command refused during the run, test, save, load
// the rules back, test again with the same score, export; the run log holds its
// kinds of line in order.
void MainWindowTest::TheWholeRoad() {
  Gui g;
  TempDir dir;
  const QString oldCwd = QDir::currentPath();
  QDir::setCurrent(QString::fromStdString(dir.Path()));
  const std::string stem = CopyDataset("vote", dir.Path());
  QCOMPARE(LoadThroughTheDialog(g, stem), QStringList());
  g.Window.BitStringChanceE->setText(L1("0.9"));
  g.Window.NPopElementsE->setText(L1("200"));
  g.Window.MinCoveringE->setText(L1("5"));
  QCOMPARE(g.P->Params.BitString1Chance, 0.9);

  // Learn: the population is shown once, then the box is unticked; a test
  // asked for during the run is refused.
  g.Window.ShowPopCB->setChecked(true);
  g.Window.LearnRulesB->click();
  QVERIFY(LearningActive(*g.P));
  g.Window.TestRulesB->click();
  QVERIFY(QTest::qWaitFor([&] { return !LearningActive(*g.P); }, 60000));
  QVERIFY(!g.Window.ShowPopCB->isChecked());
  QCOMPARE(MemoLines(g.Window.Memo1).size(), 200);
  QVERIFY(MemoLines(g.Window.Memo1).first().startsWith(L1("1: ")));
  QVERIFY(g.P->Rules.RuleSetCount >= 2);

  auto answerer = std::make_unique<ModalAnswerer>(PressOk);
  g.Window.TestRulesB->click();
  const QStringList first = MemoLines(g.Window.Memo2).filter(L1("Test Performance: ("));
  QCOMPARE(first.size(), 1);

  g.Window.SaveRulesB->click();
  QVERIFY(QFileInfo::exists(QString::fromStdString(stem + ".rls")));
  const int32_t count = g.P->Rules.RuleSetCount;
  g.Ui.Chooser = [stem](FileDialog dialog, QWidget*, const QStringList&, int filter) {
    return dialog == FileDialog::MainOpenDialog1 && filter == 3
               ? QString::fromStdString(stem + ".rls")
               : QString();
  };
  g.Window.LoadRulesB->click();
  QCOMPARE(g.P->Rules.RuleSetCount, count);
  QCOMPARE(g.Window.Edit10->text(), QString::number(count));
  g.Window.TestRulesB->click();
  const QStringList again = MemoLines(g.Window.Memo2).filter(L1("Test Performance: ("));
  QCOMPARE(again.size(), 2);
  QCOMPARE(again.last(), first.first());

  QCOMPARE(answerer->Texts, QStringList());
  answerer.reset();

  // The export, from the loader dialog.
  ModalAnswerer loader([&](QWidget* modal) {
    if (modal != &g.Loader) return PressOk(modal);
    QVERIFY(g.Loader.TranslateToAnn->isEnabled());
    g.Loader.TranslateToAnn->click();
    g.Loader.ExitB->click();
  });
  g.Window.LoadNamesB->click();
  QCOMPARE(loader.Texts, QStringList());
  QCOMPARE(static_cast<int>(CrLfLines(ReadFile(dir.File("ann.lrn"))).size()),
           g.P->Material.LearnCount());
  QCOMPARE(static_cast<int>(CrLfLines(ReadFile(dir.File("ann.tst"))).size()),
           g.P->Material.TestCount());
  QDir::setCurrent(oldCwd);

  // The run log's kinds of line, in their order.
  g.P->Log.Flush();
  const std::vector<std::string> log = CrLfLines(ReadFile(stem + ".log"));
  const char* const order[] = {"=====",
                               "Genetic Algorithm (Ortolan)",
                               "Fraction class 1: ",
                               "Continuous features translated",
                               " dat-examples available",
                               " tes-examples available",
                               "Stem of the training and test data: ",
                               "Minimum Covering: ",
                               "Start: ",
                               "New random population 1",
                               "Generation ",
                               "R1: ",
                               "Default class=",
                               "Name representation of the rules:",
                               "Total performance about: (",
                               "Ready: ",
                               "Test Performance: (",
                               "Confusion Matrix:",
                               "R1: ",
                               "Default class=",
                               "Read old rule set ",
                               "Test Performance: (",
                               "Confusion Matrix:",
                               "Load C45 material"};
  auto first_of = [&](const char* kind) {
    return std::find_if(log.begin(), log.end(),
                        [&](const std::string& l) { return l.rfind(kind, 0) == 0; }) -
           log.begin();
  };
  QVERIFY(first_of("Test Performance: (") > first_of("Ready: "));  // the refused test left none
  size_t at = 0;
  for (const char* kind : order) {
    while (at < log.size() && log[at].find(kind) == std::string::npos) ++at;
    QVERIFY2(at < log.size(), kind);
    ++at;
  }
}

void MainWindowTest::GrabForms() {
  const QString folder = qEnvironmentVariable("GESECO_GRAB_DIR");
  if (folder.isEmpty()) QSKIP("GESECO_GRAB_DIR is not set");
  Gui g;
  g.Loader.Memo1->appendPlainText(L1("Names:\nClasses: good, bad, \nage: continuous, \n"));
  g.Loader.show();
  QVERIFY(QTest::qWaitForWindowExposed(&g.Loader));
  QVERIFY(g.Loader.grab().save(folder + L1("/geseco-loader.png")));
  TAbout about(g.Ui, &g.Window);
  about.NaamL->setText(L1("Genetic Algorithm"));
  about.AfkortingL->setText(L1("(Ortolan)"));
  about.show();
  QVERIFY(QTest::qWaitForWindowExposed(&about));
  QVERIFY(about.grab().save(folder + L1("/geseco-about.png")));
  about.hide();
  g.Loader.hide();

  // The main window after a load and a run.
  TempDir dir;
  const std::string stem = CopyDataset("iris", dir.Path());
  QCOMPARE(LoadThroughTheDialog(g, stem), QStringList());
  g.Window.MinCoveringE->setText(L1("10"));
  g.Window.ShowRulesCB->setChecked(true);
  g.Window.LearnRulesB->click();
  QVERIFY(QTest::qWaitFor([&] { return !LearningActive(*g.P); }, 60000));
  QVERIFY(g.Window.grab().save(folder + L1("/geseco-after-run.png")));
}

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
