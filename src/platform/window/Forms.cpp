/*
 * Implements the form: a windowed control that starts hidden, reads its stored forms and raises
 * OnCreate once constructed, and is shown either modelessly or inside a modal loop that the
 * application's dialog service drives. Closing runs CloseQuery and then OnClose, whose action
 * decides whether to hide, minimize or release. A release is posted as CM_RELEASE and held back
 * while a TFormBusy guard is alive. Focus moves keep an active and a focused control, with a
 * counter that lets an exit or enter handler cut a move short. Keys go to the form when KeyPreview
 * is set, then to the active control, then to tab navigation or the dialog buttons.
 */
#include "platform/Forms.h"

#include <algorithm>

#include "platform/Application.h"
#include "platform/FormReader.h"
#include "platform/StdButtons.h"

namespace znp {

// Publishes properties and events by name so the form reader can set them from form files; built
// once, on the first call.
const ClassInfo& TCustomForm::StaticClass() {
    static const ClassInfo info = [] {
        ClassInfo c("TCustomForm", &TWinControl::StaticClass());
        c.Prop("Caption", &TControl::Caption, &TControl::SetCaption);
        c.Field("KeyPreview", &TCustomForm::KeyPreview);
        c.Field("WindowState", &TCustomForm::WindowState);
        c.Field("Position", &TCustomForm::Position);
        c.SetField("BorderIcons", &TCustomForm::BorderIcons, kBorderIconNames);
        c.Field("ModalResult", &TCustomForm::ModalResult);
        c.Event("OnCreate", &TCustomForm::OnCreate);
        c.Event("OnDestroy", &TCustomForm::OnDestroy);
        c.Event("OnShow", &TCustomForm::OnShow);
        c.Event("OnHide", &TCustomForm::OnHide);
        c.Event("OnActivate", &TCustomForm::OnActivate);
        c.Event("OnClose", &TCustomForm::OnClose);
        c.Event("OnCloseQuery", &TCustomForm::OnCloseQuery);
        return c;
    }();
    return info;
}

TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner) {
    // A form is created hidden; Show or ShowModal makes it visible.
    TControl::SetVisible(false);
}

TCustomForm::~TCustomForm() = default;

// Stored forms are read before OnCreate, so its handler sees every control with its stored
// properties.
void TCustomForm::AfterConstruction() {
    ReadFormResources(*this);
    DoCreate();
}

// destroyRaised_ limits OnDestroy to one call even when BeforeDestruction runs again.
void TCustomForm::BeforeDestruction() {
    TWinControl::BeforeDestruction();
    if (!destroyRaised_) {
        destroyRaised_ = true;
        DoDestroy();
    }
}

void TCustomForm::DoCreate() { OnCreate(this); }
void TCustomForm::DoDestroy() { OnDestroy(this); }
void TCustomForm::DoShow() { OnShow(this); }
void TCustomForm::DoHide() { OnHide(this); }
void TCustomForm::DoClose(TCloseAction& action) { OnClose(this, action); }
void TCustomForm::FocusChanged(TWinControl*, TWinControl*) {}

void TCustomForm::SetVisible(bool value) {
    if (value == Visible()) return;
    if (value) {
        // OnShow comes before the window appears, as on the platform.
        DoShow();
        TWinControl::SetVisible(true);
        // An active control chosen while the form was hidden gets the focus now; it is cleared
        // first so that FocusControl sees a real change.
        if (activeControl_ && activeControl_ != this) {
            TWinControl* wanted = activeControl_;
            activeControl_ = nullptr;
            if (wanted->CanFocus()) FocusControl(wanted);
        }
    } else {
        TWinControl::SetVisible(false);
        DoHide();
    }
}

void TCustomForm::Show() {
    SetVisible(true);
    BringToFront();
    // Modal forms are not announced to the desktop, because the dialog service runs them.
    if (!modal_) Application().Desktop()->FormShown(*this);
}

void TCustomForm::Hide() { SetVisible(false); }

void TCustomForm::BringToFront() { Application().SetForegroundWindow(Handle()); }

bool TCustomForm::CanFocus() const { return Visible() && Enabled(); }

TModalResult TCustomForm::ShowModal() {
    if (Visible() || modal_) throw Exception("Cannot make a visible window modal");
    const TFormBusy busy(*this);
    modal_ = true;
    ModalResult = mrNone;
    // Reset clears modal_ on every way out of ShowModal, exceptions included.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{modal_};
    Show();
    // The loop ends when ModalResult is set and the form agrees to close.
    for (;;) {
        Application().Dialogs().RunModal(*this);
        Application().ProcessMessages();
        // A loop that comes back without a result counts as Cancel.
        if (ModalResult == mrNone) ModalResult = mrCancel;
        // A refusing OnCloseQuery, or an OnClose answering caNone, clears the result and runs the
        // loop again.
        if (!CloseQuery()) {
            ModalResult = mrNone;
            continue;
        }
        TCloseAction action = TCloseAction::caHide;
        DoClose(action);
        if (action == TCloseAction::caNone) {
            ModalResult = mrNone;
            continue;
        }
        // Read before Hide, so an OnHide handler that changes ModalResult does not change what is
        // returned.
        TModalResult result = ModalResult;
        Hide();
        if (action == TCloseAction::caFree) Release();
        return result;
    }
}

bool TCustomForm::CloseQuery() {
    bool canClose = true;
    OnCloseQuery(this, canClose);
    return canClose;
}

