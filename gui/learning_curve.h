#pragma once

#include <QList>
#include <QPointF>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

class QCheckBox;
class QChart;
class QChartView;
class QLabel;
class QLineSeries;
class QScatterSeries;
class QTimer;
class QValueAxis;
struct RunPictures;

// `points` (in ascending x) as they are when there are at most `maxPoints`;
// otherwise cut into bins of consecutive points, each given by its lowest
// and its highest point in their order, at most `maxPoints` points in all.
QList<QPointF> BinnedCurve(const QList<QPointF>& points, size_t maxPoints);

// The learning curve (View menu): MaxFit and AvgFit of every generation of the
// last run, counted over all its searches, with a marker where each rule was
// taken; below it the learning examples covered after each rule against the
// number to cover. While it is shown it follows the figures a few times a
// second; hidden it costs nothing. The
// pictures export as PNG and SVG, the numbers as CSV.
class TLearningCurve : public QWidget {
  Q_OBJECT

 public:
  TLearningCurve(const RunPictures& pictures, QWidget* parent);

  // Brings the charts up to the figures at once.
  void Refresh();

  // Both charts as a picture, and every generation as a line of numbers
  // (generation,search,search_generation,max_fit,avg_fit,rule,covered,to_cover;
  // the last three on the generation a rule was taken after). Each returns
  // false when the file could not be written.
  bool ExportPng(const QString& path) const;
  bool ExportSvg(const QString& path) const;
  bool ExportCsv(const QString& path) const;
  QString CsvText() const;

  // Asks where to save (filter, suggested suffix); "" when cancelled. The
  // default shows a non-native save dialog; tests put their own.
  std::function<QString(const QString& filter, const QString& suffix)> SaveChooser;

  QChartView* FitnessView;
  QChartView* CoverView;
  QCheckBox* CurrentSearchOnly;
  QLabel* Status;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Export(const QString& filter, const QString& suffix,
              bool (TLearningCurve::*write)(const QString&) const);
  void SetRanges();

  const RunPictures& pictures_;
  QWidget* charts_;
  QLineSeries* maxFit_;
  QLineSeries* avgFit_;
  QScatterSeries* taken_;
  QValueAxis* generationAxis_;
  QValueAxis* fitnessAxis_;
  QLineSeries* covered_;
  QScatterSeries* coveredPoints_;
  QLineSeries* toCover_;
  QValueAxis* ruleAxis_;
  QValueAxis* countAxis_;
  QTimer* poll_;
  uint64_t shownRevision_ = ~uint64_t{0};
};
