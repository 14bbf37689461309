/*
 * Shows the results of commands in windows separate from the main one. A result window keeps the
 * bytes it is handed unchanged and fills a text box or a table from a converted copy, so saving
 * writes those bytes and not what the widgets hold. The evaluation window keeps no such copy: one
 * call reads the figures and rebuilds its summary, confusion matrix and per-class table. Both
 * build their widgets in the constructor and have no results to show until a show call fills them.
 */
#include "gui/result_windows.h"

#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QTableWidget>
#include <QVBoxLayout>
#include <sstream>

#include "gui/form_support.h"
#include "ruleset/evaluation.h"

namespace {

// The item belongs to nobody until setItem hands it to a table, which deletes it when it is
// replaced or cleared.
QTableWidgetItem* Number(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return item;
}

QString Share(double share) {
  return QString::number(share, 'f', 4);
}

QTableWidget* ReadOnlyTable(QWidget* parent, const char* name) {
  auto* table = new QTableWidget(parent);
  table->setObjectName(QString::fromLatin1(name));
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Tab moves on to the next widget instead of walking through the cells.
  table->setTabKeyNavigation(false);
  table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 6);
  return table;
}

}  // namespace

// Walks the line once, with a flag for being inside quotes. The list starts with one empty cell,
// so back() is valid from the first character and an empty line gives one empty field. For a,"b
// ""c"", d" the result is two cells: a and b "c", d.
std::vector<std::string> CsvCells(const std::string& line) {
  std::vector<std::string> cells(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      // Tested before the closing quote: a doubled quote stands for one, and skipping its second
      // half keeps that from ending the quoted part.
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        cells.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        cells.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      // The new cell is opened at the comma itself, so "a," gives two cells, the second one empty.
      cells.emplace_back();
    } else if (c != '\r') {
      // A carriage return outside quotes is dropped. With CR LF line ends getline removes just the
      // LF, and the CR would otherwise end up in the last cell.
      cells.back() += c;
    }
  }
  return cells;
}

