// Folders of the system and the translation of the system's Windows-form paths.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/SystemInfo.h"

namespace znp {

namespace {

// Empty means no override, and ProgramFolder then asks the system.
std::string& ProgramFolderOverride() {
    static std::string value;
    return value;
}

std::string WithSlash(std::string folder) {
    // An empty folder stays empty rather than becoming "/".
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool HasDrive(const std::string& path) {
    // A single ASCII letter followed by ":", as in "D:" or "d:x".
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// Either separator kind counts, so "\\srv" and "//srv" are both shares.
bool IsShare(const std::string& path) { return path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]); }

// A real folder of the effective user that nobody else may enter.
bool IsOwnPrivateFolder(const std::string& folder) {
    struct stat st{};
    // lstat does not follow a symbolic link, and the 077 mask holds the group and other permission
    // bits, which must all be clear.
    return lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

}  // namespace

std::string SystemTempFolder() {
    const char* dir = std::getenv("TMPDIR");
    return WithSlash(dir && *dir ? dir : "/tmp");
}

std::string PrivateFolder(const std::string& parent, const std::string& name) {
    // A name with "/" is refused so the folder is always a direct child of Parent.
    if (parent.empty() || name.empty() || name.find('/') != std::string::npos) return {};
    const std::string folder = WithSlash(parent) + name;
    // An existing entry is accepted here and examined by lstat below.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
    struct stat st{};
    // A symbolic link is refused even when it points to one of the user's own folders.
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return {};
    if ((st.st_mode & 077) != 0) {
        // Our own folder, left open by an earlier version or by hand: close it through a handle
        // of the folder itself, so that a link swapped in meanwhile is not followed.
        const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return {};
        const bool closed = fchmod(fd, 0700) == 0;
        close(fd);
        // Checked once more after fchmod, so success is reported only when the mode really ended
        // at 0700.
        if (!closed || !IsOwnPrivateFolder(folder)) return {};
    }
    return WithSlash(folder);
}

std::string UserPrivateFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // Only an absolute value is used. Trailing slashes are stripped, but "/" itself is kept.
    if (runtime && runtime[0] == '/') {
        std::string folder = runtime;
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        if (IsOwnPrivateFolder(folder)) return WithSlash(folder);
    }
    // For effective user id 1000 this is "/tmp/znp-1000/".
    return PrivateFolder("/tmp", "znp-" + std::to_string(geteuid()));
}

std::string ProgramFile() {
    std::string buffer(4096, '\0');
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink writes no terminating zero, and a result that fills the whole buffer may be cut, so
    // it is refused.
    if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) return {};
    buffer.resize(static_cast<size_t>(n));
    return buffer;
}

std::string ProgramFolder() {
    // The override is returned with a slash appended and is not checked against the file system.
    if (!ProgramFolderOverride().empty()) return WithSlash(ProgramFolderOverride());
    std::string file = ProgramFile();
    size_t slash = file.rfind('/');
    // "/opt/app/bin/host" gives "/opt/app/bin/".
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

void SetProgramFolder(const std::string& folder) { ProgramFolderOverride() = folder; }

std::string PlatformPath(const std::string& path) {
    const std::string codePage = AnsiCodePage();
    std::string out;
    // One extra byte for the "/" that replaces a drive.
    out.reserve(path.size() + 1);
    size_t i = 0;
    if (HasDrive(path)) {
        // "D:\Mid" writes "/" and skips to index 3, giving "/Mid". "D:Mid" skips only to index 2
        // and gives the same result.
        i = 2;
        out += '/';
        // "D:\Mid": the separator after the drive is the root just written.
        if (i < path.size() && IsSeparator(path[i])) ++i;
    }
    for (; i < path.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(path[i]);
        // The lead and trail bytes are copied as a pair, so a trail byte 0x5C is never turned into
        // "/". A lead byte in the last position falls through to the normal handling.
        if (IsLeadByte(c, codePage) && i + 1 < path.size()) {
            out += path[i];
            out += path[++i];
            continue;
        }
        // Without a drive, "\\server\share" becomes "//server/share" by this rule alone.
        out += c == '\\' ? '/' : path[i];
    }
    return out;
}

bool IsAbsoluteSystemPath(const std::string& path) {
    if (HasDrive(path) || IsShare(path)) return true;
    // A single "\" at the start does not count, and neither does an empty path.
    return !path.empty() && path[0] == '/';
}

}  // namespace znp
