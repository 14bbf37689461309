/*
 * Runs a cross-validation plan on a background thread and shows its progress, result table and
 * score chart. StartRuns() turns the input fields into a plan, loads the material and starts the
 * worker, which counts its work in shared atomics and posts the results back when it is done. A
 * timer on the GUI thread reads those counts through ShowProgress(), and Finished() joins the
 * worker and fills table and chart. The plan, the points and the material are handed to the worker
 * without a lock, so they change only while no worker exists. CrossValidate1Click() decides
 * whether a dialog may be opened and blocks learning runs for as long as it lives.
 */
#include "gui/cv_dialog.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QPainter>
#include <QPen>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <utility>

#include "base/learn_settings.h"
#include "base/user_interface.h"
#include "gui/run_status.h"
#include "program/learning_state.h"
#include "program/program.h"

namespace {

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// Splits one CSV line at its commas. getline() reports no field after a final comma, so that empty
// cell is added by hand: "a,b," gives "a", "b" and "". An empty line gives no cells at all.
std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  std::stringstream in(line);
  for (std::string cell; std::getline(in, cell, ',');) cells.push_back(cell);
  if (!line.empty() && line.back() == ',') cells.emplace_back();
  return cells;
}

// A point's values, "0.5 / 20"; the axis title names the options.
std::string PointLabel(const CvPoint& point) {
  // The separator is put before a value only when something precedes it. A point without options
  // leaves the label empty and gets the fixed text instead.
  std::string label;
  for (const auto& [name, value] : point) label += (label.empty() ? "" : " / ") + value;
  return label.empty() ? std::string("settings of the window") : label;
}

}  // namespace

