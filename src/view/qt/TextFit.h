// Whether the window draws every text whole: each visible control's text measured with the font
// it is drawn in (QFontMetrics) against the space the control gives it, and each control against
// the parent that clips it.
#pragma once

#include <QString>
#include <string>
#include <vector>

namespace znp::view {

class FormView;

struct TextCut {
    std::string Form;     // the form's name
    std::string Control;  // the control's name
    QString Text;         // what is cut ("" when the control itself is cut by its parent)
    int Needed = 0;       // pixels the text (or the control) needs
    int Available = 0;    // pixels it has
    std::string What;     // "text", "height", "parent" or "covered" (by a control beside it)
};

// The cuts of every control shown in the form's window: controls the model shows (on every page,
// not only the active one) whose text is wider than its room, whose text is taller than the
// control, or that stick out of their parent.
std::vector<TextCut> FindTextCuts(const FormView& view);

}  // namespace znp::view
