// The host shell's dialog service: prints every message box to the terminal (in the terminal's
// encoding) and answers it with its default button. The scheme dialog gets the scheme name given
// on the command line and is confirmed with its OK button; every other modal form, and the scheme
// dialog without a name or with a name it refuses, is closed with Cancel.
#pragma once

#include <optional>
#include <string>

#include "platform/Dialogs.h"

class ConsoleDialogs : public znp::DialogService {
public:
    znp::TModalResult ShowMessageBox(const znp::MessageBoxRequest& request) override;
    void RunModal(znp::TCustomForm& form) override;

    // The name typed into the scheme dialog (terminal encoding).
    std::optional<std::string> SchemeName;
};

// A text of the user-interface code page in the terminal's encoding (UTF-8), and back.
std::string ToTerminal(const std::string& text);
std::string FromTerminal(const std::string& text);