TResultWindow::TResultWindow(const QString& name, QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(name);
  Heading = new QLabel(this);
  Heading->setWordWrap(true);
  Heading->setTextInteractionFlags(Qt::TextSelectableByMouse);
  Text = new QPlainTextEdit(this);
  Text->setObjectName(QStringLiteral("Text"));
  Text->setReadOnly(true);
  Text->setTabChangesFocus(true);
  // Set after setReadOnly, which sets these flags itself and would undo the selection by keyboard.
  Text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  Text->setLineWrapMode(QPlainTextEdit::NoWrap);
  Text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  Table = ReadOnlyTable(this, "Table");
  Table->verticalHeader()->hide();
  SaveB = new QPushButton(QStringLiteral("&Save..."), this);
  SaveB->setObjectName(QStringLiteral("SaveB"));
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(SaveB);
  row->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Heading);
  // Text and table have the same stretch; the show methods hide one of them, and the other then
  // takes the whole space.
  layout->addWidget(Text, 1);
  layout->addWidget(Table, 1);
  layout->addLayout(row);
  resize(640, 480);

  // Held in a replaceable function, so that Save() can run without a dialog on the screen. An
  // empty string means that nothing was chosen.
  SaveChooser = [this](const QString& suggested) {
    QFileDialog dialog(this, QStringLiteral("Save as"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.selectFile(suggested);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().constFirst();
  };
  connect(SaveB, &QPushButton::clicked, this, [this] { Save(); });
  connect(close, &QPushButton::clicked, this, &QWidget::close);
}

void TResultWindow::ShowText(const QString& heading, const std::string& text) {
  // The unconverted bytes are kept for SaveTo; the widget gets the text after FromCore.
  content_ = text;
  Heading->setText(heading);
  Text->setPlainText(FromCore(text));
  Text->show();
  Table->hide();
}

void TResultWindow::ShowCsv(const QString& heading, const std::string& csv, int maxRows) {
  // The whole CSV is kept, so a save also holds the rows beyond maxRows.
  content_ = csv;
  Heading->setText(heading);
  std::stringstream in(csv);
  std::string line;
  std::getline(in, line);
  const std::vector<std::string> header = CsvCells(line);
  QStringList labels;
  for (const std::string& name : header) labels << FromCore(name);
  Table->clear();
  // clear() leaves the column count as it was, and labels are set just for columns that exist, so
  // the count comes first.
  Table->setColumnCount(static_cast<int>(header.size()));
  Table->setHorizontalHeaderLabels(labels);
  int rows = 0;
  Table->setRowCount(0);
  // The limit is tested before reading, so a long CSV is not read on once the table is full.
  while (rows < maxRows && std::getline(in, line)) {
    // Blank lines, also those with CR LF ends, get no row and do not count towards maxRows.
    if (line.empty() || line == "\r") continue;
    const std::vector<std::string> cells = CsvCells(line);
    Table->insertRow(rows);
    // The header fixes the width: surplus cells of a row are dropped, and a short row leaves its
    // last places without an item.
    for (size_t c = 0; c < cells.size() && c < header.size(); ++c)
      Table->setItem(rows, static_cast<int>(c), new QTableWidgetItem(FromCore(cells[c])));
    ++rows;
  }
  Table->resizeColumnsToContents();
  Table->show();
  Text->hide();
}

bool TResultWindow::SaveTo(const QString& path) const {
  // QSaveFile writes to a temporary file and puts it in place on commit, so a failed save leaves
  // an existing file as it was. Opened without the Text flag, it keeps line ends as they are.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  // The result needs no check here: QSaveFile remembers a failed write, and commit() then returns
  // false.
  file.write(content_.data(), static_cast<qint64>(content_.size()));
  return file.commit();
}

void TResultWindow::Save() {
  // Cancelling, or having no chooser at all, gives an empty path and ends the save without a
  // message.
  const QString path = SaveChooser ? SaveChooser(SuggestedFile) : QString();
  if (path.isEmpty()) return;
  if (!SaveTo(path))
    QMessageBox::warning(this, windowTitle(), QStringLiteral("Could not write %1.").arg(path));
}

TEvaluationView::TEvaluationView(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("EvaluationView"));
  setWindowTitle(QStringLiteral("Evaluation"));
  Heading = new QLabel(QStringLiteral("No test yet: press Test rules after learning or loading "
                                      "rules."),
                       this);
  Heading->setWordWrap(true);
  Summary = new QLabel(this);
  Summary->setWordWrap(true);
  Summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
  Matrix = ReadOnlyTable(this, "Matrix");
  Classes = ReadOnlyTable(this, "Classes");
  Classes->verticalHeader()->hide();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Heading);
  layout->addWidget(Summary);
  layout->addWidget(new QLabel(QStringLiteral("Confusion matrix: a row per class of the test "
                                              "examples, a column per class predicted"),
                               this));
  layout->addWidget(Matrix, 3);
  layout->addWidget(new QLabel(QStringLiteral("Per class"), this));
  layout->addWidget(Classes, 2);
  resize(600, 520);
}