// Inside the modal loop Close only sets Cancel; the loop then runs CloseQuery and OnClose itself.
void TCustomForm::Close() {
    if (modal_) {
        ModalResult = mrCancel;
        return;
    }
    if (!CloseQuery()) return;
    TCloseAction action = TCloseAction::caHide;
    DoClose(action);
    switch (action) {
        case TCloseAction::caNone: break;
        case TCloseAction::caHide: Hide(); break;
        case TCloseAction::caMinimize: WindowState = TWindowState::wsMinimized; break;
        case TCloseAction::caFree: Release(); break;
    }
}

// Only posts CM_RELEASE, so the form stays valid until that message is handled.
void TCustomForm::Release() { Application().PostMessage(Handle(), CM_RELEASE); }

// When the last guard ends and a release came in meanwhile, the release is posted again.
TFormBusy::~TFormBusy() {
    if (--form_.busy_ > 0 || !form_.releasePending_) return;
    form_.releasePending_ = false;
    form_.Release();
}

void TCustomForm::WndProc(TMessage& message) {
    switch (message.Msg) {
        case CM_RELEASE:
            // While a guard is alive the release is only remembered; TFormBusy's destructor posts
            // it again.
            if (busy_ > 0) {
                releasePending_ = true;
                return;
            }
            TObject::Free(this);
            return;
        case WM_CLOSE: Close(); return;
        default: TWinControl::WndProc(message);
    }
}

void TCustomForm::SetActiveControl(TWinControl* control) {
    if (control == activeControl_) return;
    if (control && !ContainsControl(control)) throw Exception("Invalid active control");
    if (Visible() && control && control->CanFocus())
        FocusControl(control);
    else
        activeControl_ = control;
}

void TCustomForm::FocusControl(TWinControl* control) {
    if (IsDestroying()) return;
    // Counted before the comparison, so that a handler sending the focus back to the control
    // being left still stops the move in progress.
    const int myCount = ++focusCount_;
    // Nothing to do when the control is already both active and focused.
    if (control == activeControl_ && control == focusedControl_) return;
    TWinControl* const previous = focusedControl_;
    // The new control is the active one from the start, so that the exit handlers of the old one
    // know where the focus is going (a move onto Cancel skips the field checks).
    activeControl_ = control;
    // With no focused control the walk starts at the form, so no exit events are raised.
    TWinControl* from = focusedControl_ ? focusedControl_ : this;
    // Exit events from the old control up to the first parent that also holds the new one.
    while (from && from != this && !from->ContainsControl(control)) {
        focusedControl_ = from;
        from->DoExit();
        if (focusCount_ != myCount) return;  // a handler moved the focus elsewhere
        from = from->Parent();
    }
    // Enter events from below that parent down to the new control.
    TWinControl* at = from ? from : this;
    while (control && at != control) {
        TWinControl* next = control;
        while (next->Parent() && next->Parent() != at) next = next->Parent();
        at = next;
        focusedControl_ = at;
        at->DoEnter();
        if (focusCount_ != myCount) return;
    }
    focusedControl_ = control;
    // Raised only when the focus really changed, not when a move ends on the control it left.
    if (previous != control) FocusChanged(previous, control);
}

// key is tested again after each KeyDown, so a handler that clears it stops the rest; Tab moves
// forward, Shift+Tab backwards, and Return or Escape go to the dialog buttons.
void TCustomForm::PressKey(std::uint16_t key, TShiftState shift) {
    if (KeyPreview) KeyDown(key, shift);
    if (key && activeControl_ && activeControl_ != this) activeControl_->KeyDown(key, shift);
    if (!key) return;
    if (key == VK_TAB) {
        SelectNext(activeControl_, !(shift & ssShift), true);
    } else if (key == VK_RETURN || key == VK_ESCAPE) {
        ClickDialogButton(*this, key);
    }
}

// Unlike PressKey, it also types the character, but only when no dialog button took Return or
// Escape.
void TCustomForm::Keystroke(std::uint16_t key, TShiftState shift, char ch) {
    if (KeyPreview) KeyDown(key, shift);
    if (key && activeControl_ && activeControl_ != this) activeControl_->KeyDown(key, shift);
    if (!key) return;
    if (key == VK_TAB) {
        SelectNext(activeControl_, !(shift & ssShift), true);
        return;
    }
    if ((key == VK_RETURN || key == VK_ESCAPE) && ClickDialogButton(*this, key)) return;
    if (ch) TypeChar(ch);
}

void TCustomForm::TypeChar(char ch) {
    if (KeyPreview) KeyPress(ch);
    if (ch && activeControl_ && activeControl_ != this) activeControl_->KeyPress(ch);
}

// Clears the active and the focused control when the removed control is or contains them.
void TCustomForm::ControlRemoved(TWinControl* control) {
    if (activeControl_ && control->ContainsControl(activeControl_)) activeControl_ = nullptr;
    if (focusedControl_ && control->ContainsControl(focusedControl_)) focusedControl_ = nullptr;
}

void TCustomForm::Notification(TComponent* component, TOperation operation) {
    TWinControl::Notification(component, operation);
    // A destroyed component can no longer be the active or focused control.
    if (operation == TOperation::opRemove && component == activeControl_) activeControl_ = nullptr;
    if (operation == TOperation::opRemove && component == focusedControl_) focusedControl_ = nullptr;
}

const ClassInfo& TForm::StaticClass() {
    static const ClassInfo info = [] {
        ClassInfo c("TForm", &TCustomForm::StaticClass());
        c.Creatable<TForm>();
        return c;
    }();
    return info;
}

}  // namespace znp
