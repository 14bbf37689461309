#include "gui/form_support.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>
#include <algorithm>

void ApplyProgramStyle() {
  if (QStyle* style = QStyleFactory::create(QStringLiteral("Windows")))
    QApplication::setStyle(style);
}

QString FromCore(const std::string& text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToCore(const QString& text) {
  const QByteArray bytes = text.toLatin1();
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

QString ResolvedFamily(const QString& face) {
  // Arial's metric twin; the old bitmap sans face is closest to it in width too,
  // far closer than the wider default sans, so the fixed-size controls still
  // hold their captions.
  static const char* const substitutes[][3] = {
      {"Arial", "Liberation Sans", "Arimo"},
      {"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans"},
  };
  if (QFontDatabase::hasFamily(face)) return face;
  for (const auto& row : substitutes) {
    if (face.compare(QLatin1String(row[0]), Qt::CaseInsensitive) != 0) continue;
    for (int i = 1; i < 3; ++i) {
      QString family = QString::fromLatin1(row[i]);
      if (QFontDatabase::hasFamily(family)) return family;
    }
  }
  return face;
}

QFont FormFont(const QString& face, int pixelSize, bool bold) {
  QFont font(ResolvedFamily(face));
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  return font;
}

namespace {

// Shrinks a window by its frame once the window system has given it one, so
// that frame and window together keep the outer size.
class OuterSizeKeeper : public QObject {
 public:
  OuterSizeKeeper(QWidget* window, const QSize& outer, bool atLeast)
      : QObject(window), outer_(outer), atLeast_(atLeast) {
    window->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize) {
      auto* window = static_cast<QWidget*>(watched);
      const QSize frame = window->frameGeometry().size() - window->geometry().size();
      if ((frame.width() > 0 || frame.height() > 0) && frame != applied_) {
        applied_ = frame;
        if (atLeast_) window->setMinimumSize(outer_ - frame);
        window->resize(outer_ - frame);
      }
    }
    return false;
  }

 private:
  QSize outer_;
  bool atLeast_;
  QSize applied_{0, 0};
};

}  // namespace

void SetOuterGeometry(QWidget* window, const QPoint& pos, const QSize& outer, bool atLeast) {
  if (atLeast) window->setMinimumSize(outer);
  window->resize(outer);
  window->move(pos);
  new OuterSizeKeeper(window, outer, atLeast);
}

void CentreOnScreen(QWidget* window) {
  QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
  const QSize outer = window->frameGeometry().size();
  window->move(area.x() + (area.width() - outer.width()) / 2,
               area.y() + (area.height() - outer.height()) / 2);
}

QString WithoutTimeZone(const QString& timeFormat) {
  // Drops every unquoted 't' (the zone in every length) and the blanks that
  // were left around it.
  QString kept;
  bool quoted = false;
  for (const QChar c : timeFormat) {
    if (c == QLatin1Char('\'')) quoted = !quoted;
    if (!quoted && c == QLatin1Char('t')) continue;
    kept += c;
  }
  while (kept.contains(QLatin1String("  "))) kept.replace(QLatin1String("  "), QLatin1String(" "));
  return kept.trimmed();
}

LocaleInfo LocaleInfoFrom(const QLocale& locale) {
  LocaleInfo info;
  const QString point = locale.decimalPoint();
  info.DecimalSeparator = point.size() == 1 && point.at(0).unicode() < 0x100
                              ? static_cast<char>(point.at(0).unicode())
                              : '.';
  const QString dateFormat = locale.dateFormat(QLocale::ShortFormat);
  const QString timeFormat = WithoutTimeZone(locale.timeFormat(QLocale::LongFormat));
  // Runs on the learning worker too: it works on its own copy of the locale.
  info.DateTimeNow = [locale, dateFormat, timeFormat] {
    const QLocale own = locale;  // NOLINT(performance-unnecessary-copy-initialization)
    const QDateTime now = QDateTime::currentDateTime();
    return ToCore(own.toString(now.date(), dateFormat) + QLatin1String("  ") +
                  own.toString(now.time(), timeFormat));
  };
  return info;
}

void PlaceBeside(QWidget* window, const QWidget* main) {
  QScreen* screen = main->screen() ? main->screen() : QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
  const QRect mainFrame = main->frameGeometry();
  // A window not shown yet has no frame of its own: it gets one like the main window's.
  const QSize frame = main->frameGeometry().size() - main->geometry().size();
  QSize outer = window->size() + frame;
  outer = outer.boundedTo(area.size());
  window->resize(outer - frame);
  int x;
  if (mainFrame.right() + 1 + outer.width() <= area.right() + 1)
    x = mainFrame.right() + 1;
  else if (mainFrame.left() - outer.width() >= area.left())
    x = mainFrame.left() - outer.width();
  else
    x = area.right() + 1 - outer.width();
  const int y = std::clamp(mainFrame.top(), area.top(), area.bottom() + 1 - outer.height());
  window->move(x, y);
}