// Builds the widgets and connections but starts nothing: the timer stays idle and the chart empty
// until StartRuns(). The settings in `base` are kept as given here, so they hold for every start
// made from this dialog.
CrossValidationDialog::CrossValidationDialog(std::string stem, CvPoint base, bool useDefault,
                                             QWidget* parent, std::optional<ImportOptions> import)
    : QDialog(parent),
      stem_(std::move(stem)),
      import_(std::move(import)),
      base_(std::move(base)),
      useDefault_(useDefault) {
  setObjectName(QStringLiteral("CrossValidationDialog"));
  setWindowTitle(QStringLiteral("Cross-validate"));
  auto* layout = new QVBoxLayout(this);
  // With an import, stem_ is the input file's own name and already has its extension. Otherwise it
  // has none, and "/x/golf" is shown as "golf.dat".
  auto* intro = new QLabel(
      Q("Stratified cross-validation of " + std::filesystem::path(stem_).filename().string() +
        (import_ ? "" : ".dat") +
        " with the parameters of the main window; each fold is a whole learning run on its own "
        "copy of the material."),
      this);
  intro->setWordWrap(true);
  layout->addWidget(intro);

  auto* form = new QFormLayout;
  // The range must come before the value: a new spin box goes from 0 to 99 and would clamp a
  // larger start value, such as a high number of threads.
  auto spin = [this](const char* name, int low, int high, int value) {
    auto* box = new QSpinBox(this);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(low, high);
    box->setValue(value);
    return box;
  };
  Folds = spin("Folds", 2, 1000, 10);
  Repeats = spin("Repeats", 1, 1000, 1);
  // A spin box holds an int, so the seed ends at the largest 32-bit one.
  CvSeed = spin("CvSeed", 0, 2147483647, 1);
  // hardware_concurrency() may return 0 when the number is unknown; one run at a time is then the
  // default.
  Jobs = spin("Jobs", 1, 4096, static_cast<int>(std::max(1U, std::thread::hardware_concurrency())));
  Grid = new QLineEdit(this);
  Grid->setObjectName(QStringLiteral("Grid"));
  Grid->setPlaceholderText(QStringLiteral("mincover=2,5,10 bitchance=0.5,0.9"));
  form->addRow(QStringLiteral("Folds"), Folds);
  form->addRow(QStringLiteral("Repeats"), Repeats);
  form->addRow(QStringLiteral("Seed of the folds"), CvSeed);
  form->addRow(QStringLiteral("Runs at a time"), Jobs);
  form->addRow(QStringLiteral("Grid (optional)"), Grid);
  layout->addLayout(form);

  auto* buttons = new QHBoxLayout;
  StartB = new QPushButton(QStringLiteral("Start"), this);
  StartB->setObjectName(QStringLiteral("StartB"));
  CancelB = new QPushButton(QStringLiteral("Cancel"), this);
  CancelB->setObjectName(QStringLiteral("CancelB"));
  CancelB->setEnabled(false);
  CloseB = new QPushButton(QStringLiteral("Close"), this);
  CloseB->setObjectName(QStringLiteral("CloseB"));
  buttons->addWidget(StartB);
  buttons->addWidget(CancelB);
  buttons->addStretch();
  buttons->addWidget(CloseB);
  layout->addLayout(buttons);

  Progress = new QProgressBar(this);
  Progress->setObjectName(QStringLiteral("Progress"));
  Progress->setValue(0);
  layout->addWidget(Progress);
  Status = new QLabel(this);
  Status->setObjectName(QStringLiteral("Status"));
  Status->setWordWrap(true);
  layout->addWidget(Status);
  Table = new QTableWidget(this);
  Table->setObjectName(QStringLiteral("Table"));
  Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Table->verticalHeader()->hide();
  Table->verticalHeader()->setDefaultSectionSize(Table->fontMetrics().height() + 6);
  layout->addWidget(Table, 1);
  Chart = new QChartView(this);
  Chart->setObjectName(QStringLiteral("Chart"));
  Chart->setRenderHint(QPainter::Antialiasing);
  Chart->setMinimumHeight(300);
  layout->addWidget(Chart, 2);
  resize(760, 720);

  poll_ = new QTimer(this);
  // Four updates a second. The worker never touches the widgets; the timer fetches its counts on
  // the GUI thread.
  poll_->setInterval(250);
  connect(poll_, &QTimer::timeout, this, [this] { ShowProgress(); });

  connect(StartB, &QPushButton::clicked, this, [this] { StartRuns(); });
  connect(CancelB, &QPushButton::clicked, this, [this] { CancelRuns(); });
  // Close takes the same way out as Escape and the window's own close button, so each of them
  // passes through the wait for the worker in reject().
  connect(CloseB, &QPushButton::clicked, this, [this] { reject(); });
}

// The worker uses members of this object, and destroying a std::thread that is still joinable ends
// the program, so the destructor has to wait. Setting cancel_ first keeps that wait short. A call
// to Finished() that is still queued is dropped by Qt together with the dialog.
CrossValidationDialog::~CrossValidationDialog() {
  cancel_ = true;
  // The worker only posts to this dialog, so it ends without the event loop.
  if (worker_.joinable()) worker_.join();
}

