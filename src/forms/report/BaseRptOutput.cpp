// How the report comes out: the output kinds, the printed date layout, the layout code, and the
// report level's environment entries (13-14), condition entries (sign-off, footer, date type)
// and scheme keys.
#include "controls/F2Button.h"
#include "controls/BitCheckBox.h"
#include "controls/ZnRadio.h"
#include "platform/SysUtils.h"
#include "Kvtr42C/Protocol.h"
#include "forms/report/BaseRpt.h"
#include "platform/Buttons.h"
#include "platform/ComboBox.h"
#include "platform/StdButtons.h"
#include "platform/StdCtrls.h"
#include "runtime/LibStrs.h"

namespace znp {

// Sets the report level's counts: 14 environment entries and 4 reserved. The default output is a
// report file. The date type combo's index is the format type minus one, which GetConditionValues
// adds back. The form is widened by 80.
void TfrmBaseRpt::InitFormParams() {
    TfrmBaseOpt::InitFormParams();
    Conditions.EnvCount = 14;
    Conditions.ReservedCount = 4;
    SetConditionCount(0);
    // The web path of the design opening switches this to "CR", and back to "R" when the server
    // module raises.
    Program.ProgramKind = std::string("R");  // (a literal assignment trips a false -Wrestrict of GCC 12)
    Output.OutputKinds = 1;
    cboDateType->SetItemIndex(DateFormatType() - 1);
    for (TEdit* line : {edNote1, edNote2, edNote3, edSignIn1, edSignIn2, edSignIn3})
        if (line) line->MaxLength = 255;
    SetWidth(Width() + 80);
}

// Trimming comes before the cut, so padding never uses up the 10 characters: " ab-12345678xyz "
// becomes "AB-1234567".
void TfrmBaseRpt::SetFormatCode(const std::string& code) {
    std::string text = Trim(UpperCase(code));
    if (text.size() > 10) text.resize(10);
    Output.FormatCode = text;
}

// View, HTML and direct print add 1, 2 and 4, so view together with direct print gives 5.
void TfrmBaseRpt::chkViewClick(TObject*) {
    int kinds = 0;
    if (chkView->Checked()) kinds |= 1;
    if (chkHTML->Checked()) kinds |= 2;
    if (chkDirectPrint->Checked()) kinds |= 4;
    if (kinds == 0) {
        // The boxes stay as the user left them; the request keeps the last valid choice.
        ShowMessageFmt("I", "000005", 0, {""});
        return;
    }
    Output.OutputKinds = static_cast<std::uint8_t>(kinds);
}

// An output box is clicked only when its tick differs from the value, so chkViewClick recomputes
// the kinds. A value equal to the tick ends here with no change. Every other component goes to the
// base level.
void TfrmBaseRpt::PutPassedValue(TComponent* component, const Variant& value) {
    for (TBitCheckBox* box : {chkView, chkHTML, chkDirectPrint}) {
        if (!box || component != box) continue;
        if (value.AsBoolean() != box->Checked()) box->Click();
        return;
    }
    TfrmBaseOpt::PutPassedValue(component, value);
}

void TfrmBaseRpt::ResetOptions() {
    TfrmBaseOpt::ResetOptions();
    chkDirectPrint->SetChecked(false);
}

// Nothing is written when the base entries fail. The kinds are masked to their three bits and
// written with the layout code as the entries kOutputKinds through kFormatCode. An exception is
// recorded and turned into false.
bool TfrmBaseRpt::GetEnvironment(Variant& env, int count) {
    if (!TfrmBaseOpt::GetEnvironment(env, count)) return false;
    try {
        using protocol::Environment;
        Environment entries;
        entries.OutputKinds = Output.OutputKinds & 7;
        entries.FormatCode = Output.FormatCode;
        entries.WriteTo(env, Environment::kOutputKinds, Environment::kFormatCode);
        return true;
    } catch (const std::exception& e) {
        RecordError(e.what());
        return false;
    }
}

// The three entries after count must keep the same order as in GetConditionValues: sign-off,
// footer, date type. Each holds a caption and a control name.
bool TfrmBaseRpt::GetConditionTexts(Variant& texts, int count) {
    if (!TfrmBaseOpt::GetConditionTexts(texts, count)) return false;
    try {
        texts[count + 1] = Variant::ArrayOf({Variant(grpSignIn->Caption()), Variant("grpSignIn")});
        texts[count + 2] = Variant::ArrayOf({Variant(grpNote->Caption()), Variant("grpNote")});
        texts[count + 3] = Variant::ArrayOf({Variant(lblDateType->Caption()), Variant("cboDateType")});
        return true;
    } catch (const std::exception& e) {
        RecordError(e.what());
        return false;
    }
}

Variant TfrmBaseRpt::TextSetValue(TBitCheckBox* everyPage, TEdit* number, TEdit* const (&lines)[3]) {
    return Variant::ArrayOf({Variant(everyPage->Caption()), Variant(everyPage->Checked()), Variant(number->Text()),
                             Variant(lines[0]->Text()), Variant(lines[1]->Text()), Variant(lines[2]->Text())});
}

bool TfrmBaseRpt::GetConditionValues(Variant& values, int count) {
    if (!TfrmBaseOpt::GetConditionValues(values, count)) return false;
    try {
        TEdit* const signIn[3] = {edSignIn1, edSignIn2, edSignIn3};
        TEdit* const note[3] = {edNote1, edNote2, edNote3};
        values[count + 1] = TextSetValue(chkSignInEPPrint, edSignInID, signIn);
        values[count + 2] = TextSetValue(chkNoteEPPrint, edNoteID, note);
        // Stored 1-based, undoing the minus one in InitFormParams, so the first item gives 1.
        values[count + 3] = Variant::ArrayOf({Variant(cboDateType->ItemIndex() + 1), Variant(cboDateType->Text())});
        return true;
    } catch (const std::exception& e) {
        RecordError(e.what());
        return false;
    }
}

// Adds a key for each direct child of the two groups: edits as "name.text;" and check boxes as
// "name.checked;", in child order, for example "edNoteID.text;" or "chkNoteEPPrint.checked;".
// Other controls add nothing.
void TfrmBaseRpt::BuildSchemeKeys() {
    TfrmBaseOpt::BuildSchemeKeys();
    for (TGroupBox* group : {grpNote, grpSignIn}) {
        if (!group) continue;
        for (TControl* control : group->ChildControls()) {
            if (dynamic_cast<TCustomEdit*>(control))
                Scheme.SchemeKeys += control->Name() + ".text;";
            else if (dynamic_cast<TBitCheckBox*>(control) || dynamic_cast<TCheckBox*>(control))
                Scheme.SchemeKeys += control->Name() + ".checked;";
        }
    }
}

}  // namespace znp
