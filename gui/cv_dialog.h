#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QString>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "program/cross_validation.h"

class QChartView;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTimer;
class UserInterface;
struct Program;

// "Tools > Cross-validate...": cross-validates the loaded material's learning
// file with the learning settings of the main window's edits, over an optional
// grid of them, on worker threads; shows the progress, the table and a chart
// of the mean score with its deviation per grid point. The material and the
// rule set of the program are not touched: every run works on its own copy.
// While the runs go, the progress follows the generations of the runs under
// way and, once runs have finished, estimates the time left.
class CrossValidationDialog : public QDialog {
  Q_OBJECT

 public:
  // `stem`: the loaded names file without ".nam", or with `import` an ARFF or
  // CSV file imported in memory with those options; `base`: the learning
  // settings every run takes.
  CrossValidationDialog(std::string stem, CvPoint base, bool useDefault, QWidget* parent = nullptr,
                        std::optional<ImportOptions> import = std::nullopt);
  ~CrossValidationDialog() override;

  QSpinBox* Folds;
  QSpinBox* Repeats;
  QSpinBox* CvSeed;
  QSpinBox* Jobs;
  QLineEdit* Grid;  // "mincover=2,5,10 bitchance=0.5,0.9", empty: no grid
  QPushButton* StartB;
  QPushButton* CancelB;
  QPushButton* CloseB;
  QProgressBar* Progress;
  QLabel* Status;
  QTableWidget* Table;
  QChartView* Chart;

  bool Running() const { return worker_.joinable(); }
  // Starts the runs; false (with the reason in Status) when the settings or
  // the material do not allow it.
  bool StartRuns();
  // Asks the runs under way to stop; the finished ones are shown.
  void CancelRuns();
  // Brings the progress up to the runs' counts at once.
  void ShowProgress();

 Q_SIGNALS:
  void RunsStarted();
  // With the words of the status line.
  void RunsEnded(const QString& status);

 protected:
  void reject() override;

 private:
  void Finished(const std::vector<CvRunResult>& runs);
  // The table of `csv`, or only its header.
  void ShowTable(const std::string& csv, bool headerOnly = false);
  void ShowChart(const std::vector<CvRunResult>& runs);

  std::string stem_;
  std::optional<ImportOptions> import_;
  CvPoint base_;
  bool useDefault_;
  CvPlan plan_;
  CvMaterial material_;
  std::vector<CvPoint> points_;
  std::atomic<bool> cancel_{false};
  std::unique_ptr<CvCounts> counts_;
  int total_ = 0;
  int jobs_ = 1;
  QElapsedTimer clock_;
  QTimer* poll_;
  std::thread worker_;
};

// The handler of "Tools > Cross-validate...": refused during a learning run,
// and without loaded material (nullptr); otherwise the dialog, shown beside
// its parent and not modal, which deletes itself when closed. Learning runs
// are refused while it exists. `imported`, when given, is the ARFF or CSV
// file the material was imported from in memory, with its options.
struct ImportedInput {
  std::string Input;
  ImportOptions Options;
};
CrossValidationDialog* CrossValidate1Click(Program& p, UserInterface& ui, QWidget* parent,
                                           const std::optional<ImportedInput>& imported = {});
