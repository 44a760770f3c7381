/*
 * Converts code-page-936 database text to UTF-8 with one iconv converter per thread, copying
 * pure-ASCII text unchanged because it is identical in both encodings. The strict overload reports
 * failure, while the lenient overload replaces bad bytes with U+FFFD. Date texts are checked as
 * real yyyymmdd dates before they are laid out, and database text is shortened without splitting a
 * double-byte character.
 */
#include "ReportText.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>

namespace znp::repaircalls {

namespace {

// One converter per thread: iconv descriptors keep state and are not shared.
class Converter {
public:
    Converter() : cd_(iconv_open("UTF-8", "CP936")) {}
    ~Converter() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
    }
    // Converts; on an invalid sequence either fails or (Replace) writes U+FFFD and skips a byte.
    bool Convert(const std::string& text, std::string& out, bool replace) {
        out.clear();
        if (cd_ == reinterpret_cast<iconv_t>(-1)) return false;
        // Resets the shift state so that an error left over from an earlier call on this thread's
        // converter does not affect this text.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(text.data());
        size_t inLeft = text.size();
        char buffer[1024];
        while (inLeft > 0) {
            char* o = buffer;
            size_t oLeft = sizeof buffer;
            const size_t r = iconv(cd_, &in, &inLeft, &o, &oLeft);
            out.append(buffer, o - buffer);
            // E2BIG only means the buffer filled up; its bytes are already appended, so the loop
            // simply calls iconv again.
            if (r == static_cast<size_t>(-1) && errno != E2BIG) {
                if (!replace) return false;
                out += "\xEF\xBF\xBD";
                // Skips just the first byte of the bad sequence and resets the state, so
                // conversion resumes at the very next byte.
                ++in;
                --inLeft;
                iconv(cd_, nullptr, nullptr, nullptr, nullptr);
            }
        }
        return true;
    }

private:
    iconv_t cd_;
};

Converter& ThreadConverter() {
    thread_local Converter converter;
    return converter;
}

bool PlainAscii(const std::string& text) {
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

}  // namespace

bool DbToUtf8(const std::string& text, std::string& out) {
    if (PlainAscii(text)) {
        out = text;
        return true;
    }
    return ThreadConverter().Convert(text, out, false);
}

std::string DbToUtf8(const std::string& text) {
    if (PlainAscii(text)) return text;
    std::string out;
    // The result is ignored because in replace mode Convert fails only when iconv_open failed,
    // which gives an empty string.
    ThreadConverter().Convert(text, out, true);
    return out;
}

bool ValidDbText(const std::string& text) {
    std::string ignored;
    return DbToUtf8(text, ignored);
}

bool IsDateText(const std::string& text) {
    if (text.size() != 8) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    const int y = std::stoi(text.substr(0, 4)), m = std::stoi(text.substr(4, 2)), d = std::stoi(text.substr(6, 2));
    if (y < 1753 || m < 1 || m > 12 || d < 1) return false;
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // For example, 20240229 is a leap year, so February allows 29 days and the date is accepted;
    // 20230229 is rejected.
    return d <= days[m - 1] + (m == 2 && leap ? 1 : 0);
}

std::string FormatDate(const std::string& dateText, int dateType) {
    if (!IsDateText(dateText)) return dateText;
    const std::string y = dateText.substr(0, 4), m = dateText.substr(4, 2), d = dateText.substr(6, 2);
    char minguo[16];
    switch (dateType) {
    case 2: return m + "/" + d + "/" + y;
    case 3: return d + "/" + m + "/" + y;
    case 4:
    case 5:
        // For example, 2024 becomes 113 in both layouts, while 1950 becomes "39" in layout 4 and
        // "039" in layout 5.
        std::snprintf(minguo, sizeof minguo, dateType == 4 ? "%02d" : "%03d", std::stoi(y) - 1911);
        return std::string(minguo) + "/" + m + "/" + d;
    default: return y + "/" + m + "/" + d;
    }
}

std::string CutDbText(const std::string& text, std::size_t max) {
    if (text.size() <= max) return text;
    std::size_t at = 0;
    while (at < text.size()) {
        // For example, with max 3 and "A" followed by a double-byte character, the cut lands at 3;
        // a lone final lead byte counts as one byte.
        const std::size_t width = static_cast<unsigned char>(text[at]) >= 0x81 && at + 1 < text.size() ? 2 : 1;
        if (at + width > max) break;
        at += width;
    }
    return text.substr(0, at);
}

}  // namespace znp::repaircalls
