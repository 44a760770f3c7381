#include "CompletionMail.h"

#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <stdexcept>

#include "JobSchedule.h"
#include "ServerLanguage.h"
#include "Kvtr42C/Protocol.h"
#include "platform/IniFile.h"

namespace znp::report {

namespace {

bool IsUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 9;
        if (more == 9 || i + more >= text.size() + (more == 0 ? 1 : 0)) return false;
        for (std::size_t k = 1; k <= more; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += more + 1;
    }
    return true;
}

// The server's texts are code page 936 bytes; the mail is UTF-8.
std::string Utf8(const std::string& db) { return WideToBytes(BytesToWide(db, protocol::kDbCodePage), "65001"); }

std::string Base64(const std::string& data) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < data.size(); i += 3) {
        unsigned v = static_cast<unsigned char>(data[i]) << 16;
        if (i + 1 < data.size()) v |= static_cast<unsigned char>(data[i + 1]) << 8;
        if (i + 2 < data.size()) v |= static_cast<unsigned char>(data[i + 2]);
        out += digits[(v >> 18) & 63];
        out += digits[(v >> 12) & 63];
        out += i + 1 < data.size() ? digits[(v >> 6) & 63] : '=';
        out += i + 2 < data.size() ? digits[v & 63] : '=';
    }
    return out;
}

// A text on one line: line breaks and other control characters become spaces.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return text;
}

// A status line without the file paths on the server in it (words that begin with '/').
std::string WithoutPaths(const std::string& line) {
    std::string out;
    std::size_t start = 0;
    while (start < line.size()) {
        std::size_t end = line.find(' ', start);
        if (end == std::string::npos) end = line.size();
        const std::string word = line.substr(start, end - start);
        if (!word.empty() && word[0] != '/') out += (out.empty() ? "" : " ") + word;
        start = end + 1;
    }
    while (!out.empty() && (out.back() == ':' || out.back() == ' ')) out.pop_back();
    return out;
}

std::string Cut(const std::string& utf8, std::size_t maxBytes) {
    if (utf8.size() <= maxBytes) return utf8;
    std::size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
    return utf8.substr(0, end) + "...";
}

// An address that reaches a header as it is: checked again here, so no caller can put a line
// break (another header) into the message through it.
const std::string& CheckedAddress(const std::string& address) {
    if (const std::string refused = MailAddressError(address); !refused.empty())
        throw std::invalid_argument("mail address refused: " + refused);
    return address;
}

std::string PercentEncoded(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) && c < 0x80) out += static_cast<char>(c);
        else if (c == '-' || c == '_' || c == '.' || c == '~') out += static_cast<char>(c);
        else out += '%', out += hex[c >> 4], out += hex[c & 15];
    }
    return out;
}

// A condition value in a few words: a range as "begin ~ end", a list as its items, a value with a
// caption of its own ([code, caption]) as the caption; "" for an open range or an empty list.
std::string ShortValue(const Variant& v) {
    try {
        if (!v.IsArray()) return v.IsEmpty() || v.IsNull() ? std::string() : v.AsString();
        if (v.DimCount() != 1) return std::string();
        const int low = v.LowBound(), high = v.HighBound();
        if (high < low) return std::string();
        auto text = [](const Variant& e) { return e.IsArray() || e.IsEmpty() || e.IsNull() ? std::string() : e.AsString(); };
        const std::string mark = text(v[low]);
        if (mark == std::string(1, protocol::kRangeMark) && high - low == 2) {
            const std::string begin = text(v[low + 1]), end = text(v[low + 2]);
            if (begin.empty() && end.empty()) return std::string();
            return begin + " ~ " + end;
        }
        if (mark == std::string(1, protocol::kListMark)) {
            std::string items;
            for (int i = low + 1; i <= high; ++i) {
                const std::string item = v[i].IsArray() && v[i].HighBound() >= v[i].LowBound() ? text(v[i][v[i].LowBound()]) : text(v[i]);
                if (!item.empty()) items += (items.empty() ? "" : ", ") + item;
            }
            return items;
        }
        for (int i = high; i >= low; --i)
            if (const std::string t = text(v[i]); !t.empty() && t.find_first_not_of("0123456789") != std::string::npos) return t;
        return text(v[low]);
    } catch (const std::exception&) {
        return std::string();
    }
}

