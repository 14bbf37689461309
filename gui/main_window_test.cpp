/*
 * Drives the program's real forms through Qt Test and checks what a person at the window would
 * see. Most tests build a Gui, which puts the window and the loader dialog on a fresh Program,
 * load copied example material, set edits, press buttons and then read panes, edits, files and the
 * Program itself. Learning and cross-validation runs end only while the event loop turns, so tests
 * wait for them with QTest::qWaitFor rather than by blocking. A modal dialog holds up the call
 * that opened it, so a ModalAnswerer has to be alive beforehand to answer it from a timer. The
 * control tests take their expectations from the same tables that describe the forms' controls.
 */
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
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QValueAxis>
#include <QtCharts/QXYSeries>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/controls.h"
#include "base/guard.h"
#include "base/number_format.h"
#include "base/test_support.h"
#include "gui/about_box.h"
#include "gui/cv_dialog.h"
#include "gui/form_support.h"
#include "gui/help_page.h"
#include "gui/import_dialog.h"
#include "gui/learning_curve.h"
#include "gui/loader_dialog.h"
#include "gui/qt_user_interface.h"
#include "gui/result_windows.h"
#include "gui/rule_table.h"
#include "gui/run_status.h"
#include "program/learning_state.h"
#include "program/program.h"
#include "ruleset/evaluation.h"
#include "ruleset/rule_text.h"

using namespace testing_support;

namespace {

QString L1(const char* text) {
  return QString::fromLatin1(text);
}

// The program's forms as main() builds them, on a fresh Program.
struct Gui {
  // The members are built in the order they stand here and destroyed in reverse. Ui, Window and
  // Loader come after the Program because the last two are handed references to it and to Ui. The
  // lambda sets the locale before any of them is constructed, so a form that looks at it while
  // being built already finds the fixed one.
  std::unique_ptr<Program> P = [] {
    auto p = std::make_unique<Program>();
    p->Locale = FixedLocale();
    return p;
  }();
  QtUserInterface Ui;
  TGeSeCo Window{*P, Ui};
  TLoadC45F Loader{*P, Ui, &Window};

  Gui() { Window.show(); }
  // Runs before any member is destroyed, so the port and the forms still exist while a worker
  // winds down. The two requests have to be set before the wait, otherwise the wait would last
  // until the run ended by itself.
  ~Gui() {
    // A test that failed half-way must not leave a worker behind.
    P->Learning.StopRequested = true;
    P->Learning.ExitRequested = true;
    Window.WaitForLearning();
    // Join is called only on a joinable thread, because it throws on one that was joined already
    // or not started. Leaving out the join would be as bad: destroying a std::thread that is still
    // joinable ends the whole test process.
    if (P->Learning.Worker.joinable()) P->Learning.Worker.join();
  }
};

// Answers every modal window that opens while it lives, through `answer`. After
// a few seconds it rejects whatever is still open, so that a broken test fails
// instead of hanging.
class ModalAnswerer {
 public:
  // The timer fires only while an event loop runs on this thread. The loop that a modal dialog
  // runs while it is open serves for that, which is how an answer reaches a dialog whose opening
  // call has not returned. The clock starts here and not when a window opens, so the limit counts
  // from the making of the answerer.
  explicit ModalAnswerer(std::function<void(QWidget*)> answer) : answer_(std::move(answer)) {
    // The lambda captures this without a context object. That holds because the sender is a
    // member: when the answerer goes, the timer and its connection go with it and no poll can
    // follow.
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start(10);
    clock_.start();
  }

  // The texts of the message boxes answered, in order, and their informative
  // texts (the reasons of the failures).
  QStringList Texts, Reasons;
  bool TimedOut = false;

 private:
  void Poll() {
    // Qt gives the active modal widget, so a message box opened over a dialog is answered first
    // and the dialog beneath it at a later poll.
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    // Past the limit one dialog is rejected per poll. Nested dialogs therefore close one after the
    // other, about 10 ms apart, and the calls that opened them can return. Tests look at TimedOut
    // afterwards, since the rejecting alone fails nothing.
    if (clock_.elapsed() > 5000) {
      TimedOut = true;
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
      return;
    }
    // The texts are taken before the answer runs, because the answer may close the box and its
    // owner may then destroy it. A box that an answer leaves open is met again by the next poll
    // and recorded a second time.
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      Texts << box->text();
      Reasons << box->informativeText();
    }
    answer_(modal);
  }

  // Declared before timer_, so it is ready before the timer starts and is destroyed after the
  // timer has gone.
  std::function<void(QWidget*)> answer_;
  QTimer timer_;
  QElapsedTimer clock_;
};

// Presses OK in a message box or an About box.
void PressOk(QWidget* modal) {
  // The message box is tried before the general dialog because QMessageBox is itself a QDialog and
  // would otherwise be rejected instead of confirmed. The box must have an OK button: button()
  // gives null for one it does not have.
  if (auto* box = qobject_cast<QMessageBox*>(modal)) {
    box->button(QMessageBox::Ok)->click();
  } else if (auto* about = qobject_cast<TAbout*>(modal)) {
    about->Button1->click();
  } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
    dialog->reject();
  }
}

// Gives the text a person reads on a control, whatever its kind, so that one pattern column can
// serve all rows of the tables. Push buttons and check boxes share the first branch through
// QAbstractButton. A widget of another kind gives an empty string.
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
  // Splitting an empty text would give a list with one empty string. The special case makes an
  // untouched pane compare equal to an empty QStringList and count 0 lines, while "a\nb" gives 2.
  return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

// "Load C45 Material" (the button, or `item`) with the names file stem +
// ".nam" chosen in the dialog, which is then closed with OK. Returns the texts
// of the boxes that appeared.
QStringList LoadThroughTheDialog(Gui& g, const std::string& stem, QAction* item = nullptr) {
  // The chooser stays installed after this function returns, so stem is captured by value. A test
  // that later needs another answer, or the real file dialog, has to set Chooser again.
  g.Ui.Chooser = [stem](FileDialog, QWidget*, const QStringList&, int) {
    return QString::fromStdString(stem + ".nam");
  };
  // The answerer must exist before the command below is given, because that call does not come
  // back until the dialog has closed. Boxes that open while the names file is read are met by the
  // nested polls and go to PressOk.
  ModalAnswerer answerer([&](QWidget* modal) {
    if (modal != &g.Loader) return PressOk(modal);
    g.Loader.Control(Button::NamNameB)->click();
    g.Loader.Control(Button::LoaderExitB)->click();
  });
  if (item)
    item->trigger();
  else
    g.Window.Control(Button::LoadNamesB)->click();
  // Adds an entry of its own, so that a caller comparing the result with an empty list fails on a
  // dialog that had to be rejected by the time limit.
  if (answerer.TimedOut) answerer.Texts << QStringLiteral("timed out");
  return answerer.Texts;
}

// The vote example's small runs: a chance of 0.9 for a '1', 60 rules in the
// population, rules covering at least 10 learning examples.
void SmallVoteRuns(Gui& g) {
  // Setting a text counts as a change of the edit just as typing does, so the parameters are read
  // at each of these lines and not first at "Learn rules".
  g.Window.Control(Edit::BitStringChanceE)->setText(L1("0.9"));
  g.Window.Control(Edit::NPopElementsE)->setText(L1("60"));
  g.Window.Control(Edit::MinCoveringE)->setText(L1("10"));
}

// "Learn rules", then the end of the run taken up.
bool LearnAndWait(Gui& g) {
  // A click that starts no run leaves LearningActive false, and the wait below then succeeds at
  // once. A true result says that no run is active, so callers look at the rules or files for what
  // was learnt.
  g.Window.Control(Button::LearnRulesB)->click();
  // The wait turns the event loop, which the worker needs: its updates and the news of its end are
  // handled on this thread. Blocking here, for example in a join, would keep the run from being
  // taken up as ended. After 60 seconds the result is false.
  return QTest::qWaitFor([&] { return !LearningActive(*g.P); }, 60000);
}

// One data row per control that the tables put on `form`: group boxes, the
// edits' labels, edits, memos, buttons and check boxes. `client` names the
// widget whose client area holds the controls without a group box.
void AddControlRows(Form form, const char* client) {
  // The columns stand in the order in which the add lambda below streams its values. Qt Test
  // checks the type of each value against its column as it arrives, so a column added here needs
  // its value at the same place there.
  QTest::addColumn<QString>("parent");
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QRect>("geometry");  // labels: size 0 x 0, only the position counts
  QTest::addColumn<QString>("text");    // a pattern the whole text matches
  QTest::addColumn<QString>("hint");
  QTest::addColumn<QString>("description");
  QTest::addColumn<bool>("enabled");
  QTest::addColumn<bool>("readOnly");
  QTest::addColumn<bool>("scrollBars");
  QTest::addColumn<QString>("face");  // empty: the form's
  QTest::addColumn<int>("pixelSize");
  QTest::addColumn<bool>("bold");
  // An empty parent name in a table stands for the form's client area. The name must not be null,
  // as its first character is looked at.
  const auto parent = [client](const char* name) { return L1(WidgetName(*name ? name : client)); };
  const auto geometry = [](const Placement& at) {
    return QRect(at.Left, at.Top, at.Width, at.Height);
  };
  // Escaped and anchored, a caption is compared literally and as a whole: the dot in "a.b" does
  // not match "axb", and "Exit" does not match "Exit now". An empty text becomes a pattern that
  // only an empty control matches.
  const auto exactly = [](const char* text) {
    return QRegularExpression::anchoredPattern(QRegularExpression::escape(L1(text)));
  };
  // Each row is named after its widget, and that name is more than a label: CheckControl takes the
  // current row's tag as the object name to look for. Two controls with one name would give two
  // rows with the same tag.
  const auto add = [&](const char* name, const char* parentName, const char* kind, QRect place,
                       const QString& text, const char* hint, const char* description, bool enabled,
                       bool readOnly, bool scrollBars, const FontChoice& font) {
    QTest::newRow(WidgetName(name))
        << parent(parentName) << L1(kind) << place << text << L1(hint) << L1(description) << enabled
        << readOnly << scrollBars << L1(font.Face ? font.Face : "") << font.PixelSize << font.Bold;
  };
  for (const GroupBoxRow& r : GroupBoxRows())
    if (r.Where == form)
      add(r.Name, r.Parent, "QGroupBox", geometry(r.At), exactly(r.Caption), "", "", true, false,
          false, {});
  // An edit with a label gives two rows. The label shares the edit's parent and its enabled state
  // but has no size in the table, hence the 0 x 0 rectangle that CheckControl reads as position
  // only.
  for (const EditRow& r : EditRows()) {
    if (r.Where != form) continue;
    if (r.Label.Name)
      add(r.Label.Name, r.Parent, "QLabel", QRect(r.Label.Left, r.Label.Top, 0, 0),
          exactly(r.Label.Caption), "", r.Label.Description, r.Enabled, false, false, {});
    // The loader's creation handler shows the memory in use.
    const QString text = r.Id == Edit::LoaderEdit1 ? L1("^[0-9]+$") : exactly(r.Text);
    // The edits the program writes take no typing.
    add(r.Name, r.Parent, "QLineEdit", geometry(r.At), text, r.Hint, "", r.Enabled,
        r.ReadOnly || !r.ChangesParameter, false, {});
  }
  // The expected text of a pane is the empty one, so a pane that already holds lines when its form
  // has been built fails its row.
  for (const MemoRow& r : MemoRows())
    if (r.Where == form)
      add(r.Name, r.Parent, "QPlainTextEdit", geometry(r.At), exactly(""), r.Hint, "", true, false,
          r.ScrollBars, {});
  // "Stop learning" waits for a run, "Test rules" for rules.
  for (const ButtonRow& r : ButtonRows())
    if (r.Where == form)
      add(r.Name, r.Parent, "QPushButton", geometry(r.At), exactly(r.Caption), r.Hint, "",
          r.Enabled && r.Id != Button::StopLearningB && r.Id != Button::TestRulesB, false, false,
          r.Font);
  for (const CheckBoxRow& r : CheckBoxRows())
    if (r.Where == form)
      add(r.Name, r.Parent, "QCheckBox", geometry(r.At), exactly(r.Caption), r.Hint, "", true,
          false, false, {});
}

// The control of the current data row, found below `root` (the widget that
// holds every control of its form), against its row.
void CheckControl(QWidget* root) {
  QFETCH(QString, parent);
  QFETCH(QString, kind);
  QFETCH(QRect, geometry);
  QFETCH(QString, text);
  QFETCH(QString, hint);
  QFETCH(QString, description);
  QFETCH(bool, enabled);
  QFETCH(bool, readOnly);
  QFETCH(bool, scrollBars);
  QFETCH(QString, face);
  QFETCH(int, pixelSize);
  QFETCH(bool, bold);
  // Looks through all levels below root, since a control may sit inside a group box. Exactly one
  // hit is demanded, because a second widget with the name would make a lookup by name ambiguous.
  // A failed check returns from this function only, so the callers make the call their last step.
  const QList<QWidget*> found = root->findChildren<QWidget*>(L1(QTest::currentDataTag()));
  QCOMPARE(found.size(), 1);
  QWidget* control = found.first();
  // Compares the exact class name, not the inheritance: a subclass with its own Q_OBJECT would
  // fail here although qobject_cast would still accept it.
  QCOMPARE(L1(control->metaObject()->className()), kind);
  QCOMPARE(control->parentWidget()->objectName(), parent);
  // Labels come with a size of 0 x 0, and their real size depends on the font, so only the top
  // left corner is compared. All other rows compare the full rectangle.
  if (geometry.size().isEmpty())
    QCOMPARE(control->pos(), geometry.topLeft());
  else
    QCOMPARE(control->geometry(), geometry);
  QVERIFY2(QRegularExpression(text).match(ControlText(control)).hasMatch(),
           qPrintable(ControlText(control)));
  QCOMPARE(control->toolTip(), hint);
  QCOMPARE(control->accessibleDescription(), description);
  QCOMPARE(control->isEnabled(), enabled);
  // The readOnly column is checked on line edits only. The panes are read-only too, although their
  // rows say false; PanesTakeNoTypingAndTabMovesOn covers them.
  if (auto* edit = qobject_cast<QLineEdit*>(control)) QCOMPARE(edit->isReadOnly(), readOnly);
  if (auto* memo = qobject_cast<QPlainTextEdit*>(control)) {
    const Qt::ScrollBarPolicy policy = scrollBars ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded;
    QCOMPARE(memo->horizontalScrollBarPolicy(), policy);
    QCOMPARE(memo->verticalScrollBarPolicy(), policy);
    // A pane with fixed scroll bars must not wrap, otherwise its horizontal bar would have nothing
    // to scroll.
    QCOMPARE(memo->lineWrapMode(),
             scrollBars ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
  }
  // The expected font starts from the form's own. A row with a face replaces it entirely, while a
  // row without one changes just what it names: a pixel size of 0 and bold false both mean that
  // the form's value stays.
  QFont want = root->font();
  if (!face.isEmpty()) {
    want = FormFont(face, pixelSize, bold);
  } else {
    if (pixelSize) want.setPixelSize(pixelSize);
    if (bold) want.setBold(true);
  }
  QCOMPARE(control->font(), want);
}

// The controls of `form` that the tables place there, in the form's order.
QStringList ControlsInOrder(Form form) {
  // Collects pairs of the table's order number and the widget name from five separate tables, so
  // the number alone decides how the kinds of control are interleaved.
  std::vector<std::pair<int, QString>> order;
  for (const GroupBoxRow& r : GroupBoxRows())
    if (r.Where == form) order.emplace_back(r.Order, L1(WidgetName(r.Name)));
  for (const EditRow& r : EditRows()) {
    if (r.Where != form) continue;
    // A label and its edit share one order number. The label is added first, and the sort below
    // must keep it there.
    if (r.Label.Name) order.emplace_back(r.Order, L1(WidgetName(r.Label.Name)));
    order.emplace_back(r.Order, L1(WidgetName(r.Name)));
  }
  for (const MemoRow& r : MemoRows())
    if (r.Where == form) order.emplace_back(r.Order, L1(WidgetName(r.Name)));
  for (const ButtonRow& r : ButtonRows())
    if (r.Where == form) order.emplace_back(r.Order, L1(WidgetName(r.Name)));
  for (const CheckBoxRow& r : CheckBoxRows())
    if (r.Where == form) order.emplace_back(r.Order, L1(WidgetName(r.Name)));
  // A stable sort, because equal numbers occur: a label and its edit both numbered 5 must come out
  // as label, edit. A plain std::sort would be free to swap them.
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  QStringList names;
  for (const auto& [at, name] : order) names << name;
  return names;
}

// The stacking order of a form's controls follows the tables' order, and so
// does the tab order unless `tabbed` gives it; `root` holds every control of
// the form.
void CheckOrder(Form form, QWidget* root, QStringList tabbed = {}) {
  const QStringList all = ControlsInOrder(form);
  // Tab order: the window's focus chain, of the controls that take the focus by Tab.
  QStringList chain;
  // Noted before the loop, since the loop itself fills tabbed. Asking tabbed.isEmpty() at each
  // step would stop the filling after the first name.
  const bool tableOrder = tabbed.isEmpty();
  for (const QString& name : all) {
    auto* control = root->findChild<QWidget*>(name);
    QVERIFY2(control, qPrintable(name));
    // Tests the Tab bit rather than the whole policy, so controls that also take the focus by
    // click or wheel are counted, and controls reached by click alone are left out.
    if (tableOrder && (control->focusPolicy() & Qt::TabFocus)) tabbed << name;
  }
  // The focus chain of a window is a ring. The walk starts at the window and ends when it comes
  // round to it again; the do loop lets the first step happen although start and end are the same
  // widget.
  QWidget* window = root->window();
  QWidget* w = window;
  do {
    // The ring also holds inner widgets such as the viewports and scroll bars of the panes, which
    // take no part in the tables. Only names from the tables that lie below root and accept Tab
    // are kept.
    if ((w->focusPolicy() & Qt::TabFocus) && root->isAncestorOf(w) && all.contains(w->objectName()))
      chain << w->objectName();
    w = w->nextInFocusChain();
  } while (w != window);
  QCOMPARE(chain, tabbed);
  // Stacking order: the children of one parent in the order they were
  // created, later ones on top.
  for (const QString& name : all) {
    QStringList siblings, wanted;
    // Relies on QObject listing children in the order of their creation. The pointer needs no
    // check here, because the first loop has already found each name.
    for (const QObject* sibling : root->findChild<QWidget*>(name)->parentWidget()->children())
      if (all.contains(sibling->objectName())) siblings << sibling->objectName();
    // Keeps of the full order just the names under this parent. With the order A, B, C, D and a
    // parent holding A and C, the wanted list is A, C, so only the order among siblings is judged.
    for (const QString& other : all)
      if (siblings.contains(other)) wanted << other;
    QCOMPARE(siblings, wanted);
  }
}

}  // namespace

