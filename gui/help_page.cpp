/*
 * Shows one section of a README stored in the program's resources in a window with a text browser.
 * The constructor reads the README, cuts out the section by its heading, hands it to the browser
 * as Markdown and then scales down the pictures in the resulting document. If the README can't be
 * read or has no such section, a plain sentence appears instead.
 */
#include "gui/help_page.h"

#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QVBoxLayout>

QString MarkdownSection(const QString& markdown, const QString& heading) {
  const QString start = QStringLiteral("## ") + heading + QLatin1Char('\n');
  // The heading counts only as a whole line: at the very start of the text, or after a line break,
  // which is then skipped so that the result starts at the "##".
  qsizetype from = markdown.startsWith(start) ? 0 : markdown.indexOf(QLatin1Char('\n') + start);
  if (from < 0) return QString();
  if (markdown.at(from) == QLatin1Char('\n')) ++from;
  // The search starts at the line break that ends the heading, so a next heading directly below
  // still closes the section. Without one the section runs to the end of the text.
  const qsizetype to = markdown.indexOf(QStringLiteral("\n## "), from + start.size() - 1);
  return markdown.mid(from, to < 0 ? -1 : to + 1 - from);
}

namespace {

// Pictures wider than `width` pixels are shown that wide.
void FitPictures(QTextDocument* document, int width) {
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.charFormat().isImageFormat()) continue;
      QTextImageFormat picture = fragment.charFormat().toImageFormat();
      const QImage image(QStringLiteral(":/help/") + picture.name());
      if (image.isNull() || image.width() <= width) continue;
      picture.setWidth(width);
      // The height follows the picture's own proportions: 1120 by 800 at a width of 560 becomes
      // 560 by 400.
      picture.setHeight(static_cast<double>(image.height()) * width / image.width());
      QTextCursor cursor(document);
      cursor.setPosition(fragment.position());
      cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
      cursor.setCharFormat(picture);
    }
  }
}

}  // namespace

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
  // Must follow the setting of the text, as it changes the picture formats of the finished
  // document.
  FitPictures(Browser->document(), 560);
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Browser, 1);
  layout->addWidget(close, 0, Qt::AlignRight);
  resize(720, 640);
}
