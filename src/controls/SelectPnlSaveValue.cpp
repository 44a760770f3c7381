// The saved value of a panel (the value of its "style" key in a condition scheme): the style's
// name, then the range texts or the rows, fields separated by 0x03, list columns by 0x01, every
// row ended by 0x04.
#include "controls/SelectPnl.h"
#include "controls/SelectPnlDateLayout.h"
#include "runtime/LibStrs.h"

namespace znp {

namespace {

// BuildSaveValue joins with these three separators and ApplySaveValue splits by the same ones, so
// the two must stay in step.
const std::string kField = "\x03", kColumn = "\x01", kRowEnd = "\x04";

// Every piece of Text cut at Separator, keeping double-byte characters whole; one walk over the
// text, so a saved list of any length is read in linear time.
std::vector<std::string> Pieces(const std::string& text, const std::string& separator) {
    return SplitTokens(text, separator);
}

// Fields are numbered from 1, where field 1 is the style name; a field beyond the end reads as
// empty, so with three fields Field(fields, 4) is "".
std::string Field(const std::vector<std::string>& fields, size_t n) { return n <= fields.size() ? fields[n - 1] : ""; }

}  // namespace

// Stops at the nearest owner that implements IDateLayoutOwner: if that owner does not take this
// panel's name as a date field, the result is null and owners further up are not asked. An unnamed
// panel never has a date owner.
IDateLayoutOwner* TSelectPanel::DateOwner() const {
    if (Name().empty()) return nullptr;
    for (TComponent* owner = Owner(); owner; owner = owner->Owner())
        if (auto* dates = dynamic_cast<IDateLayoutOwner*>(owner)) return dates->IsDateField(Name()) ? dates : nullptr;
    return nullptr;
}

// A row with caption A and subitems B and C gives A, 0x01, B, 0x01, C, 0x04. An empty list gives
// an empty text.
std::string TSelectPanel::ListText() const {
    std::string text;
    for (int i = 0; i < ListView->ItemCount(); ++i) {
        const TListItem& item = *ListView->Items(i);
        text += item.Caption();
        const TStringList& sub = *item.SubItems();
        for (int j = 0; j < sub.Count(); ++j) text += kColumn + sub[j];
        text += kRowEnd;
    }
    return text;
}

std::string TSelectPanel::BuildSaveValue() const {
    const std::string styleName = EnumName(style_);
    switch (style_) {
        case TSelectStyle::sp_Range:
            if (IDateLayoutOwner* dates = DateOwner()) {
                std::string begin = dates->DisplayToDateText(BeginEdit->Text());
                std::string final = dates->DisplayToDateText(FinalEdit->Text());
                // When the owner rejects the pair, only the style and one separator are saved, so
                // both bounds read back as empty.
                if (!dates->SavedRangeDates(Name(), begin, final)) return styleName + kField;
                return styleName + kField + begin + kField + final;
            }
            return styleName + kField + BeginEdit->Text() + kField + FinalEdit->Text();
        case TSelectStyle::sp_Discrete: return styleName + kField + ListText();
        case TSelectStyle::sp_UserChoice:
            // The second field records the mode, which tells ApplySaveValue whether to read fields
            // 3 and 4 as range texts or field 3 as a list.
            if (IsRangeMode()) return styleName + kField + "True" + kField + BeginEdit->Text() + kField + FinalEdit->Text();
            return styleName + kField + "False" + kField + ListText();
    }
    // Reached only for a style outside the three cases; ApplySaveValue then sets nothing from it.
    return styleName;
}

void TSelectPanel::ReadList(const std::string& listText) {
    // Old rows are cleared first, even for an empty list. Empty pieces, such as the one after the
    // last row end, are skipped. A row that AddRow refuses throws, and the rows read before it
    // stay in the list.
    ClearRows();
    if (listText.empty()) return;
    for (const std::string& row : Pieces(listText, kRowEnd)) {
        if (row.empty()) continue;
        if (!AddRow(Pieces(row, kColumn))) throw Exception(kParseSaveValueError);
    }
}

void TSelectPanel::ApplySaveValue(const std::string& text) {
    const std::vector<std::string> fields = Pieces(text, kField);
    const std::string style = Field(fields, 1);
    if (style == "sp_Range") {
        if (IDateLayoutOwner* dates = DateOwner()) {
            // The mask is set before the texts, and each saved date text is turned into the
            // owner's display layout.
            SetEditMask(dates->DateMask());
            auto shown = [dates](const std::string& dateText) {
                return DateTextForField(dates->DateFormatType(), dates->DateSeparator(), dateText);
            };
            BeginEdit->SetText(shown(Field(fields, 2)));
            FinalEdit->SetText(shown(Field(fields, 3)));
        } else {
            BeginEdit->SetText(Field(fields, 2));
            FinalEdit->SetText(Field(fields, 3));
        }
    } else if (style == "sp_Discrete") {
        ReadList(Field(fields, 2));
    } else if (style == "sp_UserChoice") {
        const std::string choice = Field(fields, 2);
        // The mode is matched without regard to case; any other second field leaves the
        // user-choice mode as it was.
        if (SameText(choice, "True") || SameText(choice, "False")) SetUserChoice(SameText(choice, "True"));
        // Only an exact "True" reads the two range texts; anything else, an empty field included,
        // reads field 3 as a list.
        if (choice == "True") {
            BeginEdit->SetText(Field(fields, 3));
            FinalEdit->SetText(Field(fields, 4));
        } else {
            ReadList(Field(fields, 3));
        }
    }
}

}  // namespace znp
