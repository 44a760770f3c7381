// The update library: the three entry points the module update calls.
//
// CompareFileToDown: the stamp "yyyymmddhhnnss" (local time; a shorter stamp counts the missing
// parts as zero) is compared with the modification time of the local file, to the second. A file
// that does not exist is always out of date; a stamp that is no date never makes an existing file
// out of date. A library name in the system's form ("C_PKG/KVTR42S.DLL") is looked up as the
// dynamic-library service finds it.
//
// ZARiviZuzuFileEx: the remote name is a path of this machine (a local folder or a mounted share;
// the system's "\" separators are accepted); the packed file is copied to the local name through a
// temporary file in the same folder, so the local name holds either the whole copy or nothing.
//
// UnZipFilesOrDir: see Unpack.h.
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "Kvtr42C/ZARiviZuzu.h"
#include "Unpack.h"
#include "platform/DynamicLibrary.h"
#include "platform/SystemInfo.h"

#define ZUZU_EXPORT extern "C" __attribute__((visibility("default")))

namespace fs = std::filesystem;

namespace {

void SetError(char* buffer, const std::string& text) {
    if (!buffer) return;
    const size_t n = std::min(text.size(), static_cast<size_t>(znp::kZuzuErrorSize - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

std::string LocalPath(const char* name) { return znp::PlatformPath(name ? name : ""); }

// The stamp as a time of this machine; false when it is no date.
bool StampTime(const std::string& stamp, std::time_t& time) {
    if (stamp.empty() || stamp.size() > 14) return false;
    for (char c : stamp)
        if (c < '0' || c > '9') return false;
    std::string digits = stamp;
    if (digits.size() < 8) return false;
    digits.resize(14, '0');
    std::tm tm{};
    tm.tm_year = std::stoi(digits.substr(0, 4)) - 1900;
    tm.tm_mon = std::stoi(digits.substr(4, 2)) - 1;
    tm.tm_mday = std::stoi(digits.substr(6, 2));
    tm.tm_hour = std::stoi(digits.substr(8, 2));
    tm.tm_min = std::stoi(digits.substr(10, 2));
    tm.tm_sec = std::stoi(digits.substr(12, 2));
    tm.tm_isdst = -1;
    if (tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 || tm.tm_min > 59 ||
        tm.tm_sec > 60)
        return false;
    time = std::mktime(&tm);
    return time != static_cast<std::time_t>(-1);
}

}  // namespace

ZUZU_EXPORT bool CompareFileToDown(const char* modifyStamp, const char* fileName) {
    std::string path = LocalPath(fileName);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        const std::string resolved = znp::ResolveLibraryPath(path);
        if (resolved.empty() || ::stat(resolved.c_str(), &info) != 0) return true;
    }
    std::time_t stamp;
    if (!StampTime(modifyStamp ? modifyStamp : "", stamp)) return false;
    return stamp > info.st_mtime;
}

ZUZU_EXPORT bool ZARiviZuzuFileEx(int, const char*, const char*, const char*, const char* remoteName,
                                  const char* localName, const char**, char* errorText, int* errorCode,
                                  unsigned char) {
    if (errorCode) *errorCode = 0;
    const fs::path source = LocalPath(remoteName), target = LocalPath(localName);
    std::error_code ec;
    if (source.empty() || !fs::is_regular_file(source, ec)) {
        SetError(errorText, "Remote file not found: " + source.string());
        if (errorCode) *errorCode = 2;
        return false;
    }
    if (target.empty()) {
        SetError(errorText, "No local file name");
        if (errorCode) *errorCode = 3;
        return false;
    }
    fs::create_directories(target.parent_path(), ec);
    const fs::path partial = target.string() + ".part";
    fs::copy_file(source, partial, fs::copy_options::overwrite_existing, ec);
    if (!ec && fs::file_size(partial, ec) != fs::file_size(source, ec)) ec = std::make_error_code(std::errc::io_error);
    if (!ec) fs::rename(partial, target, ec);
    if (ec) {
        fs::remove(partial, ec);
        SetError(errorText, "Cannot copy " + source.string() + " to " + target.string() + ": " + ec.message());
        if (errorCode) *errorCode = 5;
        return false;
    }
    return true;
}

ZUZU_EXPORT bool UnZipFilesOrDir(const char* zipName, const char* destFolder, char* errorText, int* errorCode) {
    if (errorCode) *errorCode = 0;
    std::string error;
    if (znp::zuzu::UnpackInto(LocalPath(zipName), LocalPath(destFolder), error)) return true;
    SetError(errorText, error);
    if (errorCode) *errorCode = 1;
    return false;
}
