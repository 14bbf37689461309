#include "gui/help_page.h"

#include <QFile>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

QString MarkdownSection(const QString& markdown, const QString& heading) {
  const QString start = QStringLiteral("## ") + heading + QLatin1Char('\n');
  qsizetype from = markdown.startsWith(start) ? 0 : markdown.indexOf(QLatin1Char('\n') + start);
  if (from < 0) return QString();
  if (markdown.at(from) == QLatin1Char('\n')) ++from;
  const qsizetype to = markdown.indexOf(QStringLiteral("\n## "), from + start.size() - 1);
  return markdown.mid(from, to < 0 ? -1 : to + 1 - from);
}

THelpPage::THelpPage(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("HelpPage"));
  setWindowTitle(QStringLiteral("Using geseco"));
  Browser = new QTextBrowser(this);
  Browser->setObjectName(QStringLiteral("HelpText"));
  Browser->setOpenExternalLinks(true);
  // The README's pictures are built in beside it.
  Browser->setSearchPaths({QStringLiteral(":/help")});
  QFile readme(QStringLiteral(":/help/README.md"));
  QString text;
  if (readme.open(QIODevice::ReadOnly)) text = QString::fromUtf8(readme.readAll());
  const QString section = MarkdownSection(text, QStringLiteral("Using it"));
  if (section.isEmpty())
    Browser->setPlainText(QStringLiteral("The README of geseco tells how to use it."));
  else
    Browser->setMarkdown(section);
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Browser, 1);
  layout->addWidget(close, 0, Qt::AlignRight);
  resize(720, 640);
}
