/*
 * Answers the user name, computer name and ANSI code page, each from the system unless a
 * process-wide override is set through its setter. The overrides live in function-local statics.
 * An empty user or computer override falls back to the system each call. The code page is computed
 * from the locale on the first AnsiCodePage call and then kept. Every code page fixed this way,
 * derived or set, is also passed to SetVariantCodePage.
 */
#include "platform/SystemInfo.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "Kvtr42C/Variant.h"
#include "platform/SysUtils.h"

namespace znp {

namespace {

std::string CodePageFromLocale() {
    // The first non-empty variable decides. A set one without a match gives "437" without looking
    // at the later ones. For example, LC_CTYPE "zh_TW.Big5" upper-cases to contain "BIG5" and
    // gives "950".
    const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    for (const char* name : names) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        std::string locale = UpperCase(value);
        if (locale.find("GBK") != std::string::npos || locale.find("GB2312") != std::string::npos ||
            locale.find("GB18030") != std::string::npos)
            return "936";
        if (locale.find("BIG5") != std::string::npos) return "950";
        return "437";
    }
    return "437";
}

std::optional<std::string>& Override() {
    static std::optional<std::string> value;
    return value;
}

std::string& UserNameOverride() {
    static std::string value;
    return value;
}

std::string& ComputerNameOverride() {
    static std::string value;
    return value;
}

// Cuts a name to at most Limit bytes.
std::string Limit(std::string name, size_t limit) {
    if (name.size() > limit) name.resize(limit);
    return name;
}

std::string SystemUserName() {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 when the system sets no bound, and then 16384 bytes are used.
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // The buffer holds the strings the entry points into, so pw_name is copied out before the
    // buffer dies.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return found->pw_name;
    // A user without a passwd entry (containers): the login shell's idea of the user.
    for (const char* name : {"USER", "LOGNAME"}) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return {};
}

std::string SystemComputerName() {
    char buffer[256] = {};
    // One byte is kept back in the zeroed buffer so that a truncated host name still ends with a
    // zero.
    if (gethostname(buffer, sizeof buffer - 1) != 0) return {};
    std::string name = buffer;
    size_t dot = name.find('.');
    // "build7.local" becomes "build7".
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

}  // namespace

bool IsLeadByte(unsigned char byte, const std::string& codePage) {
    // The byte first: settings files and names are mostly ASCII, and this runs for every byte.
    return byte >= 0x81 && byte <= 0xFE && (codePage == "936" || codePage == "950");
}

std::string UserName() {
    // The cut applies to an override too: a 40-byte override comes back as its first 31 bytes.
    return Limit(UserNameOverride().empty() ? SystemUserName() : UserNameOverride(), 31);
}

void SetUserName(const std::string& name) { UserNameOverride() = name; }

std::string ComputerName() {
    // A 16-byte name such as "workstation-0042" comes back as "workstation-004".
    return Limit(ComputerNameOverride().empty() ? SystemComputerName() : ComputerNameOverride(), 15);
}

void SetComputerName(const std::string& name) { ComputerNameOverride() = name; }

std::string AnsiCodePage() {
    // An empty optional means neither a first call nor SetAnsiCodePage has happened yet.
    if (!Override()) {
        Override() = CodePageFromLocale();
        SetVariantCodePage(*Override());
    }
    return *Override();
}

void SetAnsiCodePage(const std::string& codePage) {
    Override() = codePage;
    SetVariantCodePage(codePage);
}

}  // namespace znp
