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
#include <QLineEdit>
#include <QLineSeries>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>
#include <filesystem>
#include <sstream>
#include <utility>

#include "base/learn_settings.h"
#include "base/user_interface.h"
#include "program/learning_state.h"
#include "program/program.h"

namespace {

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  std::stringstream in(line);
  for (std::string cell; std::getline(in, cell, ',');) cells.push_back(cell);
  if (!line.empty() && line.back() == ',') cells.emplace_back();
  return cells;
}

// A point's values, "0.5 / 20"; the axis title names the options.
std::string PointLabel(const CvPoint& point) {
  std::string label;
  for (const auto& [name, value] : point) label += (label.empty() ? "" : " / ") + value;
  return label.empty() ? std::string("settings of the window") : label;
}

}  // namespace

CrossValidationDialog::CrossValidationDialog(std::string stem, CvPoint base, bool useDefault,
                                             QWidget* parent)
    : QDialog(parent), stem_(std::move(stem)), base_(std::move(base)), useDefault_(useDefault) {
  setObjectName(QStringLiteral("CrossValidationDialog"));
  setWindowTitle(QStringLiteral("Cross-validate"));
  auto* layout = new QVBoxLayout(this);
  auto* intro = new QLabel(
      Q("Stratified cross-validation of " + std::filesystem::path(stem_).filename().string() +
        ".dat with the parameters of the main window; each fold is a whole learning run on its "
        "own copy of the material."),
      this);
  intro->setWordWrap(true);
  layout->addWidget(intro);

  auto* form = new QFormLayout;
  auto spin = [this](const char* name, int low, int high, int value) {
    auto* box = new QSpinBox(this);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(low, high);
    box->setValue(value);
    return box;
  };
  Folds = spin("Folds", 2, 1000, 10);
  Repeats = spin("Repeats", 1, 1000, 1);
  CvSeed = spin("CvSeed", 0, 2147483647, 1);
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
  layout->addWidget(Table, 1);
  Chart = new QChartView(this);
  Chart->setObjectName(QStringLiteral("Chart"));
  Chart->setMinimumHeight(220);
  layout->addWidget(Chart, 1);
  resize(720, 640);

  connect(StartB, &QPushButton::clicked, this, [this] { StartRuns(); });
  connect(CancelB, &QPushButton::clicked, this, [this] { CancelRuns(); });
  connect(CloseB, &QPushButton::clicked, this, [this] { reject(); });
}

CrossValidationDialog::~CrossValidationDialog() {
  cancel_ = true;
  // The worker only posts to this dialog, so it ends without the event loop.
  if (worker_.joinable()) worker_.join();
}

bool CrossValidationDialog::StartRuns() {
  if (Running()) return false;
  CvPlan plan;
  plan.Stem = stem_;
  plan.Folds = Folds->value();
  plan.Repeats = Repeats->value();
  plan.Seed = static_cast<uint64_t>(CvSeed->value());
  plan.UseDefault = useDefault_;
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
    bool gridded = false;
    for (const auto& [name, values] : plan.Grid) gridded = gridded || name == setting.first;
    if (!gridded) plan.Base.push_back(setting);
  }
  std::string error;
  if (!LoadCvMaterial(stem_, false, material_, error)) {
    Status->setText(Q(error));
    return false;
  }
  const std::string unfit = PlanUnfit(plan, material_);
  if (!unfit.empty()) {
    Status->setText(Q(unfit + "."));
    return false;
  }
  plan_ = plan;
  points_ = GridPoints(plan_);
  const int total = RunCount(plan_, static_cast<int>(points_.size()));
  Progress->setRange(0, total);
  Progress->setValue(0);
  Status->setText(Q("0 of " + std::to_string(total) + " runs"));
  Table->clear();
  Table->setRowCount(0);
  StartB->setEnabled(false);
  CancelB->setEnabled(true);
  cancel_ = false;
  const int jobs = Jobs->value();
  worker_ = std::thread([this, jobs] {
    std::vector<CvRunResult> runs = RunPlan(
        material_, plan_, points_, jobs,
        [this](int done, int total) {
          QMetaObject::invokeMethod(
              this,
              [this, done, total] {
                Progress->setValue(done);
                Status->setText(Q(std::to_string(done) + " of " + std::to_string(total) + " runs"));
              },
              Qt::QueuedConnection);
        },
        &cancel_);
    QMetaObject::invokeMethod(
        this, [this, runs = std::move(runs)] { Finished(runs); }, Qt::QueuedConnection);
  });
  return true;
}