bool CrossValidationDialog::StartRuns() {
  // Assigning to worker_ while it is joinable would end the program, and the running worker still
  // reads the members set below.
  if (Running()) return false;
  CvPlan plan;
  plan.Stem = stem_;
  plan.Folds = Folds->value();
  plan.Repeats = Repeats->value();
  plan.Seed = static_cast<uint64_t>(CvSeed->value());
  plan.UseDefault = useDefault_;
  // Options are parted by white space, so an empty or blank field adds none and leaves the plan
  // without a grid. The plan is a local until all checks have passed, so a refused option leaves
  // plan_ and points_ matching the results on show.
  std::stringstream words(Grid->text().toStdString());
  for (std::string word; words >> word;) {
    std::string error;
    if (!AddGridOption(plan, word, error)) {
      Status->setText(Q("The grid " + error + "."));
      return false;
    }
  }
  // The grid's options take the place of the window's.
  for (const auto& setting : base_) {
    // With "mincover=2,5" in the grid, the window's mincover is left out of the base and the other
    // settings stay in it.
    bool gridded = false;
    for (const auto& [name, values] : plan.Grid) gridded = gridded || name == setting.first;
    if (!gridded) plan.Base.push_back(setting);
  }
  std::string error;
  // The material is loaded at each start rather than once per dialog, straight into the member the
  // worker will use. That is allowed because no worker exists at this point.
  const bool loaded = import_ ? LoadCvMaterial(stem_, *import_, false, material_, error)
                              : LoadCvMaterial(stem_, false, material_, error);
  if (!loaded) {
    Status->setText(Q(error));
    return false;
  }
  // An empty text means that the plan fits the material; otherwise it is the reason, without its
  // full stop.
  const std::string unfit = PlanUnfit(plan, material_);
  if (!unfit.empty()) {
    Status->setText(Q(unfit + "."));
    return false;
  }
  plan_ = plan;
  points_ = GridPoints(plan_);
  total_ = RunCount(plan_, static_cast<int>(points_.size()));
  jobs_ = Jobs->value();
  // The table's columns, named, while no run has finished.
  const std::vector<CvRunResult> none(static_cast<size_t>(total_));
  ShowTable(plan_.Grid.empty() ? CvCsv(plan_, material_, none)
                               : SweepCsv(plan_, material_, points_, none),
            true);
  StartB->setEnabled(false);
  CancelB->setEnabled(true);
  // A cancel of earlier runs leaves this flag set, and it would stop the new ones too, so it is
  // cleared before the thread starts.
  cancel_ = false;
  // The new counters start afresh. The worker gets a bare pointer to them, which holds because
  // they are replaced only here, after the previous worker has been joined.
  counts_ = std::make_unique<CvCounts>();
  clock_.start();
  ShowProgress();
  poll_->start();
  // RunPlan() returns when the runs have ended or were cancelled. Its progress callback is empty
  // because the timer reads the counters instead. The queued call moves the results over to the
  // GUI thread, where Finished() may touch widgets; calling it directly from here would not be
  // allowed.
  worker_ = std::thread([this, jobs = jobs_, counts = counts_.get()] {
    std::vector<CvRunResult> runs = RunPlan(
        material_, plan_, points_, jobs, [](int, int) {}, &cancel_, counts);
    QMetaObject::invokeMethod(
        this, [this, runs = std::move(runs)] { Finished(runs); }, Qt::QueuedConnection);
  });
  emit RunsStarted();
  return true;
}

void CrossValidationDialog::ShowProgress() {
  // There are no counters before the first start.
  if (!counts_) return;
  const int finished = counts_->Finished.load();
  const int started = counts_->Started.load();
  const int64_t generations = counts_->Generations.load();
  const qint64 elapsed = clock_.elapsed();
  // Until a run has finished nothing tells how long one takes: the bar only
  // shows that the generations go on.
  if (finished == 0) {
    Progress->setRange(0, 0);
  } else {
    Progress->setRange(0, total_);
    Progress->setValue(finished);
  }
  QString status = QStringLiteral("%1 of %2 runs done, %3 under way, %4 generations; %5 elapsed")
                       .arg(finished)
                       .arg(total_)
                       .arg(std::max(0, started - finished))
                       .arg(generations)
                       .arg(DurationText(elapsed));
  // Example: of 20 runs 8 are finished and took 32,000,000 microseconds together, a mean of 4000
  // ms. With 5 at a time the 12 left need ceil(12 / 5) = 3 waves, so about 12 seconds. When fewer
  // runs are left than may go at a time, one wave remains. No estimate is made before the first
  // run has finished, which also avoids dividing by zero.
  if (finished > 0 && finished < total_ && Running()) {
    // The runs left, in waves of the runs at a time, each as long as the
    // finished ones took on the mean.
    const double mean = static_cast<double>(counts_->FinishedMicros.load()) / finished / 1000.0;
    const int left = total_ - finished;
    const double waves = std::ceil(static_cast<double>(left) / std::max(1, std::min(jobs_, left)));
    status +=
        QStringLiteral(", about %1 left").arg(DurationText(static_cast<qint64>(mean * waves)));
  }
  if (cancel_ && Running()) status += QStringLiteral("; stopping after the runs under way");
  Status->setText(status);
}

