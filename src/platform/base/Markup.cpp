/*
 * Escapes text for markup content or attribute values. The five markup characters, tab, newline
 * and carriage return become entity references, and every other byte below 0x20 is dropped. Bytes
 * from 0x80 up pass unchanged, so multibyte UTF-8 text survives.
 */
#include "platform/Markup.h"

namespace znp {

std::string EscapeMarkup(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            case '\t': out += "&#9;"; break;
            case '\n': out += "&#10;"; break;
            case '\r': out += "&#13;"; break;
            default:
                if (static_cast<unsigned char>(c) >= 0x20) out += c;
        }
    }
    return out;
}

}  // namespace znp