// Qt Test runs the private slots in the order of their declaration. A slot ending in _data
// supplies the rows for its namesake, which then runs once per row. Tests that need the forms
// build their own Gui, so no Program state passes from one test to the next.
class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs once before the first test, so the style is in place when the first form is built and its
  // fonts and sizes are measured.
  void initTestCase() { ApplyProgramStyle(); }
  void MainWindowControls_data();
  void MainWindowControls();
  void ControlsFollowTheTablesOrder();
  void EveryControlIsFoundByItsEnum();
  void MainWindowFormAndMenu();
  void FileItemsDoWhatTheirCaptionsSay();
  void FileDialogFilters();
  void FileDialogIsShownOnItsEntry();
  void AboutBoxIsBuiltForEachShowing();
  void TypingReadsTheParameters();
  void ParameterEditsMarkWhatTheyWillNotTake_data();
  void ParameterEditsMarkWhatTheyWillNotTake();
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
  void ToolsAskThenWriteOrAreRefusedDuringARun();
  void EndProgramClosesTheDialogAndEndsAtTheOutermostHandler();
  void OtherFailuresAtTheBoundaryBecomeTheHandlersBox();
  void LocaleForTheCore();
  void TheWholeRoad();
  void PopulationSizeOutsideItsLimitsIsMarkedNotBoxed();
  void RefusalsShowABalloonAtTheButton();
  void TheWindowGrowsButNeverShrinks();
  void LoadRulesOpensInTheStemsFolder();
  void TheViewMenuFollowsTheRun();
  void ImportMaterialFromTheToolsMenuAndLoadIt();
  void CrossValidateThroughTheToolsMenu();
  void CrossValidateRefusedDuringARun();
  void PanesTakeNoTypingAndTabMovesOn();
  void ClearRulesStartsAfresh();
  void CommandsAreEnabledAndTheWorkShows();
  void DroppedMaterialLoads();
  void LearnerMenuSetsTheOptions();
  void StatusBarFollowsTheFigures();
  void ResultsAreShownInWindows();
  void ChartsHaveReadableAxes();
  void BinnedCurveKeepsTheExtremes();
  void WindowsOpenBesideInsideTheScreen();
  void HelpShowsUsingIt();
  void GrabForms();
};

// --- the main window -----------------------------------------------------------

void MainWindowTest::MainWindowControls_data() {
  AddControlRows(Form::Main, "GeSeCoClient");
}

void MainWindowTest::MainWindowControls() {
  // The function is called once per data row, so each control is checked on a newly built form and
  // not on one that an earlier row has used.
  Gui g;
  // Client positions count from below the menu.
  QCOMPARE(g.Window.centralWidget()->objectName(), L1("GeSeCoClient"));
  CheckControl(g.Window.centralWidget());
}

void MainWindowTest::ControlsFollowTheTablesOrder() {
  Gui g;
  // Tab goes the way of a load, the parameters and a run, then the panes;
  // the edits the program writes are passed by.
  CheckOrder(Form::Main, g.Window.centralWidget(),
             {L1("LoadNamesB"),
              L1("LoadRulesB"),
              L1("SaveRulesB"),
              L1("RandomSeedE"),
              L1("BitStringChanceE"),
              L1("NPopElementsE"),
              L1("MaxGenerationsE"),
              L1("PatientFactorE"),
              L1("CoveringWeightE"),
              L1("RuleRelThresholdE"),
              L1("MinCoveringE"),
              L1("CheckBox1"),
              L1("ShowRulesCB"),
              L1("ShowPopCB"),
              L1("TraceClassificationCB"),
              L1("LearnRulesB"),
              L1("StopLearningB"),
              L1("TestRulesB"),
              L1("Memo2"),
              L1("Memo3"),
              L1("Memo1"),
              L1("ExitB")});
  // Without a list of its own the loader's tab order is expected to be the tables' order, filtered
  // to the controls that accept Tab.
  CheckOrder(Form::Loader, &g.Loader);
}

// Every row with an enum value is its form's control, found by that value and
// reached through the port.
void MainWindowTest::EveryControlIsFoundByItsEnum() {
  Gui g;
  const auto form = [&](Form where) -> FormControls& {
    if (where == Form::Main) return g.Window;
    return g.Loader;
  };
  const auto other = [&](Form where) -> FormControls& {
    return form(where == Form::Main ? Form::Loader : Form::Main);
  };
  // Takes the control found in the form that the row names and the result of the same lookup in
  // the other form, which has to be null. Each enum value must thus lead to exactly one of the two
  // forms.
  const auto check = [&](auto id, const auto& row, QWidget* control, QWidget* elsewhere) {
    QVERIFY2(control, row.Name);
    QCOMPARE(control->objectName(), L1(WidgetName(row.Name)));
    QCOMPARE(control->window(), row.Where == Form::Main ? static_cast<QWidget*>(&g.Window)
                                                        : static_cast<QWidget*>(&g.Loader));
    QVERIFY2(!elsewhere, row.Name);
    QCOMPARE(L1(ControlName(id)), L1(row.Name));
  };
  // A parameter edit's change reads the parameters: a text they take.
  ModalAnswerer answerer(PressOk);
  // The rows are also written through the port, not just looked up. The text goes in by Ui.SetText
  // and is read back both from the widget and by Ui.GetText, which shows that the port and the
  // form mean the same edit.
  for (const EditRow& r : EditRows()) {
    check(r.Id, r, form(r.Where).Control(r.Id), other(r.Where).Control(r.Id));
    g.Ui.SetText(r.Id, "7");
    QCOMPARE(form(r.Where).Control(r.Id)->text(), L1("7"));
    QCOMPARE(g.Ui.GetText(r.Id), std::string("7"));
  }
  QCOMPARE(answerer.Texts, QStringList());
  // The size was 0 before, as nothing is read at start-up. 7 shows that a text set through the
  // port is read like a typed one, and it lies inside the limits of 2 and 1500.
  QCOMPARE(g.P->Params.PopSize, 7);
  for (const MemoRow& r : MemoRows()) {
    check(r.Id, r, form(r.Where).Control(r.Id), other(r.Where).Control(r.Id));
    g.Ui.AddLine(r.Id, "a line");
    QCOMPARE(form(r.Where).Control(r.Id)->toPlainText(), L1("a line"));
  }
  for (const ButtonRow& r : ButtonRows()) {
    check(r.Id, r, form(r.Where).Control(r.Id), other(r.Where).Control(r.Id));
    // Compares with the table's value and not with the widget. "Stop learning" and "Test rules"
    // are disabled at the start whatever their row says, as AddControlRows expects.
    QCOMPARE(InitiallyEnabled(r.Id), r.Enabled);
    // The opposite of the table's value is set, so for a button still in that state the call has
    // to change something before the check below can pass.
    g.Ui.SetEnabled(r.Id, !r.Enabled);
    QCOMPARE(form(r.Where).Control(r.Id)->isEnabled(), !r.Enabled);
  }
  for (const CheckBoxRow& r : CheckBoxRows()) {
    check(r.Id, r, form(r.Where).Control(r.Id), other(r.Where).Control(r.Id));
    QCOMPARE(g.Ui.IsChecked(r.Id), false);
    g.Ui.SetChecked(r.Id, true);
    QVERIFY(form(r.Where).Control(r.Id)->isChecked());
  }
}

void MainWindowTest::MainWindowFormAndMenu() {
  Gui g;
  QCOMPARE(g.Window.windowTitle(), L1("Genetic Algorithm (Ortolan) to learn a set of rules v1.06"));
  // The designed window, with the status bar below its client area.
  QCOMPARE(g.Window.frameGeometry(), QRect(292, 128, 695, 519 + g.Window.statusBar()->height()));
  QVERIFY(g.Window.statusBar()->isVisible());
  QCOMPARE(g.Window.Control(Button::LoadNamesB)->toolTip(),
           L1("load the features and the possible values"));
  QCOMPARE(g.Window.font().pixelSize(), 11);
  for (QPushButton* command :
       {g.Window.Control(Button::LearnRulesB), g.Window.Control(Button::StopLearningB),
        g.Window.Control(Button::TestRulesB), g.Window.Control(Button::ExitB)}) {
    QVERIFY(command->font().bold());
    QCOMPARE(command->font().pixelSize(), 13);
    QCOMPARE(command->font().family(), ResolvedFamily(L1("Arial")));
  }
  QCOMPARE(g.Window.Control(Button::LoadNamesB)->font().bold(), false);

  // Renders a menu as text, one entry per item: a separator becomes "-", the others become
  // name=caption followed by the shortcut if there is one, as in "Exit1=&Exit Ctrl+Q". The menu
  // bar's own entries start with "=" because the action of a menu carries no object name.
  const auto entries = [](const QList<QAction*>& items) {
    QStringList list;
    for (QAction* item : items)
      list << (item->isSeparator()
                   ? L1("-")
                   : item->objectName() + L1("=") + item->text() +
                         (item->shortcut().isEmpty() ? QString()
                                                     : L1(" ") + item->shortcut().toString()));
    return list;
  };
  QCOMPARE(entries(g.Window.menuBar()->actions()),
           QStringList({L1("=&File"), L1("=&View"), L1("=&Rules"), L1("=L&earner"), L1("=&Tools"),
                        L1("=&Help"), L1("Help1=&About")}));
  QCOMPARE(entries(g.Window.Learner1->actions()),
           QStringList({L1("CoveringStart1=Start rules from &uncovered examples"),
                        L1("LaplaceFitness1=&Laplace fitness"),
                        L1("CoverShare1=Minimum covering as a &share of the uncovered..."), L1("-"),
                        L1("WidthCuts1=Continuous features in equal &widths"),
                        L1("FrequencyCuts1=Continuous features in equal &frequencies"),
                        L1("MdlCuts1=Continuous features cut by the &classes (MDL)")}));
  QCOMPARE(entries(g.Window.File1->actions()),
           QStringList({L1("LoadC45material1=load &C45 material Ctrl+O"),
                        L1("LoadOldruleset1=load &Old rule set"),
                        L1("Saverules1=&Save rules Ctrl+S"), L1("-"), L1("Exit1=&Exit Ctrl+Q")}));
  QCOMPARE(entries(g.Window.View1->actions()),
           QStringList({L1("LearningCurve1=&Learning curve"), L1("RuleTable1=&Rule table"),
                        L1("Evaluation1=&Evaluation"), L1("-"), L1("StatusBar1=&Status bar")}));
  QCOMPARE(
      entries(g.Window.Rules1->actions()),
      QStringList({L1("LearnRules1=&Learn rules F5"), L1("StopLearning1=&Stop learning Shift+F5"),
                   L1("TestRules1=&Test rules Ctrl+T"), L1("-"), L1("ClearRules1=&Clear rules")}));
  QCOMPARE(entries(g.Window.Tools1->actions()),
           QStringList({L1("ImportMaterial1=&Import material..."),
                        L1("RuleReport1=&Rule report..."), L1("ClassifyCases1=&Classify cases..."),
                        L1("CrossValidate1=Cross-&validate...")}));
  QCOMPARE(entries(g.Window.HelpMenu1->actions()), QStringList({L1("UsingIt1=&Using geseco F1")}));

  // The items of the buttons are enabled with them; nothing that needs
  // material, rules or a run is enabled at the start.
  const std::pair<QAction*, Button> withButtons[] = {
      {g.Window.LoadC45material1, Button::LoadNamesB},
      {g.Window.LoadOldruleset1, Button::LoadRulesB},
      {g.Window.Saverules1, Button::SaveRulesB},
      {g.Window.Exit1, Button::ExitB},
      {g.Window.LearnRules1, Button::LearnRulesB},
      {g.Window.StopLearning1, Button::StopLearningB},
      {g.Window.TestRules1, Button::TestRulesB}};
  // Each pair is flipped once and flipped back. An item that is enabled goes to disabled together
  // with its button, then both return to enabled.
  for (const auto& [item, button] : withButtons) {
    QCOMPARE(item->isEnabled(), g.Window.Control(button)->isEnabled());
    g.Ui.SetEnabled(button, !item->isEnabled());
    QCOMPARE(item->isEnabled(), g.Window.Control(button)->isEnabled());
    // Puts the first state back. The list of enabled items below describes a window just opened
    // and would be wrong if a pair stayed flipped.
    g.Ui.SetEnabled(button, !item->isEnabled());
  }
  QStringList enabled;
  for (QMenu* menu : {g.Window.File1, g.Window.Rules1, g.Window.Tools1})
    for (QAction* item : menu->actions())
      if (!item->isSeparator() && item->isEnabled()) enabled << item->objectName();
  QCOMPARE(enabled, QStringList({L1("LoadC45material1"), L1("Exit1"), L1("ImportMaterial1"),
                                 L1("CrossValidate1")}));
}

// The File items are the buttons' commands: the loader dialog, the rule
// file's dialog, the rule file written, the end.
void MainWindowTest::FileItemsDoWhatTheirCaptionsSay() {
  Gui g;
  TempDir dir;
  const std::string stem = CopyExample("weathernum", dir.Path());
  int quits = 0;
  // Replaces the real quitting by a counter. Otherwise Exit would end the application that runs
  // the remaining tests.
  g.Window.QuitApplication = [&] { ++quits; };
  QCOMPARE(LoadThroughTheDialog(g, stem, g.Window.LoadC45material1), QStringList());
  // Looks at the first line of the pane, which shows that the item ran the whole load command and
  // not just the dialog.
  QCOMPARE(MemoLines(g.Window.Control(Memo::Memo2)).first(), L1("Load C45 material"));
  QVERIFY(g.P->Material.LearnCount() > 0);
  QVERIFY(g.Window.LoadOldruleset1->isEnabled());

  // Learnt rules saved through the item; read back through the other.
  g.Window.Control(Edit::MinCoveringE)->setText(L1("2"));
  g.Window.LearnRules1->trigger();
  QVERIFY(QTest::qWaitFor([&] { return !LearningActive(*g.P); }, 60000));
  QVERIFY(g.Window.Saverules1->isEnabled());
  g.Window.Saverules1->trigger();
  // The rule file lies beside the material, under the stem with the ending .rls. No file dialog
  // was asked for it, since the chooser still in place would have answered with the names file.
  QVERIFY(std::filesystem::is_regular_file(stem + ".rls"));
  QStringList asked;
  // The filter index counts from 1, as the index - 1 shows: 3 picks the third entry.
  // QStringList::value gives an empty string for an index outside the list, which then fails the
  // comparison and does not crash.
  g.Ui.Chooser = [&](FileDialog dialog, QWidget*, const QStringList& filters, int index) {
    asked << QString::number(static_cast<int>(dialog)) + L1(":") + filters.value(index - 1);
    return QString::fromStdString(stem + ".rls");
  };
  ModalAnswerer answerer(PressOk);
  g.Window.LoadOldruleset1->trigger();
  QCOMPARE(asked, QStringList(QString::number(static_cast<int>(FileDialog::MainOpenDialog1)) +
                              L1(":Rules (*.rls)")));
  // Rules read from a file come without a run or a test, and the table that the port keeps says so
  // by its kind of counts.
  QCOMPARE(g.Ui.Pictures().Table.CountedOn, RuleTableReport::Counts::RuleFile);
  QCOMPARE(answerer.Texts, QStringList());

  g.Window.Exit1->trigger();
  QCOMPARE(quits, 1);
  // The end of the program also closes the run log. QuitApplication being replaced does not matter
  // for that, so the closing belongs to Exit itself.
  QVERIFY(!g.P->Log.IsFileOpen());
}

