#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <cstdint>

class QLabel;
class QProgressBar;
class QStatusBar;
class QTimer;
struct RunPictures;

// The main window's status bar during and after the work it does: a message,
// the learning examples covered of those to cover and the generation of the
// search under way (each a progress bar), and the time since the work began.
// While work goes on it follows the figures a few times a second; at the end
// it says how the work ended and for how long it went.
class TRunStatus : public QObject {
  Q_OBJECT

 public:
  TRunStatus(const RunPictures& pictures, QStatusBar* bar);

  // A learning run began: `maxGenerations` bounds a search.
  void RunStarted(int32_t maxGenerations);
  // It ended: stopped by the person, or on its own.
  void RunEnded(bool stopped);
  // Other work (a cross-validation) began or ended, with the message shown.
  void WorkStarted(const QString& message);
  void WorkEnded(const QString& message);
  // A message with nothing under way.
  void ShowMessage(const QString& message);

  bool Busy() const { return busy_; }
  // Brings the bars up to the figures at once.
  void Refresh();

  QLabel* Message;
  QProgressBar* Covered;
  QProgressBar* Generation;
  QLabel* Elapsed;

 private:
  void ShowElapsed();

  const RunPictures& pictures_;
  QStatusBar* bar_;
  QTimer* poll_;
  QElapsedTimer clock_;
  bool busy_ = false;
  bool learning_ = false;
  int32_t maxGenerations_ = 0;
  uint64_t shownRevision_ = ~uint64_t{0};
};

// "4.2 s", "1:05" or "1:02:05" for a number of milliseconds.
QString DurationText(qint64 ms);
