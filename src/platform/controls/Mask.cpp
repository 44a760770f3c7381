/*
 * Implements the masked edit's typing, deleting, clicking and mask changes on editText_, the edit
 * text with literals and blank characters that has the mask's length. Each key handler builds a
 * changed copy of that text and passes it to SetEditText. SetEditText stores the copy, sets Text
 * to the mask's value of it, and raises Change only when the edit text really changed. NextInput
 * moves the caret forward past literal positions, so it always ends up on an input position or at
 * the end of the mask.
 */
#include "platform/Mask.h"

#include <algorithm>

namespace znp {

const ClassInfo& TMaskEdit::StaticClass() {
    static const ClassInfo info = [] {
        ClassInfo c("TMaskEdit", &TCustomEdit::StaticClass());
        c.Creatable<TMaskEdit>();
        c.Prop("EditMask", &TMaskEdit::EditMask, &TMaskEdit::SetEditMask);
        c.Prop("Text", &TControl::Text, &TControl::SetText);
        return c;
    }();
    return info;
}

TMaskEdit::TMaskEdit(TComponent* owner) : TCustomEdit(owner) {}

void TMaskEdit::SetEditMask(const std::string& value) {
    // The inputs are stripped with the old mask before mask_ is replaced, because Strip reads the
    // positions of the mask that produced Text.
    if (value == mask_.MaskText()) return;
    const std::string inputs = mask_.Strip(Text());
    mask_ = znp::EditMask(value);
    if (IsMasked()) {
        // With editText_ emptied, any non-empty new edit text counts as a change, so the new mask
        // raises Change.
        editText_.clear();
        SetEditText(mask_.Apply(inputs));
    } else {
        editText_.clear();
        TCustomEdit::SetText(inputs);
    }
    SetSelStart(0);
}

void TMaskEdit::SetEditText(const std::string& value) {
    if (!IsMasked()) {
        TCustomEdit::SetText(value);
        return;
    }
    std::string edit = value;
    // The edit text always has the mask's length.
    if (static_cast<int>(edit.size()) != mask_.Length()) edit = mask_.Format(mask_.Value(value));
    const bool changed = edit != editText_;
    editText_ = edit;
    // suppressChange_ is held true only while Text is set. The single Change below then depends on
    // whether the edit text differs and on the control not loading.
    suppressChange_ = true;
    TControl::SetText(mask_.Value(editText_));
    suppressChange_ = false;
    if (changed && !IsLoading()) Change();
}

void TMaskEdit::SetText(const std::string& value) {
    if (!IsMasked()) {
        TCustomEdit::SetText(value);
        return;
    }
    SetEditText(mask_.Format(value));
    SetSelStart(0);
}

int TMaskEdit::NextInput(int pos) const {
    while (pos < mask_.Length() && !mask_.IsInputPosition(pos)) ++pos;
    return pos;
}

void TMaskEdit::ClearSelectedInputs() {
    if (SelLength() == 0) return;
    std::string edit = editText_;
    // The end is capped at the mask's length, so a selection that runs past the edit text never
    // indexes beyond it. Literal positions inside the selection keep their characters.
    const int end = std::min(SelStart() + SelLength(), mask_.Length());
    for (int p = SelStart(); p < end; ++p)
        if (mask_.IsInputPosition(p)) edit[p] = mask_.BlankChar();
    // The selection start is read before the text is replaced and then restored, so the caret
    // stays where the cleared range began.
    const int start = SelStart();
    SetEditText(edit);
    SetSelStart(start);
}

void TMaskEdit::ClickAt(int start, int length) {
    // Only a plain click (no selection) in a masked edit is redirected. Example: inputs at 0, 1, 3
    // and 4 with a literal at 2, and positions 0 and 1 filled, give end 2, which NextInput moves
    // to 3. A click at 4 then lands on 3.
    if (!IsMasked() || length > 0) return TCustomEdit::ClickAt(start, length);
    // The end of what was typed: behind the last filled input position.
    int end = 0;
    for (int p = 0; p < mask_.Length() && p < static_cast<int>(editText_.size()); ++p)
        if (mask_.IsInputPosition(p) && editText_[p] != mask_.BlankChar()) end = p + 1;
    end = NextInput(end);
    TCustomEdit::ClickAt(std::min(start, end), 0);
}

void TMaskEdit::TypeCharacter(const std::string& character) {
    if (!IsMasked()) return TCustomEdit::TypeCharacter(character);
    if (ReadOnly) return;
    const int start = SelStart();
    const int pos = NextInput(start);
    // No input position is left, or the mask refuses the character at pos. Nothing is written in
    // that case; at most the caret jumps past a matching literal.
    if (pos >= mask_.Length() || !mask_.Allows(pos, character)) {
        // A separator typed early ends the field part: "94/" in a three-place year.
        const int past = SelLength() == 0 ? mask_.PastLiteral(start, character) : -1;
        if (past >= 0) SetSelStart(NextInput(past));
        return;
    }
    // The selection is emptied before editText_ is copied, so the copy already holds the cleared
    // positions.
    ClearSelectedInputs();
    std::string edit = editText_;
    // Shifted may return more than one byte, for example for a double-byte character. The caret
    // therefore moves past all of it.
    const std::string shifted = mask_.Shifted(pos, character);
    edit.replace(pos, shifted.size(), shifted);
    SetEditText(edit);
    SetSelStart(NextInput(pos + static_cast<int>(shifted.size())));
}

void TMaskEdit::TypeBackspace() {
    if (!IsMasked()) return TCustomEdit::TypeBackspace();
    if (ReadOnly) return;
    if (SelLength() > 0) return ClearSelectedInputs();
    int pos = SelStart() - 1;
    while (pos >= 0 && !mask_.IsInputPosition(pos)) --pos;
    // No input position lies before the caret, so backspace does nothing.
    if (pos < 0) return;
    // A double-byte character fills two positions: empty both.
    if (pos > 0 && mask_.IsInputPosition(pos - 1) && textedit::PrevCharStart(editText_, pos + 1) == static_cast<size_t>(pos - 1))
        --pos;
    std::string edit = editText_;
    const size_t size = textedit::CharSizeAt(edit, pos);
    for (size_t i = 0; i < size; ++i) edit[pos + i] = mask_.BlankChar();
    SetEditText(edit);
    SetSelStart(pos);
}

void TMaskEdit::TypeDelete() {
    if (!IsMasked()) return TCustomEdit::TypeDelete();
    if (ReadOnly) return;
    if (SelLength() > 0) return ClearSelectedInputs();
    // Delete empties the character at the next input position at or after the caret. The caret
    // itself does not move.
    const int pos = NextInput(SelStart());
    if (pos >= mask_.Length()) return;
    std::string edit = editText_;
    const size_t size = textedit::CharSizeAt(edit, pos);
    for (size_t i = 0; i < size; ++i) edit[pos + i] = mask_.BlankChar();
    const int start = SelStart();
    SetEditText(edit);
    SetSelStart(start);
}

}  // namespace znp
