/*
 * Implements the trims and case changes declared in SysUtils.h; each trim copies the kept range
 * into a new string, except TrimView, which returns a view into its argument and so lives no
 * longer than that text.
 */
#include "platform/SysUtils.h"

namespace znp {

namespace {

// The cast keeps bytes from 0x80 up, negative as a signed char, from counting as blanks.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

std::string TrimLeft(std::string_view text) {
    size_t b = 0;
    while (b < text.size() && IsBlank(text[b])) ++b;
    return std::string(text.substr(b));
}

std::string TrimRight(std::string_view text) {
    size_t e = text.size();
    while (e > 0 && IsBlank(text[e - 1])) --e;
    return std::string(text.substr(0, e));
}

std::string_view TrimView(std::string_view text) {
    // Trimming the right end first and stopping the left scan at e makes an all-blank text come
    // out empty.
    size_t b = 0, e = text.size();
    while (e > 0 && IsBlank(text[e - 1])) --e;
    while (b < e && IsBlank(text[b])) ++b;
    return text.substr(b, e - b);
}

std::string Trim(std::string_view text) { return std::string(TrimView(text)); }

std::string UpperCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string LowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace znp
