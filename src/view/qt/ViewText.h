// What the view needs to show the model's values with Qt: texts in the interface's code page,
// the platform's colours (system colours included), fonts and bitmaps.
#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QString>
#include <string>

#include "platform/Bitmap.h"
#include "platform/Graphics.h"

namespace znp::view {

// Model texts are byte strings in the interface's code page ("936" GBK, "950" Big5, "437");
// they are converted through the platform's code-page conversion, never taken for UTF-8.
QString ToQt(const std::string& bytes, const std::string& codePage);
std::string FromQt(const QString& text, const std::string& codePage);

// A caption without its accelerator marks: "保存(&S)" shows "保存(S)", "&&" shows "&".
std::string StripAccelerator(const std::string& caption);
// A caption for Qt widgets that underline accelerators themselves: "&&" stays, "&" stays.
QString ToQtCaption(const std::string& caption, const std::string& codePage);

// The platform's colour (0x00BBGGRR, or a system colour 0xFF0000nn) as Qt shows it.
QColor ToQColor(TColor color);
QFont ToQFont(const TFont& font, const std::string& codePage);
// The family drawn for a font of the forms (Name in the model's bytes).
QString FontFamilyFor(const std::string& name, const std::string& codePage);
// A bitmap as a pixmap; with a transparent colour set (or Transparent, taking the bottom-left
// pixel as platform bitmaps do) those pixels become transparent.
QPixmap ToQPixmap(const TBitmap& bitmap);

}  // namespace znp::view
