#pragma once

#include <QDialog>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QtUserInterface;
struct Program;

// The "Load C45 material" dialog (form LoadC45F). Created once at start-up and
// reused for every load: its memo, edits and buttons keep their state between
// showings. Its buttons call the loader's handlers; its controls are reached by
// the core through the port.
class TLoadC45F : public QDialog {
  Q_OBJECT

 public:
  // Entries 1, 2 and 3 are chosen by Nam, Dat and Tes.
  static constexpr const char* OpenDialog1Filter =
      "c45 name files (*.nam)|*.nam|c45 data files (*.dat)|*.dat|c45 test files (*.tes)|*.tes";

  // Builds the dialog hidden, registers its controls with `ui` and shows the
  // first memory figure.
  TLoadC45F(Program& p, QtUserInterface& ui, QWidget* parent = nullptr);

  QPlainTextEdit* Memo1;
  QGroupBox* GroupBox1;
  QPushButton* NamNameB;
  QLineEdit* NamNameE;
  QPushButton* DatMatB;
  QLineEdit* DatNameE;
  QPushButton* TesMatB;
  QLineEdit* TesNameE;
  QLabel* Label1;
  QLineEdit* Edit1;
  QPushButton* TranslateToAnn;
  QPushButton* ExitB;

  // Shown in the middle of the screen every time.
  int exec() override;

 private:
  Program& p_;
  QtUserInterface& ui_;
};
