#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
struct Evaluation;

// Windows of their own that show what a command gave: a text (the rule
// report), the first rows of a table (classified cases) or the evaluation of
// the last test, each beside the main window and kept until closed.

// Splits one CSV line into its fields (a field in double quotes may hold ','
// and doubled quotes).
std::vector<std::string> CsvCells(const std::string& line);

// A text or a table, with Save... for the whole of it.
class TResultWindow : public QWidget {
  Q_OBJECT

 public:
  TResultWindow(const QString& name, QWidget* parent);

  // The whole text shown, with `heading` above it.
  void ShowText(const QString& heading, const std::string& text);
  // The first `maxRows` rows of `csv` (its first line the header) in a table.
  void ShowCsv(const QString& heading, const std::string& csv, int maxRows);
  // The suggested name in the save dialog.
  QString SuggestedFile;
  // Writes what is shown, whole, to `path`; false when it could not.
  bool SaveTo(const QString& path) const;

  // Asks where to save (filter, suggested file); "" when cancelled. The
  // default shows a non-native save dialog; tests put their own.
  std::function<QString(const QString& suggested)> SaveChooser;

  QLabel* Heading;
  QPlainTextEdit* Text;
  QTableWidget* Table;
  QPushButton* SaveB;

 private:
  void Save();
  std::string content_;
};

// View > Evaluation: the confusion matrix of the last test (rows the classes
// of the examples, columns the classes predicted and "no rule"), the figures
// of each class and of the whole, as the rule report's evaluation gives them.
class TEvaluationView : public QWidget {
  Q_OBJECT

 public:
  explicit TEvaluationView(QWidget* parent);

  // `classNames` at 0..ClassCount-1; `heading` says which test it was.
  void Show(const Evaluation& e, const std::vector<std::string>& classNames,
            const QString& heading);

  QLabel* Heading;
  QLabel* Summary;
  QTableWidget* Matrix;
  QTableWidget* Classes;
};
