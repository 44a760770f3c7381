/*
 * Reads and writes INI settings through the line model of ini::IniText: each read takes the text
 * from Text(), which returns either the snapshot or a fresh Load, and finds lines with FindSection
 * and FindKey. Each write validates its names and value, reloads the file with LoadForWrite, edits
 * the line vector, saves it whole with Save, and then passes the text to Saved so that a snapshot
 * follows the change. Integer text is parsed here, in decimal or in hexadecimal with "$" or "0x".
 * SameIniName is the single name comparison that every search uses.
 */
#include "platform/IniFile.h"

#include <climits>

#include "Kvtr42C/Exception.h"
#include "platform/IniFileText.h"
#include "platform/SysUtils.h"
#include "platform/SystemInfo.h"

namespace znp {

using namespace ini;

namespace {

bool HasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

// Refuses any name that would parse back differently: surrounding blanks are trimmed on read, a
// leading ";" or "#" makes a comment, a leading "[" makes a section header, and the forbidden
// character ends the name early. The forbidden character is only sought outside double-byte
// characters.
void CheckName(const std::string& name, const char* what, char forbidden) {
    std::string t = Trim(name);
    if (t.empty() || t != name || HasLineBreak(name) || t[0] == ';' || t[0] == '#' || t[0] == '[' ||
        FindChar(name, forbidden, AnsiCodePage()) != std::string::npos)
        throw Exception(std::string("Invalid settings ") + what + " name '" + name + "'");
}

void CheckValue(const std::string& value) {
    if (HasLineBreak(value)) throw Exception("A settings value cannot hold a line break");
}

// Leading and trailing blanks are already gone, because values are trimmed when parsed; anything
// else that is not a digit of the base fails the parse and the caller falls back to its default.
bool ParseInteger(const std::string& text, int& result) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int base = 10;
    // A prefix with nothing after it, such as "$", "0x" or a lone "-", fails at the check that
    // follows.
    if (i < text.size() && text[i] == '$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= text.size()) return false;
    unsigned long long value = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return false;
        value = value * base + digit;
        // The running value is capped at 32 bits, so "4294967296" fails here before any
        // conversion.
        if (value > 0xFFFFFFFFull) return false;
    }
    long long signedValue;
    if (base == 16) {
        // Hexadecimal names the 32 bits: "$FFFFFFFF" is -1.
        signedValue = static_cast<int>(static_cast<unsigned>(value));
    } else {
        signedValue = static_cast<long long>(value);
        // A negative value may reach one past INT_MAX: "-2147483648" is accepted, while
        // "2147483648" is refused.
        if (signedValue > static_cast<long long>(INT_MAX) + (negative ? 1 : 0)) return false;
    }
    result = static_cast<int>(negative ? -signedValue : signedValue);
    return true;
}

}  // namespace

bool SameIniName(const std::string& a, const std::string& b) {
    // Different lengths can never match, because only ASCII letters are folded and folding keeps
    // the length.
    if (a.size() != b.size()) return false;
    const std::string codePage = AnsiCodePage();
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
        // A lead byte and its trail byte are compared exactly as a pair, so a trail byte that
        // looks like an ASCII letter is never case-folded; a lead byte in the last position is
        // compared as a single byte.
        if (IsLeadByte(ca, codePage) && i + 1 < a.size()) {
            if (ca != cb || a[i + 1] != b[i + 1]) return false;
            ++i;
            continue;
        }
        if (ca >= 'a' && ca <= 'z') ca = static_cast<unsigned char>(ca - 'a' + 'A');
        if (cb >= 'a' && cb <= 'z') cb = static_cast<unsigned char>(cb - 'a' + 'A');
        if (ca != cb) return false;
    }
    return true;
}

IniFile::IniFile(std::string fileName) : fileName_(std::move(fileName)) {}

// The file is read once here; every later read answers from held_.
IniFile IniFile::Snapshot(std::string fileName) {
    IniFile file(std::move(fileName));
    file.held_ = std::make_shared<const IniText>(Load(file.fileName_));
    return file;
}

std::shared_ptr<const IniText> IniFile::Text() const {
    // Without a snapshot the file is parsed again on every call; the shared pointer keeps the
    // returned text alive for as long as the caller holds it.
    return held_ ? held_ : std::make_shared<const IniText>(Load(fileName_));
}

void IniFile::Saved(const IniText& text) {
    // Only a snapshot stores the written text; a plain object stays without a cache.
    if (held_) held_ = std::make_shared<const IniText>(text);
}

std::string IniFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const {
    const auto text = Text();
    // A missing section gives npos, which FindKey passes through, so a missing file, section or
    // key all return def.
    size_t line = FindKey(*text, FindSection(*text, section), key);
    return line == std::string::npos ? def : text->lines[line].value;
}

int IniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
    const auto text = Text();
    size_t line = FindKey(*text, FindSection(*text, section), key);
    int value;
    if (line == std::string::npos || !ParseInteger(text->lines[line].value, value)) return def;
    return value;
}

bool IniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
    // The default goes through as 1 or 0, so text that does not parse as a number gives back def
    // itself.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    // All input is checked before the file is touched, so an invalid name or value raises without
    // reading or writing anything.
    CheckName(section, "section", ']');
    CheckName(key, "key", '=');
    CheckValue(value);
    IniText text = LoadForWrite(fileName_);
    IniLine line;
    line.raw = key + "=" + value;
    line.kind = LineKind::Key;
    line.name = key;
    line.value = value;
    size_t header = FindSection(text, section);
    size_t existing = FindKey(text, header, key);
    if (existing != std::string::npos) {
        // The key keeps the spelling it has in the file, as a registry value keeps its name.
        line.name = text.lines[existing].name;
        line.raw = line.name + "=" + value;
        text.lines[existing] = std::move(line);
    } else if (header != std::string::npos) {
        // After the section's last non-blank line, so that a blank line before the next section stays.
        size_t at = SectionEnd(text, header);
        while (at > header + 1 && Trim(text.lines[at - 1].raw).empty()) --at;
        // For the lines "[A]", "x=1", "", "[B]", writing y in A gives an end of 3; the blank line
        // at 2 moves the insert point back to 2, giving "[A]", "x=1", "y=2", "", "[B]".
        text.lines.insert(text.lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
    } else {
        // A blank line separates the new section from a non-blank last line; an empty file starts
        // directly with the header.
        if (!text.lines.empty() && !Trim(text.lines.back().raw).empty()) text.lines.push_back(IniLine{});
        IniLine head;
        head.raw = "[" + section + "]";
        head.kind = LineKind::Section;
        head.name = section;
        text.lines.push_back(std::move(head));
        text.lines.push_back(std::move(line));
    }
    Save(fileName_, text);
    // Runs only after Save has succeeded, so a failed write leaves a snapshot as it was.
    Saved(text);
}

void IniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
    // std::to_string writes decimal, which ParseInteger reads back to the same number.
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

bool IniFile::SectionExists(const std::string& section) const {
    return FindSection(*Text(), section) != std::string::npos;
}

bool IniFile::ValueExists(const std::string& section, const std::string& key) const {
    const auto text = Text();
    return FindKey(*text, FindSection(*text, section), key) != std::string::npos;
}

std::vector<std::string> IniFile::ReadSections() const {
    std::vector<std::string> names;
    const auto text = Text();
    for (const IniLine& line : text->lines) {
        if (line.kind != LineKind::Section) continue;
        bool known = false;
        // Duplicates are compared with SameIniName, so "[A]" and "[a]" list once, spelt as the
        // first occurrence.
        for (const std::string& name : names) known = known || SameIniName(name, line.name);
        if (!known) names.push_back(line.name);
    }
    return names;
}

std::vector<std::string> IniFile::ReadSection(const std::string& section) const {
    std::vector<std::string> keys;
    for (auto& [name, value] : ReadSectionValues(section)) keys.push_back(name);
    return keys;
}

std::vector<std::pair<std::string, std::string>> IniFile::ReadSectionValues(const std::string& section) const {
    std::vector<std::pair<std::string, std::string>> pairs;
    // Holding the shared pointer keeps the text alive while the reference below is used.
    const auto held = Text();
    const IniText& text = *held;
    size_t header = FindSection(text, section);
    if (header == std::string::npos) return pairs;
    size_t end = SectionEnd(text, header);
    for (size_t i = header + 1; i < end; ++i)
        if (text.lines[i].kind == LineKind::Key) pairs.emplace_back(text.lines[i].name, text.lines[i].value);
    return pairs;
}

void IniFile::DeleteKey(const std::string& section, const std::string& key) {
    IniText text = LoadForWrite(fileName_);
    size_t line = FindKey(text, FindSection(text, section), key);
    // When the key is absent the file is not rewritten.
    if (line == std::string::npos) return;
    // Only the first matching line goes; a later duplicate of the key then becomes the one that
    // reads.
    text.lines.erase(text.lines.begin() + static_cast<std::ptrdiff_t>(line));
    Save(fileName_, text);
    Saved(text);
}

void IniFile::EraseSection(const std::string& section) {
    IniText text = LoadForWrite(fileName_);
    size_t header = FindSection(text, section);
    if (header == std::string::npos) return;
    size_t end = SectionEnd(text, header);
    // Removes the header and every line up to the next header, comments and blank lines included,
    // and only the first section of that name.
    text.lines.erase(text.lines.begin() + static_cast<std::ptrdiff_t>(header),
                     text.lines.begin() + static_cast<std::ptrdiff_t>(end));
    Save(fileName_, text);
    Saved(text);
}

}  // namespace znp
