#pragma once

#include <QFont>
#include <QPoint>
#include <QSize>
#include <QString>
#include <string>

#include "base/locale_info.h"

class QLocale;
class QWidget;

// Helpers shared by the forms: the program's single-byte text in widgets, the
// form fonts, the outer geometry of a window, and the user's locale.

// The widget style of the program: the classic one, whose group boxes carry
// their caption on the frame line as the forms' layouts expect.
void ApplyProgramStyle();

// The program's text is single-byte; widgets show it as Latin-1, so every byte
// survives the round trip.
QString FromCore(const std::string& text);
std::string ToCore(const QString& text);

// The family that stands in for a face the forms name: the face itself where
// the machine has it, otherwise a font of (nearly) the same metrics.
QString ResolvedFamily(const QString& face);
// A form font: `face` (resolved as above) with a character height in pixels.
QFont FormFont(const QString& face, int pixelSize, bool bold = false);

// Places a top-level window at `pos` with an outer size (frame included) of
// `outer`. Until the window system reports a frame the whole size goes to the
// window; once it does, the window is shrunk by the frame. With `atLeast` the
// window can be enlarged but never made smaller than that outer size.
void SetOuterGeometry(QWidget* window, const QPoint& pos, const QSize& outer, bool atLeast = false);
// Moves a window, frame included, to the middle of its screen.
void CentreOnScreen(QWidget* window);

// A long time format without its time-zone part ("HH:mm:ss t" -> "HH:mm:ss").
QString WithoutTimeZone(const QString& timeFormat);
// The core's view of `locale`: its decimal separator ('.' unless it is a single
// Latin-1 character) and the date and time in the short date format, two
// blanks, and the long time format with seconds.
LocaleInfo LocaleInfoFrom(const QLocale& locale);

// Places a window of its own beside `main`, inside the available geometry of
// main's screen: to its right where it fits, else to its left, else at the
// right edge of the screen; a window larger than the screen's room is made
// smaller. The frames count as the main window's does.
void PlaceBeside(QWidget* window, const QWidget* main);
