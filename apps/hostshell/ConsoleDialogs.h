// The host shell's dialog service: prints every message box to the terminal (in the terminal's
// encoding) and answers it with its default button. The scheme dialog gets the scheme name given
// on the command line and is confirmed with its OK button; every other modal form, and the scheme
// dialog without a name or with a name it refuses, is closed with Cancel.
#pragma once

#include <optional>
#include <string>

#include "platform/Desktop.h"
#include "platform/Dialogs.h"

class ConsoleDialogs : public znp::DialogService {
public:
    znp::TModalResult ShowMessageBox(const znp::MessageBoxRequest& request) override;
    void RunModal(znp::TCustomForm& form) override;

    // The name typed into the scheme dialog (terminal encoding).
    std::optional<std::string> SchemeName;
};

// A terminal has no desktop: the shell's verbs are shown, not carried out; nothing else is shown.
class ConsoleDesktop : public znp::TDesktop {
public:
    using TDesktop::TDesktop;
    bool ShellVerb(const std::string& verb, const std::string& path) override;
};

// The code page of the texts the plug-in hands out: the installation's user-interface code page
// ("UICodePage" of section "CodePage" in its TrovaneC.ini, found through the registry stand-in's
// "ClientPath"), else the machine's.
std::string InterfaceCodePage();
// The code page its texts are read in: the interface's, the database's for English (437).
std::string DisplayCodePage();

// A text of the user-interface code page in the terminal's encoding (UTF-8), and back.
std::string ToTerminal(const std::string& text);
std::string FromTerminal(const std::string& text);
