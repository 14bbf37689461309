#include "gui/loader_dialog.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "gui/form_support.h"
#include "gui/qt_user_interface.h"
#include "material/ann_export.h"
#include "material/loader.h"
#include "program/program.h"

namespace {

QString L1(const char* text) {
  return QString::fromLatin1(text);
}

QPushButton* MakeButton(QWidget* parent, const char* name, QRect geometry, const char* caption,
                        const char* hint) {
  auto* button = new QPushButton(L1(caption), parent);
  button->setObjectName(L1(name));
  button->setGeometry(geometry);
  button->setToolTip(L1(hint));
  return button;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, QRect geometry) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(L1(name));
  edit->setGeometry(geometry);
  return edit;
}

}  // namespace

TLoadC45F::TLoadC45F(Program& p, QtUserInterface& ui, QWidget* parent)
    : QDialog(parent), p_(p), ui_(ui) {
  setObjectName(QStringLiteral("LoadC45F"));
  setWindowTitle(QStringLiteral("Load C45 material"));
  // 8 points at 96 dots per inch.
  setFont(FormFont(QStringLiteral("MS Sans Serif"), 11));

  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setGeometry(8, 8, 409, 217);

  GroupBox1 = new QGroupBox(QStringLiteral("Material"), this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  GroupBox1->setGeometry(8, 280, 281, 121);
  // The group box frames the three file rows; their positions are the dialog's.
  const QPoint inGroup = -GroupBox1->pos();
  NamNameB = MakeButton(GroupBox1, "NamNameB", QRect(16, 296, 49, 25).translated(inGroup), "Nam",
                        "Define Nam-file in C4.5 format");
  NamNameE = MakeEdit(GroupBox1, "NamNameE", QRect(72, 296, 209, 21).translated(inGroup));
  NamNameE->setReadOnly(true);
  NamNameE->setEnabled(false);
  DatMatB = MakeButton(GroupBox1, "DatMatB", QRect(16, 328, 49, 25).translated(inGroup), "Dat",
                       "Define the learning material in C4.5 format");
  DatMatB->setEnabled(false);
  DatNameE = MakeEdit(GroupBox1, "DatNameE", QRect(72, 328, 209, 21).translated(inGroup));
  DatNameE->setEnabled(false);
  TesMatB = MakeButton(GroupBox1, "TesMatB", QRect(16, 360, 49, 25).translated(inGroup), "Tes",
                       "Define the testmaterial (if available) in C4.5 format");
  TesMatB->setEnabled(false);
  TesNameE = MakeEdit(GroupBox1, "TesNameE", QRect(72, 360, 209, 21).translated(inGroup));
  TesNameE->setEnabled(false);

  Label1 = new QLabel(QStringLiteral("Memory in Use:"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  // Sized to its caption, as the form's labels are.
  Label1->move(296, 288);
  Label1->adjustSize();
  // The label carries a hint but shows none.
  Label1->setAccessibleDescription(
      QStringLiteral("Shows the memory in use (before and after loading the material)"));
  Edit1 = MakeEdit(this, "Edit1", {296, 304, 121, 21});
  TranslateToAnn = MakeButton(this, "TranslateToAnn", {296, 336, 121, 25}, "TranslateTo Ann",
                              "Translate the files in c4.5 format to local NN-format");
  TranslateToAnn->setEnabled(false);
  ExitB = MakeButton(this, "ExitB", {360, 376, 57, 25}, "OK", "Exit the c4.5 load modul");
  QFont bold = font();
  bold.setBold(true);
  ExitB->setFont(bold);

  SetOuterGeometry(this, QPoint(0, 0), QSize(434, 433));
  CentreOnScreen(this);

  ui_.AttachLoaderDialog(this);
  ui_.Attach(Memo::LoaderMemo1, Memo1);
  ui_.Attach(Edit::NamNameE, NamNameE);
  ui_.Attach(Edit::DatNameE, DatNameE);
  ui_.Attach(Edit::TesNameE, TesNameE);
  ui_.Attach(Edit::LoaderEdit1, Edit1);
  ui_.Attach(Button::DatMatB, DatMatB);
  ui_.Attach(Button::TesMatB, TesMatB);
  ui_.Attach(Button::TranslateToAnn, TranslateToAnn);
  ui_.AttachFileDialog(FileDialog::LoaderOpenDialog1, this, OpenDialog1Filter);

  const auto handler = [this](const char* name, void (*body)(Program&, QtUserInterface&)) {
    return [this, name, body] { ui_.RunHandler(name, [this, body] { body(p_, ui_); }); };
  };
  connect(NamNameB, &QPushButton::clicked, this,
          handler("NamNameBClick", [](Program& p, QtUserInterface& ui) {
            NamNameBClick(p.Material, p.Locale, ui);
          }));
  connect(DatMatB, &QPushButton::clicked, this,
          handler("DatMatBClick",
                  [](Program& p, QtUserInterface& ui) { DatMatBClick(p.Material, p.Locale, ui); }));
  connect(TesMatB, &QPushButton::clicked, this,
          handler("TesMatBClick",
                  [](Program& p, QtUserInterface& ui) { TesMatBClick(p.Material, p.Locale, ui); }));
  connect(TranslateToAnn, &QPushButton::clicked, this,
          handler("TranslateToAnnClick",
                  [](Program& p, QtUserInterface& ui) { TranslateToAnnClick(p.Material, ui); }));
  // OK and the title bar's close both end the modal showing.
  connect(ExitB, &QPushButton::clicked, this, &QDialog::accept);

  ui_.RunHandler("FormCreate", [this] { LoaderFormCreate(ui_); });
}

int TLoadC45F::exec() {
  CentreOnScreen(this);
  return QDialog::exec();
}