void CrossValidationDialog::CancelRuns() {
  cancel_ = true;
  CancelB->setEnabled(false);
  if (Running()) Status->setText(QStringLiteral("Stopping after the runs under way..."));
}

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
  if (worker_.joinable()) worker_.join();
  StartB->setEnabled(true);
  CancelB->setEnabled(false);
  int done = 0;
  for (const CvRunResult& run : runs) done += run.Done ? 1 : 0;
  std::string status = std::to_string(done) + " of " + std::to_string(runs.size()) + " runs done";
  const CvFailures failures = FailuresOf(runs);
  if (failures.Failed > 0)
    status += ", " + std::to_string(failures.Failed) +
              " failed (the first: " + runs[static_cast<size_t>(failures.First)].Error + ")";
  if (done < static_cast<int>(runs.size())) status += " (cancelled)";
  Status->setText(Q(status));
  ShowTable(plan_.Grid.empty() ? CvCsv(plan_, material_, runs)
                               : SweepCsv(plan_, material_, points_, runs));
  ShowChart(runs);
}

void CrossValidationDialog::ShowTable(const std::string& csv) {
  std::stringstream in(csv);
  std::string line;
  std::getline(in, line);
  const std::vector<std::string> header = Cells(line);
  std::vector<std::vector<std::string>> rows;
  while (std::getline(in, line))
    if (!line.empty()) rows.push_back(Cells(line));
  Table->setColumnCount(static_cast<int>(header.size()));
  Table->setRowCount(static_cast<int>(rows.size()));
  QStringList labels;
  for (const std::string& name : header) labels << Q(name);
  Table->setHorizontalHeaderLabels(labels);
  for (size_t r = 0; r < rows.size(); ++r)
    for (size_t c = 0; c < rows[r].size() && c < header.size(); ++c)
      Table->setItem(static_cast<int>(r), static_cast<int>(c), new QTableWidgetItem(Q(rows[r][c])));
  Table->resizeColumnsToContents();
}

void CrossValidationDialog::ShowChart(const std::vector<CvRunResult>& runs) {
  const int perPoint = plan_.Repeats * plan_.Folds;
  const int classCount = static_cast<int>(material_.ClassNames.size());
  auto* chart = new QChart;
  chart->setTitle(QStringLiteral("Mean test score (%) with one standard deviation"));
  auto* means = new QBarSet(QStringLiteral("mean score"));
  auto* above = new QLineSeries;
  above->setName(QStringLiteral("mean + sd"));
  auto* below = new QLineSeries;
  below->setName(QStringLiteral("mean - sd"));
  QStringList categories;
  for (size_t p = 0; p < points_.size(); ++p) {
    const auto first = runs.begin() + static_cast<std::ptrdiff_t>(p) * perPoint;
    const CvSummary s = Summarise(std::vector<CvRunResult>(first, first + perPoint), classCount);
    *means << s.ScoreMean;
    above->append(static_cast<double>(p), s.ScoreMean + s.ScoreSd);
    below->append(static_cast<double>(p), s.ScoreMean - s.ScoreSd);
    categories << Q(PointLabel(points_[p]));
  }
  auto* bars = new QBarSeries;
  bars->append(means);
  chart->addSeries(bars);
  chart->addSeries(above);
  chart->addSeries(below);
  auto* x = new QBarCategoryAxis;
  x->append(categories);
  QString names;
  for (const auto& [name, values] : plan_.Grid)
    names += (names.isEmpty() ? QString() : QStringLiteral(" / ")) + Q(name);
  x->setTitleText(names);
  auto* y = new QValueAxis;
  y->setRange(0, 100);
  chart->addAxis(x, Qt::AlignBottom);
  chart->addAxis(y, Qt::AlignLeft);
  for (QAbstractSeries* series : chart->series()) {
    series->attachAxis(x);
    series->attachAxis(y);
  }
  QChart* old = Chart->chart();
  Chart->setChart(chart);
  delete old;
}

void CrossValidate1Click(Program& p, UserInterface& ui, QWidget* parent) {
  if (LearningActive(p)) {
    ui.AddLine(Memo::Memo2, RefusedDuringRun("Cross-validate"));
    return;
  }
  if (p.Material.RuleLength == 0 || p.Material.NamFile.empty()) {
    ui.AddLine(Memo::Memo2, "\"Cross-validate\" needs loaded material; load it first.");
    return;
  }
  CvPoint base;
  for (const LearnSettingInfo& option : LearnSettingInfos())
    base.emplace_back(option.Name, ui.GetText(option.WindowEdit));
  std::filesystem::path stem = p.Material.NamFile;
  stem.replace_extension();
  CrossValidationDialog dialog(stem.string(), base, ui.IsChecked(CheckBox::CheckBox1), parent);
  struct Refusing {
    std::atomic<bool>& Flag;
    ~Refusing() { Flag = false; }
  } refusing{p.Learning.CrossValidating};
  refusing.Flag = true;
  dialog.exec();
}
