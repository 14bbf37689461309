/*
 * Drives the status bar from the shared figures of a run. A start call sets the state, starts the
 * clock and a timer; each tick refreshes the time and, for a learning run, the bars when the
 * figures have a new revision; the end call stops the timer and leaves the final message and time
 * standing. Other work uses the same clock and timer but not the bars. Every start needs its
 * matching end call, since the timer does not stop by itself.
 */
#include "gui/run_status.h"

#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QTimer>
#include <algorithm>

#include "gui/run_pictures.h"

namespace {

constexpr int PollMs = 250;

QProgressBar* Bar(QStatusBar* bar, const char* name, const QString& format) {
  auto* progress = new QProgressBar(bar);
  progress->setObjectName(QString::fromLatin1(name));
  progress->setFormat(format);
  progress->setTextVisible(true);
  progress->setFixedWidth(170);
  // Not 0 to 0, which Qt shows as a bar busy without end.
  progress->setRange(0, 1);
  progress->setValue(0);
  return progress;
}

}  // namespace

// Below a minute one decimal is shown, above it the fraction is dropped. 3725000 ms are 3725 s: h
// = 1, m = 62 % 60 = 2, s = 5, padded to "1:02:05".
QString DurationText(qint64 ms) {
  if (ms < 60000) return QStringLiteral("%1 s").arg(static_cast<double>(ms) / 1000.0, 0, 'f', 1);
  const qint64 seconds = ms / 1000;
  const qint64 h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
  if (h > 0)
    return QStringLiteral("%1:%2:%3")
        .arg(h)
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(s, 2, 10, QLatin1Char('0'));
  return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
}

TRunStatus::TRunStatus(const RunPictures& pictures, QStatusBar* bar)
    : QObject(bar), pictures_(pictures), bar_(bar) {
  Message = new QLabel(bar);
  Message->setObjectName(QStringLiteral("StatusMessage"));
  Covered = Bar(bar, "CoveredProgress", QStringLiteral("covered %v of %m"));
  Generation = Bar(bar, "GenerationProgress", QStringLiteral("generation %v of %m"));
  Elapsed = new QLabel(bar);
  Elapsed->setObjectName(QStringLiteral("StatusElapsed"));
  bar->addWidget(Message, 1);
  bar->addPermanentWidget(Covered);
  bar->addPermanentWidget(Generation);
  bar->addPermanentWidget(Elapsed);
  poll_ = new QTimer(this);
  poll_->setInterval(PollMs);
  connect(poll_, &QTimer::timeout, this, [this] { Refresh(); });
  // As high as it is with the bars shown, so that the window keeps its
  // height when they come and go.
  bar->setFixedHeight(bar->sizeHint().height());
  Covered->hide();
  Generation->hide();
  Elapsed->hide();
}

void TRunStatus::RunStarted(int32_t maxGenerations) {
  busy_ = learning_ = true;
  maxGenerations_ = std::max(1, maxGenerations);
  // A revision that the figures do not reach makes the next Refresh() redraw, even if they have
  // not changed since the last run.
  shownRevision_ = ~uint64_t{0};
  clock_.start();
  Message->setText(QStringLiteral("Learning rules..."));
  Covered->show();
  Generation->show();
  Refresh();
  poll_->start();
}

void TRunStatus::RunEnded(bool stopped) {
  if (!learning_) return;
  // Must come before learning_ is cleared, since Refresh() then leaves the bars alone; the covered
  // bar stays on show with the last figures.
  Refresh();
  poll_->stop();
  busy_ = learning_ = false;
  const RunPictures& p = pictures_;
  // Each rule taken records the total covered after it, so the last one holds the present figure;
  // without rules it is what was covered at the start.
  const int32_t covered = p.Rules.empty() ? p.CoveredAtStart : p.Rules.back().Covered;
  const QString figures = QStringLiteral("%1 rules taken, %2 of %3 covered, %4 generations")
                              .arg(p.Rules.size())
                              .arg(covered)
                              .arg(p.ToCover)
                              .arg(p.Generations.size());
  Message->setText((stopped ? QStringLiteral("Stopped: ") : QStringLiteral("Done: ")) + figures);
  Generation->hide();
  ShowElapsed();
}

void TRunStatus::WorkStarted(const QString& message) {
  // learning_ stays as it is, so for this work alone the ticks move just the time.
  busy_ = true;
  clock_.start();
  Message->setText(message);
  Covered->hide();
  Generation->hide();
  ShowElapsed();
  poll_->start();
}

void TRunStatus::WorkEnded(const QString& message) {
  poll_->stop();
  busy_ = false;
  Message->setText(message);
  ShowElapsed();
}

void TRunStatus::ShowMessage(const QString& message) {
  Message->setText(message);
}

void TRunStatus::ShowElapsed() {
  // The clock is invalid until the first work starts, and the label stays hidden until then.
  if (clock_.isValid()) Elapsed->setText(DurationText(clock_.elapsed()));
  Elapsed->setVisible(clock_.isValid());
}

void TRunStatus::Refresh() {
  // A hidden status bar costs nothing.
  if (!bar_->isVisible()) return;
  // Comes before the revision test because time passes even when no new figures arrive.
  if (busy_) ShowElapsed();
  if (!learning_) return;
  const RunPictures& p = pictures_;
  if (p.CurveRevision == shownRevision_) return;
  shownRevision_ = p.CurveRevision;
  const int32_t covered = p.Rules.empty() ? p.CoveredAtStart : p.Rules.back().Covered;
  // At least 1, as a maximum of 0 would turn the bar into a busy display. Range before value, and
  // the value clamped, because QProgressBar ignores a value outside its range.
  Covered->setRange(0, std::max(1, p.ToCover));
  Covered->setValue(std::clamp(covered, 0, std::max(1, p.ToCover)));
  // After a new search starts, the last point still belongs to the one before. With that point
  // from search 3 and Search at 4, the bar shows 0 and not the old generation.
  const bool inSearch = !p.Generations.empty() && p.Generations.back().Search == p.Search;
  const int32_t generation = inSearch ? p.Generations.back().Generation : 0;
  Generation->setRange(0, maxGenerations_);
  Generation->setValue(std::clamp(generation, 0, maxGenerations_));
  if (p.Search > 0)
    Message->setText(QStringLiteral("Learning rules: searching for rule %1").arg(p.Search));
}