void MainWindowTest::FileDialogFilters() {
  Gui g;
  QCOMPARE(QtNameFilters(RowOf(FileDialog::MainOpenDialog1).Filter),
           QStringList({L1("Names (*.nam)"), L1("Learning or Test Material (*.dat *.tes)"),
                        L1("Rules (*.rls)"), L1("All (*)")}));
  QCOMPARE(QtNameFilters(RowOf(FileDialog::LoaderOpenDialog1).Filter),
           QStringList({L1("c45 name files (*.nam)"), L1("c45 data files (*.dat)"),
                        L1("c45 test files (*.tes)")}));
  // An empty filter text has to give no entry at all, not one empty entry.
  QCOMPARE(QtNameFilters(""), QStringList());

  // Each dialog opens over its own form with its own filters and the entry asked for.
  QStringList seen;
  g.Ui.Chooser = [&](FileDialog, QWidget* owner, const QStringList& filters, int index) {
    seen << owner->objectName() + L1(":") + filters.value(index - 1);
    // Only the third entry gets a path. The empty string in the other case plays a person who
    // cancels, and ChooseFile is expected to pass it on as an empty name.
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
    // fileNameEdit is the object name that Qt's own file dialog gives its name field. A native
    // dialog has no such child widget, which is why the option checked below matters to this test.
    auto* name = dialog->findChild<QLineEdit*>(L1("fileNameEdit"));
    seen << dialog->selectedNameFilter() + L1(" [") + (name ? name->text() : L1("?")) + L1("]");
    QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
    if (++showings == 1 && name) {
      name->setText(QString::fromStdString(rules));
      // accept() is protected in QFileDialog but public in QDialog. The cast is only for the
      // access: the function is virtual, so the file dialog's version still runs and takes the
      // typed name.
      static_cast<QDialog*>(dialog)->accept();
    } else {
      dialog->reject();
    }
  });
  // The first showing is accepted with the rule file's name and the second is rejected, so both
  // outcomes of the real dialog pass through ChooseFile.
  QCOMPARE(g.Ui.ChooseFile(FileDialog::MainOpenDialog1, 3), rules);
  QCOMPARE(g.Ui.ChooseFile(FileDialog::LoaderOpenDialog1, 1), std::string());
  QVERIFY(!answerer.TimedOut);
  QCOMPARE(seen, QStringList({L1("Rules (*.rls) []"), L1("c45 name files (*.nam) []")}));
}

void MainWindowTest::AboutBoxIsBuiltForEachShowing() {
  Gui g;
  QStringList captions;
  // A QPointer becomes null when its object is destroyed, so the list can be examined after the
  // boxes have gone. Plain pointers could not tell.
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
  // Both entries null shows that each showing got a box of its own and that closing destroyed it.
  QVERIFY(boxes[0].isNull() && boxes[1].isNull());
  QCOMPARE(frames[0], QRect(308, 271, 449, 303));
  // The answer tried to close the main window while the box was open. No quit was counted and no
  // exit requested, so the modal box kept the close from taking effect.
  QCOMPARE(quits, 0);
  QVERIFY(g.P->Learning.ExitRequested == false);
  QVERIFY(answerer.Texts.isEmpty());
}

void MainWindowTest::TypingReadsTheParameters() {
  Gui g;
  TRunParameters& params = g.P->Params;
  QCOMPARE(params.PopSize, 0);  // nothing is read at start-up

  // The selection makes the first key replace the designed text instead of adding to it. The edit
  // then shows 3, 30 and 300 in turn, and each of these is read.
  g.Window.Control(Edit::NPopElementsE)->selectAll();
  QTest::keyClicks(g.Window.Control(Edit::NPopElementsE), L1("300"));
  QCOMPARE(params.PopSize, 300);
  // These edits were not touched. One change in any edit reads the whole form, so the designed
  // texts turn up here as well, and the seed has reached the random generator.
  QCOMPARE(params.MaxGenerations, 500);
  QCOMPARE(params.PatienceFactor, 25);
  QCOMPARE(params.BitString1Chance, 0.5);
  QCOMPARE(params.RuleRelThreshold, 50.0);
  QCOMPARE(params.MinCovering, 100);
  QCOMPARE(g.P->Random.RandomState, 1);

  g.Window.Control(Edit::RandomSeedE)->selectAll();
  QTest::keyClicks(g.Window.Control(Edit::RandomSeedE), L1("77"));
  QCOMPARE(g.P->Random.RandomState, 77);

  QCOMPARE(params.UseDefault, false);
  QTest::mouseClick(g.Window.Control(CheckBox::CheckBox1), Qt::LeftButton);
  QCOMPARE(params.UseDefault, true);

  // An empty edit is marked, not boxed; what was read before stays.
  ModalAnswerer answerer(PressOk);
  // Clearing is a change like any other and starts a reading, which now meets an empty text. The
  // checks below show that the last size, 300, and the ticked option survive it.
  g.Window.Control(Edit::NPopElementsE)->clear();
  QVERIFY(!answerer.TimedOut);
  QCOMPARE(answerer.Texts, QStringList());
  QVERIFY(g.Window.Control(Edit::NPopElementsE)->property("invalid").toBool());
  QCOMPARE(params.PopSize, 300);
  QCOMPARE(params.UseDefault, true);
}

// Every parameter edit shows a text the reading will not take at once,
// without a box, and says what the program holds meanwhile; "Learn rules"
// then shows the reading's own box and starts no run.
void MainWindowTest::ParameterEditsMarkWhatTheyWillNotTake_data() {
  // The edit travels as an int, since an enum would first have to be made known to Qt's meta types
  // before it could be a data column. The test casts it back.
  QTest::addColumn<int>("edit");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("reason");  // a part of the tooltip
  QTest::addColumn<QStringList>("boxes");
  QTest::addColumn<double>("chance");  // the run parameters meanwhile
  QTest::addColumn<double>("threshold");
  QTest::addColumn<int>("generations");
  const auto edit = [](Edit e) { return static_cast<int>(e); };
  const QString real = L1("is not a valid real number (the decimal separator is '.')");
  const QString whole = L1("is not a valid whole number");
  const QStringList realBox = {L1("Not a valid real number! (delimiter?)")};
  const QStringList guardBox = {L1("Error in Init Parameters!")};
  // In the rows where a real number fails, both real parameters are expected at 0.5 and 50.0, the
  // values an untouched form reads, although 0.7 and 60 had been set. The generations stay at 40.
  // The whole-number rows below keep all three values that were set.
  QTest::newRow("chance emptied") << edit(Edit::BitStringChanceE) << QString() << real << realBox
                                  << 0.5 << 50.0 << 40;
  QTest::newRow("chance 0,7") << edit(Edit::BitStringChanceE) << L1("0,7") << real << realBox << 0.5
                              << 50.0 << 40;
  QTest::newRow("fitness x") << edit(Edit::RuleRelThresholdE) << L1("x") << real << realBox << 0.5
                             << 50.0 << 40;
  // A lone minus sign is what stands in the edit when someone begins a negative number. It is
  // marked at once, and the 40 read before is kept.
  QTest::newRow("generations -") << edit(Edit::MaxGenerationsE) << L1("-") << whole << guardBox
                                 << 0.7 << 60.0 << 40;
  QTest::newRow("seed 1.5") << edit(Edit::RandomSeedE) << L1("1.5") << whole << guardBox << 0.7
                            << 60.0 << 40;
  QTest::newRow("patience emptied")
      << edit(Edit::PatientFactorE) << QString() << whole << guardBox << 0.7 << 60.0 << 40;
  QTest::newRow("covering 5a") << edit(Edit::MinCoveringE) << L1("5a") << whole << guardBox << 0.7
                               << 60.0 << 40;
  // A size outside the limits does convert, so its reason and its box name the limits and not the
  // form of the number.
  QTest::newRow("population 1") << edit(Edit::NPopElementsE) << L1("1")
                                << L1("must lie between 2 and 1500")
                                << QStringList({L1("The number of population elements must lie "
                                                   "between 2 and 1500.")})
                                << 0.7 << 60.0 << 40;
}

void MainWindowTest::ParameterEditsMarkWhatTheyWillNotTake() {
  QFETCH(int, edit);
  QFETCH(QString, typed);
  QFETCH(QString, reason);
  QFETCH(QStringList, boxes);
  QFETCH(double, chance);
  QFETCH(double, threshold);
  QFETCH(int, generations);
  Gui g;
  TempDir dir;
  QCOMPARE(LoadThroughTheDialog(g, CopyExample("weather", dir.Path())), QStringList());
  // The three texts differ from the designed ones, so that the later checks can tell a value that
  // was kept from one that went back to its start.
  g.Window.Control(Edit::BitStringChanceE)->setText(L1("0.7"));
  g.Window.Control(Edit::RuleRelThresholdE)->setText(L1("60"));
  g.Window.Control(Edit::MaxGenerationsE)->setText(L1("40"));
  QLineEdit* control = g.Window.Control(static_cast<Edit>(edit));
  // Kept for the end of the test: the mark replaces the tooltip with its reason, and mending the
  // text has to bring this one back.
  const QString hint = control->toolTip();
  ModalAnswerer answerer(PressOk);
  // Keystroke by keystroke: the focus stays in the edit.
  control->setFocus();
  control->selectAll();
  // Typing an empty string would press no key at all and leave the old text. Backspace deletes the
  // selection, which is how a person empties the field.
  if (typed.isEmpty())
    QTest::keyClick(control, Qt::Key_Backspace);
  else
    QTest::keyClicks(control, typed);
  QCOMPARE(control->text(), typed);
  QCOMPARE(answerer.Texts, QStringList());
  QVERIFY(!QApplication::activeModalWidget());
  QVERIFY(control->property("invalid").toBool());
  QVERIFY(!control->styleSheet().isEmpty());
  QVERIFY2(control->toolTip().contains(reason), qPrintable(control->toolTip()));
  QCOMPARE(g.P->Params.BitString1Chance, chance);
  QCOMPARE(g.P->Params.RuleRelThreshold, threshold);
  QCOMPARE(g.P->Params.MaxGenerations, generations);

  // "Learn rules": the box the reading gives, no run.
  g.Window.Control(Button::LearnRulesB)->click();
  // The list was still empty a few lines above, so the single box in it was opened by "Learn
  // rules" and not by the typing.
  QCOMPARE(answerer.Texts, boxes);
  QVERIFY(!LearningActive(*g.P));
  QVERIFY(!answerer.TimedOut);

  // Mended, the mark goes and the value is read.
  control->setText(L1("30"));
  // 30 is acceptable in all of the edits that the rows use: it is a real number, a whole number
  // and a population size within the limits.
  QVERIFY(!control->property("invalid").toBool());
  QVERIFY(control->styleSheet().isEmpty());
  QCOMPARE(control->toolTip(), hint);
  // The mark works through a style sheet, which can change the font of a widget. The comparison
  // shows that removing it leaves the font as the other edits have it.
  QCOMPARE(control->font(), g.Window.Control(Edit::MinCoveringE)->font());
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
  // The slot runs on the GUI thread in the middle of the worker's stream, at the moment the edit
  // takes a new number. It sees the pane as it is after the updates before that one, which is the
  // state that the order has to guarantee.
  QObject::connect(
      g.Window.Control(Edit::Edit12), &QLineEdit::textChanged, [&](const QString& text) {
        ++changes;
        const int k = text.toInt();
        // Integer division finds the first line of the segment. For k = 1400, 1399 / 700 is 1 and
        // the segment starts at 701; for k = 1401 it is 2 and the start is 1401, the line written
        // just after a clearing.
        const int first = (k - 1) / Segment * Segment + 1;
        QTextDocument* doc = g.Window.Control(Memo::Memo2)->document();
        const QString want =
            L1("line ") + QString::number(first) + L1(" .. line ") + QString::number(k);
        const QString got = doc->firstBlock().text() + L1(" .. ") + doc->lastBlock().text();
        // First and last line alone would not notice a line missing in between, so the number of
        // lines is compared too. For k = 1400 it must be 1400 - 701 + 1 = 700.
        if (got != want || doc->blockCount() != k - first + 1) faults << want + L1(" but ") + got;
      });

  bool checkedSeen = false, tickedByPersonSeen = false;
  std::string textSeen;
  // Clicked on the GUI thread before the worker starts, so the worker later asks for a state that
  // did not come through its own queue.
  g.Window.Control(CheckBox::TraceClassificationCB)->click();
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (int i = 1; i <= Count; ++i) {
      if (i % Segment == 1) ui.ClearMemo(Memo::Memo2);
      ui.AddLine(Memo::Memo2, "line " + FormatInt(i));
      ui.SetText(Edit::Edit12, FormatInt(i));
      // The button alternates with the parity of i and ends disabled, because 6000 is even. The
      // check after the run computes the same expression from Count.
      ui.SetEnabled(Button::SaveRulesB, i % 2 == 1);
    }
    // A call that answers sees every update queued before it.
    ui.SetChecked(CheckBox::ShowPopCB, true);
    checkedSeen = ui.IsChecked(CheckBox::ShowPopCB);
    tickedByPersonSeen = ui.IsChecked(CheckBox::TraceClassificationCB);
    ui.SetText(Edit::Edit9, "0.65");
    textSeen = ui.GetText(Edit::Edit9);
    // Nothing is asked after this line, so this update may still be queued when the worker ends.
    ui.SetChecked(CheckBox::ShowPopCB, false);
    done = true;
  });
  // The event loop has to turn while the worker runs, because IsChecked and GetText wait for an
  // answer from this thread. Joining first would leave both threads waiting for each other.
  QVERIFY(QTest::qWaitFor([&] { return done.load(); }, 20000));
  worker.join();
  // Takes up what the worker queued after its last question. Without it the check that ShowPopCB
  // is unticked again could look too early.
  ui.Drain();

  QCOMPARE(faults, QStringList());
  // Each SetText brings a new number and so changes the text exactly once. Fewer changes would
  // mean updates that were merged or lost.
  QCOMPARE(changes, Count);
  QVERIFY(checkedSeen);
  QVERIFY(tickedByPersonSeen);
  QCOMPARE(textSeen, std::string("0.65"));
  QVERIFY(!g.Window.Control(CheckBox::ShowPopCB)->isChecked());
  QCOMPARE(g.Window.Control(Button::SaveRulesB)->isEnabled(), Count % 2 == 1);
  const QStringList lines = MemoLines(g.Window.Control(Memo::Memo2));
  // The lines left are those since the last clearing: 5999 / 700 is 8, 8 * 700 is 5600, and 6000 -
  // 5600 gives 400 lines, 5601 to 6000.
  QCOMPARE(lines.size(), Count - (Count - 1) / Segment * Segment);
  QCOMPARE(lines.last(), L1("line ") + QString::number(Count));
}

void MainWindowTest::WorkerErrorBoxBlocksTheWorker() {
  Gui g;
  std::atomic<bool> returned{false};
  QString memoWhenShown, text, reason = L1("unset");
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int buttons = 0;
  // Starts as true, and reason starts as "unset", so the test fails if the answer did not run.
  // Starting with the hoped-for values would let a box that was not shown pass.
  bool returnedWhileShown = true;
  // The box runs its own event loop on the GUI thread; it is answered from there.
  ModalAnswerer answerer([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (!box) return PressOk(modal);
    memoWhenShown = g.Window.Control(Memo::Memo2)->toPlainText();
    text = box->text();
    reason = box->informativeText();
    icon = box->icon();
    buttons = static_cast<int>(box->buttons().size());
    // Gives the worker 100 ms in which it would run on and set returned if ShowError did not wait.
    // Reading the flag straight away would prove little.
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
  // If the wait ran out, the worker may still be stuck on something queued for this thread.
  // Serving the queue once more lets it go on, so that the join can end.
  if (!ended) g.Ui.Drain();
  worker.join();
  // Checked only after the join. A failing check returns from the test at once, and a thread still
  // joinable at that point would end the process.
  QVERIFY(ended);
  QVERIFY(!answerer.TimedOut);
  // The line queued before the box was there, and the worker waited for OK.
  QCOMPARE(memoWhenShown, L1("before the box"));
  QVERIFY(!returnedWhileShown);
  QCOMPARE(text, L1("Error in LearnRules!"));
  QCOMPARE(reason, QString());  // a box shown without a failure has no reason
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
  // Set before the thread starts, as for a real run: the rest of the program asks LearningActive
  // and not the thread whether a run is going.
  p.Learning.Active = true;
  p.Learning.Worker = std::thread([&p, &g] {
    while (!p.Learning.StopRequested) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    (void)g.Ui.IsChecked(CheckBox::ShowPopCB);
    // Goes through the same function as the program's own messages, to the pane and to the log.
    // The checks at the end find the line in both places.
    WriteMessage(p.Log, g.Ui, "Ready: the last line");
    g.Ui.LearningFinished();
  });
  QTest::qWait(20);

  int quits = 0;
  g.Window.QuitApplication = [&] { ++quits; };
  // Both ways have to do the whole ending before they return: ask the worker to stop, answer its
  // question, take up its last line, join it, close the log and quit. A bare join would deadlock
  // on the IsChecked call, which needs this thread.
  if (byFrame)
    g.Window.close();
  else
    g.Window.Control(Button::ExitB)->click();

  // Exactly one. The two ways of leaving must not each add a quit of their own.
  QCOMPARE(quits, 1);
  QVERIFY(!LearningActive(p));
  QVERIFY(!p.Learning.Worker.joinable());
  QCOMPARE(MemoLines(g.Window.Control(Memo::Memo2)), QStringList({L1("Ready: the last line")}));
  QVERIFY(!p.Log.IsFileOpen());
  // The file holds just the last line. It was written after the stop was requested, so the log
  // must stay open until the worker has finished.
  QCOMPARE(CrLfLines(ReadFile(logPath)), std::vector<std::string>({"Ready: the last line"}));
}

void MainWindowTest::ExitDuringARealRunLosesNoLine() {
  Gui g;
  TempDir dir;
  const std::string stem = CopyExample("iris", dir.Path());
  QCOMPARE(LoadThroughTheDialog(g, stem), QStringList());
  g.Window.Control(Edit::MinCoveringE)->setText(L1("10"));
  int quits = 0;
  g.Window.QuitApplication = [&] { ++quits; };
  // The exit follows the click without an event loop turning in between on the test's side, so the
  // run is cut off while still young.
  g.Window.Control(Button::LearnRulesB)->click();
  QVERIFY(LearningActive(*g.P));
  g.Window.Control(Button::ExitB)->click();
  QCOMPARE(quits, 1);
  QVERIFY(!LearningActive(*g.P));
  QVERIFY(!g.P->Learning.Worker.joinable());
  QVERIFY(!g.P->Log.IsFileOpen());
  // Read without a flush, because the log has been closed by then and the closing has written out
  // what was buffered.
  const std::vector<std::string> log = CrLfLines(ReadFile(stem + ".log"));
  QVERIFY(!log.empty());
  QVERIFY2(QString::fromStdString(log.back()).startsWith(L1("Ready: ")), log.back().c_str());
}

// --- the loader dialog ------------------------------------------------------------

void MainWindowTest::LoaderDialogControls_data() {
  AddControlRows(Form::Loader, "LoadC45F");
}

void MainWindowTest::LoaderDialogControls() {
  Gui g;
  TLoadC45F& d = g.Loader;
  QCOMPARE(d.windowTitle(), L1("Load C45 material"));
  QCOMPARE(d.frameGeometry().size(), QSize(434, 433));
  // The dialog is built together with the window but must not show itself before "Load C45
  // Material" asks for it.
  QVERIFY(!d.isVisible());
  // The dialog itself is the root here: it has no menu, so its client area starts at its own
  // corner and no central widget lies in between.
  CheckControl(&d);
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
    // The place is taken while the dialog is open. It is not sure to be the same after the dialog
    // has been hidden.
    centred = d.frameGeometry();
    if (showings == 1) {
      d.Control(Memo::LoaderMemo1)->appendPlainText(L1("Names:"));
      d.Control(Button::LoaderExitB)->click();
    } else {
      d.close();
    }
  });
  // The call returns when the dialog closes, so the two showings follow each other and the
  // answerer counts them as 1 and 2.
  g.Ui.ShowLoaderDialog();
  g.Ui.ShowLoaderDialog();
  QVERIFY(!answerer.TimedOut);
  QCOMPARE(showings, 2);
  QCOMPARE(d.Control(Memo::LoaderMemo1)->toPlainText(), L1("Names:"));
  const QRect screen = d.screen()->geometry();
  QCOMPARE(centred.center().x() - screen.center().x(), 0);
  // A height of 433 has no middle pixel row in common with a screen of even height, and rounding
  // may put the centre one pixel off. The width of 434 comes out exactly.
  QVERIFY(std::abs(centred.center().y() - screen.center().y()) <= 1);
}

