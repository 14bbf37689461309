/*
 * Keeps a sortable table in step with the rule set last reported in the shared pictures. A timer
 * compares the revision there with the one last shown and rebuilds the rows when they differ; it
 * runs while the window is visible, and showing the window refreshes at once and starts it again.
 * The rebuild must run with sorting off. Copying reads the table itself and not the report, so it
 * gives the rows as the person has sorted them.
 */
#include "gui/rule_table.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStringList>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "gui/form_support.h"
#include "gui/run_pictures.h"

namespace {

constexpr int PollMs = 200;

// A cell that sorts by the number it shows rather than by its text.
class NumberItem : public QTableWidgetItem {
 public:
  // The number is kept beside the text because text order would put "10" before "9" and could not
  // compare percentages.
  NumberItem(const QString& text, double value) : QTableWidgetItem(text) {
    setData(Qt::UserRole, value);
    setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  // Sorting compares items of one column, so the other item carries a number too; columns of plain
  // text use the ordinary items.
  bool operator<(const QTableWidgetItem& other) const override {
    return data(Qt::UserRole).toDouble() < other.data(Qt::UserRole).toDouble();
  }
};

// 3 of 8 gives "37.50%". A whole of zero gives "-" instead of a division by zero.
QString Percent(double part, double whole) {
  return whole > 0 ? QString::number(100.0 * part / whole, 'f', 2) + QLatin1Char('%')
                   : QStringLiteral("-");
}

}  // namespace

TRuleTable::TRuleTable(const RunPictures& pictures, QWidget* parent)
    : QWidget(parent, Qt::Window), pictures_(pictures) {
  setObjectName(QStringLiteral("RuleTable"));
  setWindowTitle(QStringLiteral("Rule table"));
  CountedOn = new QLabel(this);
  Table = new QTableWidget(0, 7, this);
  Table->setObjectName(QStringLiteral("Rules"));
  Table->setHorizontalHeaderLabels({QStringLiteral("Rule"), QStringLiteral("Conditions"),
                                    QStringLiteral("Class"), QStringLiteral("OK"),
                                    QStringLiteral("Match"), QStringLiteral("Precision"),
                                    QStringLiteral("Share")});
  Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Table->setSelectionBehavior(QAbstractItemView::SelectRows);
  Table->verticalHeader()->hide();
  // Sorting is still off here; this sets the column and direction used when Refresh() first turns
  // it on.
  Table->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
  // The numbers as wide as they need, the conditions the rest.
  Table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  // Must follow the call for the whole header, which would set this column back to its contents.
  Table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  Table->setWordWrap(true);
  auto* copy = new QPushButton(QStringLiteral("Copy"), this);
  auto* row = new QHBoxLayout;
  row->addWidget(CountedOn, 1);
  row->addWidget(copy);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addWidget(Table, 1);
  resize(760, 420);

  connect(copy, &QPushButton::clicked, this, [this] { Copy(); });
  // The copy key does the same as the button: it takes the whole table, whatever rows are
  // selected.
  auto* shortcut = new QShortcut(QKeySequence::Copy, this);
  connect(shortcut, &QShortcut::activated, this, [this] { Copy(); });

  poll_ = new QTimer(this);
  poll_->setInterval(PollMs);
  connect(poll_, &QTimer::timeout, this, [this] {
    // The timer stops itself at the first tick after the window was hidden; showEvent starts it
    // again.
    if (!isVisible()) return poll_->stop();
    Refresh();
  });
}

void TRuleTable::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Catches up on what was reported while the timer stood still, without waiting for a tick.
  Refresh();
  poll_->start();
}

void TRuleTable::Refresh() {
  // shownRevision_ starts at the highest value and TableRevision at 0, so the first call fills the
  // table even before a report.
  if (pictures_.TableRevision == shownRevision_) return;
  shownRevision_ = pictures_.TableRevision;
  const RuleTableReport& report = pictures_.Table;
  // Held as a double so that the share further down is not cut by an integer division.
  const double examples = report.Examples;
  switch (report.CountedOn) {
    case RuleTableReport::Counts::Learning:
      CountedOn->setText(QStringLiteral("Counts on the %1 learning examples").arg(report.Examples));
      break;
    case RuleTableReport::Counts::Test:
      CountedOn->setText(QStringLiteral("Counts on the %1 test examples").arg(report.Examples));
      break;
    case RuleTableReport::Counts::RuleFile:
      CountedOn->setText(
          QStringLiteral("Counts as the rule file gives them; shares of the %1 learning examples")
              .arg(report.Examples));
      break;
  }
  // With sorting on, setting a cell of the sorted column can move its row at once, and the
  // remaining cells would land in another rule's row.
  Table->setSortingEnabled(false);
  Table->setRowCount(static_cast<int>(report.Rules.size()));
  for (int r = 0; r < Table->rowCount(); ++r) {
    const RuleRow& rule = report.Rules[static_cast<size_t>(r)];
    QStringList conditions;
    for (const std::string& line : rule.Conditions) conditions << FromCore(line);
    Table->setItem(r, 0, new NumberItem(QString::number(rule.Number), rule.Number));
    auto* text =
        new QTableWidgetItem(conditions.isEmpty() ? QStringLiteral("(every example)")
                                                  : conditions.join(QStringLiteral(" AND ")));
    // The conditions whole, a line each, where the column cuts them.
    if (!conditions.isEmpty()) text->setToolTip(conditions.join(QStringLiteral(" AND\n")));
    Table->setItem(r, 1, text);
    Table->setItem(r, 2, new QTableWidgetItem(FromCore(rule.Class)));
    Table->setItem(r, 3, new NumberItem(QString::number(rule.OK), rule.OK));
    Table->setItem(r, 4, new NumberItem(QString::number(rule.Match), rule.Match));
    // The text is rounded but the sort key is the full quotient: 3 right of 4 matched shows
    // "75.00%" and sorts as 0.75. A rule that matched nothing shows "-" and sorts as -1, below a
    // true 0%.
    Table->setItem(r, 5,
                   new NumberItem(Percent(rule.OK, rule.Match),
                                  rule.Match > 0 ? static_cast<double>(rule.OK) / rule.Match : -1));
    Table->setItem(
        r, 6,
        new NumberItem(Percent(rule.Match, examples), examples > 0 ? rule.Match / examples : -1));
  }
  // Turning sorting on sorts at once by the column and direction in the header, so the person's
  // choice outlives a refresh. From here on row r need not be rule r of the report.
  Table->setSortingEnabled(true);
  // Comes last because wrapped conditions decide the height of each row.
  Table->resizeRowsToContents();
}

QString TRuleTable::Text() const {
  QStringList lines, cells;
  for (int c = 0; c < Table->columnCount(); ++c) cells << Table->horizontalHeaderItem(c)->text();
  lines << cells.join(QLatin1Char('\t'));
  // Sorting moves the rows of the table themselves, so counting up gives the order on the screen.
  // A missing item becomes an empty field, which keeps the later columns in place.
  for (int r = 0; r < Table->rowCount(); ++r) {
    cells.clear();
    for (int c = 0; c < Table->columnCount(); ++c)
      cells << (Table->item(r, c) ? Table->item(r, c)->text() : QString());
    lines << cells.join(QLatin1Char('\t'));
  }
  return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void TRuleTable::Copy() const {
  QApplication::clipboard()->setText(Text());
}
