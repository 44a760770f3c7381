/*
 * Registers the button classes and routes their clicks. A click arrives from a space typed into
 * the control (KeyPress) or from the form's Enter and Esc keys (ClickDialogButton), then reaches
 * Click. State setters update the view first and then raise OnClick through RaiseClick. RaiseClick
 * is held back while DisableClicks calls outnumber EnableClicks calls, or while a stored form is
 * read. TButton copies its ModalResult into its parent form before OnClick.
 */
#include "platform/StdButtons.h"

#include "platform/Forms.h"
#include "platform/StdCtrls.h"

namespace znp {

const ClassInfo& TButtonControl::StaticClass() {
    static const ClassInfo info = [] {
        ClassInfo c("TButtonControl", &TWinControl::StaticClass());
        c.Prop("Caption", &TControl::Caption, &TControl::SetCaption);
        return c;
    }();
    return info;
}

// Because of this gate, check states read from a stored form fire no handlers.
void TButtonControl::RaiseClick() {
    if (!ClicksDisabled() && !IsLoading()) TControl::Click();
}

// --- TButton ---------------------------------------------------------------------------------

const ClassInfo& TButton::StaticClass() {
    static const ClassInfo info = [] {
        ClassInfo c("TButton", &TButtonControl::StaticClass());
        c.Creatable<TButton>();
        c.Field("ModalResult", &TButton::ModalResult);
        c.Field("Default", &TButton::Default);
        c.Field("Cancel", &TButton::Cancel);
        return c;
    }();
    return info;
}

TButton::TButton(TComponent* owner) : TButtonControl(owner) { SetBounds(0, 0, 75, 25); }

// The form's result is set before OnClick, so the handler can read or overwrite it. A button with
// mrNone leaves the form's result as it is.
void TButton::Click() {
    if (TCustomForm* form = GetParentForm(this); form && ModalResult != mrNone) form->ModalResult = ModalResult;
    TControl::Click();
}

// The space is cleared to 0 so that nothing after this method treats it as typed text.
void TButton::KeyPress(char& key) {
    TButtonControl::KeyPress(key);
    if (key == ' ') {
        key = 0;
        Click();
    }
}

// --- TCheckBox -------------------------------------------------------------------------------

const ClassInfo& TCheckBox::StaticClass() {
    static const ClassInfo info = [] {
        ClassInfo c("TCheckBox", &TButtonControl::StaticClass());
        c.Creatable<TCheckBox>();
        c.Prop("State", &TCheckBox::State, &TCheckBox::SetState);
        c.Prop("Checked", &TCheckBox::Checked, &TCheckBox::SetChecked);
        c.Field("AllowGrayed", &TCheckBox::AllowGrayed);
        c.Field("Alignment", &TCheckBox::Alignment);
        return c;
    }();
    return info;
}

TCheckBox::TCheckBox(TComponent* owner) : TButtonControl(owner) { SetBounds(0, 0, 97, 17); }

// Setting the current state again raises no click. Any real change, even one made by the program,
// reaches RaiseClick.
void TCheckBox::SetState(TCheckBoxState value) {
    if (value == state_) return;
    state_ = value;
    NotifyView(TViewAspect::Checked);
    RaiseClick();
}

// With allowGrayed the cycle is unchecked, grayed, checked, unchecked. Without it, the cycle is
// unchecked, checked, unchecked. A grayed box always moves to checked.
TCheckBoxState NextCheckState(TCheckBoxState state, bool allowGrayed) {
    switch (state) {
        case TCheckBoxState::cbUnchecked: return allowGrayed ? TCheckBoxState::cbGrayed : TCheckBoxState::cbChecked;
        case TCheckBoxState::cbGrayed: return TCheckBoxState::cbChecked;
        case TCheckBoxState::cbChecked: break;
    }
    return TCheckBoxState::cbUnchecked;
}

void TCheckBox::Toggle() { SetState(NextCheckState(state_, AllowGrayed)); }

void TCheckBox::KeyPress(char& key) {
    TButtonControl::KeyPress(key);
    if (key == ' ') {
        key = 0;
        Click();
    }
}

// --- TRadioButton ----------------------------------------------------------------------------

const ClassInfo& TRadioButton::StaticClass() {
    static const ClassInfo info = [] {
        ClassInfo c("TRadioButton", &TButtonControl::StaticClass());
        c.Creatable<TRadioButton>();
        c.Prop("Checked", &TRadioButton::Checked, &TRadioButton::SetChecked);
        c.Field("Alignment", &TRadioButton::Alignment);
        return c;
    }();
    return info;
}

TRadioButton::TRadioButton(TComponent* owner) : TButtonControl(owner) {
    SetBounds(0, 0, 113, 17);
    TabStop = false;
}

// TabStop follows the checked state, so only the checked button of a group is a tab stop.
void TRadioButton::SetChecked(bool value) {
    if (value == checked_) return;
    checked_ = value;
    TabStop = value;
    NotifyView(TViewAspect::Checked);
    // Unchecking returns here, so the siblings cleared below raise no click. Only the newly
    // checked button reaches RaiseClick, after all siblings are cleared.
    if (!value) return;
    if (Parent())
        for (TControl* sibling : Parent()->ChildControls())
            if (auto* other = dynamic_cast<TRadioButton*>(sibling); other && other != this) other->SetChecked(false);
    RaiseClick();
}

void TRadioButton::KeyPress(char& key) {
    TButtonControl::KeyPress(key);
    if (key == ' ') {
        key = 0;
        Click();
    }
}

// --- Dialog keys -----------------------------------------------------------------------------

namespace {

// Searches depth first in child order and returns the first match. A hidden or disabled container
// is skipped together with everything inside it.
TButton* FindDialogButton(const TWinControl& parent, bool wantDefault) {
    for (TControl* child : parent.ChildControls()) {
        if (!child->Visible() || !child->Enabled()) continue;
        if (auto* button = dynamic_cast<TButton*>(child); button && (wantDefault ? button->Default : button->Cancel))
            return button;
        if (auto* win = dynamic_cast<TWinControl*>(child))
            if (TButton* inner = FindDialogButton(*win, wantDefault)) return inner;
    }
    return nullptr;
}

}  // namespace

// For Enter, a focused button wins even when it is not the Default one. Esc looks only for a
// Cancel button. Any other key returns false.
bool ClickDialogButton(TCustomForm& form, std::uint16_t key) {
    TButton* button = nullptr;
    if (key == VK_RETURN) {
        // A memo that takes returns keeps Enter for a new line.
        if (auto* memo = dynamic_cast<TMemo*>(form.ActiveControl()); memo && memo->WantReturns) return false;
        button = dynamic_cast<TButton*>(form.ActiveControl());
        if (!button) button = FindDialogButton(form, true);
    } else if (key == VK_ESCAPE) {
        button = FindDialogButton(form, false);
    }
    if (!button) return false;
    button->Click();
    return true;
}

}  // namespace znp
