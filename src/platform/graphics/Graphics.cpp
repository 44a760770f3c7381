/*
 * Implements TFont. StaticClass registers its properties for reflection, and each setter tells the
 * change handler only when the value really changes. CopyLook copies the five look fields without
 * notifying and without touching onChange_. Because of that, the copy constructor gives a font
 * with no handler, while Assign and operator= keep the target's handler and notify it once for the
 * whole copy.
 */
#include "platform/Graphics.h"

namespace znp {

const ClassInfo& TFont::StaticClass() {
    static const ClassInfo info = [] {
        ClassInfo c("TFont", &TPersistent::StaticClass());
        c.Prop("Name", &TFont::Name, &TFont::SetName);
        c.Prop("Height", &TFont::Height, &TFont::SetHeight);
        c.Prop("Size", &TFont::Size, &TFont::SetSize);
        c.Prop("Charset", &TFont::Charset, &TFont::SetCharset);
        c.Prop("Color", &TFont::Color, &TFont::SetColor);
        // Style is a set property: bit i of the value corresponds to name i of kFontStyleNames.
        c.SetProp("Style", &TFont::Style, &TFont::SetStyle, kFontStyleNames);
        return c;
    }();
    return info;
}

TFont& TFont::operator=(const TFont& other) {
    // Going through Assign keeps this font's change handler and gives at most one notification;
    // the self-check avoids copying onto itself.
    if (this != &other) Assign(other);
    return *this;
}

void TFont::SetName(const std::string& value) {
    // Returning early on an equal value keeps owners from reacting to a change that did not
    // happen. The other setters follow the same rule.
    if (value == name_) return;
    name_ = value;
    Changed();
}

void TFont::SetHeight(int value) {
    if (value == height_) return;
    height_ = value;
    Changed();
}

void TFont::SetCharset(int value) {
    if (value == charset_) return;
    charset_ = value;
    Changed();
}

void TFont::SetColor(TColor value) {
    if (value == color_) return;
    color_ = value;
    Changed();
}

void TFont::SetStyle(TFontStyles value) {
    if (value == style_) return;
    style_ = value;
    Changed();
}

// Leaves onChange_ alone and raises nothing; callers decide whether to notify.
void TFont::CopyLook(const TFont& other) {
    name_ = other.name_;
    height_ = other.height_;
    charset_ = other.charset_;
    color_ = other.color_;
    style_ = other.style_;
}

void TFont::Assign(const TPersistent& source) {
    const auto* font = dynamic_cast<const TFont*>(&source);
    // A source that is not a TFont goes to the base class's Assign.
    if (!font) return TPersistent::Assign(source);
    // An identical font causes no notification at all.
    if (*font == *this) return;
    CopyLook(*font);
    Changed();
}

}  // namespace znp
