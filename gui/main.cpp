#include <QApplication>
#include <QLocale>
#include <memory>

#include "gui/about_box.h"
#include "gui/form_support.h"
#include "gui/loader_dialog.h"
#include "gui/main_window.h"
#include "gui/qt_user_interface.h"
#include "program/program.h"

int main(int, char** argv) {
  // The program reads no command line, not even the toolkit's own options.
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("geseco"));
  ApplyProgramStyle();

  auto program = std::make_unique<Program>();
  program->Locale = LocaleInfoFrom(QLocale::system());

  QtUserInterface ui;
  TGeSeCo mainWindow(*program, ui);
  TAbout about(ui, &mainWindow);  // created hidden; every showing builds its own box
  TLoadC45F loader(*program, ui, &mainWindow);
  if (ui.EndRequested()) return 0;
  mainWindow.show();
  const int code = app.exec();

  // Nothing may outlive the windows: a worker still running is stopped and served
  // until it has ended.
  RequestExit(*program);
  mainWindow.WaitForLearning();
  if (program->Learning.Worker.joinable()) program->Learning.Worker.join();
  return code;
}
