#pragma once

#include <QString>
#include <QWidget>

class QTextBrowser;

// Help > Using geseco: the "Using it" section of the README, read from the
// copy built into the program, with the pictures it shows.
class THelpPage : public QWidget {
  Q_OBJECT

 public:
  explicit THelpPage(QWidget* parent);

  QTextBrowser* Browser;
};

// The section of the Markdown text `markdown` under the level-2 heading
// `heading`, the heading included, up to the next level-2 heading; empty
// when there is none.
QString MarkdownSection(const QString& markdown, const QString& heading);
