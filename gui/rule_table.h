#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>

class QLabel;
class QTableWidget;
class QTimer;
struct RunPictures;

// The rule table (View menu): the rule set as last reported (after each rule
// taken, the default rule, "Test rules" and "Load rules"), one row per rule
// with its readable conditions, class, OK, Match, precision (OK / Match) and
// the share of the examples it accounts for (Match of all the examples the
// counts were taken on). Sortable by any column; copied as tab-separated
// text with its header.
class TRuleTable : public QWidget {
  Q_OBJECT

 public:
  TRuleTable(const RunPictures& pictures, QWidget* parent);

  // Brings the table up to the rule set at once.
  void Refresh();
  // The rows in their present order, tab-separated, with the header.
  QString Text() const;
  // Text() to the clipboard.
  void Copy() const;

  QTableWidget* Table;
  QLabel* CountedOn;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  const RunPictures& pictures_;
  QTimer* poll_;
  uint64_t shownRevision_ = ~uint64_t{0};
};
