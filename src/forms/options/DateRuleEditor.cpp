/*
 * Implements the shared date-rule editor, which moves dynamic date entries between their
 * DynamicDateEntry text and the rows' controls and applies the row and anchor enabling rules. A
 * caller loads an entry with Load and routes each control event to TickClicked, AnchorChanged,
 * ValueChanged, Entered or Left. When one of those answers true, the caller asks Rebuilt for the
 * entry and stores it itself, because the editor keeps no list. Two free helpers choose which date
 * fields a form offers and find a condition's caption by its field name.
 */
#include "forms/options/DateRuleEditor.h"

#include <utility>

#include "controls/BitCheckBox.h"

#include "platform/ComboBox.h"
#include "platform/NumberText.h"
#include "platform/Spin.h"
#include "platform/StdButtons.h"
#include "platform/SysUtils.h"
#include "runtime/DateRule.h"
#include "runtime/LibStrs.h"

namespace znp {

namespace {

// Parses a stored unit or anchor index after trimming blanks; any other text raises EConvertError,
// and that is how Load stops part-way on a bad entry.
int IndexOf(const std::string& field) {
    int value = 0;
    if (!TryTextToInt(Trim(field), value)) throw EConvertError("'" + field + "' is not a valid integer value");
    return value;
}

// Turns one row of controls into its entry form: the tick as "Y"/"N", the spin edits' texts as
// they stand (not checked), and the combo indexes as decimal text.
DateShiftRow ReadRow(const TDateRuleRow& row) {
    DateShiftRow shift;
    shift.Moves = row.IsTicked() ? "Y" : "N";
    shift.N = row.N->Text();
    shift.Unit = std::to_string(row.Unit->ItemIndex());
    shift.Anchor = std::to_string(row.Anchor->ItemIndex());
    shift.M = row.M->Text();
    return shift;
}

}  // namespace

bool TDateRuleRow::Holds(const TObject* control) const {
    return control && (control == Moves || control == N || control == Unit || control == Anchor || control == M);
}

// The kit's box is tried first, then the platform's; any other control in Moves counts as
// unticked.
bool TDateRuleRow::IsTicked() const {
    if (auto* kit = dynamic_cast<const TBitCheckBox*>(Moves)) return kit->Checked();
    if (auto* box = dynamic_cast<const TCheckBox*>(Moves)) return box->Checked();
    return false;
}

// Loading is no click of the user: the box's click must not write back half a load. (The kit's
// box raises its click only for the user's click; the platform's for every change.)
void TDateRuleRow::SetTicked(bool ticked) const {
    if (auto* kit = dynamic_cast<TBitCheckBox*>(Moves)) {
        kit->SetChecked(ticked);
    } else if (auto* box = dynamic_cast<TCheckBox*>(Moves)) {
        box->DisableClicks();
        box->SetChecked(ticked);
        box->EnableClicks();
    }
}

void TDateRuleEditor::ResetCombos() {
    for (TDateRuleRow* row : {&Single, &Begin, &End})
        for (TComboBox* combo : {row->Unit, row->Anchor})
            combo->SetItemIndex(0);
}

// A range entry takes its Begin and End from the Begin and End rows; a single entry takes only the
// Single row, stored as its Begin.
std::string TDateRuleEditor::NewEntry(bool range, const std::string& controlName) const {
    DynamicDateEntry entry;
    entry.Type = range ? "0" : "1";
    entry.ControlName = controlName;
    entry.Begin = ReadRow(range ? Begin : Single);
    if (range) entry.End = ReadRow(End);
    entry.KindLetter = "D";
    return entry.ToText();
}

// EditorEntered is cleared first, so the change events raised by setting texts and indexes below
// are not written back until the user enters a control again.
void TDateRuleEditor::Load(const std::string& text) {
    EditorEntered = false;
    const DynamicDateEntry entry = DynamicDateEntry::Parse(text);
    ShowPanel(entry.IsRange());
    // The tick is set before ApplyRowRule so the enabling follows the loaded tick, and
    // ApplyAnchorRule runs again after the anchor index is set, because ApplyRowRule ran while the
    // old anchor was still shown.
    auto loadRow = [this](const TDateRuleRow& row, const DateShiftRow& shift) {
        row.SetTicked(shift.IsTicked());
        ApplyRowRule(row);
        row.N->SetText(shift.N);
        row.Unit->SetItemIndex(IndexOf(shift.Unit));
        row.Anchor->SetItemIndex(IndexOf(shift.Anchor));
        row.M->SetText(shift.M);
        ApplyAnchorRule(row);
    };
    if (entry.IsRange()) {
        loadRow(Begin, entry.Begin);
        loadRow(End, entry.End);
    } else {
        loadRow(Single, entry.Begin);
    }
}

// The entry's own type decides which rows are read; the panel is then switched to match, whatever
// was visible before.
std::string TDateRuleEditor::Rebuilt(const std::string& text) {
    DynamicDateEntry entry = DynamicDateEntry::Parse(text);
    entry.ConditionIndex.clear();
    if (entry.IsRange()) {
        entry.Begin = ReadRow(Begin);
        entry.End = ReadRow(End);
    } else {
        entry.Begin = ReadRow(Single);
    }
    ShowPanel(entry.IsRange());
    return entry.ToText();
}

// Single, Begin and End are searched in that order, and the first row holding the control wins.
TDateRuleRow* TDateRuleEditor::RowOf(const TObject* control) {
    for (TDateRuleRow* row : {&Single, &Begin, &End})
        if (row->Holds(control)) return row;
    return nullptr;
}

void TDateRuleEditor::ApplyRowRule(const TDateRuleRow& row) const {
    const bool ticked = row.IsTicked();
    row.N->SetEnabled(ticked);
    row.Unit->SetEnabled(ticked);
    row.Anchor->SetEnabled(ticked);
    ApplyAnchorRule(row);
}

void TDateRuleEditor::ApplyAnchorRule(const TDateRuleRow& row) const {
    const bool ticked = row.IsTicked();
    row.M->SetEnabled(ticked && row.Anchor->ItemIndex() == 0);
}

// Example: "", "abc", "0" and " 0 " all become "0", while "5" is left as typed.
void TDateRuleEditor::NormaliseOnExit(TSpinEdit& spin) {
    int value = 0;
    if (!TryTextToInt(Trim(spin.Text()), value) || value == 0) spin.SetText("0");
}

// Any control of a row reapplies that row's rule, but only a click from the row's tick box itself
// asks for a write-back; a control outside the editor gives false.
bool TDateRuleEditor::TickClicked(const TObject* sender) {
    const TDateRuleRow* row = RowOf(sender);
    if (!row) return false;
    ApplyRowRule(*row);
    return sender == row->Moves;
}

// The anchor rule is applied even before the user entered the editor, so M's enabling always
// follows the anchor; only the write-back waits for EditorEntered.
bool TDateRuleEditor::AnchorChanged(const TObject* sender) {
    if (const TDateRuleRow* row = RowOf(sender)) ApplyAnchorRule(*row);
    return EditorEntered;
}

void TDateRuleEditor::Left(TObject* sender) {
    if (auto* spin = dynamic_cast<TSpinEdit*>(sender)) NormaliseOnExit(*spin);
}

void TDateRuleEditor::ShowPanel(bool range) const {
    RangePanel->SetVisible(range);
    SinglePanel->SetVisible(!range);
}

// Example: "a, b,,c,d" with trailing 2 gives names a, b, c, d and keeps a, b. Blank names are
// dropped before the cut, so they don't count toward it. A trailing count of 0 or less keeps all
// names, and one at least as large as the count leaves none.
std::vector<std::string> OfferedDateFields(const std::string& list, int trailing) {
    std::vector<std::string> names;
    std::string rest = list;
    while (!rest.empty()) {
        const std::string name = Trim(SplitFirst(rest, ","));
        if (!name.empty()) names.push_back(name);
    }
    const size_t cut = trailing > 0 ? static_cast<size_t>(trailing) : 0;
    names.resize(names.size() > cut ? names.size() - cut : 0);
    return names;
}

// Looks at elements 1 up to the smaller of count and the array's high bound. An element that is no
// array or holds fewer than two items is skipped. The first text naming the field wins.
bool ConditionCaptionOf(const Variant& texts, int count, const std::string& name, std::string& caption) {
    if (!texts.IsArray()) return false;
    for (int i = 1; i <= count && i <= texts.HighBound(); ++i) {
        const Variant& text = texts[i];
        if (!text.IsArray() || text.HighBound() < text.LowBound() + 1) continue;
        if (SameText(VarToStr(text[text.LowBound() + 1]), name)) {
            caption = VarToStr(text[text.LowBound()]);
            return true;
        }
    }
    return false;
}

}  // namespace znp
