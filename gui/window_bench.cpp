// A learning run in the window with the learning curve and the status bar
// shown against the same run with both hidden, alternately in one process, so
// that both meet the same machine load:
//   geseco_window_bench STEM [--runs N] [--pop N] [--mincover N] [--bitchance X]
// STEM.nam is loaded through the loader dialog; every run starts from an empty
// rule set with the same seed, so each learns the same rules. Prints each run's
// wall time from "Learn rules" to the end taken up by the window, then the
// medians and their ratio (shown / hidden). Runs offscreen unless a platform is
// set. Writes STEM.log and STEM.bst beside the material, as the program does.

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gui/form_support.h"
#include "gui/learning_curve.h"
#include "gui/loader_dialog.h"
#include "gui/main_window.h"
#include "gui/qt_user_interface.h"
#include "program/program.h"
#include "ruleset/rule_set.h"

namespace {

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

// Serves events for `ms` milliseconds.
void Settle(int ms) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

int Usage() {
  std::fprintf(stderr,
               "usage: geseco_window_bench STEM [--runs N] [--pop N] [--mincover N] "
               "[--bitchance X]\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (argc < 2) return Usage();
  const std::string stem = argv[1];
  int runs = 5;
  std::vector<std::pair<Edit, QString>> edits;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    const QString value = QString::fromLocal8Bit(argv[i + 1]);
    if (option == "--runs")
      runs = std::max(1, value.toInt());
    else if (option == "--pop")
      edits.emplace_back(Edit::NPopElementsE, value);
    else if (option == "--mincover")
      edits.emplace_back(Edit::MinCoveringE, value);
    else if (option == "--bitchance")
      edits.emplace_back(Edit::BitStringChanceE, value);
    else
      return Usage();
  }

  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  ApplyProgramStyle();
  auto program = std::make_unique<Program>();
  Program& p = *program;
  p.Locale = LocaleInfoFrom(QLocale::c());
  QtUserInterface ui;
  TGeSeCo window(p, ui);
  TLoadC45F loader(p, ui, &window);
  window.QuitApplication = [] {};
  window.show();

  // "Load C45 Material", STEM.nam picked with Nam, the dialog closed with OK.
  ui.Chooser = [&stem](FileDialog, QWidget*, const QStringList&, int) {
    return QString::fromLocal8Bit(stem + ".nam");
  };
  QTimer answer;
  bool boxes = false;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    if (modal == &loader) {
      loader.Control(Button::NamNameB)->click();
      loader.Control(Button::LoaderExitB)->click();
    } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      boxes = true;
      dialog->reject();
    }
  });
  answer.start(10);
  window.Control(Button::LoadNamesB)->click();
  for (const auto& [edit, text] : edits) window.Control(edit)->setText(text);
  if (boxes || !window.Control(Button::LearnRulesB)->isEnabled()) {
    std::fprintf(stderr, "geseco_window_bench: %s.nam could not be loaded and learned from\n",
                 stem.c_str());
    return 2;
  }

  std::vector<double> times[2];  // hidden, shown
  for (int run = 0; run < 2 * runs; ++run) {
    const bool shown = run % 2 == 1;
    EmptyRuleSet(p.Rules, p.Material);
    window.Control(Edit::RandomSeedE)->setText(QStringLiteral("2"));
    window.Control(Edit::RandomSeedE)->setText(QStringLiteral("1"));  // read again: seed 1
    window.LearningCurve->setVisible(shown);
    window.statusBar()->setVisible(shown);
    Settle(300);  // the showing and the last run's end are not part of the run
    QElapsedTimer clock;
    clock.start();
    window.Control(Button::LearnRulesB)->click();
    window.WaitForLearning();
    QCoreApplication::processEvents();
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    times[shown].push_back(seconds);
    std::printf("run %d, curve and status bar %s: %.3f s, %d rules, %zu generations\n", run + 1,
                shown ? "shown " : "hidden", seconds, p.Rules.RuleSetCount,
                ui.Pictures().Generations.size());
    std::fflush(stdout);
  }
  if (boxes) {
    std::fprintf(stderr, "geseco_window_bench: a box was shown during the runs\n");
    return 2;
  }
  const double hidden = Median(times[0]), shown = Median(times[1]);
  std::printf("median hidden %.3f s, shown %.3f s, shown / hidden %.3f\n", hidden, shown,
              hidden > 0 ? shown / hidden : 0.0);
  window.LearningCurve->hide();
  window.ExitBClick();
  return 0;
}
