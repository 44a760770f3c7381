/*
 * A check box that draws its own picture for each of the states unchecked, checked and grayed,
 * with the caption beside it. Each state's picture is a strip of one or two images, and the second
 * image is used while the control is disabled. Every property is registered with ClassInfo so it
 * can be read and set by name, and the setters check their values and then call Repaint. A mouse
 * click, the Space key and the caption's accelerator all go through Click, then Toggle, then
 * SetState. Ctl3D follows the parent's own Ctl3D property while ParentCtl3D is set.
 */
#include "controls/BitCheckBox.h"

#include <algorithm>

#include "platform/Forms.h"

namespace znp {

namespace {

// Edge length in pixels of the square default pictures.
constexpr int kResourceSize = 13;

// The pictures of the three states: a sunken square, a tick for checked, a gray face for grayed.
TBitmap DrawResource(TCheckBoxState state) {
    const TColor face = state == TCheckBoxState::cbGrayed ? clSilver : clWhite;
    TBitmap picture(kResourceSize, kResourceSize, face);
    // Top and left edges are gray and bottom and right edges white, for a sunken look. The pass
    // with i = 12 writes (12, 0) and (0, 12) last, so those two corners end gray.
    for (int i = 0; i < kResourceSize; ++i) {
        picture.SetPixel(i, 0, clGray);
        picture.SetPixel(0, i, clGray);
        picture.SetPixel(i, kResourceSize - 1, clWhite);
        picture.SetPixel(kResourceSize - 1, i, clWhite);
    }
    if (state != TCheckBoxState::cbUnchecked) {
        const TColor mark = state == TCheckBoxState::cbGrayed ? clGray : clBlack;
        // A tick: down from (3, 5) to (5, 7), then up to (9, 3), three pixels thick.
        for (int x = 3; x <= 9; ++x) {
            // Traced: x = 3 gives y = 5, x = 5 gives y = 7 (the lowest point), x = 6 gives 6 and x
            // = 9 gives 3. Each column paints rows y to y + 2, so the lowest pixels sit on row 9,
            // inside the 13-pixel square.
            const int y = x <= 5 ? x + 2 : 12 - x;
            for (int t = 0; t < 3; ++t) picture.SetPixel(x, y + t, mark);
        }
    }
    return picture;
}

}  // namespace

// Gives callers the same default pictures that a new control starts with.
TBitmap CheckBoxResource(TCheckBoxState state) { return DrawResource(state); }

const ClassInfo& TBitCheckBox::StaticClass() {
    // Built once, on the first call. Prop entries go through the getter and setter, so a value set
    // by name is checked and repainted. Field entries write the member directly.
    static const ClassInfo info = [] {
        ClassInfo c("TBitCheckBox", &TWinControl::StaticClass());
        c.Creatable<TBitCheckBox>();
        c.Prop("State", &TBitCheckBox::State, &TBitCheckBox::SetState);
        c.Prop("Checked", &TBitCheckBox::Checked, &TBitCheckBox::SetChecked);
        c.Field("AllowGrayed", &TBitCheckBox::AllowGrayed);
        c.Prop("Alignment", &TBitCheckBox::Alignment, &TBitCheckBox::SetAlignment);
        c.Prop("CheckedNumGlyphs", &TBitCheckBox::CheckedNumGlyphs, &TBitCheckBox::SetCheckedNumGlyphs);
        c.Prop("UncheckedNumGlyphs", &TBitCheckBox::UncheckedNumGlyphs, &TBitCheckBox::SetUncheckedNumGlyphs);
        c.Prop("GrayedNumGlyphs", &TBitCheckBox::GrayedNumGlyphs, &TBitCheckBox::SetGrayedNumGlyphs);
        c.Prop("Ctl3D", &TBitCheckBox::Ctl3D, &TBitCheckBox::SetCtl3D);
        c.Field("ParentCtl3D", &TBitCheckBox::ParentCtl3D);
        c.Prop("Caption", &TBitCheckBox::Caption, &TBitCheckBox::SetCaption);
        return c;
    }();
    return info;
}

// Each state gets its own bitmap, so a later SetGlyph assigns into this control's copy only.
TBitCheckBox::TBitCheckBox(TComponent* owner) : TWinControl(owner) {
    for (TCheckBoxState s : {TCheckBoxState::cbUnchecked, TCheckBoxState::cbChecked, TCheckBoxState::cbGrayed})
        glyphs_[Slot(s)] = std::make_unique<TBitmap>(DrawResource(s));
    TabStop = true;
    SetBounds(0, 0, 97, 17);
}

// Nothing is drawn here: each call only increases the repaint counter.
void TBitCheckBox::Repaint() { ++repaints_; }

// The range check comes first, so a bad value throws even when it equals the current state. An
// unchanged state sends no notification and causes no repaint.
void TBitCheckBox::SetState(TCheckBoxState value) {
    if (value < TCheckBoxState::cbUnchecked || value > TCheckBoxState::cbGrayed)
        throw Exception("Invalid property value");
    if (value == state_) return;
    state_ = value;
    NotifyView(TViewAspect::Checked);
    Repaint();
}

void TBitCheckBox::SetAlignment(TLeftRight value) {
    if (value != TLeftRight::taLeftJustify && value != TLeftRight::taRightJustify)
        throw Exception("Invalid property value");
    alignment_ = value;
    Repaint();
}

// A null value puts the drawn default back. When the width is a multiple of the height, that ratio
// gives the image count: 26x13 gives 2, and 39x13 gives 3, which is clamped to 2. A width of 20
// with a height of 13 keeps the earlier count.
void TBitCheckBox::SetGlyph(TCheckBoxState state, const TBitmap* value) {
    TBitmap& picture = *glyphs_[Slot(state)];
    if (value)
        picture.Assign(*value);
    else
        picture.Assign(DrawResource(state));
    if (picture.Height() > 0 && picture.Width() > 0 && picture.Width() % picture.Height() == 0)
        numGlyphs_[Slot(state)] = std::clamp(picture.Width() / picture.Height(), 1, 2);
    Repaint();
}

void TBitCheckBox::SetNumGlyphs(TCheckBoxState state, int value) {
    // For example, 0 becomes 1 and 5 becomes 2.
    numGlyphs_[Slot(state)] = std::clamp(value, 1, 2);
    Repaint();
}

bool TBitCheckBox::Ctl3D() const {
    // The parent's value is used only when the parent has a readable Ctl3D property. Otherwise the
    // control's own stored value is used.
    if (ParentCtl3D && Parent())
        if (const PropInfo* prop = Parent()->ClassType().FindProperty("Ctl3D"); prop && prop->Get)
            return prop->Get(*Parent()).AsBoolean();
    return ctl3D_;
}

void TBitCheckBox::SetCtl3D(bool value) {
    ctl3D_ = value;
    // Setting the value directly stops it from following the parent from then on.
    ParentCtl3D = false;
    Repaint();
}

// Going through SetState means the new state is checked, announced and repainted.
void TBitCheckBox::Toggle() { SetState(NextCheckState(state_, AllowGrayed)); }

void TBitCheckBox::Click() {
    // Focus is taken before the state changes. OnClick is not raised while the control is loading.
    if (CanFocus() && !Focused()) SetFocus();
    Toggle();
    if (!IsLoading()) OnClick(this);
}

void TBitCheckBox::KeyPress(char& key) {
    TWinControl::KeyPress(key);
    if (key == ' ') {
        // The key is cleared so that the Space is not handled a second time.
        key = 0;
        Click();
    }
}

bool TBitCheckBox::DialogChar(char key) {
    // Upper-case letters are folded to lower case before the comparison. A caption without an
    // accelerator (0) never matches.
    if (key >= 'A' && key <= 'Z') key = static_cast<char>(key - 'A' + 'a');
    const char accel = AccelChar(Caption());
    if (!accel || accel != key || !CanFocus()) return false;
    Click();
    return true;
}

void TBitCheckBox::Paint(TCanvas& canvas) const {
    const int width = Width(), height = Height();
    canvas.BrushColor = Color();
    canvas.FillRect({0, 0, width, height});

    // The picture of the state: its first image, or its second while disabled.
    const TBitmap& picture = *glyphs_[Slot(state_)];
    const int count = numGlyphs_[Slot(state_)];
    // For example, a 26-pixel strip with a count of 2 gives 13-pixel images.
    const int imageWidth = picture.Width() / count;
    if (imageWidth > 0 && picture.Height() > 0) {
        const int index = !Enabled() && count == 2 ? 1 : 0;
        TBitmap image = picture.Section({index * imageWidth, 0, (index + 1) * imageWidth, picture.Height()});
        if (picture.Transparent || picture.HasTransparentColor()) image.SetTransparentColor(picture.TransparentColor());
        // Right-justified alignment puts the image at the left edge. Otherwise it sits at the
        // right: 97 - 13 = 84.
        const int x = alignment_ == TLeftRight::taRightJustify ? 0 : width - imageWidth;
        // Centred vertically: (17 - 13) / 2 = 2.
        canvas.Draw(x, (height - picture.Height()) / 2, image, true);
    }

    // The caption, one line, vertically centred in a band that begins 2 pixels above the text.
    canvas.Font.Assign(*Font());
    const int textHeight = canvas.TextHeight();
    const int textWidth = canvas.TextWidth(Caption());
    // Right-justified text starts 4 pixels after the image, for example 13 + 4 = 17. Otherwise it
    // starts at 1.
    const int left = alignment_ == TLeftRight::taRightJustify ? std::max(imageWidth, 0) + 4 : 1;
    const int textTop = (height - textHeight) / 2;
    const TRect band{left, textTop - 2, left + textWidth, textTop + textHeight + 2};
    constexpr std::uint32_t format = DT_LEFT | DT_SINGLELINE | DT_VCENTER;
    if (!Enabled()) {
        // The highlight copy, moved one pixel down and right, is drawn under the gray text to give
        // an engraved look.
        if (Ctl3D()) {
            canvas.Font.SetColor(clBtnHighlight);
            canvas.DrawText(Caption(), {band.Left + 1, band.Top + 1, band.Right + 1, band.Bottom + 1}, format);
        }
        canvas.Font.SetColor(clGrayText);
    }
    canvas.DrawText(Caption(), band, format);
    // The focus rectangle lies one pixel outside the band, clamped to the control's bounds.
    if (Focused())
        canvas.DrawFocusRect({std::max(0, band.Left - 1), std::max(0, band.Top - 1), std::min(width, band.Right + 1),
                              std::min(height, band.Bottom + 1)});
}

}  // namespace znp
