// Windows for the forms the model shows by itself (the report forms' waiting window, ...): a form
// shown modelessly that has no window yet gets one, drawn at once, and loses it when it goes.
#pragma once

#include <string>

#include "platform/Forms.h"

namespace znp::view {

class FormView;

void InstallFormWindows(const std::string& codePage);
// Takes the handler away again (windows already open stay until their forms go).
void UninstallFormWindows();
// The live view of Form, or null.
FormView* ViewOfForm(const TCustomForm* form);

}  // namespace znp::view
