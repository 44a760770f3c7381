/*
 * Calls the portal's web service through a function loaded from a dynamic library, which writes
 * its answer to a temporary file and any error text to the same name plus ".error". Both files are
 * read back, the answer's lines are rejoined with CR LF, and both files are removed. CallPortal
 * builds the user request, recodes it from code page 936 to UTF-8, calls "PORTAL.getAllUser" and
 * checks the answer's status code. A thrown error or a non-zero code goes to showError, and
 * CallPortal then returns empty. AnswerFileName gives each call its own file name from the current
 * moment, and a last command-line argument "T" stops at the pause callback before the call.
 */
#include "forms/options/ZnNotifyPortal.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Kvtr42C/Variant.h"
#include "forms/options/ZnNotifyXml.h"
#include "platform/Clock.h"
#include "platform/DynamicLibrary.h"
#include "platform/SystemInfo.h"
#include "runtime/LibStrs.h"

namespace znp::notify {

namespace {

using CallWebServiceFx = int (*)(const char* address, const char* method, const char* request, const char* resultFile);

// A file that cannot be opened, or an empty one, gives empty text.
std::string ReadWhole(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The file's lines, each ended by CR LF, as a string list gives its text.
std::string JoinLines(const std::string& text) {
    // CR, LF and CR LF each end a line. For example "a\rb\nc" becomes "a\r\nb\r\nc\r\n"; a last
    // line without a break still gets CR LF, and empty text stays empty.
    std::string result;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        result += text.substr(start, end - start) + "\r\n";
        // A CR LF pair is taken as one break, not as two lines.
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
        start = end + 1;
    }
    return result;
}

}  // namespace

// The moment is a day count with the time of day as its fraction. A date that cannot be decoded
// gives the name without a time stamp.
std::string AnswerFileName(double moment) {
    int year = 0, month = 0, day = 0;
    // The day from the whole part only: the time is the fraction, clamped to the day.
    if (!TryDecodeDate(std::floor(moment), year, month, day)) return "~Velmo_.tmp";
    // For example, a fraction of 0.5 gives 43200000 ms, which is 12:00:00.000 and the stamp part
    // "120000000".
    long long ms = std::llround((moment - std::floor(moment)) * 86400000.0);
    // Rounding a fraction just under 1 could give 86400000, which would be 24:00:00.000, so it is
    // held at the last millisecond of the day.
    if (ms > 86399999) ms = 86399999;
    char text[64];
    std::snprintf(text, sizeof text, "~Velmo_%04d%02d%02d%02lld%02lld%02lld%03lld.tmp", year, month, day,
                  ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
    return text;
}

// The command line is NUL-separated with a trailing NUL; the last argument after the program name
// must be exactly "T" or "t".
bool TracePauseWanted() {
    const std::string cmdline = ReadWhole("/proc/self/cmdline");
    if (cmdline.empty()) return false;
    std::string trimmed = cmdline;
    if (!trimmed.empty() && trimmed.back() == '\0') trimmed.pop_back();
    const size_t last = trimmed.rfind('\0');
    if (last == std::string::npos) return false;  // the program's name only
    const std::string arg = trimmed.substr(last + 1);
    return arg == "T" || arg == "t";
}

std::string InvokeWebService(const std::string& address, const std::string& method, const std::string& request,
                             const std::function<void(const std::string&)>& pause) {
    DynamicLibrary library("CallWebService.dll");
    if (TracePauseWanted() && pause) pause("跟踪测试中断!可在此时设置Dll之Modules。点\"OK\"继续。");
    // A missing library or function gives an empty answer with no error, and CallPortal then
    // returns empty without a box.
    if (!library.Loaded()) return "";
    auto call = reinterpret_cast<CallWebServiceFx>(library.Symbol("CallWebServiceFx"));
    if (!call) return "";
    std::string folder = SystemTempFolder();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    const std::string file = folder + AnswerFileName(Now());
    const int result = call(address.c_str(), method.c_str(), request.c_str(), file.c_str());
    // Both files are read before they are removed, and removal errors are ignored.
    const std::string answer = JoinLines(ReadWhole(file));
    const std::string error = ReadWhole(file + ".error");
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    std::filesystem::remove(file + ".error", ignored);
    // A non-zero result throws with the error file's text, or a default text when it is empty, and
    // carries the answer that was read.
    if (result != 0) throw EWebServiceError(error.empty() ? "CallWebServiceFx failed" : error, answer);
    return answer;
}

std::string CallPortal(const std::string& address, const std::string& userId, const std::string& companyId,
                       const std::string& uiCodePage, const std::function<void(const std::string&)>& showError,
                       const std::function<void(const std::string&)>& pause) {
    // Without an address nothing is called and no box is shown.
    if (address.empty()) return "";
    std::string answer;
    try {
        // The request says it is UTF-8: a user or company code outside ASCII is sent so.
        const std::string request = WideToBytes(BytesToWide(PortalRequest(userId, companyId, uiCodePage), "936"), "65001");
        answer = InvokeWebService(address, "PORTAL.getAllUser", request, pause);
    } catch (const EWebServiceError& e) {
        if (showError) showError(std::string("Call portal webservice error! ") + e.what() + "\n\r" + "Result:" + e.Answer);
        return "";
    } catch (const std::exception& e) {
        if (showError) showError(std::string("Call portal webservice error! ") + e.what() + "\n\r" + "Result:");
        return "";
    }
    // An empty answer from a missing library or function ends here without a message.
    if (answer.empty()) return "";
    const PortalAnswer read = ReadPortalAnswer(answer);
    if (!read.Ok) {
        // An answer that could not be read at all says why in place of a description.
        if (showError) showError(std::string("Call portal webservice error! ") + "\n\r" + (read.Code.empty() && !read.Error.empty() ? read.Error : read.Description));
        return "";
    }
    return answer;
}

}  // namespace znp::notify
