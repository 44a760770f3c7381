// Wide text <-> byte text in a Windows code page, through iconv.
//
// Code pages are named as the system names them ("936", "950", "437"); iconv knows them as GBK,
// BIG5 and CP437. A character the target cannot hold, or a byte sequence the source does not
// define, becomes "?" so that a conversion never fails half-way and never loses the rest; so does
// a UTF-16 surrogate without its partner (the unit after it is kept).
//
// iconv converts between the code page and the C library's own wide characters (UCS-4, one step
// and no intermediate buffer); the UTF-16 side is done here. Converting to UTF-16 in iconv would
// load one more module into every process and take two steps with a 32 KB buffer each.
#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Kvtr42C/Variant.h"

namespace znp {

namespace {

std::string IconvName(const std::string& codePage) {
    if (codePage == "936") return "GBK";
    if (codePage == "950") return "BIG5";
    if (codePage == "437") return "CP437";
    if (codePage == "65001" || codePage == "utf-8" || codePage == "UTF-8") return "UTF-8";
    return "CP" + codePage;
}

// One conversion between two character sets. It is kept open for the thread (Converter::For):
// opening one loads the character set's module and reads the modules' index, and closing the
// last one unloads the module again, which cost more than most of the texts converted with it.
class Converter {
public:
    Converter(const std::string& to, const std::string& from)
        : to_(to), from_(from), cd_(iconv_open(to.c_str(), from.c_str())) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // This thread's converter from From to To (a descriptor must not be shared between threads).
    // A pair iconv does not know is not kept: the caller reports it each time.
    static Converter& For(const std::string& to, const std::string& from) {
        // A handful of pairs are ever used (UTF-16 with the three code pages and UTF-8).
        thread_local std::vector<std::unique_ptr<Converter>> open;
        for (const auto& conv : open)
            if (conv->to_ == to && conv->from_ == from) return *conv;
        auto conv = std::make_unique<Converter>(to, from);
        if (!conv->ok()) {
            thread_local std::unique_ptr<Converter> failed;
            failed = std::move(conv);
            return *failed;
        }
        open.push_back(std::move(conv));
        return *open.back();
    }

    // Converts Size bytes; on an unconvertible unit writes Replacement and skips SkipUnit bytes.
    std::string Run(const char* data, size_t size, size_t skipUnit, std::string_view replacement) {
        std::string out;
        char buffer[4096];
        char* in = const_cast<char*>(data);
        size_t inLeft = size;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        while (inLeft > 0) {
            char* outPtr = buffer;
            size_t outLeft = sizeof buffer;
            size_t rc = iconv(cd_, &in, &inLeft, &outPtr, &outLeft);
            out.append(buffer, outPtr - buffer);
            if (rc != static_cast<size_t>(-1)) continue;
            if (errno == E2BIG) continue;
            // EILSEQ or EINVAL: an invalid or incomplete unit.
            out += replacement;
            const size_t skip = skipUnit > inLeft ? inLeft : skipUnit;
            in += skip;
            inLeft -= skip;
        }
        return out;
    }

private:
    std::string to_, from_;
    iconv_t cd_;
};


}  // namespace

// The C library's wide characters, which iconv converts to and from every code page directly.
constexpr const char* kWide = "WCHAR_T";
static_assert(sizeof(wchar_t) == 4, "the C library's wide characters are UCS-4");

std::string WideToBytes(const std::u16string& text, const std::string& codePage) {
    if (text.empty()) return {};
    Converter& conv = Converter::For(IconvName(codePage), kWide);
    if (!conv.ok()) throw EConvertError("Unknown code page " + codePage);
    std::wstring wide;
    wide.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char32_t unit = text[i];
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            wide += static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit < 0xE000) {
            wide += L'?';  // half of a pair
        } else {
            wide += static_cast<wchar_t>(unit);
        }
    }
    return conv.Run(reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t), sizeof(wchar_t), "?");
}

std::u16string BytesToWide(const std::string& text, const std::string& codePage) {
    if (text.empty()) return {};
    Converter& conv = Converter::For(kWide, IconvName(codePage));
    if (!conv.ok()) throw EConvertError("Unknown code page " + codePage);
    const wchar_t question = L'?';
    const std::string bytes =
        conv.Run(text.data(), text.size(), 1, std::string_view(reinterpret_cast<const char*>(&question), sizeof question));
    std::u16string out;
    out.reserve(bytes.size() / sizeof(wchar_t));
    for (size_t i = 0; i + sizeof(wchar_t) <= bytes.size(); i += sizeof(wchar_t)) {
        char32_t c;
        std::memcpy(&c, bytes.data() + i, sizeof c);
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

}  // namespace znp
