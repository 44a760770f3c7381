#include "ConsoleDialogs.h"

#include <iostream>

#include "Kvtr42C/Variant.h"
#include "platform/Forms.h"
#include "platform/IniFile.h"
#include "platform/Registry.h"
#include "platform/SystemInfo.h"

std::string InterfaceCodePage() {
    static const std::string codePage = [] {
        znp::Registry registry;
        std::string folder;
        if (registry.OpenKeyReadOnly("Software\\ZNP\\Trovane")) folder = registry.ReadString("ClientPath");
        if (!folder.empty() && folder.back() != '/') folder += '/';
        const std::string machine = znp::AnsiCodePage();
        if (folder.empty()) return machine;
        const std::string ui = znp::IniFile(folder + "TrovaneC.ini").ReadString("CodePage", "UICodePage", machine);
        return ui == "936" || ui == "950" || ui == "437" ? ui : machine;
    }();
    return codePage;
}

std::string ToTerminal(const std::string& text) {
    std::u16string wide = znp::BytesToWide(text, InterfaceCodePage());
    std::string out = znp::WideToBytes(wide, "65001");
    for (char& c : out)
        if (c == '\r') c = '\n';
    return out;
}

std::string FromTerminal(const std::string& text) {
    return znp::WideToBytes(znp::BytesToWide(text, "65001"), InterfaceCodePage());
}

znp::TModalResult ConsoleDialogs::ShowMessageBox(const znp::MessageBoxRequest& request) {
    static const char* const kinds[] = {"warning", "error", "information", "confirmation", "message"};
    znp::TMsgDlgButtons button = request.DefaultButton;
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
        if (form.ModalResult == znp::mrOk) return;
    }
    std::cout << "[modal] " << form.ClassName() << " closed with Cancel" << std::endl;
    form.ModalResult = znp::mrCancel;
}
