// The small-dialog base and the registration of its stored form (ZNDialog.form).
#include "forms/options/ZNDialog.h"

#include "runtime/LanguageController.h"
#include "platform/FormReader.h"
#include "platform/Grids.h"
#include "platform/StdCtrls.h"
#include "runtime/CodeConverter.h"

KV_STORED_FORM(ZNDialog)

namespace znp {

namespace {
// Messages a control sends with itself in LParam to ask for the F2, F3 or F4 operation; WndProc
// maps each one to its Key method.
constexpr std::uint32_t kKeyF2Message = WM_USER + 10, kKeyF3Message = WM_USER + 11, kKeyF4Message = WM_USER + 12;

// Memos and string grids use Enter themselves, for a new line or a cell edit, so FormKeyDown and
// FormKeyPress leave Enter to them instead of moving the focus.
bool TakesReturn(const TControl* control) {
    return dynamic_cast<const TMemo*>(control) || dynamic_cast<const TStringGrid*>(control);
}
}  // namespace

// Built once on first use, the record names the parent class and publishes the four handlers under
// the names the stored form binds its events to.
const ClassInfo& TfrmZNDialog::StaticClass() {
    static const ClassInfo info = [] {
        ClassInfo c("TfrmZNDialog", &TZNForm::StaticClass());
        c.Creatable<TfrmZNDialog>();
        c.Method("FormCreate", &TfrmZNDialog::FormCreate);
        c.Method("FormShow", &TfrmZNDialog::FormShow);
        c.Method("FormKeyDown", &TfrmZNDialog::FormKeyDown);
        c.Method("FormKeyPress", &TfrmZNDialog::FormKeyPress);
        return c;
    }();
    return info;
}

// Copies the owner's three code pages, its two conversion kinds, its design type and its language
// package; with no owner, or an owner that is no TZNForm, the dialog keeps its own settings.
void TakeOwnerCodePages(TZNForm& dialog) {
    auto* owner = dynamic_cast<TZNForm*>(dialog.Owner());
    if (!owner) return;
    const TCodeConverter& from = *owner->ZnConverter;
    dialog.ZnConverter->Configure(from.SystemCodePage(), from.UICodePage(), from.DBCodePage(), from.UIConvertKind(),
                                  from.DBConvertKind());
    dialog.LangController->DesignType = owner->LangController->DesignType;
    dialog.LangController->SetLangPackageName(owner->LangController->LangPackageName());
}

void TfrmZNDialog::FormCreate(TObject* sender) {
    TZNForm::FormCreate(sender);
    // The caption is taken only from an owner that is a TCustomForm.
    if (auto* owner = dynamic_cast<TCustomForm*>(Owner())) SetCaption(owner->Caption());
    // Must come before ConvertUI, or the texts would be converted with the dialog's own code pages
    // instead of the owner's.
    TakeOwnerCodePages(*this);
    ConvertUI();
}

void TfrmZNDialog::FormShow(TObject* sender) {
    // The kit has no data-aware lookup combo boxes whose shown text would need cutting at a tab.
    TZNForm::FormShow(sender);
}

// A null control, one without a window, or one that cannot take the focus (for example hidden or
// disabled) is left alone.
void TfrmZNDialog::FocusIfPossible(TControl* control) {
    auto* windowed = dynamic_cast<TWinControl*>(control);
    if (!windowed || !windowed->CanFocus()) return;
    if (TCustomForm* form = GetParentForm(windowed)) form->FocusControl(windowed);
}

void TfrmZNDialog::KeyF2(std::uint16_t, TControl* control) { FocusIfPossible(control); }
void TfrmZNDialog::KeyF3(std::uint16_t, TControl* control) { FocusIfPossible(control); }
void TfrmZNDialog::KeyF4(std::uint16_t, TControl* control) { FocusIfPossible(control); }

void TfrmZNDialog::FormKeyDown(TObject*, std::uint16_t& key, TShiftState shift) {
    TControl* focused = ActiveControl();
    switch (key) {
        case VK_F2: KeyF2(key, focused); break;
        case VK_F3: KeyF3(key, focused); break;
        case VK_F4: KeyF4(key, focused); break;
        case VK_RETURN:
            // Shift+Enter, Enter with nothing focused, and Enter in a memo or grid all pass
            // through unchanged.
            if (shift || !focused || TakesReturn(focused)) return;
            SelectNext(ActiveControl(), true, true);
            // Clearing the key stops Enter from being handled any further once the focus has moved
            // on.
            key = 0;
            break;
        default: break;
    }
}

void TfrmZNDialog::FormKeyPress(TObject*, char& key) {
    // The Enter that moved the focus is not typed into the next control.
    if (key == '\r' && !TakesReturn(ActiveControl())) key = 0;
}

void TfrmZNDialog::WndProc(TMessage& message) {
    auto* control = reinterpret_cast<TControl*>(message.LParam);
    switch (message.Msg) {
        case kKeyF2Message: KeyF2(VK_F2, control); return;
        case kKeyF3Message: KeyF3(VK_F3, control); return;
        case kKeyF4Message: KeyF4(VK_F4, control); return;
        // Every other message goes to the base, so only the three custom messages read LParam as a
        // control.
        default: TZNForm::WndProc(message);
    }
}

void RegisterZNDialogClasses() {
    RegisterClass(TfrmZNDialog::StaticClass());
    RegisterFormResource("TfrmZNDialog", std::string(storedforms::ZNDialog()));
}

}  // namespace znp
