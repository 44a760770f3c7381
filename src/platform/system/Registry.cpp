/*
 * Maps registry keys onto the sections of one INI file. A key path is normalized to single
 * backslashes and prefixed with its root's name, and the result is the section name. OpenKey or
 * OpenKeyReadOnly comes first: it stores the normalized path in current_ and whether writes are
 * allowed, and every value call then works on that section through a fresh IniFile on file_.
 * CloseKey clears both, and each open calls it first, so a failed open leaves no key open.
 */
#include "platform/Registry.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "Kvtr42C/Exception.h"
#include "platform/IniFile.h"

namespace znp {

namespace {

// HOME wins when it is non-empty. Otherwise the effective user's passwd entry is used, and empty
// comes back when neither is known, which leaves FileName at "/.znp/registry.ini".
std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    if (passwd* entry = getpwuid(geteuid()); entry && entry->pw_dir) return entry->pw_dir;
    return {};
}

// "software/ZNP\\Trovane\" -> "software\ZNP\Trovane".
std::string NormalizeKey(const std::string& key) {
    std::string out;
    for (char c : key) {
        if (c == '/') c = '\\';
        // A separator at the start or right after another is dropped, so "/Software//ZNP/" gives
        // "Software\ZNP" once the trailing one is popped below.
        if (c == '\\' && (out.empty() || out.back() == '\\')) continue;
        out += c;
    }
    if (!out.empty() && out.back() == '\\') out.pop_back();
    return out;
}

// Creates the folders above File, as far as they are missing.
void MakeParentFolders(const std::string& file) {
    // The search starts at index 1 so a leading "/" never asks for mkdir(""). For
    // "/h/u/.znp/registry.ini" it makes "/h", "/h/u" and "/h/u/.znp" but never the file itself,
    // and folders that already exist are skipped through EEXIST.
    for (size_t slash = file.find('/', 1); slash != std::string::npos; slash = file.find('/', slash + 1)) {
        std::string folder = file.substr(0, slash);
        if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
            throw Exception("Cannot create the folder " + folder);
    }
}

}  // namespace

// The file name is fixed when the object is built, so a later change of ZNP_REGISTRY reaches only
// objects built after it.
Registry::Registry(RegistryRoot root) : root_(root), file_(FileName()) {}

std::string Registry::FileName() {
    const char* file = std::getenv("ZNP_REGISTRY");
    if (file && *file) return file;
    return HomeFolder() + "/.znp/registry.ini";
}

std::string Registry::SectionOf(const std::string& key) const {
    std::string path = NormalizeKey(key);
    std::string root = root_ == RegistryRoot::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
    // An empty key path, such as "" or "/", names the root section itself.
    return path.empty() ? root : root + "\\" + path;
}

bool Registry::KeyExists(const std::string& key) const {
    const std::string section = SectionOf(key);
    // Each section name is compared once against the key. For key "Software", the section
    // "HKEY_LOCAL_MACHINE\Software\ZNP" matches as a sub-key because the character just past the
    // prefix is "\". For key "Softw", the next character is "a", so no match.
    for (const std::string& name : IniFile(file_).ReadSections()) {
        if (SameIniName(name, section)) return true;
        // A sub-key's section makes its parents exist.
        if (name.size() > section.size() && name[section.size()] == '\\' &&
            SameIniName(name.substr(0, section.size()), section))
            return true;
    }
    return false;
}

bool Registry::OpenKeyReadOnly(const std::string& key) {
    CloseKey();
    // writable_ stays false from CloseKey, so WriteString raises and DeleteValue answers false on
    // a read-only key.
    if (!KeyExists(key)) return false;
    current_ = NormalizeKey(key);
    return true;
}

bool Registry::OpenKey(const std::string& key, bool canCreate) {
    CloseKey();
    if (!KeyExists(key)) {
        if (!canCreate) return false;
        // A section header alone makes the key; IniFile writes keys only, so write and remove a
        // value: the header stays.
        MakeParentFolders(file_);
        IniFile file(file_);
        file.WriteString(SectionOf(key), "_", "");
        file.DeleteKey(SectionOf(key), "_");
    }
    current_ = NormalizeKey(key);
    // Set for an existing key and a newly created one alike.
    writable_ = true;
    return true;
}

void Registry::CloseKey() {
    current_.clear();
    writable_ = false;
}

bool Registry::ValueExists(const std::string& name) const {
    // An empty current_ means no key is open, so the root section is never consulted here.
    if (current_.empty()) return false;
    return IniFile(file_).ValueExists(SectionOf(current_), name);
}

std::string Registry::ReadString(const std::string& name) const {
    if (current_.empty()) return {};
    return IniFile(file_).ReadString(SectionOf(current_), name, "");
}

std::vector<std::string> Registry::GetValueNames() const {
    if (current_.empty()) return {};
    return IniFile(file_).ReadSection(SectionOf(current_));
}

void Registry::WriteString(const std::string& name, const std::string& value) {
    // Raises here, whereas DeleteValue answers false in the same cases.
    if (current_.empty() || !writable_) throw Exception("Failed to set data for '" + name + "'");
    MakeParentFolders(file_);
    IniFile(file_).WriteString(SectionOf(current_), name, value);
}

bool Registry::DeleteValue(const std::string& name) {
    // The ValueExists check makes this answer false for an absent value instead of calling
    // DeleteKey on it.
    if (current_.empty() || !writable_ || !ValueExists(name)) return false;
    IniFile(file_).DeleteKey(SectionOf(current_), name);
    return true;
}

}  // namespace znp
