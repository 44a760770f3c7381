// TfrmZNDialog: the base of the small modal dialogs a condition form opens. It takes its caption
// and its code-page settings from the form that owns it, sends F2, F3 and F4 (typed, or asked for
// by a control with the quick-pick messages) to three operations a dialog overrides, and moves
// on with Enter as the condition forms do.
#pragma once

#include <cstdint>

#include "controls/ZNForm.h"

namespace znp {

class TfrmZNDialog : public TZNForm {
public:
    ZNP_DECLARE_CLASS()
    using TZNForm::TZNForm;

    // The three key operations, in this order. By default each focuses Control when it can
    // take the focus.
    virtual void KeyF2(std::uint16_t key, TControl* control);
    virtual void KeyF3(std::uint16_t key, TControl* control);
    virtual void KeyF4(std::uint16_t key, TControl* control);

    // WM_USER+10, +11 and +12 with a control in LParam: KeyF2, KeyF3 and KeyF4 with F2, F3, F4.
    void WndProc(TMessage& message) override;

    void FormCreate(TObject* sender);
    void FormShow(TObject* sender);
    void FormKeyDown(TObject* sender, std::uint16_t& key, TShiftState shift);
    void FormKeyPress(TObject* sender, char& key);

protected:
    static void FocusIfPossible(TControl* control);
};

// The owner's converter settings given to a dialog's converter, so a dialog shows its texts in
// the code page of the form that opened it.
void TakeOwnerCodePages(TZNForm& dialog);

void RegisterZNDialogClasses();

}  // namespace znp
