// The language the report server speaks to the installation's people: its job words (a
// schedule in plain words, the completion mail). The outbox and the job keep no language of
// their own, so the installation's client settings decide, as for the report a runner writes.
#pragma once

#include <string>

namespace znp::report {

enum class ServerLanguage { Simplified, Traditional, English };

// The interface code page a queued job's report is written for: the settings file's own
// [CodePage] UICodePage (SetInFile, as written there) when it has one, otherwise the language of
// the installation's packs (LangType CHT 950, ENG 437), otherwise the program's own, 936. The
// runner's locale is not the users' machine, so it never decides.
std::string ReportCodePageOf(const std::string& setInFile, const std::string& uiCodePage, const std::string& langType);
// ReportCodePageOf for the client settings of this process's installation.
std::string InstallationCodePage();
// "950" traditional Chinese, "437" English, anything else simplified Chinese.
ServerLanguage LanguageOfCodePage(const std::string& codePage);

// Picks the text of a language (the texts are code-page-936 bytes: GBK holds the traditional
// characters too).
inline const char* Pick(ServerLanguage language, const char* simplified, const char* traditional, const char* english) {
    return language == ServerLanguage::English ? english : language == ServerLanguage::Traditional ? traditional : simplified;
}

}  // namespace znp::report