// Sets the flag and returns without waiting; the worker ends by itself and Finished() then
// restores the buttons. The progress is shown at once so that the note about stopping does not
// wait for the next tick.
void CrossValidationDialog::CancelRuns() {
  cancel_ = true;
  CancelB->setEnabled(false);
  if (Running()) ShowProgress();
}

// Blocks the GUI thread until the worker has ended, so that the dialog never closes over live
// runs. The worker has queued its call to Finished() by then, and that call may still arrive after
// the join.
void CrossValidationDialog::reject() {
  if (Running()) {
    // The runs under way stop after their current generation; the worker
    // only posts to this dialog, so it ends without the event loop.
    CancelRuns();
    worker_.join();
  }
  QDialog::reject();
}

void CrossValidationDialog::Finished(const std::vector<CvRunResult>& runs) {
  // Posting the results is the worker's last act, so this join hardly waits. It also turns
  // Running() false, which a new start needs. After reject() the thread is already joined, and a
  // second join would throw.
  if (worker_.joinable()) worker_.join();
  poll_->stop();
  // The upper end is at least 1 because a range of 0 to 0 is the bar's busy display.
  Progress->setRange(0, std::max(1, total_));
  int finished = 0;
  for (const CvRunResult& run : runs) finished += run.Done ? 1 : 0;
  Progress->setValue(finished);
  StartB->setEnabled(true);
  CancelB->setEnabled(false);
  int done = 0;
  for (const CvRunResult& run : runs) done += run.Done ? 1 : 0;
  std::string status = std::to_string(done) + " of " + std::to_string(runs.size()) + " runs done";
  // First is used as an index into the runs only when at least one has failed.
  const CvFailures failures = FailuresOf(runs);
  if (failures.Failed > 0)
    status += ", " + std::to_string(failures.Failed) +
              " failed (the first: " + runs[static_cast<size_t>(failures.First)].Error + ")";
  if (done < static_cast<int>(runs.size())) status += " (cancelled)";
  status += " in " + DurationText(clock_.elapsed()).toStdString();
  Status->setText(Q(status));
  ShowTable(plan_.Grid.empty() ? CvCsv(plan_, material_, runs)
                               : SweepCsv(plan_, material_, points_, runs));
  ShowChart(runs);
  emit RunsEnded(Q(status));
}

