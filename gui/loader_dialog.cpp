/*
 * Builds the loader's dialog and joins its controls to the core routines that read the material. A
 * click or a parameter change goes through ui_.RunHandler, which calls the routine with p_ and
 * ui_. The constructor keeps a fixed order: controls are built, placed, attached to the port,
 * connected, and then the creation handler runs.
 */
#include "gui/loader_dialog.h"

#include <QPushButton>
#include <string>

#include "gui/form_support.h"
#include "gui/qt_user_interface.h"
#include "material/ann_export.h"
#include "material/loader.h"
#include "program/program.h"

TLoadC45F::TLoadC45F(Program& p, QtUserInterface& ui, QWidget* parent)
    : QDialog(parent), p_(p), ui_(ui) {
  setObjectName(QStringLiteral("LoadC45F"));
  setWindowTitle(QStringLiteral("Load C45 material"));
  // 8 points at 96 dots per inch.
  setFont(FormFont(QStringLiteral("MS Sans Serif"), 11));
  BuildControls(Form::Loader, this);

  SetOuterGeometry(this, QPoint(0, 0), QSize(434, 433));
  CentreOnScreen(this);

  ui_.AttachLoaderDialog(this);
  AttachControls(ui_, this);

  OnClick(Button::NamNameB,
          [](Program& p, QtUserInterface& ui) { NamNameBClick(p.Material, p.Locale, ui); });
  OnClick(Button::DatMatB,
          [](Program& p, QtUserInterface& ui) { DatMatBClick(p.Material, p.Locale, ui); });
  OnClick(Button::TesMatB,
          [](Program& p, QtUserInterface& ui) { TesMatBClick(p.Material, p.Locale, ui); });
  OnClick(Button::TranslateToAnn,
          [](Program& p, QtUserInterface& ui) { TranslateToAnnClick(p.Material, ui); });
  // OK and the title bar's close both end the modal showing.
  connect(Control(Button::LoaderExitB), &QPushButton::clicked, this, &QDialog::accept);
  OnParameterChange(this, [this](const std::string& handler) {
    ui_.RunHandler(handler.c_str(), [this] { ParameterChanged(p_, ui_); });
  });

  // Last, because LoaderFormCreate reaches the dialog's controls through ui_, which knows them
  // from the two attach calls above.
  ui_.RunHandler("FormCreate", [this] { LoaderFormCreate(ui_); });
}

void TLoadC45F::OnClick(Button button, void (*handler)(Program&, QtUserInterface&)) {
  connect(Control(button), &QPushButton::clicked, this,
          [this, handler, name = std::string(ControlName(button)) + "Click"] {
            ui_.RunHandler(name.c_str(), [this, handler] { handler(p_, ui_); });
          });
}

int TLoadC45F::exec() {
  // The dialog is reused, so a showing would otherwise open wherever the last one was left.
  CentreOnScreen(this);
  return QDialog::exec();
}
