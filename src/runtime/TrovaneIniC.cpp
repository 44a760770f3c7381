// The client reader: "ClientPath" and "TrovaneC.ini".
#include "platform/IniFile.h"
#include "runtime/TrovaneINI.h"
#include "platform/SysUtils.h"

namespace znp {

namespace {

// "a;b;" -> a, b: one trailing ";" is dropped, the rest cut at every ";" (the pieces keep their
// blanks, as the connection is given them).
std::vector<std::string> SplitAddresses(std::string text) {
    // Examples: "a;b;" gives a and b, "a" gives a, and "a;;b" gives a, an empty piece and b. Only
    // one trailing ";" is dropped, so "a;;" gives a and an empty piece.
    if (!text.empty() && text.back() == ';') text.pop_back();
    std::vector<std::string> addresses;
    size_t start = 0;
    for (size_t semi = text.find(';'); semi != std::string::npos; semi = text.find(';', start)) {
        addresses.push_back(text.substr(start, semi - start));
        start = semi + 1;
    }
    // The last piece is pushed even when no ";" was found, so the result holds at least one entry,
    // even for "".
    addresses.push_back(text.substr(start));
    return addresses;
}

}  // namespace

TTrovaneIniC::TTrovaneIniC() { Read(); }

void TTrovaneIniC::Read() {
    // When this fails, the file is not read at all and every field keeps its initial value.
    if (!FindInstallation("ClientPath", "TrovaneC.ini")) return;

    // One reading of the file for all its keys.
    const IniFile file = IniFile::Snapshot(settingsFile_);
    langType_ = file.ReadString("Client Components", "LangType", "ENG");
    version_ = file.ReadString("ProductVersion", "Version", "");
    createGifBeforeSendEF_ = file.ReadString("UserDefine", "CreateGifBeforeSendEF", "Y");
    ReadCodePages(file);
    supportCallBack_ = IsTrueSetting(file.ReadString("Server Information", "SupportCallBack", "0"));
    const std::string computerName = Trim(file.ReadString("Server Information", "ComputerName", "127.0.0.1"));
    const int port = file.ReadInteger("Server Information", "ServerPort", 211);
    autoCheckNewMsg_ = file.ReadString("TaskMessageCenter Setting", "AutoCheckNewMsg", "1");
    checkInterval_ = file.ReadString("TaskMessageCenter Setting", "CheckInterval", "1");
    popupMsg_ = file.ReadString("TaskMessageCenter Setting", "PopupMsg", "1");
    loginCheck_ = file.ReadString("TaskMessageCenter Setting", "LoginCheck", "0");
    // This must follow ReadCodePages, because the kinds are derived from the code pages it has
    // just set.
    DeriveConvertKinds();

    // The address is checked only after every other key has been read, so those settings stay
    // usable. Leaving here keeps servers_ a non-array and builds no work folders.
    if (computerName.empty()) {
        errorId_ = "E;000016";
        return;
    }
    const std::vector<std::string> addresses = SplitAddresses(computerName);
    const int count = static_cast<int>(addresses.size());
    // The array has two rows and one column per address. For example, "hostA;hostB" with port 211
    // gives At(0,0)="hostA", At(1,0)=211, At(0,1)="hostB", At(1,1)=211.
    servers_ = Variant::Array({{0, 1}, {0, count - 1}});
    for (int i = 0; i < count; ++i) {
        servers_.At(0, i) = addresses[static_cast<size_t>(i)];
        servers_.At(1, i) = port;
    }
    BuildWorkFolders(file, "C_PKG/");
    // This is the only place where result_ becomes true, after both the server list and the work
    // folders exist.
    result_ = true;
}

}  // namespace znp