void MainWindowTest::LoaderReadsTheChosenMaterial() {
  Gui g;
  TempDir dir;
  const std::string stem = CopyExample("weather", dir.Path());
  int filterIndex = 0;
  g.Ui.Chooser = [&](FileDialog dialog, QWidget*, const QStringList&, int index) {
    // Stores -1 if some other dialog asked, so that one number checks both the dialog and the
    // filter entry.
    filterIndex = dialog == FileDialog::LoaderOpenDialog1 ? index : -1;
    return QString::fromStdString(stem + ".nam");
  };
  ModalAnswerer answerer(PressOk);
  // The button is clicked without showing the dialog. Its controls exist from the construction on,
  // and reading the material needs no visible window.
  g.Loader.Control(Button::NamNameB)->click();
  QVERIFY(!answerer.TimedOut);
  QCOMPARE(answerer.Texts, QStringList());
  QCOMPARE(filterIndex, 1);
  // Only the .nam file was chosen. The names of the two data files come from the same stem and
  // appear in their edits by themselves.
  QCOMPARE(g.Loader.Control(Edit::NamNameE)->text(), QString::fromStdString(stem + ".nam"));
  QCOMPARE(g.Loader.Control(Edit::DatNameE)->text(), QString::fromStdString(stem + ".dat"));
  QCOMPARE(g.Loader.Control(Edit::TesNameE)->text(), QString::fromStdString(stem + ".tes"));
  QVERIFY(g.Loader.Control(Button::DatMatB)->isEnabled());
  QVERIFY(g.Loader.Control(Button::TesMatB)->isEnabled());
  const QStringList memo = MemoLines(g.Loader.Control(Memo::LoaderMemo1));
  QVERIFY(!memo.isEmpty());
  QCOMPARE(memo.first(), L1("Names:"));
  // The last line of the pane speaks of the test examples, so the reading has gone through all
  // three files and not stopped at the names.
  QVERIFY(memo.last().endsWith(L1(" tes-elements readed.")));
}

// The whole road through the window: load in the dialog, learn on the worker,
// test the rules.
void MainWindowTest::LoadLearnAndTestThroughTheWindow() {
  Gui g;
  TempDir dir;
  const std::string stem = CopyExample("iris", dir.Path());
  QCOMPARE(LoadThroughTheDialog(g, stem), QStringList());
  QVERIFY(g.Window.Control(Button::LearnRulesB)->isEnabled());
  QVERIFY(g.Window.Control(Button::LoadRulesB)->isEnabled());
  QCOMPARE(g.Window.Control(Edit::StemFileE)->text(), QString::fromStdString(stem));
  QVERIFY(MemoLines(g.Window.Control(Memo::Memo2)).filter(L1(" dat-examples available")).size() ==
          1);

  g.Window.Control(Edit::MinCoveringE)->setText(L1("10"));
  // No run has been started yet: the new limit is in the Program as soon as the edit has changed.
  QCOMPARE(g.P->Params.MinCovering, 10);
  g.Window.Control(CheckBox::ShowRulesCB)->setChecked(true);
  g.Window.Control(Button::LearnRulesB)->click();
  QVERIFY(QTest::qWaitFor([&] { return !LearningActive(*g.P); }, 60000));
  // By the time the run counts as ended, its thread has been joined as well. This leaves the
  // Worker member free for the next run.
  QVERIFY(!g.P->Learning.Worker.joinable());
  QVERIFY(g.Window.Control(Button::LearnRulesB)->isEnabled());
  QVERIFY(g.Window.Control(Button::SaveRulesB)->isEnabled());
  QVERIFY(g.P->Rules.RuleSetCount >= 1);
  QVERIFY(!g.Window.Control(Memo::Memo3)->toPlainText().isEmpty());
  // The log is still open at this point and may hold lines in its buffer. The file on disk is
  // complete only after the flush.
  g.P->Log.Flush();
  const std::vector<std::string> log = CrLfLines(ReadFile(stem + ".log"));
  QVERIFY(!log.empty());
  QVERIFY(QString::fromStdString(log.back()).startsWith(L1("Ready: ")));

  // The test's report is added below what the pane already holds, so the number of lines is
  // compared and not the text.
  const int before = g.Window.Control(Memo::Memo2)->blockCount();
  ModalAnswerer answerer(PressOk);
  g.Window.Control(Button::TestRulesB)->click();
  QVERIFY(g.Window.Control(Memo::Memo2)->blockCount() > before);
  QCOMPARE(answerer.Texts, QStringList());

  // Tools: the report and the classification beside the files.
  g.Window.ChooseReportFormat = [] { return ReportFormat::Json; };
  g.Window.RuleReport1->trigger();
  // The name of the report is the stem with .report and the ending of the chosen format, here
  // .report.json.
  QVERIFY(std::filesystem::is_regular_file(stem + ".report.json"));
  g.Window.ChooseCasesFile = [&] { return stem + ".tes"; };
  g.Window.ClassifyCases1->trigger();
  // The classified cases go to a file named after the whole name of the cases file, so x.tes gives
  // x.tes.classified.csv. It cannot collide with the report, which hangs on the stem.
  QCOMPARE(MemoLines(g.Window.Control(Memo::Memo2)).last(),
           QString::fromStdString("Cases classified in " + stem + ".tes.classified.csv"));
  QCOMPARE(answerer.Texts, QStringList());
}

void MainWindowTest::ToolsAskThenWriteOrAreRefusedDuringARun() {
  Gui g;
  // Without rules the rule tools cannot be chosen.
  QVERIFY(!g.Window.RuleReport1->isEnabled() && !g.Window.ClassifyCases1->isEnabled());
  TempDir dir;
  const std::string stem = CopyExample("weather", dir.Path());
  QCOMPARE(LoadThroughTheDialog(g, stem), QStringList());
  // Builds the smallest usable rule file: one line of as many '1' characters as the loaded
  // material needs for a rule. The length depends on the material, so the load has to come first.
  WriteFile(stem + ".rls", std::string(size_t(g.P->Material.RuleLength), '1') + "\r\n");
  g.Ui.Chooser = [&](FileDialog, QWidget*, const QStringList&, int) {
    return QString::fromStdString(stem + ".rls");
  };
  g.Window.Control(Button::LoadRulesB)->click();
  QCOMPARE(g.P->Rules.RuleSetCount, 1);
  QVERIFY(g.Window.RuleReport1->isEnabled() && g.Window.ClassifyCases1->isEnabled());
  // Emptied so that the checks below find nothing but the lines of the two tools.
  g.Window.Control(Memo::Memo2)->clear();
  // The real dialogs open; Cancel writes nothing.
  QStringList shown;
  ModalAnswerer answerer([&](QWidget* modal) {
    shown << QString::fromLatin1(modal->metaObject()->className());
    if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
  });
  g.Window.RuleReport1->trigger();
  g.Window.ClassifyCases1->trigger();
  // Both real dialogs were opened, each by its own item and in this order. The Chooser set above
  // plays no part in them.
  QCOMPARE(shown, QStringList({L1("QInputDialog"), L1("QFileDialog")}));
  QVERIFY(g.Window.Control(Memo::Memo2)->toPlainText().isEmpty());
  // During a run neither dialog opens.
  g.P->Learning.Active = true;
  g.Window.RuleReport1->trigger();
  g.Window.ClassifyCases1->trigger();
  // Set back by hand, since there is no worker whose end would do it. The Gui is taken down after
  // this and waits for the learning to be over.
  g.P->Learning.Active = false;
  QCOMPARE(shown.size(), 2);
  QCOMPARE(MemoLines(g.Window.Control(Memo::Memo2)),
           QStringList({QString::fromStdString(RefusedDuringRun("Rule report")),
                        QString::fromStdString(RefusedDuringRun("Classify cases"))}));
  QVERIFY(!answerer.TimedOut);
}

