#include "view/qt/ViewText.h"

#include <QImage>

#include "Kvtr42C/Variant.h"

namespace znp::view {

namespace {

// An English interface (code page "437") still holds the program's built-in texts where no pack
// replaced them; they are GB bytes, and ASCII reads the same either way.
const std::string& TextCodePage(const std::string& codePage) {
    static const std::string gb = "936";
    return codePage == "437" ? gb : codePage;
}

}  // namespace

QString ToQt(const std::string& bytes, const std::string& codePage) {
    const std::u16string wide = BytesToWide(bytes, TextCodePage(codePage));
    return QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
}

std::string FromQt(const QString& text, const std::string& codePage) {
    const std::u16string wide(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
    return WideToBytes(wide, TextCodePage(codePage));
}

std::string StripAccelerator(const std::string& caption) {
    std::string out;
    out.reserve(caption.size());
    for (size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&') {
            if (i + 1 < caption.size() && caption[i + 1] == '&') out += '&';
            ++i;
            if (i < caption.size() && caption[i] != '&') out += caption[i];
            continue;
        }
        out += caption[i];
    }
    return out;
}

QString ToQtCaption(const std::string& caption, const std::string& codePage) { return ToQt(caption, codePage); }

QColor ToQColor(TColor color) {
    const auto value = static_cast<std::uint32_t>(color);
    if ((value & 0xFF000000u) == 0xFF000000u) {
        // The system colours of a classic desktop.
        switch (value & 0xFF) {
            case 2: return QColor(0, 0, 128);       // active caption
            case 3: return QColor(128, 128, 128);   // inactive caption
            case 5: return QColor(255, 255, 255);   // window
            case 8: return QColor(0, 0, 0);         // window text
            case 9: return QColor(255, 255, 255);   // caption text
            case 15: return QColor(212, 208, 200);  // button face
            case 16: return QColor(128, 128, 128);  // button shadow
            case 17: return QColor(128, 128, 128);  // grey text
            case 19: return QColor(192, 192, 192);  // inactive caption text
            case 20: return QColor(255, 255, 255);  // button highlight
            case 24: return QColor(255, 255, 225);  // info background
            default: return QColor(212, 208, 200);
        }
    }
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

QString FontFamilyFor(const std::string& name, const std::string& codePage) {
    // The forms lay out their texts in a Song typeface ("宋体"; "細明體" under Big5): one em per
    // ideograph, narrow Latin letters. The Song-style Noto Serif CJK is drawn in its place, in the
    // interface's script, at the forms' own pixel size, so the stored bounds hold the texts.
    static const char16_t* const song[] = {u"宋体", u"新宋体", u"宋體", u"新宋體", u"細明體", u"新細明體", u"细明体",
                                           u"SimSun", u"NSimSun", u"MingLiU", u"PMingLiU", u"仿宋", u"仿宋_GB2312"};
    const QString serif = codePage == "950" ? QStringLiteral("Noto Serif CJK TC") : QStringLiteral("Noto Serif CJK SC");
    for (const std::string& cp : {codePage, std::string("936")}) {
        const QString shown = ToQt(name, cp);
        for (const char16_t* s : song)
            if (shown.compare(QString::fromUtf16(s), Qt::CaseInsensitive) == 0) return serif;
    }
    if (name.empty()) return serif;
    // Latin faces of the forms (Tahoma on an English interface, MS Sans Serif, Arial): the forms
    // are laid out at half an em per character, which the narrow cut of Arial's free twin keeps
    // on average (the regular cut is a sixth wider).
    return QStringLiteral("Liberation Sans Narrow");
}

QFont ToQFont(const TFont& font, const std::string& codePage) {
    QFont f;
    const QString family = FontFamilyFor(font.Name(), codePage);
    const QString cjk = codePage == "950" ? QStringLiteral("Noto Serif CJK TC") : QStringLiteral("Noto Serif CJK SC");
    f.setFamilies({family, cjk, QStringLiteral("Noto Sans CJK SC"), QStringLiteral("sans-serif")});
    f.setPixelSize(font.PixelHeight() > 0 ? font.PixelHeight() : 12);
    f.setBold(font.Style() & fsBold);
    f.setItalic(font.Style() & fsItalic);
    f.setUnderline(font.Style() & fsUnderline);
    f.setStrikeOut(font.Style() & fsStrikeOut);
    return f;
}

QPixmap ToQPixmap(const TBitmap& bitmap) {
    if (bitmap.Empty()) return {};
    QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_ARGB32);
    const bool transparent = bitmap.Transparent || bitmap.HasTransparentColor();
    const TColor key = bitmap.TransparentColor();
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) {
            const TColor c = bitmap.Pixel(x, y);
            QColor q = ToQColor(c);
            if (transparent && c == key) q.setAlpha(0);
            image.setPixelColor(x, y, q);
        }
    return QPixmap::fromImage(image);
}

}  // namespace znp::view
