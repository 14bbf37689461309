/*
 * Collects import options in a dialog, runs the importer on them and can hand the written names
 * file on to the loader dialog. The Import button calls RunImport, which reads the controls
 * through Options and shows the outcome; after a success AskToLoad decides whether ToLoad is set
 * and the dialog accepted. ImportMaterialClick takes those two as its signal: it swaps the
 * interface's file chooser for one that answers with the new file, queues a press of the loader's
 * names button and then opens the loader.
 */
#include "gui/import_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "base/controls.h"
#include "gui/qt_user_interface.h"
#include "program/load_command.h"

namespace {

// Paths leave the dialog in the encoding Qt uses for file names; QFile::decodeName reverses this
// where a path is shown or returned to Qt.
std::string Bytes(const QString& text) {
  const QByteArray bytes = QFile::encodeName(text);
  return {bytes.constData(), static_cast<size_t>(bytes.size())};
}

// The row starts without a parent and gets one when the form layout that takes it is installed on
// the dialog. Zero margins keep the edit in line with the fields that have no button.
QWidget* WithBrowse(QLineEdit* edit, QPushButton* button) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(edit);
  layout->addWidget(button);
  return row;
}

}  // namespace

ImportDialog::ImportDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ImportDialog"));
  setWindowTitle(QStringLiteral("Import material"));
  LearnFile = new QLineEdit;
  LearnFile->setObjectName(QStringLiteral("LearnFile"));
  TestFile = new QLineEdit;
  TestFile->setObjectName(QStringLiteral("TestFile"));
  TestFile->setPlaceholderText(QStringLiteral("none: X.test beside a C4.5 stem, or the split"));
  OutStem = new QLineEdit;
  OutStem->setObjectName(QStringLiteral("OutStem"));
  ClassName = new QLineEdit;
  ClassName->setObjectName(QStringLiteral("ClassName"));
  ClassName->setPlaceholderText(QStringLiteral("the last column"));
  Missing = new QComboBox;
  Missing->setObjectName(QStringLiteral("Missing"));
  // Entries carry their enum value as item data, which is what Options reads, so wording and order
  // can change without touching it.
  Missing->addItem(QStringLiteral("a value \"missing\" (numbers: the median)"),
                   static_cast<int>(MissingPolicy::Value));
  Missing->addItem(QStringLiteral("the most frequent value (numbers: the median)"),
                   static_cast<int>(MissingPolicy::Mode));
  Missing->addItem(QStringLiteral("drop the example"), static_cast<int>(MissingPolicy::Drop));
  Intervals = new QSpinBox;
  Intervals->setObjectName(QStringLiteral("Intervals"));
  Intervals->setRange(1, 255);
  Intervals->setValue(10);
  Bins = new QComboBox;
  Bins->setObjectName(QStringLiteral("Bins"));
  Bins->addItem(QStringLiteral("none: equal intervals between the bounds"),
                static_cast<int>(Binning::None));
  Bins->addItem(QStringLiteral("ranges of equal width"), static_cast<int>(Binning::Width));
  Bins->addItem(QStringLiteral("ranges of equal frequency"), static_cast<int>(Binning::Frequency));
  Bins->addItem(QStringLiteral("entropy cuts (MDL)"), static_cast<int>(Binning::Mdl));
  TestFraction = new QDoubleSpinBox;
  TestFraction->setObjectName(QStringLiteral("TestFraction"));
  TestFraction->setRange(0, 0.9);
  TestFraction->setSingleStep(0.05);
  TestFraction->setValue(0.3);
  SplitSeed = new QSpinBox;
  SplitSeed->setObjectName(QStringLiteral("SplitSeed"));
  SplitSeed->setRange(0, 1000000000);
  SplitSeed->setValue(1);
  Summary = new QPlainTextEdit;
  Summary->setObjectName(QStringLiteral("Summary"));
  Summary->setReadOnly(true);

  const QString inputs = QStringLiteral("Data (*.names *.data *.arff *.csv *.txt);;All files (*)");
  auto* browseLearn = new QPushButton(QStringLiteral("..."));
  connect(browseLearn, &QPushButton::clicked, this, [this, inputs] {
    const QString path = Browse(inputs);
    if (path.isEmpty()) return;
    LearnFile->setText(path);
    // A stem is suggested only while the field is empty, so one typed earlier survives browsing
    // for another file. completeBaseName drops just the last suffix: /d/iris.v2.csv suggests
    // /d/iris.v2.
    if (OutStem->text().isEmpty()) {
      const QFileInfo info(path);
      OutStem->setText(info.absolutePath() + QStringLiteral("/") + info.completeBaseName());
    }
  });
  auto* browseTest = new QPushButton(QStringLiteral("..."));
  connect(browseTest, &QPushButton::clicked, this, [this, inputs] {
    const QString path = Browse(inputs);
    if (!path.isEmpty()) TestFile->setText(path);
  });

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Learning file (or the only one):"),
               WithBrowse(LearnFile, browseLearn));
  form->addRow(QStringLiteral("Test file:"), WithBrowse(TestFile, browseTest));
  form->addRow(QStringLiteral("Class column (ARFF, CSV):"), ClassName);
  form->addRow(QStringLiteral("Missing values:"), Missing);
  form->addRow(QStringLiteral("Intervals or ranges:"), Intervals);
  form->addRow(QStringLiteral("Binning:"), Bins);
  form->addRow(QStringLiteral("Test share of a single file:"), TestFraction);
  form->addRow(QStringLiteral("Split seed:"), SplitSeed);
  form->addRow(QStringLiteral("Write as (stem of .nam .dat .tes):"), OutStem);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
  // The action role does not close the dialog by itself, so after an error or a declined load it
  // stays open with the summary in view and the settings unchanged.
  ImportButton = buttons->addButton(QStringLiteral("&Import"), QDialogButtonBox::ActionRole);
  ImportButton->setObjectName(QStringLiteral("ImportButton"));
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(ImportButton, &QPushButton::clicked, this, [this] {
    if (!RunImport()) return;
    const std::string nam = Bytes(OutStem->text()) + ".nam";
    if (AskToLoad(nam)) {
      ToLoad = nam;
      accept();
    }
  });

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(Summary);
  layout->addWidget(buttons);
  resize(620, 520);

  AskToLoad = [this](const std::string& nam) {
    return QMessageBox::question(
               this, windowTitle(),
               QStringLiteral("Load the material %1 now?").arg(QFile::decodeName(nam.c_str()))) ==
           QMessageBox::Yes;
  };
}