// Takes the first line as the header and the other non-empty lines as rows. Cells beyond the
// header's width are dropped, and a short row leaves its last cells blank. It is called before the
// runs for the header alone and after them with the results.
void CrossValidationDialog::ShowTable(const std::string& csv, bool headerOnly) {
  std::stringstream in(csv);
  std::string line;
  std::getline(in, line);
  const std::vector<std::string> header = Cells(line);
  std::vector<std::vector<std::string>> rows;
  while (!headerOnly && std::getline(in, line))
    if (!line.empty()) rows.push_back(Cells(line));
  // clear() removes the items and header texts but keeps the dimensions, so both counts are set
  // anew. The labels come after the column count, since they need existing columns.
  Table->clear();
  Table->setColumnCount(static_cast<int>(header.size()));
  Table->setRowCount(static_cast<int>(rows.size()));
  QStringList labels;
  for (const std::string& name : header) labels << Q(name);
  Table->setHorizontalHeaderLabels(labels);
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size() && c < header.size(); ++c)
      Table->setItem(static_cast<int>(r), static_cast<int>(c), new QTableWidgetItem(Q(rows[r][c])));
  Table->resizeColumnsToContents();
  // Wide enough for every column where the screen has the room.
  int wanted = 2 * Table->frameWidth() + Table->verticalScrollBar()->sizeHint().width();
  for (int c = 0; c < Table->columnCount(); ++c) wanted += Table->columnWidth(c);
  // Leaves 40 pixels of the screen's width free. Without a known screen the wanted width counts as
  // available.
  const int room = screen() ? screen()->availableGeometry().width() - 40 : wanted;
  // Example: columns wanting 900 pixels, room for 1880 and a viewport of 700 give 200 more pixels.
  // A negative result means that the table already fits, and the window is never narrowed.
  const int grow = std::min(wanted, room) - Table->viewport()->width();
  if (grow > 0 && isVisible()) {
    resize(width() + grow, height());
    const QRect area = screen()->availableGeometry();
    // Growing to the right may push the window off the screen, so it is moved left until its right
    // edge fits. On an area from 0 to 1919, a frame 1000 wide lands at 920; the + 1 is there
    // because right() is the last pixel inside. The left edge of the area wins if the frame is too
    // wide.
    if (frameGeometry().right() > area.right())
      move(std::max(area.left(), area.right() + 1 - frameGeometry().width()), y());
  }
}

// Builds a whole new chart from the results, one bar per grid point. The runs must lie point by
// point, each point's folds and repeats together: with 10 folds and 2 repeats, point 1 owns runs
// 20 to 39.
void CrossValidationDialog::ShowChart(const std::vector<CvRunResult>& runs) {
  const int perPoint = plan_.Repeats * plan_.Folds;
  const int classCount = static_cast<int>(material_.ClassNames.size());
  auto* chart = new QChart;
  chart->setTitle(QStringLiteral("Mean test score (%) with one standard deviation"));
  chart->legend()->setAlignment(Qt::AlignBottom);
  auto* means = new QBarSet(QStringLiteral("mean score"));
  auto* bars = new QBarSeries;
  bars->append(means);
  chart->addSeries(bars);
  QStringList categories;
  std::vector<QLineSeries*> whiskers;
  // Starts the limits crossed over, so that the first scored point sets both. If they are still
  // crossed after the loop, no point was scored.
  double low = 100, high = 0;
  for (size_t p = 0; p < points_.size(); ++p) {
    const auto first = runs.begin() + static_cast<std::ptrdiff_t>(p) * perPoint;
    const CvSummary s = Summarise(std::vector<CvRunResult>(first, first + perPoint), classCount);
    *means << s.ScoreMean;
    categories << Q(PointLabel(points_[p]));
    // The mean and the label are added before this test, so that bar, label and point keep the
    // same index even when a point has no score. Such a point gets no error bar and does not
    // affect the axis.
    if (!s.Scored()) continue;
    // An error bar at the middle of its bar: the lower cap, the line, the
    // upper cap, drawn as one path.
    const double x = static_cast<double>(p), cap = 0.12;
    const double bottom = s.ScoreMean - s.ScoreSd, top = s.ScoreMean + s.ScoreSd;
    auto* whisker = new QLineSeries;
    whisker->setName(QStringLiteral("± 1 sd"));
    *whisker << QPointF(x - cap, bottom) << QPointF(x + cap, bottom) << QPointF(x, bottom)
             << QPointF(x, top) << QPointF(x - cap, top) << QPointF(x + cap, top);
    QPen pen(Qt::black);
    pen.setWidthF(1.5);
    whisker->setPen(pen);
    chart->addSeries(whisker);
    whiskers.push_back(whisker);
    low = std::min(low, bottom);
    high = std::max(high, top);
  }
  auto* x = new QBarCategoryAxis;
  x->append(categories);
  QString names;
  for (const auto& [name, values] : plan_.Grid)
    names += (names.isEmpty() ? QString() : QStringLiteral(" / ")) + Q(name);
  x->setTitleText(names);
  // The score axis around the bars and their deviations, in steps of 5 %.
  auto* y = new QValueAxis;
  if (low > high) low = 0, high = 100;
  // Example: limits of 71.4 and 88.2 become 69.4 and 90.2 with the margin of 2, and round outwards
  // to 65 and 95. The span of 30 gets a tick every 5; above 40 it is every 10. The axis often
  // starts above zero, so the visible height of a bar is not in proportion to its score.
  const double from = std::max(0.0, std::floor((low - 2) / 5) * 5);
  const double to = std::min(100.0, std::ceil((high + 2) / 5) * 5);
  y->setRange(from, std::max(to, from + 5));
  y->setTickType(QValueAxis::TicksDynamic);
  y->setTickAnchor(from);
  y->setTickInterval(to - from > 40 ? 10 : 5);
  y->setLabelFormat(QStringLiteral("%.0f"));
  y->setTitleText(QStringLiteral("score (%)"));
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  // The axes have to belong to the chart before a series can be attached. Bars and error bars
  // share both axes, or they would not line up.
  for (QAbstractSeries* series : chart->series()) {
    series->attachAxis(x);
    series->attachAxis(y);
  }
  // One legend entry for all the error bars.
  for (size_t i = 1; i < whiskers.size(); ++i)
    for (QLegendMarker* marker : chart->legend()->markers(whiskers[i])) marker->setVisible(false);
  // setChart() takes over the new chart and releases the previous one to the caller, so the old
  // one is deleted here, after the view has let go of it.
  QChart* old = Chart->chart();
  Chart->setChart(chart);
  delete old;
}

