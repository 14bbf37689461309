/*
 * Draws the course of a learning run as two charts, fitness per generation above and examples
 * covered per rule below, and exports them. The figures belong to a RunPictures object that the
 * window only reads; its revision number tells whether the charts are out of date. Showing the
 * window refreshes it and starts a timer, which repeats the refresh until the window is hidden. A
 * refresh replaces the series and then sets the axis ranges. The picture exports render the chart
 * widgets, while the CSV is written from the figures themselves.
 */
#include "gui/learning_curve.h"

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QSvgGenerator>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <cmath>
#include <map>

#include "gui/run_pictures.h"

namespace {

// How often a shown chart looks for new figures.
constexpr int PollMs = 200;
// Beyond two points for every pixel of the chart a curve is drawn from bins
// of generations, each by its lowest and highest point, which keeps its shape
// at any width; never fewer than this many points.
constexpr size_t MinPointsDrawn = 400;

QValueAxis* Axis(QChart* chart, Qt::Alignment side, const QString& title) {
  auto* axis = new QValueAxis(chart);
  axis->setTitleText(title);
  axis->setLabelFormat(QStringLiteral("%.0f"));
  chart->addAxis(axis, side);
  return axis;
}

// A step of 1, 2 or 5 times a power of ten that cuts `span` into at most
// `ticks` parts; at least 1 for a count.
double NiceStep(double span, int ticks, bool whole) {
  // The lower bound on the span keeps the logarithm finite when the range is empty.
  const double raw = std::max(span, 1e-9) / ticks;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  // Ten times the magnitude remains when 1, 2 and 5 are all too small. A span of 100 in 6 parts
  // gives 16.7 and so a step of 20; a span of 45 gives 7.5 and so a step of 10.
  double step = 10 * magnitude;
  for (const double m : {1.0, 2.0, 5.0})
    if (m * magnitude >= raw) {
      step = m * magnitude;
      break;
    }
  return whole ? std::max(1.0, std::round(step)) : step;
}

// Ticks at the multiples of a nice step within [low, high].
void SetRange(QValueAxis* axis, double low, double high, bool whole) {
  axis->setRange(low, high);
  axis->setTickType(QValueAxis::TicksDynamic);
  // Anchored at 0, a range from 1 to 100 has its ticks at 20, 40 and so on to 100, not at 21 or
  // 41.
  axis->setTickAnchor(0);
  axis->setTickInterval(NiceStep(high - low, 6, whole));
  axis->setMinorTickCount(0);
}

// The series has to be in the chart before axes can be attached to it, and both axes must already
// have been added to the same chart.
template <typename Series>
Series* AddSeries(QChart* chart, const QString& name, QValueAxis* x, QValueAxis* y) {
  auto* series = new Series(chart);
  series->setName(name);
  chart->addSeries(series);
  series->attachAxis(x);
  series->attachAxis(y);
  return series;
}

// The view takes ownership of the chart, which is why the charts are created without a parent.
QChartView* View(QChart* chart, QWidget* parent) {
  auto* view = new QChartView(chart, parent);
  view->setRenderHint(QPainter::Antialiasing);
  view->setMinimumSize(560, 240);
  return view;
}

}  // namespace

QList<QPointF> BinnedCurve(const QList<QPointF>& points, size_t maxPoints) {
  const auto n = static_cast<size_t>(points.size());
  // A limit below 2 leaves no room for a bin's two points and would divide by zero below, so the
  // points come back uncut.
  if (n <= maxPoints || maxPoints < 2) return points;
  // Rounded up so that there are at most maxPoints / 2 bins: 1000 points with a limit of 400 give
  // bins of 5, hence 200 bins and up to 400 points.
  const size_t bin = (n + maxPoints / 2 - 1) / (maxPoints / 2);
  QList<QPointF> binned;
  binned.reserve(2 * static_cast<qsizetype>(n / bin + 1));
  for (size_t from = 0; from < n; from += bin) {
    const size_t to = std::min(n, from + bin);
    size_t low = from, high = from;
    // The strict comparisons keep the earliest of equal points, so a flat bin ends with low equal
    // to high and yields a single point.
    for (size_t i = from; i < to; ++i) {
      if (points[static_cast<qsizetype>(i)].y() < points[static_cast<qsizetype>(low)].y()) low = i;
      if (points[static_cast<qsizetype>(i)].y() > points[static_cast<qsizetype>(high)].y())
        high = i;
    }
    // The smaller index goes first, whichever extreme it is, to keep x ascending.
    binned << points[static_cast<qsizetype>(std::min(low, high))];
    if (low != high) binned << points[static_cast<qsizetype>(std::max(low, high))];
  }
  return binned;
}

