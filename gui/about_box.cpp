/*
 * Builds the dialog at fixed pixel positions, with two title labels and a button that are children
 * of the dialog, so Qt deletes them with it. A click passes through ui_.RunHandler to
 * Button1Click, which accepts the dialog inside Guard. The box keeps only a reference to the
 * interface, which must therefore outlive it.
 */
#include "gui/about_box.h"

#include <QLabel>
#include <QPushButton>

#include "base/guard.h"
#include "gui/form_support.h"
#include "gui/qt_user_interface.h"

namespace {

QLabel* MakeTitleLabel(QWidget* parent, const char* name, const char* caption, const char* face,
                       int top) {
  auto* label = new QLabel(QString::fromLatin1(caption), parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(8, top, 425, 37);
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  label->setFont(FormFont(QString::fromLatin1(face), 32));
  return label;
}

}  // namespace

TAbout::TAbout(QtUserInterface& ui, QWidget* parent) : QDialog(parent), ui_(ui) {
  setObjectName(QStringLiteral("About"));
  setWindowTitle(QStringLiteral("About"));
  setFont(FormFont(QStringLiteral("MS Sans Serif"), 11));
  // Child widgets inherit the dialog's palette, so both labels draw their text in navy without a
  // setting of their own.
  QPalette navy = palette();
  navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
  setPalette(navy);
  SetOuterGeometry(this, QPoint(308, 271), QSize(449, 303));

  NaamL = MakeTitleLabel(this, "NaamL", "Naam", "MS Sans Serif", 40);
  AfkortingL = MakeTitleLabel(this, "AfkortingL", "Afkorting", "Arial", 88);

  Button1 = new QPushButton(QStringLiteral("OK"), this);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setGeometry(376, 248, 57, 25);
  connect(Button1, &QPushButton::clicked, this,
          [this] { ui_.RunHandler("Button1Click", [this] { Button1Click(); }); });
}

void TAbout::Button1Click() {
  Guard(ui_, "About", [&] { accept(); });
}