// Returns a dialog that is not yet shown, or nullptr with the reason in Memo2. The caller shows
// it; nobody has to delete it.
CrossValidationDialog* CrossValidate1Click(Program& p, UserInterface& ui, QWidget* parent,
                                           const std::optional<ImportedInput>& imported) {
  if (LearningActive(p)) {
    ui.AddLine(Memo::Memo2, RefusedDuringRun("Cross-validate"));
    return nullptr;
  }
  // A rule length of 0 stands for no loaded material. Material imported in memory may have no
  // names file, so the import makes up for an empty one.
  if (p.Material.RuleLength == 0 || (p.Material.NamFile.empty() && !imported)) {
    ui.AddLine(Memo::Memo2, "\"Cross-validate\" needs loaded material; load it first.");
    return nullptr;
  }
  // The settings are copied as text at this moment, so later edits in the main window do not reach
  // an open dialog.
  CvPoint base;
  // The window's edits, and the Learner menu's options.
  for (const LearnSettingInfo& option : LearnSettingInfos())
    base.emplace_back(option.Name, option.WindowEdit == NoWindowEdit
                                       ? LearnerOptionText(p.Options, option.Name)
                                       : ui.GetText(option.WindowEdit));
  // "/x/golf.nam" becomes "/x/golf". With an import this path is not used.
  std::filesystem::path stem = p.Material.NamFile;
  stem.replace_extension();
  auto* dialog =
      imported ? new CrossValidationDialog(imported->Input, base, ui.IsChecked(CheckBox::CheckBox1),
                                           parent, imported->Options)
               : new CrossValidationDialog(stem.string(), base, ui.IsChecked(CheckBox::CheckBox1),
                                           parent);
  dialog->setModal(false);
  // Learning runs are refused while the dialog exists.
  std::atomic<bool>& refusing = p.Learning.CrossValidating;
  // The flag is cleared on destruction, not when the runs end or the dialog closes. By then the
  // dialog's destructor has joined the worker, so a learning run cannot overlap with it. The
  // handler holds a reference into `p`, which must therefore outlive the dialog.
  refusing = true;
  QObject::connect(dialog, &QObject::destroyed, [&refusing] { refusing = false; });
  // Deletion waits for the event loop, because finished() is emitted from within the dialog's own
  // code.
  QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
  return dialog;
}