void MainWindowTest::EndProgramClosesTheDialogAndEndsAtTheOutermostHandler() {
  Gui g;
  int ends = 0;
  // Counts the ends instead of leaving the application, and shows how often and when the port
  // decides that the program is over.
  g.Ui.OnProgramEnd = [&] { ++ends; };
  bool afterDialog = false;
  // Starts at -1, so that 0 can only come from the line inside the answer.
  int endsInsideDialog = -1;
  // A handler inside the dialog ends the program; the dialog closes and the
  // handler that showed it ends too.
  ModalAnswerer answerer([&](QWidget* modal) {
    if (modal != &g.Loader) return PressOk(modal);
    // This handler runs nested in the one below, as a click in an open dialog does. RunHandler
    // catches the ProgramEnd thrown in it, so control comes back to the answerer, and the count is
    // read while the outer handler is still at work.
    g.Ui.RunHandler("NamNameBClick", [&] {
      g.Ui.EndProgram();
      throw ProgramEnd{};
    });
    endsInsideDialog = ends;
  });
  g.Ui.RunHandler("LoadNamesBClick", [&] {
    g.Ui.ShowLoaderDialog();
    // Must not be reached. After the dialog closes, ShowLoaderDialog leaves by an exception and
    // not by returning, which takes the outer handler out of the rest of its work.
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
  // RunHandler turns an exception of any standard kind into a box that names the handler. The
  // exception's own text does not become the main text of the box.
  h.Ui.RunHandler("TestRulesBClick", [] { throw std::runtime_error("unexpected"); });
  QCOMPARE(boxes.Texts, QStringList({L1("Error in TestRulesBClick!")}));
}

void MainWindowTest::LocaleForTheCore() {
  // Pairs of a time format and what must be left of it. The zone mark goes together with the blank
  // beside it, whether it stands first or last. In the fourth pair the quoted 'ta' stays, though
  // it has a t in it, and only the tttt outside the quotes goes.
  const std::pair<const char*, const char*> formats[] = {
      {"HH:mm:ss t", "HH:mm:ss"}, {"h:mm:ss AP t", "h:mm:ss AP"},
      {"t HH:mm:ss", "HH:mm:ss"}, {"HH:mm:ss 'ta' tttt", "HH:mm:ss 'ta'"},
      {"HH:mm:ss", "HH:mm:ss"},
  };
  for (const auto& [format, want] : formats) QCOMPARE(WithoutTimeZone(L1(format)), L1(want));

  QCOMPARE(LocaleInfoFrom(QLocale(QLocale::German, QLocale::Germany)).DecimalSeparator, ',');
  // The C locale uses a point, in contrast to the German comma above, so the separator really
  // comes from the locale handed in.
  const LocaleInfo c = LocaleInfoFrom(QLocale::c());
  QCOMPARE(c.DecimalSeparator, '.');
  const QString now = QString::fromStdString(c.Now());
  // The pattern asks for a day of one or two digits, a month of three letters, the year, two
  // blanks and the time of day. With the whole string anchored, a time zone left at the end would
  // fail.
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
  // The export at the end writes ann.lrn and ann.tst to the current folder. It is changed for the
  // length of the test so that the files land in the temporary folder, and the old one is put back
  // after they have been read.
  QDir::setCurrent(QString::fromStdString(dir.Path()));
  const std::string stem = CopyExample("vote", dir.Path());
  QCOMPARE(LoadThroughTheDialog(g, stem), QStringList());
  g.Window.Control(Edit::BitStringChanceE)->setText(L1("0.9"));
  g.Window.Control(Edit::NPopElementsE)->setText(L1("200"));
  g.Window.Control(Edit::MinCoveringE)->setText(L1("5"));
  QCOMPARE(g.P->Params.BitString1Chance, 0.9);

  // Learn: the population is shown once, then the box is unticked; a test
  // asked for during the run is refused.
  g.Window.Control(CheckBox::ShowPopCB)->setChecked(true);
  g.Window.Control(Button::LearnRulesB)->click();
  // The worker's end is taken up only between events, and none are handled in this stretch, so the
  // run still counts as active here even if its work should be short.
  QVERIFY(LearningActive(*g.P));
  g.Window.Control(Button::TestRulesB)->click();
  QVERIFY(QTest::qWaitFor([&] { return !LearningActive(*g.P); }, 60000));
  QVERIFY(!g.Window.Control(CheckBox::ShowPopCB)->isChecked());
  // One line per element of the population of 200. More lines would mean that the population was
  // shown more than once.
  QCOMPARE(MemoLines(g.Window.Control(Memo::Memo1)).size(), 200);
  QVERIFY(MemoLines(g.Window.Control(Memo::Memo1)).first().startsWith(L1("1: ")));
  QVERIFY(g.P->Rules.RuleSetCount >= 2);

  // Held by a pointer so that it can be ended in the middle of the test. Two answerers alive
  // together would both poll the loader dialog further down, and this one would reject it.
  auto answerer = std::make_unique<ModalAnswerer>(PressOk);
  g.Window.Control(Button::TestRulesB)->click();
  const QStringList first =
      MemoLines(g.Window.Control(Memo::Memo2)).filter(L1("Test Performance: ("));
  QCOMPARE(first.size(), 1);

  g.Window.Control(Button::SaveRulesB)->click();
  QVERIFY(QFileInfo::exists(QString::fromStdString(stem + ".rls")));
  // Kept to compare with the number of rules after the file has been read back.
  const int32_t count = g.P->Rules.RuleSetCount;
  // Answers with the file only if the main dialog is asked for its third entry, the rules. Any
  // other question gets an empty name, which counts as cancelled, and the checks after the load
  // would then fail.
  g.Ui.Chooser = [stem](FileDialog dialog, QWidget*, const QStringList&, int filter) {
    return dialog == FileDialog::MainOpenDialog1 && filter == 3
               ? QString::fromStdString(stem + ".rls")
               : QString();
  };
  g.Window.Control(Button::LoadRulesB)->click();
  QCOMPARE(g.P->Rules.RuleSetCount, count);
  QCOMPARE(g.Window.Control(Edit::Edit10)->text(), QString::number(count));
  g.Window.Control(Button::TestRulesB)->click();
  const QStringList again =
      MemoLines(g.Window.Control(Memo::Memo2)).filter(L1("Test Performance: ("));
  QCOMPARE(again.size(), 2);
  // The second score is compared as text with the first. Saving and reading back must lose nothing
  // that matters to the classification.
  QCOMPARE(again.last(), first.first());

  QCOMPARE(answerer->Texts, QStringList());
  answerer.reset();

  // The export, from the loader dialog.
  ModalAnswerer loader([&](QWidget* modal) {
    if (modal != &g.Loader) return PressOk(modal);
    QVERIFY(g.Loader.Control(Button::TranslateToAnn)->isEnabled());
    g.Loader.Control(Button::TranslateToAnn)->click();
    g.Loader.Control(Button::LoaderExitB)->click();
  });
  g.Window.Control(Button::LoadNamesB)->click();
  QCOMPARE(loader.Texts, QStringList());
  // The export writes one line for each example, so the number of lines has to equal the number of
  // examples in the material.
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
  // Finds the first line that begins with the given words and returns its index. rfind with
  // position 0 can match only at the start of a line. If no line fits, the result is the size of
  // the log.
  auto first_of = [&](const char* kind) {
    return std::find_if(log.begin(), log.end(),
                        [&](const std::string& l) { return l.rfind(kind, 0) == 0; }) -
           log.begin();
  };
  QVERIFY(first_of("Test Performance: (") > first_of("Ready: "));  // the refused test left none
  size_t at = 0;
  // Walks the log once. The position moves past each hit, so a kind that is listed twice needs two
  // separate lines, the second after everything listed between them. Other lines in between are
  // allowed, and the words may stand anywhere in a line.
  for (const char* kind : order) {
    while (at < log.size() && log[at].find(kind) == std::string::npos) ++at;
    QVERIFY2(at < log.size(), kind);
    ++at;
  }
}

// --- the mends and the View menu ---------------------------------------------------

void MainWindowTest::PopulationSizeOutsideItsLimitsIsMarkedNotBoxed() {
  Gui g;
  TempDir dir;
  QCOMPARE(LoadThroughTheDialog(g, CopyExample("iris", dir.Path())), QStringList());
  QLineEdit* edit = g.Window.Control(Edit::NPopElementsE);
  const QString limits = L1("The number of population elements must lie between 2 and 1500.");
  ModalAnswerer answerer(PressOk);
  // Typed over the selection, keystroke by keystroke: no box takes the focus,
  // an in-between size is taken, one beyond the limits is not.
  const struct {
    // Typing "2000" passes through 2, 20 and 200, which are accepted, before 2000 goes beyond the
    // limit, so 200 stays in the Program. The "0" that follows replaces the selected text in one
    // step, is refused, and leaves that same 200.
    const char* Typed;
    int32_t Kept;
  } typings[] = {{"1000", 1000}, {"2000", 200}, {"0", 200}};
  for (const auto& t : typings) {
    edit->selectAll();
    QTest::keyClicks(edit, L1(t.Typed));
    QCOMPARE(edit->text(), L1(t.Typed));
    QCOMPARE(g.P->Params.PopSize, t.Kept);
    // A size that was taken equals the number in the edit. If the two differ, the edit shows
    // something the Program does not hold and has to be marked.
    const bool outside = t.Kept != QString::fromLatin1(t.Typed).toInt();
    // There are two properties: invalid is set for each text that is not taken, outOfRange only
    // for a number beyond the limits. The text "12x" further down has the first without the
    // second.
    QCOMPARE(edit->property("outOfRange").toBool(), outside);
    QCOMPARE(edit->toolTip(), outside ? limits : QString());
    QCOMPARE(edit->styleSheet().isEmpty(), !outside);
  }
  QCOMPARE(answerer.Texts, QStringList());
  QVERIFY(!QApplication::activeModalWidget());

  // "Learn rules" refuses while the edit shows it, with the limits.
  g.Window.Control(Button::LearnRulesB)->click();
  // The typing produced no box, so the one entry comes from "Learn rules", and it uses the same
  // words as the tooltip.
  QCOMPARE(answerer.Texts, QStringList({limits}));
  QVERIFY(!LearningActive(*g.P));
  // A text that does not convert is marked too, as not a number.
  edit->setText(L1("12x"));
  QCOMPARE(answerer.Texts, QStringList({limits}));
  QCOMPARE(edit->property("outOfRange").toBool(), false);
  QVERIFY(edit->property("invalid").toBool());
  edit->setText(L1("30"));
  QCOMPARE(g.P->Params.PopSize, 30);
  QVERIFY(edit->styleSheet().isEmpty());
  QCOMPARE(edit->font(), g.Window.Control(Edit::MaxGenerationsE)->font());
}

void MainWindowTest::RefusalsShowABalloonAtTheButton() {
  Gui g;
  TempDir dir;
  QCOMPARE(LoadThroughTheDialog(g, CopyExample("vote", dir.Path())), QStringList());
  g.Window.Control(Edit::BitStringChanceE)->setText(L1("0.9"));
  g.Window.Control(Edit::MinCoveringE)->setText(L1("5"));
  g.Window.Control(Button::LearnRulesB)->click();
  // The run stays active until its end is taken up between events.
  const std::pair<Button, const char*> refused[] = {{Button::LoadNamesB, "Load C45 Material"},
                                                    {Button::TestRulesB, "Test rules"},
                                                    {Button::LoadRulesB, "Load rules"},
                                                    {Button::SaveRulesB, "Save rules"}};
  for (const auto& [button, command] : refused) {
    // Checked again for each button, because a run that had ended would make the command go
    // through, and the check of the balloon would then fail for a misleading reason.
    QVERIFY(LearningActive(*g.P));
    QPushButton* pressed = g.Window.Control(button);
    pressed->setEnabled(true);  // Save rules waits for the first run otherwise
    // The command itself has to refuse, as the button has just been enabled by hand. The same
    // sentence then stands in the pane and in the balloon.
    pressed->click();
    const QString text = QString::fromStdString(RefusedDuringRun(command));
    QCOMPARE(MemoLines(g.Window.Control(Memo::Memo2)).last(), text);
    QLabel* balloon = g.Ui.Balloon();
    QVERIFY(balloon && balloon->isVisible());
    QCOMPARE(balloon->text(), text);
    // Part of the window, at the button's edge: below it, or above where the
    // window ends first.
    QCOMPARE(balloon->window(), &g.Window);
    QVERIFY(g.Window.rect().contains(balloon->geometry()));
    // The button may sit inside a group box, so its corner is first mapped to the window. Both
    // rectangles are then in the same coordinates.
    const QRect at(pressed->mapTo(&g.Window, QPoint(0, 0)), pressed->size());
    // QRect::bottom() is the last row inside the rectangle. For a button from row 100 with a
    // height of 25 it is 124, so a balloon directly below starts at 125, and one directly above
    // ends at 99.
    QVERIFY(balloon->geometry().top() == at.bottom() + 1 ||
            balloon->geometry().bottom() == at.top() - 1);
  }
  QVERIFY(QTest::qWaitFor([&] { return !LearningActive(*g.P); }, 60000));
  // The balloon hides by itself after RefusalMs. The 2 extra seconds leave room for a slow
  // machine.
  QVERIFY(QTest::qWaitFor([&] { return !g.Ui.Balloon()->isVisible(); },
                          QtUserInterface::RefusalMs + 2000));
}

void MainWindowTest::TheWindowGrowsButNeverShrinks() {
  Gui g;
  // Taken from the window as it opens. The later sizes are given as additions to it, which keeps
  // the height of the menu and the status bar out of the numbers.
  const QSize designed = g.Window.size();
  const QSize client = g.Window.centralWidget()->size();
  QCOMPARE(g.Window.minimumSize(), designed);
  auto at = [&](const char* name) { return g.Window.findChild<QWidget*>(L1(name))->geometry(); };
  // Controls in the upper left part, which must not move or change when the window grows.
  const QStringList fixed = {L1("GroupBox1"),    L1("RandomSeedE"), L1("NPopElementsE"),
                             L1("MinCoveringE"), L1("Edit12"),      L1("Edit7")};
  QList<QRect> before;
  for (const QString& name : fixed) before << at(qPrintable(name));

  // Larger: the panes share the room, the bottom row goes down with the bottom.
  g.Window.resize(designed + QSize(200, 101));
  // The extra width of 200 is shared, 100 to this pane and 100 to the two on the right. The extra
  // height of 101 goes to this pane alone, as no other stands below it in its column.
  QCOMPARE(at("Memo2"), QRect(8, 208, 393 + 100, 225 + 101));
  QCOMPARE(at("Memo3"), QRect(416 + 100, 48, 265 + 100, 161 + 50));
  // An odd extra height shows how it is divided: the upper pane on the right gets 50 and this one
  // 51. Its bottom edge is then 282 + 252 = 534, level with that of Memo2 at 208 + 326 = 534, so
  // no pixel is lost to rounding.
  QCOMPARE(at("Memo1"), QRect(416 + 100, 232 + 50, 265 + 100, 201 + 51));
  QCOMPARE(at("ShowPopCB").topLeft(), QPoint(416 + 100, 216 + 50));
  QCOMPARE(at("TraceClassificationCB").topLeft(), QPoint(568 + 200, 216 + 50));
  QCOMPARE(at("Edit10").topLeft(), QPoint(640 + 200, 24));
  for (const char* name : {"LearnRulesB", "StopLearningB", "TestRulesB"})
    QCOMPARE(at(name).y(), 440 + 101);
  QCOMPARE(at("ExitB").topLeft(), QPoint(600 + 200, 440 + 101));
  QList<QRect> after;
  for (const QString& name : fixed) after << at(qPrintable(name));
  QCOMPARE(after, before);
  QCOMPARE(g.Window.centralWidget()->size(), client + QSize(200, 101));

  // Never smaller than designed; back at it every control is where it was.
  g.Window.resize(400, 300);
  // The smaller size asked for is not taken, because Qt does not let a resize go below
  // minimumSize.
  QCOMPARE(g.Window.size(), designed);
  QCOMPARE(at("Memo2"), QRect(8, 208, 393, 225));
  QCOMPARE(at("Memo1"), QRect(416, 232, 265, 201));
  QCOMPARE(at("ExitB"), QRect(600, 440, 81, 25));
}

void MainWindowTest::LoadRulesOpensInTheStemsFolder() {
  Gui g;
  TempDir dir;
  const std::string stem = CopyExample("weather", dir.Path());
  QCOMPARE(LoadThroughTheDialog(g, stem), QStringList());
  // The program's own dialog again, after the load's chooser.
  g.Ui.Chooser = [&](FileDialog dialog, QWidget* owner, const QStringList& filters, int index) {
    // Hands the question on to the dialog that the port would show without a chooser. This is
    // needed because LoadThroughTheDialog has left its own chooser behind.
    return g.Ui.DefaultChoose(dialog, owner, filters, index);
  };
  QStringList seen;
  ModalAnswerer answerer([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    if (!dialog) return PressOk(modal);
    auto* name = dialog->findChild<QLineEdit*>(L1("fileNameEdit"));
    seen << dialog->directory().absolutePath() + L1(" [") + (name ? name->text() : L1("?")) +
                L1("]");
    dialog->reject();
  });
  const QString folder = QFileInfo(QString::fromStdString(stem)).absolutePath();
  g.Window.Control(Button::LoadRulesB)->click();  // no .rls yet
  // The content does not matter here, as the dialog is cancelled both times. The file only has to
  // exist for its name to be suggested.
  WriteFile(stem + ".rls", "0\r\n");
  g.Window.Control(Button::LoadRulesB)->click();
  QVERIFY(!answerer.TimedOut);
  QCOMPARE(seen, QStringList({folder + L1(" []"), folder + L1(" [weather.rls]")}));
  // A suggestion holds for one dialog only. If it stayed, the next dialog for another purpose
  // would open on it too.
  QVERIFY(g.Ui.Suggested().isEmpty());
}

void MainWindowTest::TheViewMenuFollowsTheRun() {
  Gui g;
  TempDir dir;
  const std::string stem = CopyExample("vote", dir.Path());
  QCOMPARE(LoadThroughTheDialog(g, stem), QStringList());
  g.Window.Control(Edit::BitStringChanceE)->setText(L1("0.9"));
  g.Window.Control(Edit::NPopElementsE)->setText(L1("100"));
  g.Window.Control(Edit::MinCoveringE)->setText(L1("5"));
  TLearningCurve& curve = *g.Window.LearningCurve;
  TRuleTable& table = *g.Window.RuleTable;
  QVERIFY(!curve.isVisible() && !table.isVisible());
  g.Window.LearningCurve1->trigger();
  g.Window.RuleTable1->trigger();
  QVERIFY(curve.isVisible() && table.isVisible());

  // Open during the run, they follow it and keep it after its end.
  g.Window.Control(Button::LearnRulesB)->click();
  // Both windows are open during the run and take up its figures while the event loop turns in
  // this wait.
  QVERIFY(QTest::qWaitFor([&] { return !LearningActive(*g.P); }, 60000));
  const RunPictures& pictures = g.Ui.Pictures();
  // The chart hands out its series under their base class. The cast is unchecked, so i must be the
  // place of a line or point series; the bars of another chart would not do.
  const auto series = [&](QChartView* view, int i) {
    return static_cast<QXYSeries*>(view->chart()->series().at(i));
  };
  // The curve may draw a little later than the figures arrive, so the test waits up to 2 seconds
  // for it to catch up with the last generation.
  QVERIFY(QTest::qWaitFor(
      [&] { return series(curve.FitnessView, 0)->count() == int(pictures.Generations.size()); },
      2000));
  const int generations = static_cast<int>(pictures.Generations.size());
  const int32_t rules = g.P->Rules.RuleSetCount;
  QVERIFY(generations > 0 && rules >= 2);
  QCOMPARE(series(curve.FitnessView, 1)->count(), generations);                 // AvgFit
  QCOMPARE(series(curve.FitnessView, 2)->count(), int(pictures.Rules.size()));  // rules taken
  // The covering curve has one point more than there are rules: the state before the first rule is
  // a point too. With 3 rules it has 4 points.
  QCOMPARE(series(curve.CoverView, 0)->count(), int(pictures.Rules.size()) + 1);
  QCOMPARE(series(curve.CoverView, 0)->points().last().y(), double(g.P->Rules.CoveredCount));
  QCOMPARE(pictures.ToCover, g.P->Learning.ToCover);
  // "Current search only" narrows the generations to the last search.
  auto* generationAxis =
      qobject_cast<QValueAxis*>(curve.FitnessView->chart()->axes(Qt::Horizontal).constFirst());
  QCOMPARE(generationAxis->min(), 1.0);
  curve.CurrentSearchOnly->setChecked(true);
  // Needs a run with more than one search, otherwise narrowing to the last one would change
  // nothing and the check below would say little. At least two rules were asked for above for the
  // same reason.
  QVERIFY(pictures.SearchStart > 1);
  QCOMPARE(generationAxis->min(), double(pictures.SearchStart));
  QCOMPARE(generationAxis->max(), double(generations));
  curve.CurrentSearchOnly->setChecked(false);

  // A heading and one line per generation. 20 generations give 21 lines.
  const QStringList csv = curve.CsvText().split(L1("\n"), Qt::SkipEmptyParts);
  QCOMPARE(csv.size(), generations + 1);
  // Only lines that end in three filled whole-number columns match, which are the generations at
  // which a rule was taken. In the other lines these last columns do not all hold a number.
  QCOMPARE(csv.filter(QRegularExpression(L1(",\\d+,\\d+,\\d+$"))).size(),
           int(pictures.Rules.size()));
  for (const char* suffix : {"png", "svg", "csv"}) {
    const QString path = QString::fromStdString(dir.File(std::string("curve.") + suffix));
    // One loop for three formats. The last branch takes whatever is neither png nor svg, so a new
    // suffix needs a branch of its own.
    const bool written = QLatin1String(suffix) == QLatin1String("png")   ? curve.ExportPng(path)
                         : QLatin1String(suffix) == QLatin1String("svg") ? curve.ExportSvg(path)
                                                                         : curve.ExportCsv(path);
    QVERIFY2(written && QFileInfo(path).size() > 0, suffix);
  }
  // A path in a folder that does not exist must be reported as a failure, not passed over in
  // silence.
  QVERIFY(!curve.ExportCsv(QString::fromStdString(dir.File("no/such/folder/curve.csv"))));

  // The rule table: a row per rule, as the run log reads them, sortable.
  table.Refresh();
  QCOMPARE(table.Table->rowCount(), rules);
  QCOMPARE(table.CountedOn->text(),
           QStringLiteral("Counts on the %1 learning examples").arg(g.P->Material.LearnCount()));
  const QStringList text = table.Text().split(L1("\n"), Qt::SkipEmptyParts);
  QCOMPARE(text.size(), rules + 1);
  QCOMPARE(text.first(), L1("Rule\tConditions\tClass\tOK\tMatch\tPrecision\tShare"));
  // Counted afresh from the rules and the learning examples, so the window is compared with the
  // rule set itself and not with its own copy of the figures.
  const RuleTableReport report =
      ReportRuleSet(g.P->Rules, g.P->Material, RuleTableReport::Counts::Learning);
  const RuleRow& first = report.Rules.front();
  QStringList conditions;
  for (const std::string& line : first.Conditions) conditions << QString::fromStdString(line);
  // The first five columns are compared: number, conditions, class, OK and match. The two that
  // follow are derived figures and are left out, which keeps their rounding out of the test.
  QCOMPARE(text[1].section(L1("\t"), 0, 4),
           QStringLiteral("1\t%1\t%2\t%3\t%4")
               .arg(conditions.join(L1(" AND ")), QString::fromStdString(first.Class))
               .arg(first.OK)
               .arg(first.Match));
  // Column 4 is the match count, as the heading above shows with Rule as column 0. Sorted as text,
  // 9 would stand above 10; the check below wants the greatest number at the top.
  table.Table->sortByColumn(4, Qt::DescendingOrder);
  int32_t most = 0;
  for (const RuleRow& row : report.Rules) most = std::max(most, row.Match);
  QCOMPARE(table.Table->item(0, 4)->text(), QString::number(most));

  // After "Test rules" the counts are the test's.
  ModalAnswerer answerer(PressOk);
  g.Window.Control(Button::TestRulesB)->click();
  table.Refresh();
  QCOMPARE(table.CountedOn->text(),
           QStringLiteral("Counts on the %1 test examples").arg(g.P->Material.TestCount()));
  // Each row holds the test examples its rule got right. Their sum has to be the number before the
  // slash in the score that "Test rules" wrote to the pane, so table and pane cannot drift apart.
  int okSum = 0;
  for (int r = 0; r < table.Table->rowCount(); ++r)
    okSum += table.Table->item(r, 3)->text().toInt();
  const QString score =
      MemoLines(g.Window.Control(Memo::Memo2)).filter(L1("Test Performance: (")).last();
  QVERIFY2(score.startsWith(QStringLiteral("Test Performance: (%1/").arg(okSum)),
           qPrintable(score));
  QCOMPARE(answerer.Texts, QStringList());
}

// --- what a desktop user expects --------------------------------------------------

// The panes and the edits the program writes keep their text under typing;
// Tab leaves every pane for the next control instead of inserting a tab.
void MainWindowTest::PanesTakeNoTypingAndTabMovesOn() {
  Gui g;
  // Key presses and hasFocus depend on an active window. The wait is needed because the window
  // system grants the activation some time later.
  g.Window.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&g.Window));
  // Each pane is paired with the control that Tab has to reach from it, following the order that
  // ControlsFollowTheTablesOrder lays down.
  const std::pair<Memo, const char*> panes[] = {
      {Memo::Memo2, "Memo3"}, {Memo::Memo3, "Memo1"}, {Memo::Memo1, "ExitB"}};
  for (const auto& [memo, next] : panes) {
    QPlainTextEdit* pane = g.Window.Control(memo);
    g.Ui.AddLine(memo, "a line");
    pane->setFocus();
    QVERIFY(pane->hasFocus());
    // Both kinds of change are tried, adding and deleting, as the line in the pane must survive
    // either.
    QTest::keyClicks(pane, L1("typed"));
    QTest::keyClick(pane, Qt::Key_Backspace);
    QCOMPARE(pane->toPlainText(), L1("a line"));
    QTest::keyClick(pane, Qt::Key_Tab);
    QCOMPARE(pane->toPlainText(), L1("a line"));
    QCOMPARE(QApplication::focusWidget()->objectName(), L1(next));
  }
  QPlainTextEdit* loaderPane = g.Loader.Control(Memo::LoaderMemo1);
  // The loader dialog is not open, so its pane cannot take the focus. The two properties behind
  // the behaviour are checked instead.
  QVERIFY(loaderPane->isReadOnly() && loaderPane->tabChangesFocus());
  for (Edit edit : {Edit::Edit12, Edit::Edit7, Edit::Edit10, Edit::StemFileE}) {
    QLineEdit* written = g.Window.Control(edit);
    QVERIFY(written->isReadOnly());
    QVERIFY(!(written->focusPolicy() & Qt::TabFocus));
  }
}

