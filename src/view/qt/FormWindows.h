// Windows for the forms the model shows by itself (the report forms' waiting window, ...): a form
// shown modelessly that has no window yet gets one, drawn at once, and loses it when it goes.
#pragma once

#include <string>

#include "platform/Forms.h"

namespace znp::view {

class FormView;

// The Qt desktop's FormShown (QtDesktop.h): opens Form's window unless it has one.
void OpenFormWindow(TCustomForm& form, const std::string& codePage);
// The live view of Form, or null.
FormView* ViewOfForm(const TCustomForm* form);

}  // namespace znp::view
