// The editor of dynamic date entries: one row (tick box, N, unit, anchor, M) for a single date
// and two rows (begin, end) for a date range, each set of rows on a panel of its own.
//
// The scheduling level's "变动字段" group and the date environment dialog of scheme saving edit
// the same entries with the same rules; each publishes its own controls into the slots of one of
// these editors (a list of control name and slot beside the form's control list, so the stored
// form binds them and a missing one fails the form's creation) and keeps its own list of entries.
// The editor holds the rules, never the list: the caller asks for the rebuilt entry and stores it
// where it belongs.
//
// Rules:
//  - Loading an entry shows the matching panel, sets the tick boxes without raising their clicks
//    and applies the row and anchor rules; the fields are read as the entry holds them, so an
//    unreadable unit or anchor raises part-way (the caller ignores the failure).
//  - Row rule: N, unit and anchor are enabled exactly when the row is ticked.
//  - Anchor rule: M is enabled exactly when the row is ticked and the anchor is plus/minus; first
//    and last day take no M.
//  - Writing back keeps the entry's type, control name and kind letter and takes the rows from
//    the editor: tick "Y"/"N", the spin edits' texts, the combo boxes' indexes.
//  - A user's change writes back only after the user entered one of the editors since the last
//    load (EditorEntered); a click on a tick box always does.
//  - Leaving a spin edit turns a text that is no non-zero integer into "0".
#pragma once

#include <string>
#include <vector>

#include "Kvtr42C/Variant.h"

namespace znp {

class TObject;
class TSpinEdit;
class TComboBox;
class TWinControl;

struct TDateRuleRow {
    // The tick box: the kit's bitmap check box or the platform's check box.
    TWinControl* Moves = nullptr;
    TSpinEdit* N = nullptr;
    TComboBox* Unit = nullptr;
    TComboBox* Anchor = nullptr;
    TSpinEdit* M = nullptr;

    bool Holds(const TObject* control) const;
    bool IsTicked() const;
    // Sets the tick without raising the box's click.
    void SetTicked(bool ticked) const;
};

class TDateRuleEditor {
public:
    TWinControl* SinglePanel = nullptr;
    TDateRuleRow Single;
    TWinControl* RangePanel = nullptr;
    TDateRuleRow Begin;
    TDateRuleRow End;
    // The user has entered one of the editors since the last load.
    bool EditorEntered = false;

    // Every unit and anchor combo box to its first item ("周", "加/减").
    void ResetCombos();
    // A new entry of a range ("0") or single ("1") control from the editor's current values,
    // kind letter "D".
    std::string NewEntry(bool range, const std::string& controlName) const;
    // Shows the entry's rows; raises (EConvertError) at a unit or anchor that is no integer.
    void Load(const std::string& entry);
    // The entry with its rows taken from the editor; also shows the matching panel.
    std::string Rebuilt(const std::string& entry);

    // The row a control of the editor belongs to; null for any other control.
    TDateRuleRow* RowOf(const TObject* control);
    void ApplyRowRule(const TDateRuleRow& row) const;
    void ApplyAnchorRule(const TDateRuleRow& row) const;

    // The leaving rule of the editor's spin edits.
    static void NormaliseOnExit(TSpinEdit& spin);

    // The rules behind the editor's event handlers, shared by every form that binds an editor.
    // Each answers whether the handler writes the editor back into its entry.
    //  - a tick box clicked: the row rule; written back when the click came from the box itself;
    bool TickClicked(const TObject* sender);
    //  - an anchor changed: the anchor rule; written back once the user entered the editor;
    bool AnchorChanged(const TObject* sender);
    //  - N, unit or M changed: written back once the user entered the editor.
    bool ValueChanged() const { return EditorEntered; }
    // The user entered one of the editors.
    void Entered() { EditorEntered = true; }
    // The user left a control of the editor: a spin edit's leaving rule.
    static void Left(TObject* sender);

private:
    void ShowPanel(bool range) const;
};

// The names of a comma-separated date-field list (blanks around names dropped), without its last
// Trailing names: the date fields a form offers for date rules.
std::vector<std::string> OfferedDateFields(const std::string& list, int trailing);

// The caption (element 0) of the condition whose text names Name (element 1, without regard to
// case) among elements 1 ... Count of a condition-text array; false when none does.
bool ConditionCaptionOf(const Variant& texts, int count, const std::string& name, std::string& caption);

}  // namespace znp
