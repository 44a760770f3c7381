// TfrmGeneCondition: the dialog of saving a condition scheme. It asks for the scheme's name,
// lets the user give each date condition of the owning form a date environment (the date rule
// by which the saved date is moved from the date shown) and asks before a scheme of the same name
// is replaced.
//
// The rules of the date-rule editor are those of the dynamic date fields (DateRuleEditor.h); the
// entries live in the owner's DateEnvironment, item i of cbodatecondition belonging to entry i.
#pragma once

#include <string>

#include "Kvtr42C/Variant.h"
#include "controls/ZNForm.h"
#include "forms/options/DateRuleEditor.h"

namespace znp {

class TfrmBaseGene;
class TEdit;
class TDBLabel;
class TGroupBox;
class TComboBox;
class TPanel;
class TButton;

class TfrmGeneCondition : public TZNForm {
public:
    ZNP_DECLARE_CLASS()
    using TZNForm::TZNForm;

#define KV_GENECONDITION_CONTROLS(X)                                                               \
    X(TEdit, edConName)                                                                            \
    X(TDBLabel, lblCondition)                                                                      \
    X(TGroupBox, gbDateFields)                                                                     \
    X(TComboBox, cbodatecondition)                                                                 \
    X(TPanel, pnEdit)                                                                              \
    X(TPanel, pnSp)                                                                                \
    X(TButton, btnOk)                                                                              \
    X(TButton, btnCancel)
    KV_GENECONDITION_CONTROLS(ZNP_DECLARE_CONTROL)

    // The form that opened the dialog; its DateEnvironment receives the entries.
    TfrmBaseGene* OwnerForm = nullptr;
    // The owner's date-field list as passed in, and how many names at its end are not offered.
    std::string DateFieldList;
    int TrailingCount = 0;
    // The user agreed to replace the existing scheme of the name.
    bool Overwrite = false;
    // The single and range editors with their rules (EditorEntered among them).
#define KV_GENECONDITION_EDITOR_CONTROLS(X)                                                        \
    X(pnEdit, SinglePanel) X(pnSp, RangePanel)                                                     \
    X(edSetDate, Single.Moves) X(seSetDay1, Single.N) X(cboSetDay1, Single.Unit)                   \
    X(cboSetDay2, Single.Anchor) X(seSetDay2, Single.M)                                            \
    X(spDate_B, Begin.Moves) X(seSetDay_B1, Begin.N) X(cboSetDay_B1, Begin.Unit)                   \
    X(cboSetDay_B2, Begin.Anchor) X(seSetDay_B2, Begin.M)                                          \
    X(spDate_E, End.Moves) X(seSetDay_E1, End.N) X(cboSetDay_E1, End.Unit)                         \
    X(cboSetDay_E2, End.Anchor) X(seSetDay_E2, End.M)
    TDateRuleEditor Editor;

    // Builds the items of cbodatecondition and the owner's DateEnvironment, one entry per offered
    // date condition, every entry unticked.
    void SetDateEnv();
    // Writes the editor back into the owner's entry of the selected item.
    void StoreDateEnv();

    // --- Published event handlers ---------------------------------------------------------------
    void cbodateconditionChange(TObject* sender);
    void btnOkClick(TObject* sender);
    void FormKeyPress(TObject* sender, char& key);
    void edSetDateClick(TObject* sender);
    void spDate_BClick(TObject* sender) { edSetDateClick(sender); }
    void spDate_EClick(TObject* sender) { edSetDateClick(sender); }
    void cboSetDay2Change(TObject* sender);
    void cboSetDay_B2Change(TObject* sender) { cboSetDay2Change(sender); }
    void cboSetDay_E2Change(TObject* sender) { cboSetDay2Change(sender); }
    void seSetDay1Change(TObject* sender);
    void cboSetDay1Change(TObject* sender) { seSetDay1Change(sender); }
    void seSetDay_B1Change(TObject* sender) { seSetDay1Change(sender); }
    void seSetDay1Enter(TObject* sender);
    void seSetDay_B1Enter(TObject* sender) { seSetDay1Enter(sender); }
    void seSetDay1Exit(TObject* sender);
    void seSetDay_B1Exit(TObject* sender) { seSetDay1Exit(sender); }

protected:

private:
    // A language text of the dialog (section "TfrmGeneCondition").
    std::string LangText(const std::string& key, const std::string& defaultText);
    // The item text of a single-line date edit that is no condition of the owner.
    std::string LooseEditCaption(TComponent& edit) const;
};

// Shows the scheme dialog for Owner modally and frees it: [name (untrimmed), the date-field list
// as passed in, overwrite]; three empty texts when the user cancelled.
Variant ShowSchemeDialog(const std::string& dateFields, TfrmBaseGene* owner, int trailingCount);

void RegisterGeneConditionClasses();

}  // namespace znp
