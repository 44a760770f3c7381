// The mail that tells a recipient a run is over: a MIME message in UTF-8 (headers encoded as
// RFC 2047 words, the body base64) with the report's title, the job number, done or failed with
// the reason, the conditions in short and a link to the job in the web viewer, instead of file
// paths on the server.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "JobStore.h"

namespace znp::report {

// What the installation's "hostdata.ini" says for the mails: the web viewer's address
// ([WebReport] SiteUrl) and the folder whose settings name the programs ([Program.<id>] Name);
// and the language of its client settings.
struct MailSite {
    std::string SiteUrl = "http://127.0.0.1:8080";
    std::string SettingsFile;  // "" = no program names: the program id stands for the title
    // The installation's interface code page: the mail's words are in its language (437 English,
    // 950 traditional Chinese, otherwise simplified Chinese).
    std::string CodePage = "936";
    static MailSite Installed();  // from ZNP_INSTALL
};

// The address of a job in the web viewer. Its one home: the viewer's pages may change shape, the
// mails follow here. The report page of the job's web output when it wrote one, else the list.
std::string JobViewerLink(const std::string& siteUrl, const std::string& jobNo, const std::vector<std::string>& outputs);

// A header text (UTF-8) as RFC 2047 encoded words ("=?UTF-8?B?...?="), folded so no line passes 76
// characters; a text of printable ASCII alone stays as it is. Line breaks never survive.
std::string EncodeHeaderText(const std::string& utf8);

// The whole message, ready for SMTP (CR LF line ends). Job is the job record when the store
// still has it (the title and the conditions come from it).
std::string CompletionMailText(const std::string& from, const OutboxRecord& record, const std::optional<JobInfo>& job,
                               const MailSite& site, double now);

}  // namespace znp::report
