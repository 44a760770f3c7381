// What a window layer learns of forms beyond their controls' notifications: every form shown
// modelessly, so that it can open a window for it (a form shown modally goes through the dialog
// service instead).
#pragma once

#include <functional>

namespace znp {

class TCustomForm;

// Runs after a form became visible through Show (not through ShowModal); none is set headless.
// Answers the previous handler.
using TFormShownHandler = std::function<void(TCustomForm& form)>;
TFormShownHandler SetFormShownHandler(TFormShownHandler handler);

}  // namespace znp
