// The shell's verbs on files ("open", "properties", ...): the operating system's way of asking
// the desktop to act on a file. A library has no desktop of its own, so the verb goes to the
// process's desktop (Desktop.h): the host shell, a window layer, or a test that records it.
#pragma once

#include <string>

namespace znp {

// Asks the desktop to perform Verb on Path. False when the verb or the path is empty, or the
// desktop refused or raised: a verb never raises to the caller, as the shell reports failures only
// through its answer. Headless, no verb is carried out.
bool ShellVerb(const std::string& verb, const std::string& path);

}  // namespace znp
