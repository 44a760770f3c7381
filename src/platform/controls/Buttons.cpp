/*
 * Cuts a button picture into up to four equal images, and uses it in two buttons that each keep a
 * TButtonGlyph. The bitmap's OnChange calls GlyphChanged, which picks the image count from the
 * picture's shape. The bitmap button's kind sets its caption, modal result and Default/Cancel from
 * tables. Speed buttons with the same group index under one parent keep at most one button down,
 * and they share AllowAllUp. While a form loads, the stored Down state is taken as it is, and
 * Loaded then clears it for buttons without a group.
 */
#include "platform/Buttons.h"

#include "platform/Forms.h"

namespace znp {

TBitmap TButtonGlyph::Image(int index) const {
    if (glyph_->Empty()) return TBitmap();
    // An index outside the images falls back to 0, the up image.
    if (index < 0 || index >= numGlyphs_) index = 0;
    // Example: a 64x16 picture with 4 images gives width 16, and image 2 is cut from x 32 to 48.
    const int width = glyph_->Width() / numGlyphs_;
    return glyph_->Section({index * width, 0, (index + 1) * width, glyph_->Height()});
}

void TButtonGlyph::GlyphChanged() {
    const int w = glyph_->Width(), h = glyph_->Height();
    // A strip of more than four squares is one wide picture, not four images.
    if (h > 0 && w >= h && w % h == 0) SetNumGlyphs(w / h > 4 ? 1 : w / h);
}

// --- TBitBtn ---------------------------------------------------------------------------------

const ClassInfo& TBitBtn::StaticClass() {
    static const ClassInfo info = [] {
        ClassInfo c("TBitBtn", &TButton::StaticClass());
        c.Creatable<TBitBtn>();
        c.Object("Glyph", &TBitBtn::Glyph);
        c.Prop("NumGlyphs", &TBitBtn::NumGlyphs, &TBitBtn::SetNumGlyphs);
        c.Prop("Kind", &TBitBtn::Kind, &TBitBtn::SetKind);
        c.Field("Layout", &TBitBtn::Layout);
        c.Field("Margin", &TBitBtn::Margin);
        c.Field("Spacing", &TBitBtn::Spacing);
        return c;
    }();
    return info;
}

TBitBtn::TBitBtn(TComponent* owner) : TButton(owner) {
    // Changing the picture re-counts its images.
    Glyph()->OnChange = TNotifyEvent::Bind(this, "GlyphChanged", &TBitBtn::GlyphChanged);
}

void TBitBtn::SetKind(TBitBtnKind value) {
    kind_ = value;
    // A custom kind leaves the caption, result and Default/Cancel as they are.
    if (value == TBitBtnKind::bkCustom) return;
    // Both tables are indexed by the kind's position in TBitBtnKind and must follow its order.
    // Example: bkYes (4) gives "&Yes", mrYes and Default true.
    static const char* const captions[] = {"", "OK", "Cancel", "&Help", "&Yes", "&No", "&Close", "Abort", "&Retry", "&Ignore", "&All"};
    static const TModalResult results[] = {mrNone, mrOk, mrCancel, mrNone, mrYes, mrNo, mrNone, mrAbort, mrRetry, mrIgnore, mrAll};
    const int k = static_cast<int>(value);
    Default = value == TBitBtnKind::bkOK || value == TBitBtnKind::bkYes;
    Cancel = value == TBitBtnKind::bkCancel || value == TBitBtnKind::bkNo;
    // A stored form that gives its own caption keeps it.
    if (!IsLoading() || Caption().empty()) SetCaption(captions[k]);
    ModalResult = results[k];
}

void TBitBtn::Click() {
    // The base click runs first, so OnClick sees the form still open.
    TButton::Click();
    if (kind_ == TBitBtnKind::bkClose)
        if (TCustomForm* form = GetParentForm(this)) form->Close();
}

// --- TSpeedButton ----------------------------------------------------------------------------

const ClassInfo& TSpeedButton::StaticClass() {
    static const ClassInfo info = [] {
        ClassInfo c("TSpeedButton", &TControl::StaticClass());
        c.Creatable<TSpeedButton>();
        c.Prop("Caption", &TControl::Caption, &TControl::SetCaption);
        c.Object("Glyph", &TSpeedButton::Glyph);
        c.Prop("NumGlyphs", &TSpeedButton::NumGlyphs, &TSpeedButton::SetNumGlyphs);
        c.Field("Flat", &TSpeedButton::Flat);
        c.Field("Transparent", &TSpeedButton::Transparent);
        c.Prop("GroupIndex", &TSpeedButton::GroupIndex, &TSpeedButton::SetGroupIndex);
        c.Prop("Down", &TSpeedButton::Down, &TSpeedButton::SetDown);
        c.Prop("AllowAllUp", &TSpeedButton::AllowAllUp, &TSpeedButton::SetAllowAllUp);
        c.Field("Layout", &TSpeedButton::Layout);
        c.Field("Margin", &TSpeedButton::Margin);
        c.Field("Spacing", &TSpeedButton::Spacing);
        return c;
    }();
    return info;
}

TSpeedButton::TSpeedButton(TComponent* owner) : TControl(owner) {
    // Default size 23x22.
    SetBounds(0, 0, 23, 22);
    Glyph()->OnChange = TNotifyEvent::Bind(this, "GlyphChanged", &TSpeedButton::GlyphChanged);
}

std::vector<TSpeedButton*> TSpeedButton::GroupMates() const {
    std::vector<TSpeedButton*> mates;
    // A button without a group has no mates.
    if (!Parent() || groupIndex_ == 0) return mates;
    for (TControl* c : Parent()->ChildControls())
        if (auto* b = dynamic_cast<TSpeedButton*>(c); b && b != this && b->groupIndex_ == groupIndex_) mates.push_back(b);
    return mates;
}

void TSpeedButton::SetGroupIndex(int value) {
    groupIndex_ = value;
    if (value == 0) down_ = false;
}

void TSpeedButton::SetDown(bool value) {
    // While the form is read the group may not be complete; the stored state is taken as it is.
    if (IsLoading()) {
        down_ = value;
        return;
    }
    // A button without a group can never be down.
    if (groupIndex_ == 0) value = false;
    if (value == down_) return;
    // Only going up is stopped here: going down from down already returned on the equality check.
    if (down_ && !allowAllUp_) return;  // the down button of a group stays down
    down_ = value;
    NotifyView(TViewAspect::Checked);
    // Going down releases every mate that is down and tells each one's view.
    if (value)
        for (TSpeedButton* b : GroupMates())
            if (b->down_) {
                b->down_ = false;
                b->NotifyView(TViewAspect::Checked);
            }
}

void TSpeedButton::SetAllowAllUp(bool value) {
    allowAllUp_ = value;
    // Mates share one AllowAllUp, so setting it on any button sets it for the whole group.
    for (TSpeedButton* b : GroupMates()) b->allowAllUp_ = value;
}

void TSpeedButton::Loaded() {
    TControl::Loaded();
    // The loaded Down state was stored unchecked, so a button without a group is released here.
    if (groupIndex_ == 0) down_ = false;
}

void TSpeedButton::Click() {
    if (!Enabled()) return;
    // Example: an up button goes down. A down button goes up only with AllowAllUp; without it,
    // true is asked and nothing changes.
    if (groupIndex_ != 0) SetDown(!down_ || !allowAllUp_);
    TControl::Click();
}

}  // namespace znp
