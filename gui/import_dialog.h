#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "program/importer.h"

class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QtUserInterface;
struct Program;

// "Tools > Import material...": the importer of C4.5, ARFF and CSV files with
// the choices a person usually makes (input files, class, missing values,
// intervals, split); the summary is shown in the dialog, and once material
// was written the dialog offers to load it.
class ImportDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ImportDialog(QWidget* parent = nullptr);

  QLineEdit* LearnFile;
  QLineEdit* TestFile;
  QLineEdit* OutStem;
  QLineEdit* ClassName;
  QComboBox* Missing;
  QSpinBox* Intervals;
  QComboBox* Bins;
  QDoubleSpinBox* TestFraction;
  QSpinBox* SplitSeed;
  QPlainTextEdit* Summary;
  QPushButton* ImportButton;

  // The options as the controls stand.
  ImportOptions Options() const;
  // Runs the importer and shows its summary or its error; true when the
  // material was written.
  bool RunImport();

  // Asked whether to load the material just written (OUTSTEM.nam); true to
  // load. The default asks with a box; tests put their own.
  std::function<bool(const std::string& nam)> AskToLoad;
  // The names file of the material to load once the dialog has closed, or "".
  std::string ToLoad;

 private:
  QString Browse(const QString& filter);
};

// Shows the dialog modally; when the person chose to load what was written,
// "Load C45 Material" follows with that names file already picked in the
// loader dialog.
void ImportMaterialClick(QWidget* parent, Program& p, QtUserInterface& ui);