// Rules > Clear rules empties the rule set, and "Learn rules" then learns
// what the first run after the load learnt, where it would otherwise go on
// from the rules there.
void MainWindowTest::ClearRulesStartsAfresh() {
  Gui g;
  TempDir dir;
  const std::string stem = CopyExample("vote", dir.Path());
  QCOMPARE(LoadThroughTheDialog(g, stem), QStringList());
  QVERIFY(!g.Window.ClearRules1->isEnabled());
  SmallVoteRuns(g);
  g.Window.Control(Edit::MaxGenerationsE)->setText(L1("30"));
  // A failed check inside the lambda returns only from the lambda. The test goes on, but Qt has
  // already recorded the failure.
  const auto learn = [&] {
    g.Window.LearnRules1->trigger();
    QVERIFY(QTest::qWaitFor([&] { return !LearningActive(*g.P); }, 60000));
  };
  learn();
  // Read now, because the second run writes to the same file name.
  const std::string first = ReadFile(stem + ".bst");
  const QString rules = g.Window.Control(Memo::Memo3)->toPlainText();
  QVERIFY(g.Window.ClearRules1->isEnabled());
  g.Window.ClearRules1->trigger();
  QCOMPARE(MemoLines(g.Window.Control(Memo::Memo2)).last(),
           L1("The rule set was emptied: the next learning run starts afresh."));
  QCOMPARE(g.P->Rules.RuleSetCount, 0);
  // Clearing has to reach the figures kept for the windows as well, or the rule table would go on
  // showing rules that are gone.
  QVERIFY(g.Ui.Pictures().Table.Rules.empty());
  QVERIFY(!g.Window.Control(Button::TestRulesB)->isEnabled());
  QVERIFY(!g.Window.Control(Button::SaveRulesB)->isEnabled());
  QVERIFY(!g.Window.ClearRules1->isEnabled());
  learn();
  // Byte for byte the same file, so the second run began from the same state as the first, the
  // random numbers included.
  QCOMPARE(ReadFile(stem + ".bst"), first);
  QCOMPARE(g.Window.Control(Memo::Memo3)->toPlainText(), rules);
}

// Stop only during a run, Test and the rule tools with rules; the busy
// cursor and the status bar while the run goes, how it ended afterwards.
void MainWindowTest::CommandsAreEnabledAndTheWorkShows() {
  Gui g;
  // Describes four commands as one line of words. A disabled one gives an empty string, and
  // simplified() removes the blanks it leaves: with only test and classify enabled, " test
  // classify" becomes "test classify".
  const auto enabled = [&] {
    return QStringList{
        g.Window.Control(Button::StopLearningB)->isEnabled() ? L1("stop") : QString(),
        g.Window.Control(Button::TestRulesB)->isEnabled() ? L1("test") : QString(),
        g.Window.RuleReport1->isEnabled() ? L1("report") : QString(),
        g.Window.ClassifyCases1->isEnabled() ? L1("classify") : QString()}
        .join(L1(" "))
        .simplified();
  };
  QCOMPARE(enabled(), QString());
  TempDir dir;
  QCOMPARE(LoadThroughTheDialog(g, CopyExample("vote", dir.Path())), QStringList());
  QCOMPARE(enabled(), QString());
  g.Window.Control(Edit::BitStringChanceE)->setText(L1("0.9"));
  g.Window.Control(Button::LearnRulesB)->click();
  QVERIFY(LearningActive(*g.P));
  // Material is loaded and a run goes, but there are no rules that could be tested or reported
  // yet.
  QCOMPARE(enabled(), L1("stop"));
  QCOMPARE(g.Window.cursor().shape(), Qt::BusyCursor);
  TRunStatus& status = *g.Window.RunStatus;
  QVERIFY(status.Busy());
  // Asks whether the bars would show if the window did, which does not depend on other windows
  // lying in front.
  QVERIFY(status.Covered->isVisibleTo(&g.Window) && status.Generation->isVisibleTo(&g.Window));
  g.Window.StopLearning1->trigger();
  QVERIFY(QTest::qWaitFor([&] { return !LearningActive(*g.P); }, 60000));
  QVERIFY2(status.Message->text().startsWith(L1("Stopped: ")), qPrintable(status.Message->text()));
  QVERIFY(!status.Busy());
  QCOMPARE(g.Window.cursor().shape(), Qt::ArrowCursor);
  // The stop may come before or after the first rule was taken, and the test cannot know which.
  // The expected set of commands therefore follows the number of rules that the run left.
  QCOMPARE(enabled(), g.P->Rules.RuleSetCount > 0 ? L1("test report classify") : QString());

  // A run that ends on its own is done.
  g.Window.Control(Edit::MaxGenerationsE)->setText(L1("20"));
  g.Window.Control(Edit::PatientFactorE)->setText(L1("5"));
  g.Window.Control(Edit::MinCoveringE)->setText(L1("10"));
  g.Window.Control(Button::LearnRulesB)->click();
  QVERIFY(QTest::qWaitFor([&] { return !LearningActive(*g.P); }, 60000));
  QVERIFY2(status.Message->text().startsWith(L1("Done: ")), qPrintable(status.Message->text()));
  // The bar keeps the final figure after the end, so it still agrees with the Program when nothing
  // runs.
  QCOMPARE(status.Covered->value(), g.P->Rules.CoveredCount);
  QCOMPARE(enabled(), L1("test report classify"));
}

// The bars follow the figures of the run: the examples covered of those to
// cover, the generation of the search under way of the most a search takes.
void MainWindowTest::StatusBarFollowsTheFigures() {
  RunPictures pictures;
  // Works without the forms: the figures are put into RunPictures by hand and the status is shown
  // on a bar of its own, so the numbers are known and no worker is involved.
  QStatusBar bar;
  TRunStatus status(pictures, &bar);
  bar.show();
  // The run starts with 10 examples already covered of 200. The bar has to begin at 10 and not at
  // 0.
  pictures.StartRun(10, 200);
  // Gives the greatest number of generations that a search may take, the 500 that becomes the
  // maximum of the generation bar.
  status.RunStarted(500);
  pictures.StartSearch(1);
  for (int generation = 1; generation <= 7; ++generation)
    pictures.AddGeneration(generation, 50, 40);
  status.Refresh();
  QCOMPARE(status.Message->text(), L1("Learning rules: searching for rule 1"));
  QCOMPARE(status.Generation->value(), 7);
  QCOMPARE(status.Generation->maximum(), 500);
  QCOMPARE(status.Covered->value(), 10);
  QCOMPARE(status.Covered->maximum(), 200);
  pictures.AddRule(1, 120, 200);
  pictures.StartSearch(2);
  status.Refresh();
  QCOMPARE(status.Covered->value(), 120);
  // A new search counts its generations from the start again, although 7 have gone by in the run
  // as a whole.
  QCOMPARE(status.Generation->value(), 0);
  QVERIFY(status.Elapsed->isVisibleTo(&bar));
  pictures.EndRun();
  status.RunEnded(false);
  // Here the 7 generations are those of the whole run. The second search added none.
  QCOMPARE(status.Message->text(), L1("Done: 1 rules taken, 120 of 200 covered, 7 generations"));
  QVERIFY(!status.Busy() && !status.Generation->isVisibleTo(&bar));
  // Below a minute the text has tenths of a second, from there on minutes and seconds. 3725000 ms
  // are 1 hour, 2 minutes and 5 seconds, and the later parts are filled up to two digits.
  QCOMPARE(DurationText(4200), L1("4.2 s"));
  QCOMPARE(DurationText(65000), L1("1:05"));
  QCOMPARE(DurationText(3725000), L1("1:02:05"));
}

// A names, ARFF or CSV file dropped on the window is loaded; a file that
// does not read leaves the material as it was.
void MainWindowTest::DroppedMaterialLoads() {
  const std::pair<const char*, bool> names[] = {
      {"m.nam", true},  {"m.arff", true}, {"m.CSV", true},    {"m.dat", false},
      {"m.tes", false}, {"m.txt", false}, {"none.csv", false}};
  TempDir dir;
  for (const auto& [name, loads] : names) {
    // none.csv is left out on purpose: it has a fitting ending but does not exist. m.CSV shows
    // that capitals in the ending make no difference.
    if (std::string(name) != "none.csv") WriteFile(dir.File(name), "x\n");
    QCOMPARE(TGeSeCo::LoadsWhenDropped(QString::fromStdString(dir.File(name))), loads);
  }

  Gui g;
  std::string csv = "x,colour,class\n";
  // Odd numbers become red with class a, even ones blue with class b, so there are 10 of each. The
  // import puts 3 of each class aside for testing, which gives the 14 learning and 6 test examples
  // expected below.
  for (int i = 1; i <= 20; ++i) csv += std::to_string(i) + (i % 2 ? ",red,a\n" : ",blue,b\n");
  WriteFile(dir.File("d.csv"), csv);
  // Plays a whole drag: the enter event, on which the window says whether it wants the files, then
  // the drop. Both events are sent straight to the window and handled before sendEvent returns.
  // The result tells whether the enter event was accepted.
  const auto drop = [&](const std::string& file) {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(file))});
    const QPoint at = g.Window.rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&g.Window, &enter);
    QDropEvent dropped(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&g.Window, &dropped);
    // Lets the event loop turn for a moment, so that work left for after the drop is done before
    // the caller looks at the material.
    QTest::qWait(20);
    return enter.isAccepted();
  };
  ModalAnswerer answerer(PressOk);
  QVERIFY(drop(dir.File("d.csv")));
  QCOMPARE(answerer.Texts, QStringList());
  QCOMPARE(g.P->Material.LearnCount(), 14);
  QCOMPARE(g.P->Material.TestCount(), 6);
  QCOMPARE(g.P->Material.Stem, dir.File("d"));
  QCOMPARE(MemoLines(g.Window.Control(Memo::Memo2)).first(), L1("Load C45 material"));
  QVERIFY(g.Window.Control(Button::LearnRulesB)->isEnabled());
  // Cross-validation reads the dropped file as it was imported.
  g.Window.Control(Edit::MinCoveringE)->setText(L1("2"));
  g.Window.CrossValidate1->trigger();
  CrossValidationDialog* cv = g.Window.CrossValidation();
  QVERIFY(cv);
  // Two folds of the 14 learning examples leave 7 to learn from in each, the number read from the
  // table below.
  cv->Folds->setValue(2);
  QVERIFY2(cv->StartRuns(), qPrintable(cv->Status->text()));
  QVERIFY(QTest::qWaitFor([&] { return !cv->Running(); }, 60000));
  QCOMPARE(cv->Table->item(0, 2)->text(), L1("7"));  // the learning examples of fold 1
  cv->close();

  // A names file of the program's own, and one that does not read.
  const std::string vote = CopyExample("vote", dir.Path());
  // The same gesture with the program's own kind of file. It replaces the imported material, whose
  // 14 examples give way to 290.
  QVERIFY(drop(vote + ".nam"));
  QCOMPARE(g.P->Material.LearnCount(), 290);
  // The data line has one field where the heading names two columns, so the file passes as a CSV
  // by its ending but cannot be read.
  WriteFile(dir.File("bad.csv"), "x,class\n1\n");
  QVERIFY(drop(dir.File("bad.csv")));
  QCOMPARE(answerer.Texts.size(), 1);
  QVERIFY2(answerer.Texts[0].startsWith(L1("The material of ")), qPrintable(answerer.Texts[0]));
  // The failed load must not have touched the material before it: the count and the stem are still
  // those of the vote example.
  QCOMPARE(g.P->Material.LearnCount(), 290);
  QCOMPARE(g.P->Material.Stem, vote);
  // m.dat was written by the first loop, so it is turned away for its kind and not because it is
  // missing.
  QVERIFY(!drop(dir.File("m.dat")));
  QVERIFY(!answerer.TimedOut);
}

// The last test's evaluation in View > Evaluation, the rule report and the
// classified cases in windows of their own, each saved whole.
void MainWindowTest::ResultsAreShownInWindows() {
  Gui g;
  TempDir dir;
  const std::string stem = CopyExample("vote", dir.Path());
  QCOMPARE(LoadThroughTheDialog(g, stem), QStringList());
  SmallVoteRuns(g);
  QVERIFY(LearnAndWait(g));
  ModalAnswerer answerer(PressOk);
  g.Window.TestRules1->trigger();
  TEvaluationView& view = *g.Window.EvaluationView;
  // Computed again from the rules and the test examples. The window is then compared with this
  // result and not with figures of its own.
  const Evaluation e = Evaluate(g.P->Rules, g.P->Material, g.P->Material.TestExamples);
  const int n = e.ClassCount;
  QCOMPARE(view.Matrix->rowCount(), n + 1);
  // The matrix has n class rows and one more for the sums. In that last row the column n + 1 holds
  // the total; with 2 classes this is row 2, column 3, and it must count all test examples.
  QCOMPARE(view.Matrix->item(n, n + 1)->text(), QString::number(g.P->Material.TestCount()));
  int diagonal = 0;
  // The diagonal holds the examples whose given and true class agree, so its sum is the number
  // classified correctly.
  for (int c = 0; c < n; ++c) diagonal += view.Matrix->item(c, c)->text().toInt();
  QCOMPARE(diagonal, e.Correct);
  const QString score =
      MemoLines(g.Window.Control(Memo::Memo2)).filter(L1("Test Performance: (")).last();
  QVERIFY2(score.startsWith(QStringLiteral("Test Performance: (%1/").arg(e.Correct)),
           qPrintable(score));
  QCOMPARE(view.Classes->rowCount(), n);
  QCOMPARE(view.Classes->item(0, 0)->text(), L1("democrat"));
  g.Window.Evaluation1->trigger();
  QVERIFY(view.isVisible());

  g.Window.ChooseReportFormat = [] { return ReportFormat::Csv; };
  g.Window.RuleReport1->trigger();
  TResultWindow& report = *g.Window.ReportWindow;
  QVERIFY(report.isVisible());
  const std::string written = ReadFile(stem + ".report.csv");
  // The text widget knows only plain line feeds, while a file may have carriage returns before
  // them. These and the blank space at the ends are left out of the comparison, so that only the
  // content counts.
  QCOMPARE(report.Text->toPlainText().remove(QLatin1Char('\r')).trimmed(),
           QString::fromStdString(written).remove(QLatin1Char('\r')).trimmed());
  QVERIFY(report.SaveTo(QString::fromStdString(dir.File("copy.csv"))));
  // Here the bytes must be equal: saving writes the report as it was made, line ends included, and
  // not the text read back from the widget.
  QCOMPARE(ReadFile(dir.File("copy.csv")), written);

  g.Window.ChooseCasesFile = [&] { return stem + ".tes"; };
  g.Window.ClassifyCases1->trigger();
  TResultWindow& cases = *g.Window.CasesWindow;
  QVERIFY(cases.isVisible());
  QCOMPARE(cases.Table->rowCount(), g.P->Material.TestCount());
  QCOMPARE(cases.Table->horizontalHeaderItem(0)->text(), L1("line"));
  QCOMPARE(cases.Table->item(0, 0)->text(), L1("1"));
  QVERIFY(cases.SaveTo(QString::fromStdString(dir.File("cases.csv"))));
  // The saved copy is the same as the file that the command wrote by itself, so the table in the
  // window has not cut anything off.
  QCOMPARE(ReadFile(dir.File("cases.csv")), ReadFile(stem + ".tes.classified.csv"));
  QCOMPARE(answerer.Texts, QStringList());
}

