// The shell's verbs with the window's desktop: "open" hands a file or address to the desktop's
// opener, "properties" shows what the file is. What cannot be done is said in an error box over
// the window, so a click that reaches nothing never ends silently.
#pragma once

#include <string>

namespace znp::view {

class QtDialogs;

// The Qt desktop's ShellVerb (QtDesktop.h); Dialogs gives the texts' language.
bool PerformShellVerb(const QtDialogs& dialogs, const std::string& verb, const std::string& path);

}  // namespace znp::view