// Keeps a reference to `pictures`, which must therefore outlive the window. The charts stay
// without points until the first refresh.
TLearningCurve::TLearningCurve(const RunPictures& pictures, QWidget* parent)
    : QWidget(parent, Qt::Window), pictures_(pictures) {
  setObjectName(QStringLiteral("LearningCurve"));
  setWindowTitle(QStringLiteral("Learning curve"));

  auto* fitness = new QChart;
  fitness->setTitle(QStringLiteral("MaxFit and AvgFit per generation"));
  generationAxis_ = Axis(fitness, Qt::AlignBottom, QStringLiteral("generation of the run"));
  fitnessAxis_ = Axis(fitness, Qt::AlignLeft, QStringLiteral("fitness"));
  maxFit_ =
      AddSeries<QLineSeries>(fitness, QStringLiteral("MaxFit"), generationAxis_, fitnessAxis_);
  avgFit_ =
      AddSeries<QLineSeries>(fitness, QStringLiteral("AvgFit"), generationAxis_, fitnessAxis_);
  taken_ = AddSeries<QScatterSeries>(fitness, QStringLiteral("rule taken"), generationAxis_,
                                     fitnessAxis_);
  taken_->setMarkerSize(9);

  auto* cover = new QChart;
  cover->setTitle(QStringLiteral("Learning examples covered after each rule"));
  ruleAxis_ = Axis(cover, Qt::AlignBottom, QStringLiteral("rule"));
  countAxis_ = Axis(cover, Qt::AlignLeft, QStringLiteral("examples"));
  covered_ = AddSeries<QLineSeries>(cover, QStringLiteral("covered"), ruleAxis_, countAxis_);
  coveredPoints_ = AddSeries<QScatterSeries>(cover, QString(), ruleAxis_, countAxis_);
  coveredPoints_->setMarkerSize(7);
  // Copied only now because the chart's theme gives a series its colour when it is added.
  coveredPoints_->setColor(covered_->color());
  coveredPoints_->setBorderColor(covered_->color());
  toCover_ = AddSeries<QLineSeries>(cover, QStringLiteral("to cover"), ruleAxis_, countAxis_);
  // The line and its markers show the same figures, so one legend entry, that of the line, stands
  // for both.
  cover->legend()->markers(coveredPoints_).constFirst()->setVisible(false);

  charts_ = new QWidget(this);
  auto* chartsLayout = new QVBoxLayout(charts_);
  chartsLayout->setContentsMargins(0, 0, 0, 0);
  FitnessView = View(fitness, charts_);
  FitnessView->setObjectName(QStringLiteral("FitnessView"));
  CoverView = View(cover, charts_);
  CoverView->setObjectName(QStringLiteral("CoverView"));
  chartsLayout->addWidget(FitnessView, 3);
  chartsLayout->addWidget(CoverView, 2);

  Status = new QLabel(this);
  Status->setWordWrap(true);
  CurrentSearchOnly = new QCheckBox(QStringLiteral("Current search only"), this);
  auto* png = new QPushButton(QStringLiteral("Export PNG..."), this);
  auto* svg = new QPushButton(QStringLiteral("Export SVG..."), this);
  auto* csv = new QPushButton(QStringLiteral("Export CSV..."), this);
  auto* row = new QHBoxLayout;
  row->addWidget(Status, 1);
  row->addWidget(CurrentSearchOnly);
  row->addWidget(png);
  row->addWidget(svg);
  row->addWidget(csv);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(charts_, 1);
  layout->addLayout(row);
  resize(720, 600);

  SaveChooser = [this](const QString& filter, const QString& suffix) {
    QFileDialog dialog(this, QStringLiteral("Export"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().constFirst();
  };
  connect(png, &QPushButton::clicked, this, [this] {
    Export(QStringLiteral("PNG picture (*.png)"), QStringLiteral("png"),
           &TLearningCurve::ExportPng);
  });
  connect(svg, &QPushButton::clicked, this, [this] {
    Export(QStringLiteral("SVG picture (*.svg)"), QStringLiteral("svg"),
           &TLearningCurve::ExportSvg);
  });
  connect(csv, &QPushButton::clicked, this, [this] {
    Export(QStringLiteral("Numbers (*.csv)"), QStringLiteral("csv"), &TLearningCurve::ExportCsv);
  });
  // The points stay as they are; only the visible part changes. Refresh would not do here, since
  // it returns early while the revision is the same.
  connect(CurrentSearchOnly, &QCheckBox::toggled, this, [this] { SetRanges(); });

  poll_ = new QTimer(this);
  poll_->setInterval(PollMs);
  connect(poll_, &QTimer::timeout, this, [this] {
    // The timer stops itself at the first tick after the window was hidden; showEvent starts it
    // again.
    if (!isVisible()) return poll_->stop();
    Refresh();
  });
}

void TLearningCurve::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Refreshed at once, so that no old curve stands until the first tick.
  Refresh();
  poll_->start();
}

void TLearningCurve::Refresh() {
  const RunPictures& p = pictures_;
  // The initial value of shownRevision_ is the highest 64-bit number, so the first call gets past
  // this test for any other revision.
  if (p.CurveRevision == shownRevision_) return;
  shownRevision_ = p.CurveRevision;
  // Each series is replaced whole: one change for the chart to lay out, where
  // appending points one by one would lay it out again for every point.
  QList<QPointF> maxPoints, avgPoints, takenPoints, coveredPoints{QPointF(0, p.CoveredAtStart)};
  maxPoints.reserve(static_cast<qsizetype>(p.Generations.size()));
  avgPoints.reserve(static_cast<qsizetype>(p.Generations.size()));
  for (const RunPictures::GenerationPoint& g : p.Generations) {
    maxPoints << QPointF(g.RunGeneration, g.MaxFit);
    avgPoints << QPointF(g.RunGeneration, g.AvgFit);
  }
  for (const RunPictures::RulePoint& r : p.Rules) {
    // RunGeneration counts from 1 and the vector from 0. The marker sits on the MaxFit curve at
    // that generation; a rule whose generation is not among the points gets no marker.
    if (r.RunGeneration >= 1 && static_cast<size_t>(r.RunGeneration) <= p.Generations.size())
      takenPoints << QPointF(r.RunGeneration, p.Generations[r.RunGeneration - 1].MaxFit);
    coveredPoints << QPointF(r.Rule, r.Covered);
  }
  // The starting count belongs just before the first rule listed: if that is rule 3, the curve
  // begins at 2.
  if (!p.Rules.empty()) coveredPoints.first().setX(p.Rules.front().Rule - 1);
  const size_t drawn =
      std::max(MinPointsDrawn, 2 * static_cast<size_t>(std::max(0, FitnessView->width())));
  maxFit_->replace(BinnedCurve(maxPoints, drawn));
  avgFit_->replace(BinnedCurve(avgPoints, drawn));
  taken_->replace(takenPoints);
  covered_->replace(coveredPoints);
  // Leaves out the starting point, which stands for no rule, so only rules get a marker.
  coveredPoints_->replace(coveredPoints.mid(1));
  SetRanges();

  QString status = QStringLiteral("%1 generations, %2 rules taken, %3 of %4 covered")
                       .arg(p.Generations.size())
                       .arg(p.Rules.size())
                       .arg(p.Rules.empty() ? p.CoveredAtStart : p.Rules.back().Covered)
                       .arg(p.ToCover);
  if (p.Running && p.Search > 0) status += QStringLiteral("; search for rule %1").arg(p.Search);
  Status->setText(status);
}

// Works from the figures rather than the drawn series, so it can also run without a refresh, as
// the check box does.
void TLearningCurve::SetRanges() {
  const RunPictures& p = pictures_;
  const int32_t last = static_cast<int32_t>(p.Generations.size());
  // The start of the search is held to the last generation, which keeps the range valid when that
  // search has no generation yet.
  const int32_t first = CurrentSearchOnly->isChecked() ? std::min(p.SearchStart, last) : 1;
  // The range is at least one generation wide, even with none or one to show.
  SetRange(generationAxis_, first, std::max(first + 1, last), true);
  // Fitness from 0 to the highest of the generations shown.
  double top = 0;
  // Generation g is at index g - 1. With no generations `first` can be 0, which must not wrap
  // round to a huge index.
  for (size_t i = static_cast<size_t>(std::max(first, 1) - 1); i < p.Generations.size(); ++i)
    top = std::max(top, p.Generations[i].MaxFit);
  if (top <= 0) top = 1;
  SetRange(fitnessAxis_, 0, top, false);
  // Needs the tick interval that SetRange has just set. A top of 1.5 gives steps of 0.5, which
  // would lose their fraction with "%.0f".
  fitnessAxis_->setLabelFormat(fitnessAxis_->tickInterval() >= 1 ? QStringLiteral("%.0f")
                                                                 : QStringLiteral("%g"));
  // Begins one before the first rule, where Refresh puts the starting point: rules 3 to 7 give an
  // axis from 2 to 7.
  const int32_t firstRule = p.Rules.empty() ? 0 : p.Rules.front().Rule - 1;
  const int32_t lastRule = p.Rules.empty() ? 1 : p.Rules.back().Rule;
  SetRange(ruleAxis_, firstRule, std::max(firstRule + 1, lastRule), true);
  toCover_->replace(QList<QPointF>{QPointF(firstRule, p.ToCover),
                                   QPointF(std::max(firstRule + 1, lastRule), p.ToCover)});
  int32_t most = std::max(1, p.ToCover);
  for (const RunPictures::RulePoint& r : p.Rules) most = std::max(most, r.Covered);
  SetRange(countAxis_, 0, std::max(most, p.CoveredAtStart), true);
}

bool TLearningCurve::ExportPng(const QString& path) const {
  // Takes the charts at their present size on screen, without the row of status and buttons. The
  // format is PNG whatever the suffix of the path.
  return charts_->grab().save(path, "PNG");
}

bool TLearningCurve::ExportSvg(const QString& path) const {
  QSvgGenerator svg;
  svg.setFileName(path);
  svg.setSize(charts_->size());
  svg.setViewBox(QRect(QPoint(0, 0), charts_->size()));
  svg.setTitle(windowTitle());
  QPainter painter;
  if (!painter.begin(&svg)) return false;
  charts_->render(&painter);
  // Ending the painter completes the drawing, so the check for the file comes after it.
  return painter.end() && QFile::exists(path);
}

QString TLearningCurve::CsvText() const {
  const RunPictures& p = pictures_;
  // Finds the rule of a generation while the lines are written; if two rules name the same
  // generation, the later one in the list is kept.
  std::map<int32_t, const RunPictures::RulePoint*> takenAfter;
  for (const RunPictures::RulePoint& r : p.Rules) takenAfter[r.RunGeneration] = &r;
  QString text =
      QStringLiteral("generation,search,search_generation,max_fit,avg_fit,rule,covered,to_cover\n");
  for (const RunPictures::GenerationPoint& g : p.Generations) {
    text += QStringLiteral("%1,%2,%3,%4,%5")
                .arg(g.RunGeneration)
                .arg(g.Search)
                .arg(g.Generation)
                .arg(QString::number(g.MaxFit, 'g', 17), QString::number(g.AvgFit, 'g', 17));
    auto it = takenAfter.find(g.RunGeneration);
    if (it != takenAfter.end())
      text +=
          QStringLiteral(",%1,%2,%3").arg(it->second->Rule).arg(it->second->Covered).arg(p.ToCover);
    else
      text += QStringLiteral(",,,");
    // Every line has eight fields, as the empty ones are written too when no rule was taken.
    text += QLatin1Char('\n');
  }
  return text;
}

bool TLearningCurve::ExportCsv(const QString& path) const {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) return false;
  file.write(CsvText().toUtf8());
  // The target is replaced only by a successful commit, which also reports an earlier failed
  // write; otherwise an existing file stays as it was.
  return file.commit();
}

void TLearningCurve::Export(const QString& filter, const QString& suffix,
                            bool (TLearningCurve::*write)(const QString&) const) {
  // Brings the charts up to date even if the timer has not ticked since the last change.
  Refresh();
  // An empty SaveChooser counts as a cancelled dialog: nothing is written and no warning appears.
  const QString path = SaveChooser ? SaveChooser(filter, suffix) : QString();
  if (path.isEmpty()) return;
  if (!(this->*write)(path))
    QMessageBox::warning(this, windowTitle(), QStringLiteral("Could not write %1.").arg(path));
}
