/*
 * Chooses the code page for reports and job texts from the installation's client settings, and
 * maps a code page to one of three languages.
 */
#include "ServerLanguage.h"

#include "platform/IniFile.h"
#include "platform/SysUtils.h"
#include "runtime/TrovaneINI.h"

namespace znp::report {

std::string ReportCodePageOf(const std::string& setInFile, const std::string& uiCodePage, const std::string& langType) {
    // Any non-blank setting selects uiCodePage. Otherwise a langType of " cht " is trimmed and
    // upper-cased to "CHT" and gives "950".
    if (!Trim(setInFile).empty()) return uiCodePage;
    const std::string lang = UpperCase(Trim(langType));
    if (lang == "CHT") return "950";
    if (lang == "ENG") return "437";
    return "936";
}

std::string InstallationCodePage() {
    const TTrovaneIniC settings;
    return ReportCodePageOf(IniFile(settings.SettingsFile()).ReadString("CodePage", "UICodePage", ""),
                            settings.UICodePage(), settings.LangType());
}

ServerLanguage LanguageOfCodePage(const std::string& codePage) {
    if (codePage == "950") return ServerLanguage::Traditional;
    if (codePage == "437") return ServerLanguage::English;
    return ServerLanguage::Simplified;
}

}  // namespace znp::report