// Returns an empty string when nothing was picked, which the browse buttons take as a sign to
// leave their field alone.
QString ImportDialog::Browse(const QString& filter) {
  QFileDialog dialog(this);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter(filter);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

// Reads the controls without checking them, so an empty stem or class name is passed on as it is.
// With both file fields filled, the learning file comes first in Inputs.
ImportOptions ImportDialog::Options() const {
  ImportOptions o;
  if (!LearnFile->text().isEmpty()) o.Inputs.push_back(Bytes(LearnFile->text()));
  if (!TestFile->text().isEmpty()) o.Inputs.push_back(Bytes(TestFile->text()));
  o.OutStem = Bytes(OutStem->text());
  o.ClassName = ClassName->text().toStdString();
  o.Missing = static_cast<MissingPolicy>(Missing->currentData().toInt());
  o.Intervals = Intervals->value();
  o.Bins = static_cast<Binning>(Bins->currentData().toInt());
  // A C4.5 stem with its own test file and two inputs are not split.
  const bool c45Test =
      QFileInfo::exists(QFileInfo(LearnFile->text()).path() + QStringLiteral("/") +
                        QFileInfo(LearnFile->text()).completeBaseName() + QStringLiteral(".test"));
  // The share counts only for a single input with no test file beside it. For /d/iris.data an
  // existing /d/iris.test makes it 0, whatever the spin box shows.
  o.TestFraction = o.Inputs.size() == 1 && !c45Test ? TestFraction->value() : 0;
  // The spin box starts at 0, so the cast to an unsigned type cannot turn a negative number into a
  // huge seed.
  o.SplitSeed = static_cast<uint64_t>(SplitSeed->value());
  // The separator the window reads material numbers with, where it is not ','.
  const QString point = QLocale().decimalPoint();
  // toLatin1 gives 0 for a character outside Latin-1, so such a separator falls back to '.', as do
  // a comma and a separator of several characters.
  o.DecimalSeparator = point.size() == 1 && point[0].toLatin1() != ',' && point[0].toLatin1() != 0
                           ? point[0].toLatin1()
                           : '.';
  return o;
}

// An empty Error is the mark of success. Both outcomes replace the text left by the previous run.
bool ImportDialog::RunImport() {
  const ImportResult result = ImportMaterial(Options());
  if (!result.Error.empty()) {
    Summary->setPlainText(QStringLiteral("Nothing was written: ") +
                          QString::fromStdString(result.Error));
    return false;
  }
  QString text;
  for (const std::string& line : result.Summary)
    text += QString::fromStdString(line) + QLatin1Char('\n');
  Summary->setPlainText(text);
  return true;
}

void ImportMaterialClick(QWidget* parent, Program& p, QtUserInterface& ui) {
  std::string nam;
  {
    // The inner scope destroys this dialog before the loader opens, which is why the path is
    // copied out of it first.
    ImportDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted || dialog.ToLoad.empty()) return;
    nam = dialog.ToLoad;
  }
  // The loader dialog's names button picks `nam` once, without a file dialog,
  // and is pressed as soon as the loader dialog shows.
  struct Restore {
    // The destructor puts the previous chooser back however the function is left, also by an
    // exception. That matters because the replacement refers to local variables and must not be
    // called once they are gone.
    QtUserInterface& Ui;
    QtUserInterface::FileChooser Saved;
    ~Restore() { Ui.Chooser = Saved; }
  } restore{ui, ui.Chooser};
  bool picked = false;
  ui.Chooser = [&](FileDialog d, QWidget* owner, const QStringList& filters, int index) {
    // Just the first request of this kind is answered with the new file; later ones go to the
    // saved chooser, so the person can still pick another file in the loader.
    if (d == FileDialog::LoaderOpenDialog1 && !picked) {
      picked = true;
      return QFile::decodeName(nam.c_str());
    }
    return restore.Saved ? restore.Saved(d, owner, filters, index) : QString();
  };
  // Queued before the loader is opened, because a modal dialog holds up the call that shows it;
  // the timer then fires from the dialog's own event loop. If no modal widget is active by then,
  // or it has no such button, nothing is pressed.
  QTimer::singleShot(0, parent, [] {
    QWidget* loader = QApplication::activeModalWidget();
    auto* names = loader ? loader->findChild<QPushButton*>(
                               QString::fromLatin1(WidgetName(ControlName(Button::NamNameB))))
                         : nullptr;
    if (names) names->click();
  });
  LoadNamesBClick(p, ui);
}
