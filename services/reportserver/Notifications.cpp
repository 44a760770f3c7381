// Completion notices: the recipient list of a request and the mail transport that tells a
// recipient (the mail itself: CompletionMail).
#include <curl/curl.h>

#include <cstring>
#include <pugixml.hpp>

#include "CompletionMail.h"
#include "JobRunner.h"
#include "JobSchedule.h"
#include "ServerDatabase.h"

namespace znp::report {

std::vector<Recipient> ParseRecipients(const std::string& xml) {
    std::vector<Recipient> recipients;
    if (xml.empty() || xml == "N") return recipients;
    pugi::xml_document doc;
    // The list is declared GB2312 and its texts are kept as the bytes they are.
    if (!doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8)) return recipients;
    const pugi::xml_node root = doc.document_element();
    // R1, R2, ... in their numbering, as the form writes and reads them.
    for (int n = 1;; ++n) {
        const pugi::xml_node r = root.child(("R" + std::to_string(n)).c_str());
        if (!r) break;
        Recipient to;
        to.Id = r.attribute("ID").value();
        to.Name = r.attribute("Name").value();
        to.Mobile = r.attribute("Mob").value();
        to.Mail = r.attribute("Mail").value();
        to.Type = r.attribute("Type").value();
        to.Channels = r.attribute("Msg").value();
        if (!to.Mail.empty()) to.MailError = MailAddressError(to.Mail);
        recipients.push_back(std::move(to));
    }
    return recipients;
}

namespace {

struct Upload {
    std::string Text;
    std::size_t Sent = 0;
};

std::size_t ReadUpload(char* buffer, std::size_t size, std::size_t count, void* data) {
    auto* upload = static_cast<Upload*>(data);
    const std::size_t n = std::min(size * count, upload->Text.size() - upload->Sent);
    std::memcpy(buffer, upload->Text.data() + upload->Sent, n);
    upload->Sent += n;
    return n;
}

}  // namespace

std::string SendMailSmtp(const std::string& server, const std::string& from, const OutboxRecord& record,
                         const std::string& message) {
    if (const std::string refused = MailAddressError(record.To.Mail); !refused.empty()) return refused;
    if (const std::string refused = MailAddressError(from); !refused.empty()) return "the sender: " + refused;
    CURL* curl = curl_easy_init();
    if (!curl) return "libcurl cannot start";
    Upload upload{message.empty() ? CompletionMailText(from, record, std::nullopt, MailSite::Installed(), EpochNow()) : message};
    curl_slist* to = curl_slist_append(nullptr, ("<" + record.To.Mail + ">").c_str());
    curl_easy_setopt(curl, CURLOPT_URL, server.c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, ("<" + from + ">").c_str());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, to);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadUpload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    // A mail server that greets and then keeps silent holds one notice for seconds, not a runner.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, 15L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    const CURLcode rc = curl_easy_perform(curl);
    curl_slist_free_all(to);
    curl_easy_cleanup(curl);
    return rc == CURLE_OK ? std::string() : std::string("SMTP ") + server + ": " + curl_easy_strerror(rc);
}

}  // namespace znp::report
