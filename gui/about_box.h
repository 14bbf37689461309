#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QtUserInterface;

// The About box (form About): the program's name and its short name, and OK.
// A fresh box is built for every showing; the captions of the two labels are
// placeholders until the showing sets them.
class TAbout : public QDialog {
  Q_OBJECT

 public:
  TAbout(QtUserInterface& ui, QWidget* parent = nullptr);

  QLabel* NaamL;
  QLabel* AfkortingL;
  QPushButton* Button1;

  // "OK": closes the box, which ends its modal showing.
  void Button1Click();

 private:
  QtUserInterface& ui_;
};