void TEvaluationView::Show(const Evaluation& e, const std::vector<std::string>& classNames,
                           const QString& heading) {
  const int n = e.ClassCount;
  // Class numbers start at 1 but classNames at 0. A number without a name is shown as itself, such
  // as 3 when two names were given.
  const auto name = [&](int c) {
    return c >= 1 && c <= static_cast<int>(classNames.size())
               ? FromCore(classNames[static_cast<size_t>(c - 1)])
               : QString::number(c);
  };
  Heading->setText(heading);
  const auto optional = [](const std::optional<double>& v) {
    return v ? QString::number(*v, 'f', 4) : QStringLiteral("-");
  };
  const Evaluation::Shares macro = e.MacroMean(), weighted = e.WeightedMean();
  // The places are filled from the lowest number up, so the arguments must stay in the order of
  // the text. The fourth is a difference: 50 examples with 47 classified give 3 matched by no
  // rule.
  Summary->setText(
      QStringLiteral("%1 of %2 test examples right (%3 %), %4 matched by no rule. "
                     "Kappa %5, MCC %6; F1 macro %7, weighted %8.")
          .arg(e.Correct)
          .arg(e.Examples)
          .arg(QString::number(e.Score(), 'f', 2))
          .arg(e.Examples - e.Classified)
          .arg(optional(e.Kappa()), optional(e.Mcc()), Share(macro.F1), Share(weighted.F1)));

  // The matrix, with the totals of its rows and columns.
  Matrix->clear();
  // One more row for the totals, two more columns for "no rule" and the totals. The sizes are set
  // before the labels, which need existing rows and columns.
  Matrix->setRowCount(n + 1);
  Matrix->setColumnCount(n + 2);
  QStringList columns, rows;
  for (int p = 1; p <= n; ++p) columns << name(p);
  columns << QStringLiteral("no rule") << QStringLiteral("total");
  for (int a = 1; a <= n; ++a) rows << name(a);
  rows << QStringLiteral("total");
  Matrix->setHorizontalHeaderLabels(columns);
  Matrix->setVerticalHeaderLabels(rows);
  // Indexed by predicted class as Cell takes it, with 0 for "no rule", and not by table column.
  std::vector<int64_t> columnTotal(static_cast<size_t>(n + 1), 0);
  for (int a = 1; a <= n; ++a) {
    int64_t rowTotal = 0;
    for (int p = 0; p <= n; ++p) {
      const int64_t count = e.Cell(a, p);
      rowTotal += count;
      columnTotal[static_cast<size_t>(p)] += count;
      auto* item = Number(QString::number(count));
      if (p == a) {
        QFont bold = item->font();
        bold.setBold(true);
        item->setFont(bold);
      }
      // Predicted class 0 goes behind the named classes. With n = 3, p = 1 to 3 fill columns 0 to
      // 2, p = 0 fills column 3 and the row total column 4.
      Matrix->setItem(a - 1, p == 0 ? n : p - 1, item);
    }
    Matrix->setItem(a - 1, n + 1, Number(QString::number(rowTotal)));
  }
  // The corner adds up the column totals; as these come from the same cells as the row totals, it
  // is the sum of both.
  int64_t all = 0;
  for (int p = 0; p <= n; ++p) {
    all += columnTotal[static_cast<size_t>(p)];
    Matrix->setItem(n, p == 0 ? n : p - 1,
                    Number(QString::number(columnTotal[static_cast<size_t>(p)])));
  }
  Matrix->setItem(n, n + 1, Number(QString::number(all)));

  // The figures of each class.
  Classes->clear();
  Classes->setRowCount(n);
  Classes->setColumnCount(6);
  Classes->setHorizontalHeaderLabels({QStringLiteral("class"), QStringLiteral("examples"),
                                      QStringLiteral("predicted"), QStringLiteral("precision"),
                                      QStringLiteral("recall"), QStringLiteral("F1")});
  // Classes count from 1 and table rows from 0, hence c - 1 as the row.
  for (int c = 1; c <= n; ++c) {
    const Evaluation::Shares s = e.ClassShares(c);
    Classes->setItem(c - 1, 0, new QTableWidgetItem(name(c)));
    Classes->setItem(c - 1, 1, Number(QString::number(e.Support(c))));
    Classes->setItem(c - 1, 2, Number(QString::number(e.Predicted(c))));
    Classes->setItem(c - 1, 3, Number(Share(s.Precision)));
    Classes->setItem(c - 1, 4, Number(Share(s.Recall)));
    Classes->setItem(c - 1, 5, Number(Share(s.F1)));
  }
}
