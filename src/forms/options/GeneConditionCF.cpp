// The scheme dialog (GeneConditionCF.form): the name checks, the date environment of the owner's
// date conditions, and the registration of its stored form.
#include "forms/options/GeneConditionCF.h"

#include <algorithm>

#include "controls/BitCheckBox.h"
#include "controls/DBLabel.h"
#include "controls/SelectPnl.h"
#include "runtime/LanguageController.h"
#include "forms/base/BaseGene.h"
#include "platform/ComboBox.h"
#include "platform/ExtCtrls.h"
#include "platform/FormReader.h"
#include "platform/Spin.h"
#include "platform/StdButtons.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "runtime/CodeConverter.h"
#include "runtime/LibStrs.h"

// The stored form GeneConditionCF, which RegisterGeneConditionClasses reads back through
// storedforms::GeneConditionCF() when it registers the dialog's form resource.
KV_STORED_FORM(GeneConditionCF)

namespace znp {

namespace {

// The language section that LangText looks the dialog's texts up in.
const char* const kSection = "TfrmGeneCondition";

// Memos derive from TCustomEdit but hold more than one line, so they are excluded; a null
// component gives false, which lets SetDateEnv skip names FindComponent did not find.
bool IsSingleLineEdit(const TComponent* component) {
    return dynamic_cast<const TCustomEdit*>(component) && !dynamic_cast<const TMemo*>(component);
}

}  // namespace

// Built once, on the first call. It registers the dialog as creatable under TZNForm, publishes the
// declared controls, and binds each editor slot to the stored form's component of that name. It
// also publishes the handlers by name so the stored form's events can find them; several names
// lead to the same shared handler.
const ClassInfo& TfrmGeneCondition::StaticClass() {
    static const ClassInfo info = [] {
        ClassInfo c("TfrmGeneCondition", &TZNForm::StaticClass());
        c.Creatable<TfrmGeneCondition>();
        using Self = TfrmGeneCondition;
        KV_GENECONDITION_CONTROLS(ZNP_PUBLISH_CONTROL)
#define KV_PUBLISH_EDITOR(name, slot) c.ComponentSlot<Self>(#name, [](Self& f) -> auto& { return f.Editor.slot; });
        KV_GENECONDITION_EDITOR_CONTROLS(KV_PUBLISH_EDITOR)
#undef KV_PUBLISH_EDITOR
        c.Method("SetDateEnv", &TfrmGeneCondition::SetDateEnv);
        c.Method("cbodateconditionChange", &TfrmGeneCondition::cbodateconditionChange);
        c.Method("btnOkClick", &TfrmGeneCondition::btnOkClick);
        c.Method("FormKeyPress", &TfrmGeneCondition::FormKeyPress);
        c.Method("edSetDateClick", &TfrmGeneCondition::edSetDateClick);
        c.Method("spDate_BClick", &TfrmGeneCondition::spDate_BClick);
        c.Method("spDate_EClick", &TfrmGeneCondition::spDate_EClick);
        c.Method("cboSetDay2Change", &TfrmGeneCondition::cboSetDay2Change);
        c.Method("cboSetDay_B2Change", &TfrmGeneCondition::cboSetDay_B2Change);
        c.Method("cboSetDay_E2Change", &TfrmGeneCondition::cboSetDay_E2Change);
        c.Method("seSetDay1Change", &TfrmGeneCondition::seSetDay1Change);
        c.Method("cboSetDay1Change", &TfrmGeneCondition::cboSetDay1Change);
        c.Method("seSetDay_B1Change", &TfrmGeneCondition::seSetDay_B1Change);
        c.Method("seSetDay1Enter", &TfrmGeneCondition::seSetDay1Enter);
        c.Method("seSetDay_B1Enter", &TfrmGeneCondition::seSetDay_B1Enter);
        c.Method("seSetDay1Exit", &TfrmGeneCondition::seSetDay1Exit);
        c.Method("seSetDay_B1Exit", &TfrmGeneCondition::seSetDay_B1Exit);
        return c;
    }();
    return info;
}

// GetLangText fills the text from the dialog's section and falls back to defaultText.
std::string TfrmGeneCondition::LangText(const std::string& key, const std::string& defaultText) {
    std::string text;
    GetLangText(kSection, key, text, true, defaultText);
    return text;
}

// --- The date environment --------------------------------------------------------------------------

std::string TfrmGeneCondition::LooseEditCaption(TComponent& edit) const {
    // An empty caption would give an item the user cannot tell apart: the label or name then.
    if (HasPropByName(&edit, "Caption"))
        if (std::string caption = GetStrPropByName(&edit, "Caption"); !caption.empty()) return caption;
    // The first TDBLabel in the owner's component order whose focus control is this edit gives the
    // caption.
    for (TComponent* component : OwnerForm->OwnedComponents())
        if (auto* label = dynamic_cast<TDBLabel*>(component); label && label->GetFocusControl() == &edit)
            return label->Caption();
    return edit.Name();
}

// Resetting the combos first means each entry NewEntry builds below starts at the first unit and
// anchor index. Clearing EditorEntered keeps the loads below from writing back.
void TfrmGeneCondition::SetDateEnv() {
    Editor.EditorEntered = false;
    Editor.ResetCombos();
    cbodatecondition->Items()->Clear();
    if (!OwnerForm) return;
    // The environment is created on first use and cleared on every call, so entries left from an
    // earlier show of the dialog are dropped.
    if (!OwnerForm->Scheme.DateEnvironment) OwnerForm->Scheme.DateEnvironment = std::make_unique<TStringList>();
    TStringList& environment = *OwnerForm->Scheme.DateEnvironment;
    environment.Clear();
    try {
        // Example: ConditionCount 10 and ReservedCount 3 give elements 1 ... 10, of which only the
        // first 7 are filled and searched; a negative count gives an array with no elements.
        const int count = std::max(OwnerForm->Conditions.ConditionCount, 0);
        const int own = OwnerForm->Conditions.ConditionCount - OwnerForm->Conditions.ReservedCount;
        // Slots that are not filled stay Null, and ConditionCaptionOf skips them.
        Variant texts = Variant::Array(1, count);
        for (int i = 1; i <= count; ++i) texts[i] = Variant::Null();
        if (own > 0) OwnerForm->GetConditionTexts(texts, own);
        // A TSelectPanel becomes a range entry captioned by the panel. A single-line edit becomes
        // a single entry, captioned by its condition text or else by LooseEditCaption. Any other
        // component, or a name not found, is skipped.
        for (const std::string& name : OfferedDateFields(DateFieldList, TrailingCount)) {
            TComponent* component = OwnerForm->FindComponent(name);
            std::string item;
            bool range = false;
            if (auto* panel = dynamic_cast<TSelectPanel*>(component)) {
                item = panel->Caption();
                range = true;
            } else if (IsSingleLineEdit(component)) {
                if (!ConditionCaptionOf(texts, own, name, item)) item = LooseEditCaption(*component);
            } else {
                continue;
            }
            // Item and entry together, so that item i stays with entry i whatever fails later.
            const std::string entry = Editor.NewEntry(range, component->Name());
            cbodatecondition->Items()->Add(item);
            environment.Add(entry);
        }
        // With no offered field the date group is disabled and the combo stays empty.
        if (environment.Count() == 0) {
            gbDateFields->SetEnabled(false);
            return;
        }
        // The change handler is called directly so that entry 0 is loaded into the editor at once.
        cbodatecondition->SetItemIndex(0);
        cbodateconditionChange(cbodatecondition);
        gbDateFields->SetEnabled(true);
    } catch (const std::exception& e) {
        OwnerForm->RecordError(e.what());
        if (cbodatecondition->Items()->Count() > 0) cbodatecondition->SetItemIndex(0);
    }
}

// An index of -1, or one past the environment, does nothing.
void TfrmGeneCondition::cbodateconditionChange(TObject*) {
    Editor.EditorEntered = false;
    const int index = cbodatecondition->ItemIndex();
    if (!OwnerForm || !OwnerForm->Scheme.DateEnvironment || index < 0 || index >= OwnerForm->Scheme.DateEnvironment->Count())
        return;
    try {
        Editor.Load((*OwnerForm->Scheme.DateEnvironment)[index]);
        // Writing back straight after a load stores the entry in the form Rebuilt gives it. If
        // Load raised, this is skipped and the stored entry stays as it was.
        StoreDateEnv();
    } catch (const std::exception& e) {
        // The editor shows what could be loaded.
        OwnerForm->RecordError(e.what());
    }
}

// Entry i is replaced by its own rebuilt form, under the same index guard as the change handler.
void TfrmGeneCondition::StoreDateEnv() {
    const int index = cbodatecondition->ItemIndex();
    if (!OwnerForm || !OwnerForm->Scheme.DateEnvironment || index < 0 || index >= OwnerForm->Scheme.DateEnvironment->Count())
        return;
    TStringList& environment = *OwnerForm->Scheme.DateEnvironment;
    environment.Put(index, Editor.Rebuilt(environment[index]));
}

// Clicks raised while an entry is loaded are held back, so a click that arrives is the user's.
void TfrmGeneCondition::edSetDateClick(TObject* sender) {
    // The tick handlers of all three rows land here, and TickClicked decides whether to write
    // back.
    if (Editor.TickClicked(sender)) StoreDateEnv();
}

void TfrmGeneCondition::cboSetDay2Change(TObject* sender) {
    if (Editor.AnchorChanged(sender)) StoreDateEnv();
}

// N and unit changes land here and write back only after the user has entered the editor.
void TfrmGeneCondition::seSetDay1Change(TObject*) {
    if (Editor.ValueChanged()) StoreDateEnv();
}

void TfrmGeneCondition::seSetDay1Enter(TObject*) { Editor.Entered(); }

// Left normalises spin edits and ignores any other sender.
void TfrmGeneCondition::seSetDay1Exit(TObject* sender) { TDateRuleEditor::Left(sender); }

// --- The name --------------------------------------------------------------------------------------

void TfrmGeneCondition::btnOkClick(TObject*) {
    // The name stays untrimmed: only its trimmed emptiness is checked, and ShowSchemeDialog
    // returns it as it was typed.
    const std::string name = edConName->Text();
    // A refusal shows the error and returns focus to the name, leaving ModalResult unset so the
    // dialog stays open.
    auto refuse = [this](const std::string& text) {
        ShowMessageBox(text, TMsgDlgType::mtError, mbOK);
        if (edConName->CanFocus()) edConName->SetFocus();
    };
    if (Trim(name).empty()) return refuse(LangText("sEmptyProjName", "方案名不可空白!"));
    // Without an owner the dialog neither checks the name further nor closes.
    if (!OwnerForm) return;
    // What the scheme list refuses for a rename is refused here too: the name could not be renamed
    // back, or would reach the server as another name.
    if (const TSchemePane::TNameFault* fault = OwnerForm->SchemePane.NameFault(name))
        return refuse(OwnerForm->SchemePane.Text(fault->Key, fault->DefaultText));
    // The key is name, user and program; a true answer from the server query with it is taken to
    // mean a scheme of this name exists.
    Variant found;
    const Variant key =
        Variant::ArrayOf({Variant(name), Variant(OwnerForm->Session.UserId), Variant(OwnerForm->Program.ProgramId)});
    if (OwnerForm->QueryServer("GENES", "01", false, found, key)) {
        const std::string question = LangText("sReplaceProj", "此方案名已存在！是否将原来的方案替换为此方案?");
        // Declining keeps the dialog open and Overwrite unchanged.
        if (ShowMessageBox(question, TMsgDlgType::mtConfirmation, mbOKCancel) != mrOk) {
            if (edConName->CanFocus()) edConName->SetFocus();
            return;
        }
        Overwrite = true;
    }
    // Reached only after every check passed; setting ModalResult ends the modal show with mrOk.
    ModalResult = mrOk;
}

// Enter moves the focus to the next control, and the key is zeroed so nothing else acts on it.
// Enter passes through when no control, or the form itself, is active.
void TfrmGeneCondition::FormKeyPress(TObject*, char& key) {
    if (key != '\r') return;
    TWinControl* active = ActiveControl();
    if (!active || active == this) return;
    key = 0;
    SelectNext(active, true, true);
}

// --- Showing the dialog ----------------------------------------------------------------------------

Variant ShowSchemeDialog(const std::string& dateFields, TfrmBaseGene* owner, int trailingCount) {
    // Release frees the dialog on every way out of this function, including an exception from
    // ShowModal.
    auto* dialog = dynamic_cast<TfrmGeneCondition*>(TfrmGeneCondition::StaticClass().Create(owner));
    struct Release {
        TfrmGeneCondition* dialog;
        ~Release() { TObject::Free(dialog); }
    } release{dialog};
    // OwnerForm, DateFieldList and TrailingCount must all be set before SetDateEnv, which reads
    // the owner's conditions and fills its DateEnvironment.
    dialog->OwnerForm = owner;
    if (owner) {
        // The owner's code pages and language settings, so the dialog reads and writes texts as
        // the owner does.
        const TCodeConverter& from = *owner->ZnConverter;
        dialog->ZnConverter->Configure(from.SystemCodePage(), from.UICodePage(), from.DBCodePage(),
                                       from.UIConvertKind(), from.DBConvertKind());
        if (owner->Converted) dialog->ConvertUI();
        dialog->LangController->SetLangPackageName(owner->LangController->LangPackageName());
        dialog->LangController->SetActive(owner->LangController->Active());
        dialog->SetCaption(owner->Caption());
    }
    dialog->DateFieldList = dateFields;
    dialog->TrailingCount = trailingCount;
    dialog->SetDateEnv();
    // Overwrite is reset before showing, and only btnOkClick sets it.
    dialog->Overwrite = false;
    // Example: a cancelled dialog gives ["", "", ""], and an accepted one gives ["Monthly ",
    // "edDate,meStartDate", true] for a name that replaces an existing scheme.
    if (dialog->ShowModal() != mrOk)
        return Variant::ArrayOf({Variant(std::string()), Variant(std::string()), Variant(std::string())});
    const std::string name = dialog->edConName->Text();
    return Variant::ArrayOf({Variant(name), Variant(dateFields), Variant(dialog->Overwrite)});
}

// The class and its stored form are both registered under "TfrmGeneCondition", so the form
// resource goes with the class of the same name.
void RegisterGeneConditionClasses() {
    RegisterClass(TfrmGeneCondition::StaticClass());
    RegisterFormResource("TfrmGeneCondition", std::string(storedforms::GeneConditionCF()));
}

}  // namespace znp
