#pragma once
// The program's two fonts.
//
// Dialogs use "宋体" 9 pt. Where that face is missing (it is a Windows font) the font falls back
// along a list of CJK faces, first those that keep its widths (Latin letters half as wide as
// Chinese characters, all of one width), so Chinese labels never turn into boxes and texts
// aligned with blanks stay aligned.
// The report and the file information page need a monospace font whose CJK characters are
// exactly two columns wide, or the report's aligned columns would drift.

#include <QFont>
#include <QStringList>

namespace vantle {

// Family names tried in order for the dialog font.
QStringList DialogFontFamilies();
// "宋体" 9 pt with its fallbacks.
QFont DialogFont();

// Family names tried in order for the report font.
QStringList ReportFontFamilies();
// The monospace CJK font of the report, about 9 pt: the first installed family of
// ReportFontFamilies whose CJK characters are twice as wide as its digits, at an even pixel size
// so both widths are whole pixels; the system's fixed font when none is installed.
QFont ReportFont();

// True when a CJK character is exactly two columns of the font's ASCII characters wide.
bool HasTwoColumnCjk(const QFont& font);

}  // namespace vantle
