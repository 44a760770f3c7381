/*
 * Converts texts between the installation's code pages and the terminal's UTF-8, and answers the
 * plug-in's dialogs on the console. The code pages are read from the installation's TrovaneC.ini,
 * found through the registry's ClientPath, and kept in function statics. Message boxes are printed
 * and answered with one button. A modal form holding edConName and btnOk gets SchemeName and is
 * confirmed; any other is cancelled.
 */
#include "ConsoleDialogs.h"

#include <iostream>
#include <utility>

#include "Kvtr42C/Variant.h"
#include "platform/Forms.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "platform/SystemInfo.h"

namespace {

// The installation's code pages: [interface, database].
std::pair<std::string, std::string> InstallationCodePages() {
    znp::Registry registry;
    std::string folder;
    if (registry.OpenKeyReadOnly("Software\\ZNP\\Trovane")) folder = registry.ReadString("ClientPath");
    if (!folder.empty() && folder.back() != '/') folder += '/';
    const std::string machine = znp::AnsiCodePage();
    // With no installation folder, the interface uses the machine's code page and the database
    // uses 936.
    if (folder.empty()) return {machine, "936"};
    const znp::IniFile settings(folder + "TrovaneC.ini");
    const std::string ui = settings.ReadString("CodePage", "UICodePage", machine);
    // An interface code page other than 936, 950 or 437 falls back to the machine's.
    return {ui == "936" || ui == "950" || ui == "437" ? ui : machine, settings.ReadString("CodePage", "DBCodePage", "936")};
}

}  // namespace

std::string InterfaceCodePage() {
    // Read once per process, so later changes to the ini file are not seen.
    static const std::string codePage = InstallationCodePages().first;
    return codePage;
}

std::string DisplayCodePage() {
    // An English interface shows its data in the database's code page (its own texts are
    // ASCII), as the window does.
    static const std::string codePage = [] {
        const auto [ui, db] = InstallationCodePages();
        // For example, ui 437 with db 950 gives 950, while ui 437 with db 1252 stays 437.
        return ui == "437" && (db == "936" || db == "950") ? db : ui;
    }();
    return codePage;
}

std::string ToTerminal(const std::string& text) {
    std::u16string wide = znp::BytesToWide(text, DisplayCodePage());
    std::string out = znp::WideToBytes(wide, "65001");
    for (char& c : out)
        if (c == '\r') c = '\n';
    return out;
}

std::string FromTerminal(const std::string& text) {
    return znp::WideToBytes(znp::BytesToWide(text, "65001"), DisplayCodePage());
}

znp::TModalResult ConsoleDialogs::ShowMessageBox(const znp::MessageBoxRequest& request) {
    static const char* const kinds[] = {"warning", "error", "information", "confirmation", "message"};
    znp::TMsgDlgButtons button = request.DefaultButton;
    // Without a DefaultButton, the lowest button bit set in Buttons is chosen: Buttons 0b110 gives
    // 0b010.
    for (znp::TMsgDlgButtons b = 1; !button && b <= znp::mbHelp; b <<= 1)
        if (request.Buttons & b) button = b;
    std::cout << "[box " << kinds[static_cast<int>(request.Type)] << "] " << ToTerminal(request.Caption) << ": "
              << ToTerminal(request.Text) << std::endl;
    return znp::ButtonResult(button);
}

void ConsoleDialogs::RunModal(znp::TCustomForm& form) {
    auto* name = dynamic_cast<znp::TControl*>(form.FindComponent("edConName"));
    auto* ok = dynamic_cast<znp::TControl*>(form.FindComponent("btnOk"));
    if (SchemeName && name && ok) {
        std::cout << "[modal] " << form.ClassName() << " name \"" << *SchemeName << "\"" << std::endl;
        name->SetText(FromTerminal(*SchemeName));
        ok->Click();
        // If OK left ModalResult unchanged because the form refused the name, the form is
        // cancelled below.
        if (form.ModalResult == znp::mrOk) return;
    }
    std::cout << "[modal] " << form.ClassName() << " closed with Cancel" << std::endl;
    form.ModalResult = znp::mrCancel;
}

bool ConsoleDesktop::ShellVerb(const std::string& verb, const std::string& path) {
    std::cout << "[shell] " << verb << " " << path << std::endl;
    return true;
}