std::string MailDate(double epoch) {
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t t = static_cast<std::time_t>(epoch);
    std::tm local{};
    localtime_r(&t, &local);
    const long offset = local.tm_gmtoff / 60;
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", days[local.tm_wday], local.tm_mday,
                  months[local.tm_mon], local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec, offset < 0 ? '-' : '+',
                  std::labs(offset) / 60, std::labs(offset) % 60);
    return text;
}

}  // namespace

MailSite MailSite::Installed() {
    MailSite site;
    site.CodePage = InstallationCodePage();
    const char* install = std::getenv("ZNP_INSTALL");
    if (!install || !*install) return site;
    site.SettingsFile = (std::filesystem::path(install) / "hostdata.ini").string();
    const std::string url = IniFile(site.SettingsFile).ReadString("WebReport", "SiteUrl", "");
    if (!url.empty()) site.SiteUrl = url;
    return site;
}

std::string JobViewerLink(const std::string& siteUrl, const std::string& jobNo, const std::vector<std::string>& outputs) {
    (void)jobNo;  // the viewer's pages are named after the report's file, which carries the number
    std::string site = siteUrl;
    while (!site.empty() && site.back() == '/') site.pop_back();
    for (const std::string& file : outputs) {
        const std::filesystem::path path(file);
        if (path.extension() == ".html") return site + "/Server/ReportView.aspx?MainTable=" + PercentEncoded(path.stem().string());
    }
    return site + "/";
}

namespace {

// 36 bytes a word: each encoded word stays within 60 characters, whole characters only.
std::string EncodedWords(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t end = std::min(utf8.size(), i + 36);
        while (end < utf8.size() && end > i + 1 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
        if (!out.empty()) out += "\r\n ";
        out += "=?UTF-8?B?" + Base64(utf8.substr(i, end - i)) + "?=";
        i = end;
    }
    return out;
}

std::string HeaderUtf8(const std::string& text) { return OneLine(IsUtf8(text) ? text : Utf8(text)); }

}  // namespace

std::string EncodeHeaderText(const std::string& text) {
    const std::string utf8 = HeaderUtf8(text);
    bool plain = utf8.size() <= 60 && utf8.find("=?") == std::string::npos;
    for (unsigned char c : utf8) plain = plain && c >= 0x20 && c < 0x7F;
    return plain ? utf8 : EncodedWords(utf8);
}

