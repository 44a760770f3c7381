/*
 * Converts a published property's value to text and back by its kind, reading through the
 * property's Get and writing through its Set with a Variant. Sets and characters have two
 * spellings, chosen by TOrdinalText; every other kind reads the same in both. Text is parsed in
 * full before Set is called, so a refused text raises EConvertError without touching the object.
 */
#include "platform/PropText.h"

#include "Kvtr42C/Exception.h"
#include "platform/NumberText.h"

namespace znp {

namespace {

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The message quotes the whole text as given, not the trimmed part or the element that failed.
[[noreturn]] void Refuse(const PropInfo& prop, std::string_view text) {
    throw EConvertError("Invalid property value '" + std::string(text) + "' for " + prop.Name);
}

// Bit i stands for ValueNames[i]. With names a, b, c the bits 5 give [a,c], and bits past the last
// name are dropped.
std::string SetToNames(const PropInfo& prop, long long bits) {
    std::string text = "[";
    for (size_t i = 0; i < prop.ValueNames.size(); ++i)
        if (bits & (1LL << i)) text += (text.size() > 1 ? "," : "") + prop.ValueNames[i];
    return text + "]";
}

// Brackets and blanks are optional and empty elements are skipped, so a, c and [a,,c] both give 5
// for names a, b, c, and [] gives 0. One unknown name refuses the whole text.
int NamesToSet(const PropInfo& prop, std::string_view text) {
    std::string_view inner = TrimBlanks(text);
    if (!inner.empty() && inner.front() == '[') inner.remove_prefix(1);
    if (!inner.empty() && inner.back() == ']') inner.remove_suffix(1);
    int bits = 0;
    while (!inner.empty()) {
        const size_t comma = inner.find(',');
        std::string_view element = TrimBlanks(inner.substr(0, comma));
        inner = comma == std::string_view::npos ? std::string_view() : inner.substr(comma + 1);
        if (element.empty()) continue;
        const int ordinal = prop.ValueOrdinal(element);
        if (ordinal < 0) Refuse(prop, text);
        bits |= 1 << ordinal;
    }
    return bits;
}

}  // namespace

std::string PropValueToText(const TObject& object, const PropInfo& prop, TOrdinalText style) {
    if (!prop.Get) return "";
    const Variant value = prop.Get(object);
    switch (prop.Kind) {
        case TypeKind::Integer: return std::to_string(value.AsInteger());
        case TypeKind::Enumeration: return prop.ValueName(value.AsInteger());
        case TypeKind::Boolean: return prop.ValueName(value.AsBoolean() ? 1 : 0);
        case TypeKind::Set:
            return style == TOrdinalText::Names ? SetToNames(prop, value.AsInt64()) : std::to_string(value.AsInteger());
        // A character property may hold its value as text or as a code. Text gives its first byte,
        // and empty text gives 0, which the Names spelling writes as a one-character string
        // holding a NUL.
        case TypeKind::Char: {
            const int code = value.IsText() ? (value.AsString().empty() ? 0 : static_cast<unsigned char>(value.AsString()[0]))
                                            : value.AsInteger();
            return style == TOrdinalText::Names ? std::string(1, static_cast<char>(code)) : std::to_string(code);
        }
        case TypeKind::Float:
        case TypeKind::String: return VarToStr(value);
        case TypeKind::Class:
        case TypeKind::Method: return "";
    }
    return "";
}

bool SetPropFromText(TObject& object, const PropInfo& prop, std::string_view text, TOrdinalText style) {
    // Without a setter nothing changes, and this is reported as false rather than raised.
    if (!prop.Set) return false;
    switch (prop.Kind) {
        case TypeKind::Integer: {
            int number = 0;
            if (!TryTextToInt(text, number, TIntegerForm::Decimal)) Refuse(prop, text);
            prop.Set(object, Variant(number));
            return true;
        }
        case TypeKind::Enumeration:
        case TypeKind::Boolean: {
            const int ordinal = prop.ValueOrdinal(TrimBlanks(text));
            if (ordinal < 0) Refuse(prop, text);
            // A Boolean is set from its ordinal: any name other than the one at ordinal 0 gives
            // true.
            prop.Set(object, prop.Kind == TypeKind::Boolean ? Variant(ordinal != 0) : Variant(ordinal));
            return true;
        }
        case TypeKind::Set: {
            int bits = 0;
            // As numbers, a set must fit its names: with three names, 0 to 7 are taken and 8 is
            // refused.
            if (style == TOrdinalText::Names)
                bits = NamesToSet(prop, text);
            else if (!TryTextToInt(text, bits, TIntegerForm::Decimal) || bits < 0 || bits >= (1LL << prop.ValueNames.size()))
                Refuse(prop, text);
            prop.Set(object, Variant(bits));
            return true;
        }
        case TypeKind::Char: {
            int code = 0;
            // As Names the text is not trimmed, so a single blank is code 32. Longer text is
            // refused, and empty text gives 0.
            if (style == TOrdinalText::Names) {
                if (text.size() > 1) Refuse(prop, text);
                code = text.empty() ? 0 : static_cast<unsigned char>(text[0]);
            } else if (!TryTextToInt(text, code, TIntegerForm::Decimal) || code < 0 || code > 255) {
                Refuse(prop, text);
            }
            prop.Set(object, Variant(code));
            return true;
        }
        case TypeKind::Float: {
            double number = 0;
            if (!TryTextToFloat(text, number)) Refuse(prop, text);
            prop.Set(object, Variant(number));
            return true;
        }
        // Strings are stored as given, without trimming.
        case TypeKind::String: prop.Set(object, Variant(std::string(text))); return true;
        case TypeKind::Class:
        case TypeKind::Method: return false;
    }
    return false;
}

}  // namespace znp