// Integer axes tick at whole numbers, the fitness axis ends at the highest
// fitness, the search under way is named only while it goes.
void MainWindowTest::ChartsHaveReadableAxes() {
  Gui g;
  TLearningCurve& curve = *g.Window.LearningCurve;
  curve.show();
  // Takes the first axis on the given side. The chart must have one, as constFirst on an empty
  // list is not allowed.
  const auto axis = [](QChartView* view, Qt::Orientation side) {
    return qobject_cast<QValueAxis*>(view->chart()->axes(side).constFirst());
  };
  // Whole means dynamic ticks with a step of at least 1 and no fraction: 2.0 passes, 2.5 does not,
  // because it rounds to 3. A step of 0.5 would put ticks between two generations.
  const auto wholeTicks = [](QValueAxis* a) {
    return a->tickType() == QValueAxis::TicksDynamic && a->tickInterval() >= 1 &&
           a->tickInterval() == std::round(a->tickInterval());
  };
  // First without any run. Empty charts have to show whole ticks as well, and no figure must be
  // needed to draw them.
  curve.Refresh();
  QVERIFY(wholeTicks(axis(curve.FitnessView, Qt::Horizontal)));
  QVERIFY(wholeTicks(axis(curve.CoverView, Qt::Horizontal)));
  QVERIFY(wholeTicks(axis(curve.CoverView, Qt::Vertical)));

  TempDir dir;
  QCOMPARE(LoadThroughTheDialog(g, CopyExample("vote", dir.Path())), QStringList());
  g.Window.Control(Edit::BitStringChanceE)->setText(L1("0.9"));
  g.Window.Control(Edit::NPopElementsE)->setText(L1("60"));
  g.Window.Control(Edit::MinCoveringE)->setText(L1("10"));
  g.Window.Control(Button::LearnRulesB)->click();
  QVERIFY(QTest::qWaitFor(
      [&] {
        // The drain takes up the worker's queued updates at each look, so the condition sees the
        // newest search number. A run that is already over ends the wait too.
        g.Ui.Drain();
        return g.Ui.Pictures().Search > 0 || !LearningActive(*g.P);
      },
      10000));
  curve.Refresh();
  // The run may have ended between the wait and the refresh. The status then rightly no longer
  // speaks of a search, and the second half of the condition allows for that.
  QVERIFY2(curve.Status->text().contains(L1("search for rule")) || !LearningActive(*g.P),
           qPrintable(curve.Status->text()));
  QVERIFY(QTest::qWaitFor([&] { return !LearningActive(*g.P); }, 60000));
  curve.Refresh();
  QVERIFY2(!curve.Status->text().contains(L1("search for rule")), qPrintable(curve.Status->text()));
  double top = 0;
  for (const RunPictures::GenerationPoint& p : g.Ui.Pictures().Generations)
    top = std::max(top, p.MaxFit);
  // The axis ends exactly at the greatest fitness of the run, without being rounded up to a
  // smoother number, and starts at 0.
  QCOMPARE(axis(curve.FitnessView, Qt::Vertical)->max(), top);
  QCOMPARE(axis(curve.FitnessView, Qt::Vertical)->min(), 0.0);
  QVERIFY(wholeTicks(axis(curve.FitnessView, Qt::Horizontal)));
  QVERIFY(wholeTicks(axis(curve.CoverView, Qt::Horizontal)));
}

void MainWindowTest::BinnedCurveKeepsTheExtremes() {
  QList<QPointF> few;
  for (int i = 1; i <= 100; ++i) few << QPointF(i, i % 7);
  // 100 points are fewer than the 2000 allowed, so the list must come back unchanged, point for
  // point.
  QCOMPARE(BinnedCurve(few, 2000), few);
  QList<QPointF> many;
  // A sine wave stays between -1 and 1, so the one point raised by 5 lies above all the others.
  // Thinning out by taking each n-th point, or by averages, would most likely lose or flatten it.
  for (int i = 1; i <= 50000; ++i) many << QPointF(i, std::sin(i / 300.0) + (i == 31337 ? 5 : 0));
  const QList<QPointF> binned = BinnedCurve(many, 2000);
  // The lower bound matters as well: a result of a few points would keep the peak and still draw a
  // poor curve.
  QVERIFY(binned.size() <= 2000 && binned.size() > 1000);
  const auto highest = [](const QList<QPointF>& points) {
    return std::max_element(points.begin(), points.end(),
                            [](QPointF a, QPointF b) { return a.y() < b.y(); })
        ->y();
  };
  QCOMPARE(highest(binned), highest(many));
  // The points must stay in the order of x. If the lowest and highest of a bin were written in a
  // fixed order, the line would run backwards in places.
  QVERIFY(std::is_sorted(binned.begin(), binned.end(),
                         [](QPointF a, QPointF b) { return a.x() < b.x(); }));
  QCOMPARE(binned.first(), many.first());
}

// Each window of its own opens inside the screen's room; the rule table's
// conditions show whole in their tooltip.
void MainWindowTest::WindowsOpenBesideInsideTheScreen() {
  Gui g;
  // The available area leaves out panels and task bars, so a window that fits inside it is not
  // covered by them.
  const QRect room = g.Window.screen()->availableGeometry();
  for (QWidget* window : std::initializer_list<QWidget*>{
           g.Window.LearningCurve, g.Window.RuleTable, g.Window.EvaluationView,
           g.Window.ReportWindow, g.Window.HelpPage()}) {
    // The windows are placed one by one, each already visible when the next comes. All have to
    // stay within the area, whatever their own size.
    g.Window.ShowBeside(window);
    QVERIFY2(room.contains(window->frameGeometry()), qPrintable(window->objectName()));
  }
  TempDir dir;
  const std::string stem = CopyExample("vote", dir.Path());
  QCOMPARE(LoadThroughTheDialog(g, stem), QStringList());
  SmallVoteRuns(g);
  QVERIFY(LearnAndWait(g));
  g.Window.RuleTable->Refresh();
  const RuleRow& first = g.Ui.Pictures().Table.Rules.front();
  QStringList lines;
  for (const std::string& line : first.Conditions) lines << QString::fromStdString(line);
  QCOMPARE(g.Window.RuleTable->Table->item(0, 1)->toolTip(), lines.join(L1(" AND\n")));
}

void MainWindowTest::HelpShowsUsingIt() {
  // A small text with headings of three levels. The section must begin with its own heading, keep
  // the deeper one inside it and stop before the next of its own level.
  const QString text = L1("# t\n\n## Start\na\n## Using it\n1. step\n\n### more\nb\n## Next\nc\n");
  QCOMPARE(MarkdownSection(text, L1("Using it")), L1("## Using it\n1. step\n\n### more\nb\n"));
  // The last section has no heading after it and runs to the end of the text.
  QCOMPARE(MarkdownSection(text, L1("Next")), L1("## Next\nc\n"));
  QCOMPARE(MarkdownSection(text, L1("Missing")), QString());
  Gui g;
  g.Window.UsingIt1->trigger();
  THelpPage* help = g.Window.HelpPage();
  QVERIFY(help->isVisible());
  // The browser shows the rendered page, so the title comes without the two number signs of its
  // heading.
  QVERIFY(help->Browser->toPlainText().startsWith(L1("Using it")));
  QVERIFY(help->Browser->toPlainText().contains(L1("Load the material.")));
}

void MainWindowTest::GrabForms() {
  const QString folder = qEnvironmentVariable("GESECO_GRAB_DIR");
  // Makes pictures only on request. In an ordinary run the variable is empty, and the test is
  // reported as skipped, not as passed.
  if (folder.isEmpty()) QSKIP("GESECO_GRAB_DIR is not set");
  Gui g;
  g.Loader.Control(Memo::LoaderMemo1)
      ->appendPlainText(L1("Names:\nClasses: good, bad, \nage: continuous, \n"));
  g.Loader.show();
  QVERIFY(QTest::qWaitForWindowExposed(&g.Loader));
  // The folder has to exist already: save() does not make one and returns false, which fails the
  // check.
  QVERIFY(g.Loader.grab().save(folder + L1("/geseco-loader.png")));
  // Built here directly and not through the menu, so the two captions are filled in by hand below
  // and no modal loop holds up the picture.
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
  const std::string stem = CopyExample("iris", dir.Path());
  QCOMPARE(LoadThroughTheDialog(g, stem), QStringList());
  g.Window.Control(Edit::MinCoveringE)->setText(L1("10"));
  g.Window.Control(CheckBox::ShowRulesCB)->setChecked(true);
  g.Window.Control(Button::LearnRulesB)->click();
  QVERIFY(QTest::qWaitFor([&] { return !LearningActive(*g.P); }, 60000));
  QVERIFY(g.Window.grab().save(folder + L1("/geseco-after-run.png")));

  // A population size beyond the limits, marked on its edit.
  QLineEdit* pop = g.Window.Control(Edit::NPopElementsE);
  pop->selectAll();
  QTest::keyClicks(pop, L1("2000"));
  QVERIFY(g.Window.grab().save(folder + L1("/geseco-pop-out-of-range.png")));
  // Back to a size within the limits. While the mark stands, "Learn rules" would only open its
  // box.
  pop->setText(L1("500"));

  // The learning curve during and after a run of the vote material, the
  // balloon of a load refused during it, then the rule table and the window
  // enlarged.
  TempDir voteDir;
  QCOMPARE(LoadThroughTheDialog(g, CopyExample("vote", voteDir.Path())), QStringList());
  g.Window.Control(Edit::BitStringChanceE)->setText(L1("0.9"));
  g.Window.Control(Edit::NPopElementsE)->setText(L1("1500"));
  g.Window.Control(Edit::MinCoveringE)->setText(L1("3"));
  g.Window.LearningCurve1->trigger();
  QVERIFY(QTest::qWaitForWindowExposed(g.Window.LearningCurve));
  g.Window.LearningCurve->move(g.Window.frameGeometry().topRight() + QPoint(-200, 40));
  g.Window.activateWindow();
  g.Window.Control(Button::LearnRulesB)->click();
  // Waits until the run has produced some generations, so that the curve has something to show and
  // the click below meets a run in progress.
  QVERIFY(QTest::qWaitFor([&] { return g.Ui.Pictures().Generations.size() > 5; }, 10000));
  // The load is refused because of the run, so no dialog opens and the test is not held up. Its
  // balloon is what the picture is meant to show.
  QTest::mouseClick(g.Window.Control(Button::LoadNamesB), Qt::LeftButton);
  QTest::qWait(30);
  // Window id 0 stands for the whole screen. Grabbing a single window would leave out the other
  // windows and whatever lies between them.
  QScreen* screen = QGuiApplication::primaryScreen();
  QVERIFY(screen->grabWindow(0).save(folder + L1("/geseco-refusal-balloon.png")));
  if (g.Ui.Balloon()) g.Ui.Balloon()->hide();
  // Also satisfied by the end of the run, since nobody can promise that it finds three rules.
  QVERIFY(QTest::qWaitFor(
      [&] { return g.Ui.Pictures().Rules.size() >= 3 || !LearningActive(*g.P); }, 60000));
  g.Window.LearningCurve->Refresh();
  QVERIFY(g.Window.LearningCurve->grab().save(folder + L1("/geseco-curve-during.png")));
  QVERIFY(QTest::qWaitFor([&] { return !LearningActive(*g.P); }, 120000));
  g.Window.LearningCurve->Refresh();
  QVERIFY(g.Window.LearningCurve->grab().save(folder + L1("/geseco-curve-after.png")));
  g.Window.LearningCurve->hide();
  g.Window.RuleTable1->trigger();
  QVERIFY(QTest::qWaitForWindowExposed(g.Window.RuleTable));
  g.Window.RuleTable->Refresh();
  QVERIFY(g.Window.RuleTable->grab().save(folder + L1("/geseco-rule-table.png")));
  g.Window.RuleTable->hide();
  g.Window.resize(g.Window.size() + QSize(300, 200));
  QTest::qWait(50);
  QVERIFY(g.Window.grab().save(folder + L1("/geseco-enlarged.png")));
  // The cross-validation dialog after a small sweep.
  CrossValidationDialog cv(stem, {{"mincover", "5"}}, false, &g.Window);
  cv.Folds->setValue(5);
  // Three chances and two population sizes make 6 points, and with 5 folds 30 runs. The population
  // sizes are small to keep the sweep short.
  cv.Grid->setText(L1("bitchance=0.5,0.7,0.9 pop=20,100"));
  cv.show();
  QVERIFY(cv.StartRuns());
  // Running turns false and the start button is enabled again at the end of the work. Waiting for
  // both makes sure that the final table is in the picture.
  QVERIFY(QTest::qWaitFor([&] { return !cv.Running() && cv.StartB->isEnabled(); }, 60000));
  QVERIFY(QTest::qWaitForWindowExposed(&cv));
  QVERIFY(cv.grab().save(folder + L1("/geseco-cross-validation.png")));
  cv.close();

  // The states a desktop user meets, as the screen shows them: windows
  // beside the main window, menus, the mark of an edit.
  g.Window.resize(g.Window.minimumSize());
  g.Window.activateWindow();
  // Waits 150 ms before grabbing, so that the window system has drawn the menu or window that was
  // opened just before.
  const auto shot = [&](const char* name) {
    QTest::qWait(150);
    return screen->grabWindow(0).save(folder + L1("/") + L1(name));
  };
  // popup() returns at once and leaves the menu open, so the picture can be taken from this same
  // function. exec() would hold it up until the menu was closed.
  const auto popUp = [&](QMenu* menu, const char* name) {
    menu->popup(
        g.Window.mapToGlobal(g.Window.menuBar()->actionGeometry(menu->menuAction()).bottomLeft()));
    QVERIFY(shot(name));
    menu->hide();
  };
  popUp(g.Window.File1, "geseco-file-menu.png");
  popUp(g.Window.Rules1, "geseco-rules-menu.png");
  QLineEdit* chance = g.Window.Control(Edit::BitStringChanceE);
  chance->setFocus();
  chance->selectAll();
  QTest::keyClick(chance, Qt::Key_Backspace);
  QTest::keyClicks(chance, L1("0,9"));
  // The tooltip is shown by hand at the lower edge of the control, as it would otherwise need a
  // resting mouse pointer.
  QToolTip::showText(chance->mapToGlobal(QPoint(0, chance->height() + 4)), chance->toolTip(),
                     chance);
  QVERIFY(shot("geseco-parameter-marked.png"));
  QToolTip::hideText();
  // Makes the text valid again, for the run that follows would be refused with a marked edit.
  chance->setText(L1("0.9"));

  // A run under way, stopped, then one done, its test and evaluation.
  g.Window.Control(Edit::NPopElementsE)->setText(L1("1500"));
  g.Window.Control(Edit::MinCoveringE)->setText(L1("3"));
  g.Window.ClearRules1->trigger();
  g.Window.Control(Button::LearnRulesB)->click();
  QVERIFY(QTest::qWaitFor(
      [&] {
        // The updates are drained in the condition itself, so the number of generations is up to
        // date at each look. More than 8 give the status bar visible progress.
        g.Ui.Drain();
        return g.Ui.Pictures().Generations.size() > 8 || !LearningActive(*g.P);
      },
      20000));
  g.Window.RunStatus->Refresh();
  QVERIFY(g.Window.grab().save(folder + L1("/geseco-status-running.png")));
  g.Window.StopLearning1->trigger();
  QVERIFY(QTest::qWaitFor([&] { return !LearningActive(*g.P); }, 60000));
  QVERIFY(g.Window.grab().save(folder + L1("/geseco-status-stopped.png")));
  g.Window.ClearRules1->trigger();
  QVERIFY(g.Window.grab().save(folder + L1("/geseco-rules-cleared.png")));
  g.Window.Control(Edit::NPopElementsE)->setText(L1("200"));
  QVERIFY(LearnAndWait(g));
  // Made only now, when boxes could come up. Its time limit counts from here, but it touches
  // nothing unless a modal window is open.
  ModalAnswerer answerer(PressOk);
  g.Window.TestRules1->trigger();
  g.Window.Evaluation1->trigger();
  QVERIFY(QTest::qWaitForWindowExposed(g.Window.EvaluationView));
  QVERIFY(shot("geseco-evaluation.png"));
  g.Window.EvaluationView->hide();
  g.Window.ChooseReportFormat = [] { return ReportFormat::Text; };
  g.Window.RuleReport1->trigger();
  QVERIFY(QTest::qWaitForWindowExposed(g.Window.ReportWindow));
  QVERIFY(g.Window.ReportWindow->grab().save(folder + L1("/geseco-report.png")));
  g.Window.ReportWindow->hide();
  // Taken from the loaded material, because the variable stem still names the iris files of the
  // first part. The copy lives to the end of the function, as the lambda below refers to it.
  const std::string voteStem = g.P->Material.Stem;
  g.Window.ChooseCasesFile = [&] { return voteStem + ".tes"; };
  g.Window.ClassifyCases1->trigger();
  QVERIFY(QTest::qWaitForWindowExposed(g.Window.CasesWindow));
  QVERIFY(g.Window.CasesWindow->grab().save(folder + L1("/geseco-classified.png")));
  g.Window.CasesWindow->hide();

  // Cross-validation beside the window, under way and done.
  g.Window.CrossValidate1->trigger();
  CrossValidationDialog* dialog = g.Window.CrossValidation();
  QVERIFY(dialog);
  dialog->Folds->setValue(5);
  dialog->Jobs->setValue(2);
  // Three values and 5 folds make 15 runs, two of them at a time.
  dialog->Grid->setText(L1("mincover=3,10,30"));
  dialog->StartB->click();
  QVERIFY(QTest::qWaitForWindowExposed(dialog));
  // Taken right after the start, without waiting for a run to finish, so that the dialog is seen
  // at work.
  QVERIFY(dialog->grab().save(folder + L1("/geseco-cv-running.png")));
  QVERIFY(QTest::qWaitFor([&] { return !dialog->Running(); }, 120000));
  QVERIFY(shot("geseco-cv-done.png"));
  dialog->close();
  g.Window.UsingIt1->trigger();
  QVERIFY(QTest::qWaitForWindowExposed(g.Window.HelpPage()));
  QVERIFY(g.Window.HelpPage()->grab().save(folder + L1("/geseco-help.png")));
  // None of the commands since the answerer was made may have opened a message box. One that did
  // would have been confirmed unnoticed and shows up here.
  QCOMPARE(answerer.Texts, QStringList());
}