std::string CompletionMailText(const std::string& from, const OutboxRecord& r, const std::optional<JobInfo>& job,
                               const MailSite& site, double now) {
    // The report's title: the program's name in the installation's settings, else its id.
    std::string title;
    std::vector<std::string> conditions;
    if (job) {
        if (!site.SettingsFile.empty() && IsPlainProgramId(job->ProgramId))
            title = IniFile(site.SettingsFile).ReadString("Program." + job->ProgramId, "Name", "");
        if (!title.empty() && !IsUtf8(title)) title = Utf8(title);
        if (title.empty()) title = job->ProgramId;
        try {
            const auto package = protocol::ConditionPackage::FromVariant(job->Package, protocol::kDbCodePage);
            for (std::size_t i = 0; i < package.Texts.size() && i < package.Values.size(); ++i) {
                const std::string value = ShortValue(package.Values[i]);
                if (value.empty()) continue;
                const std::string& caption = package.Texts[i].Caption;
                conditions.push_back(Cut(OneLine(Utf8(caption.empty() ? package.Texts[i].ControlName : caption) + ": " + Utf8(value)), 120));
            }
        } catch (const std::exception&) {
            // A package that cannot be read leaves the conditions out, never the mail.
        }
    }
    // The words in the installation's language (the outbox keeps none of the recipient's).
    const ServerLanguage lang = LanguageOfCodePage(site.CodePage);
    const auto say = [lang](const char* simplified, const char* traditional, const char* english) {
        return Utf8(Pick(lang, simplified, traditional, english));
    };
    if (title.empty()) title = say("报表", "報表", "Report");
    const bool ok = r.JobStatus == status::kDone;
    const bool failed = r.JobStatus == status::kFailed;
    const std::string state = ok ? say("已完成", "已完成", "done") : failed ? say("失败", "失敗", "failed") : Utf8(r.JobStatus);
    const std::string link = JobViewerLink(site.SiteUrl, r.JobNo, r.Outputs);

    std::string body = title + "\r\n\r\n";
    body += say("工作编号: ", "工作編號: ", "Job: ") + OneLine(r.JobNo) + say(" (第 ", " (第 ", " (run ") + std::to_string(r.Run) +
            say(" 次)", " 次)", ")") + "\r\n";
    body += say("状态: ", "狀態: ", "Status: ") + state + "\r\n";
    if (!ok && !r.Detail.empty()) body += say("原因: ", "原因: ", "Reason: ") + Cut(OneLine(Utf8(r.Detail)), 2000) + "\r\n";
    // A finished run's status text begins with what it listed; its further lines are file paths
    // on the server, which the link replaces.
    if (ok && !r.Detail.empty()) {
        const std::string result = WithoutPaths(OneLine(Utf8(r.Detail.substr(0, r.Detail.find('\n')))));
        if (!result.empty()) body += say("结果: ", "結果: ", "Result: ") + Cut(result, 500) + "\r\n";
    }
    body += say("时间: ", "時間: ", "Time: ") + LocalMomentText(r.Created) + "\r\n";
    if (!conditions.empty()) {
        body += say("条件:", "條件:", "Conditions:") + "\r\n";
        for (std::size_t i = 0; i < conditions.size() && i < 12; ++i) body += "  " + conditions[i] + "\r\n";
        if (conditions.size() > 12) body += "  ...\r\n";
    }
    body += "\r\n" + (ok ? say("查看报表: ", "查看報表: ", "Open the report: ") : say("查看工作: ", "查看工作: ", "See the job: ")) +
            link + "\r\n";

    const std::string subject = title + " - " + say("报表工作 ", "報表工作 ", "report job ") + OneLine(r.JobNo) + " " + state;
    std::string text;
    text += "From: " + CheckedAddress(from) + "\r\n";
    // The name always as encoded words: a quote or bracket in it could otherwise name another
    // address.
    // One encoded word (36 bytes of the name): readers may put spaces between adjacent words of
    // a name.
    std::string name = OneLine(Utf8(r.To.Name));
    if (name.size() > 36) {
        std::size_t end = 36;
        while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
        name.resize(end);
    }
    text += "To: " + (name.empty() ? std::string() : EncodedWords(name) + "\r\n ") + "<" + CheckedAddress(r.To.Mail) + ">\r\n";
    text += "Subject: " + EncodeHeaderText(subject) + "\r\n";
    text += "Date: " + MailDate(now) + "\r\n";
    text += "Message-ID: <kvtr42-notice-" + std::to_string(r.Id) + "@reportserver>\r\n";
    text += "MIME-Version: 1.0\r\n";
    text += "Content-Type: text/plain; charset=UTF-8\r\n";
    text += "Content-Transfer-Encoding: base64\r\n\r\n";
    const std::string encoded = Base64(body);
    for (std::size_t i = 0; i < encoded.size(); i += 76) text += encoded.substr(i, 76) + "\r\n";
    return text;
}

}  // namespace znp::report
