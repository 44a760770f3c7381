// The shell's verbs with the window's desktop: "open" hands a file or address to the desktop's
// opener, "properties" shows what the file is. What cannot be done is said in an error box over
// the window, so a click that reaches nothing never ends silently.
#pragma once

#include <memory>

namespace znp::view {

class QtDialogs;

// Installs the process's shell-verb handler; Dialogs gives the texts' language.
void InstallDesktopVerbs(std::shared_ptr<QtDialogs> dialogs);

}  // namespace znp::view