// --- Tools > Cross-validate... ------------------------------------------------

// The dialog, beside the window and not modal, runs a small sweep and shows
// its table (named columns from the start) and chart (bars with error bars);
// "Learn rules" is refused while it is open; the window shows the work; Cancel
// keeps the runs that finished.
void MainWindowTest::CrossValidateThroughTheToolsMenu() {
  Gui g;
  TempDir dir;
  const std::string stem = CopyExample("iris", dir.Path());
  QCOMPARE(LoadThroughTheDialog(g, stem), QStringList());
  g.Window.Control(Edit::MinCoveringE)->setText(L1("5"));
  // Emptied so that the refusal of "Learn rules" further down can be compared with the whole
  // content of the pane.
  g.Window.Control(Memo::Memo2)->clear();
  g.Window.CrossValidate1->trigger();
  CrossValidationDialog* dialog = g.Window.CrossValidation();
  QVERIFY(dialog && dialog->isVisible());
  // The dialog is visible but not modal. This is also why no ModalAnswerer is needed in this test.
  QVERIFY(!QApplication::activeModalWidget());
  // A second choice of the item brings the same dialog up.
  g.Window.CrossValidate1->trigger();
  QCOMPARE(g.Window.CrossValidation(), dialog);

  dialog->Folds->setValue(3);
  dialog->Jobs->setValue(2);
  // size is not the name of a learning option. The sweep must not start, and the status has to say
  // how a grid is written.
  dialog->Grid->setText(L1("size=1"));
  QVERIFY(!dialog->StartRuns() && !dialog->Running());
  QCOMPARE(dialog->Status->text(),
           L1("The grid size=1: give NAME=V1,V2,... with NAME a learning option."));
  // Two population sizes with 3 folds make the 6 runs that the status reports. The table has one
  // row per size, hence 2.
  dialog->Grid->setText(L1("pop=20,40"));
  dialog->StartB->click();
  QVERIFY(dialog->Running());
  QCOMPARE(dialog->Table->horizontalHeaderItem(0)->text(), L1("rank"));
  QCOMPARE(g.Window.cursor().shape(), Qt::BusyCursor);
  QVERIFY(g.Window.RunStatus->Busy());
  g.Window.Control(Button::LearnRulesB)->click();
  // The pane was emptied before, so this is the only line in it: the sweep itself writes nothing
  // there.
  QCOMPARE(MemoLines(g.Window.Control(Memo::Memo2)),
           QStringList(QString::fromStdString(RefusedDuringCrossValidation("Learn rules"))));
  QVERIFY(
      QTest::qWaitFor([&] { return !dialog->Running() && dialog->StartB->isEnabled(); }, 60000));
  QVERIFY(!LearningActive(*g.P));
  QCOMPARE(dialog->Table->rowCount(), 2);
  QVERIFY2(dialog->Status->text().startsWith(L1("6 of 6 runs done in ")),
           qPrintable(dialog->Status->text()));
  QVERIFY(!g.Window.RunStatus->Busy());
  QCOMPARE(g.Window.cursor().shape(), Qt::ArrowCursor);
  // A bar per point, and an error bar (caps and line, one path) at each.
  const QList<QAbstractSeries*> series = dialog->Chart->chart()->series();
  // The bars are one series, and each of the two points has a further one for its error bar, which
  // makes 3. The loop therefore looks at the series 1 and 2.
  QCOMPARE(series.size(), 3);
  for (int i : {1, 2}) {
    const QList<QPointF> path = static_cast<QXYSeries*>(series[i])->points();
    QCOMPARE(path.size(), 6);
    // The first bar stands at x = 0 and the second at 1, so series i belongs at i - 1. The points
    // 2 and 3 of the path are the two ends of the upright line, the lower one first.
    QCOMPARE(path[2].x(), double(i - 1));
    QVERIFY(path[3].y() >= path[2].y());
  }
  auto* scoreAxis =
      qobject_cast<QValueAxis*>(dialog->Chart->chart()->axes(Qt::Vertical).constFirst());
  // The axis stays within the percentage range but must not show all of it. Two scores close
  // together could hardly be told apart on a full scale.
  QVERIFY(scoreAxis->max() <= 100 && scoreAxis->max() - scoreAxis->min() < 100);

  // Many runs, cancelled at once.
  dialog->Grid->clear();
  // Without a grid there is one point, so 200 repeats of 3 folds make 600 runs. That is far more
  // than can finish before the cancel in the next step.
  dialog->Repeats->setValue(200);
  dialog->StartB->click();
  dialog->CancelB->click();
  QVERIFY(
      QTest::qWaitFor([&] { return !dialog->Running() && dialog->StartB->isEnabled(); }, 60000));
  QVERIFY2(dialog->Status->text().contains(L1(" runs done (cancelled)")),
           qPrintable(dialog->Status->text()));
  // Without a grid the table has a row for each finished run and two more. All 600 runs would give
  // 602 rows, so fewer shows that the cancel cut the work short, and at least 2 that the rest of
  // the table is there.
  QVERIFY(dialog->Table->rowCount() >= 2 && dialog->Table->rowCount() < 602);
  // Watches the deletion of the dialog. After the close the plain pointer must not be used any
  // more, while this one turns null.
  QPointer<CrossValidationDialog> closed = dialog;
  dialog->CloseB->click();
  // The dialog is deleted a little later than it closes, once the event loop gets to it, so the
  // test has to wait for it.
  QVERIFY(QTest::qWaitFor([&] { return closed.isNull(); }, 2000));
  // The flag that made "Learn rules" refuse has to go with the dialog. Otherwise no learning run
  // could be started again.
  QVERIFY(!g.P->Learning.CrossValidating);
  // Closed, it refuses nothing.
  g.Window.Control(Edit::MaxGenerationsE)->setText(L1("5"));
  g.Window.Control(Button::LearnRulesB)->click();
  QVERIFY(QTest::qWaitFor([&] { return !LearningActive(*g.P); }, 60000));
  QVERIFY(!MemoLines(g.Window.Control(Memo::Memo2))
               .contains(QString::fromStdString(RefusedDuringCrossValidation("Learn rules"))));
}

// Without material, and during a learning run, the dialog does not open.
void MainWindowTest::CrossValidateRefusedDuringARun() {
  Gui g;
  // Nothing is loaded in this fresh Gui. The refusal is a line in the pane and not a box, so no
  // one has to answer it.
  g.Window.CrossValidate1->trigger();
  QVERIFY(!QApplication::activeModalWidget());
  QCOMPARE(MemoLines(g.Window.Control(Memo::Memo2)),
           QStringList(L1("\"Cross-validate\" needs loaded material; load it first.")));
  TempDir dir;
  const std::string stem = CopyExample("vote", dir.Path());
  QCOMPARE(LoadThroughTheDialog(g, stem), QStringList());
  g.Window.Control(Edit::BitStringChanceE)->setText(L1("0.9"));
  // Both limits are set so high that the run cannot end by itself before the refusal has been
  // tried. It ends through "Stop learning" at the end of the test.
  g.Window.Control(Edit::MaxGenerationsE)->setText(L1("100000"));
  g.Window.Control(Edit::PatientFactorE)->setText(L1("100000"));
  g.Window.Control(Memo::Memo2)->clear();
  g.Window.Control(Button::LearnRulesB)->click();
  QVERIFY(LearningActive(*g.P));
  g.Window.CrossValidate1->trigger();
  QVERIFY(!QApplication::activeModalWidget());
  // Looks for the line anywhere in the pane, because the run writes lines of its own there and the
  // refusal need not be the last.
  QVERIFY(MemoLines(g.Window.Control(Memo::Memo2))
              .contains(QString::fromStdString(RefusedDuringRun("Cross-validate"))));
  g.Window.Control(Button::StopLearningB)->click();
  QVERIFY(QTest::qWaitFor([&] { return !LearningActive(*g.P); }, 60000));
}

void MainWindowTest::ImportMaterialFromTheToolsMenuAndLoadIt() {
  Gui g;
  TempDir dir;
  // Three rows of each class, one with a question mark in place of its number. The dialog takes
  // 0.3 of each class for the test file, and 0.9 of a row becomes 1: this gives 2 test and 4
  // learning examples.
  WriteFile(dir.File("d.csv"),
            "x,colour,class\n1,red,a\n2,blue,b\n3,red,a\n4,?,b\n5,red,a\n"
            "6,blue,b\n");
  QAction* import = g.Window.Tools1->actions().value(0);
  QVERIFY(import);
  QCOMPARE(import->text(), L1("&Import material..."));
  QString summary;
  bool pressed = false;
  ModalAnswerer answerer([&](QWidget* modal) {
    if (auto* dialog = qobject_cast<ImportDialog*>(modal)) {
      // The poll meets the dialog again as long as it stays open. The flag makes sure that the
      // fields are filled and the button pressed once.
      if (pressed) return;
      pressed = true;
      dialog->LearnFile->setText(QString::fromStdString(dir.File("d.csv")));
      dialog->OutStem->setText(QString::fromStdString(dir.File("m")));
      // Pressed outside the answerer, which waits on the box it opens.
      QTimer::singleShot(0, dialog->ImportButton, &QPushButton::click);
    } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      // The summary is read while the question is open, since the dialog may be gone once it is
      // answered. The box has the import dialog as its parent, which leads back to it.
      if (auto* d = qobject_cast<ImportDialog*>(box->parentWidget()))
        summary = d->Summary->toPlainText();
      box->button(QMessageBox::Yes)->click();
    } else if (modal == &g.Loader) {
      // The loader opens after the Yes. It is closed only when its pane has text, so a poll that
      // comes before the reading has begun leaves it open, and a later one closes it.
      if (!g.Loader.Control(Memo::LoaderMemo1)->toPlainText().isEmpty()) g.Loader.reject();
    }
  });
  import->trigger();
  // The rule length is 0 until material has been loaded, so it tells when the whole chain of
  // dialogs has come to its end.
  QVERIFY(QTest::qWaitFor([&] { return g.P->Material.RuleLength > 0; }, 5000));
  QVERIFY(!answerer.TimedOut);
  QVERIFY2(summary.startsWith(L1("learning file ")), qPrintable(summary));
  QCOMPARE(answerer.Texts, QStringList({L1("Load the material ") +
                                        QString::fromStdString(dir.File("m.nam")) + L1(" now?")}));
  // The dialog's split: 0.3 of each class for the test file.
  QCOMPARE(g.P->Material.LearnCount(), 4);
  QCOMPARE(g.P->Material.TestCount(), 2);
}

// The Learner menu: every option off at the start; a run takes the options
// its items switched on, a load the cuts; an option switched on and off again
// leaves the run as it was.
void MainWindowTest::LearnerMenuSetsTheOptions() {
  struct Run {
    QString Rules;       // the run's rule file
    QString FirstValue;  // the first feature's first value name
  };
  // One complete run in a Gui and folder of its own, so that the runs compared below differ in the
  // chosen options only.
  const auto run = [](const std::function<void(Gui&)>& choose) {
    Gui g;
    TempDir dir;
    // The options are chosen before the load, because the cuts of the continuous features are made
    // while the material is read. Set afterwards they would come too late.
    choose(g);
    Run r;
    const std::string stem = CopyExample("iris", dir.Path());
    // QVERIFY cannot be used in a lambda that returns a value, as it contains a bare return. A
    // failure gives a Run with empty strings instead, which the callers' isEmpty checks catch.
    if (LoadThroughTheDialog(g, stem) != QStringList()) return r;
    // Index 1 is the first feature and its first value, as the field's comment says: these lists
    // count from 1.
    r.FirstValue = QString::fromStdString(g.P->Material.Features[1].Values[1]);
    g.Window.Control(Edit::MinCoveringE)->setText(L1("3"));
    if (LearnAndWait(g)) r.Rules = QString::fromStdString(ReadFile(stem + ".bst"));
    return r;
  };

  {
    Gui g;
    QVERIFY(!g.P->Options.AnyLearnerOption());
    for (QAction* item : {g.Window.CoveringStart1, g.Window.LaplaceFitness1, g.Window.CoverShare1,
                          g.Window.FrequencyCuts1, g.Window.MdlCuts1})
      QVERIFY(item->isCheckable() && !item->isChecked());
    // The equal widths are ticked at the start and still do not count as an option switched on, as
    // the check of AnyLearnerOption above shows.
    QVERIFY(g.Window.WidthCuts1->isChecked());

    g.Window.CoveringStart1->trigger();
    g.Window.LaplaceFitness1->trigger();
    QCOMPARE(g.P->Options.Init, RuleStart::Covering);
    QCOMPARE(g.P->Options.Fitness, FitnessKind::Laplace);
    // The covering share: Cancel leaves it off, a share is taken and shown.
    g.Window.ChooseCoverShare = [] { return std::nullopt; };
    // The item is checkable, so choosing it ticks it first. With no share given the tick has to be
    // taken back, and the option stays at 0.
    g.Window.CoverShare1->trigger();
    QVERIFY(!g.Window.CoverShare1->isChecked());
    QCOMPARE(g.P->Options.CoverShare, 0.0);
    g.Window.ChooseCoverShare = [] { return 0.05; };
    g.Window.CoverShare1->trigger();
    QVERIFY(g.Window.CoverShare1->isChecked());
    QCOMPARE(g.P->Options.CoverShare, 0.05);
    QVERIFY(g.Window.CoverShare1->text().endsWith(L1(" (0.05)")));
    // The cuts are one choice of three.
    g.Window.MdlCuts1->trigger();
    QCOMPARE(g.P->Options.Discretise, CutKind::Mdl);
    QVERIFY(!g.Window.WidthCuts1->isChecked());
    g.Window.FrequencyCuts1->trigger();
    QCOMPARE(g.P->Options.Discretise, CutKind::Frequency);
    QVERIFY(!g.Window.MdlCuts1->isChecked());
    // Off again: nothing is left on.
    g.Window.CoveringStart1->trigger();
    g.Window.LaplaceFitness1->trigger();
    // The chooser would still answer 0.05 here, yet the share goes off: choosing an item that is
    // ticked unticks it and does not ask again.
    g.Window.CoverShare1->trigger();
    g.Window.WidthCuts1->trigger();
    QVERIFY(!g.P->Options.AnyLearnerOption());
    QVERIFY(!g.Window.CoverShare1->text().contains(L1("(")));
  }

  const Run plain = run([](Gui&) {});
  QVERIFY(!plain.Rules.isEmpty());
  const Run onAndOff = run([](Gui& g) {
    g.Window.ChooseCoverShare = [] { return 0.05; };
    // Two triggers bring each item back to off. What could remain is a side effect, for instance a
    // share still stored, and the comparison of the two runs would bring it out.
    for (QAction* item : {g.Window.CoveringStart1, g.Window.LaplaceFitness1, g.Window.CoverShare1})
      for (int times = 0; times < 2; ++times) item->trigger();
    g.Window.MdlCuts1->trigger();
    g.Window.WidthCuts1->trigger();
  });
  // The rule files are equal in full. Learning depends on the seed and the options, so the
  // smallest leftover would most likely lead to other rules.
  QCOMPARE(onAndOff.Rules, plain.Rules);
  QCOMPARE(onAndOff.FirstValue, plain.FirstValue);

  const Run covering = run([](Gui& g) {
    g.Window.CoveringStart1->trigger();
    g.Window.LaplaceFitness1->trigger();
  });
  QVERIFY(!covering.Rules.isEmpty());
  // Shows that the options reach the learner. If they only ticked their items, the file would be
  // the same as that of the plain run.
  QVERIFY(covering.Rules != plain.Rules);
  // The cuts were left alone, so the names of the value ranges must not have changed with the
  // learner's other options.
  QCOMPARE(covering.FirstValue, plain.FirstValue);
  // The class cuts name their ranges by the cut points.
  const Run mdl = run([](Gui& g) { g.Window.MdlCuts1->trigger(); });
  QVERIFY2(mdl.FirstValue.startsWith(L1("<")) && !plain.FirstValue.startsWith(L1("<")),
           qPrintable(mdl.FirstValue + L1(" / ") + plain.FirstValue));
  QVERIFY(!mdl.Rules.isEmpty());
}

// Makes a main() with a QApplication, which widgets need, and runs the slots of the class. The
// include after it brings in the meta-object code: a class with Q_OBJECT in a .cpp file needs it
// there, after its definition.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
