/*
 * Implements the platform's reading and writing of numbers. The integer readers check the spelling
 * byte by byte and test for overflow before each digit. The decimal reader checks the shape itself
 * and only then hands a rebuilt plain text to std::from_chars. FloatToText rebuilds its output
 * from the digits and exponent that printf-style formatting produces. TryTextToInt narrows the
 * 64-bit reader, and every reader trims first with Trimmed.
 */
#include "platform/NumberText.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace znp {

namespace {

// Drops bytes up to 0x20 from both ends; the cast keeps bytes from 0x80 up, which are negative as
// a signed char, from counting as blanks.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
    return text;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The value of a hexadecimal digit in either case, or -1 for any other character, which the digit
// loop takes as a refusal.
int HexValue(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// The magnitude is kept within INT64_MAX for both signs, so that every integer read here can be
// negated and written back; -2^63 is no integer of the text form.
bool TryTextToInt64(std::string_view text, std::int64_t& value, TIntegerForm form) {
    text = Trimmed(text);
    bool negative = false;
    // Only one sign is taken off, so in "+-12" the '-' reaches the digit loop and is refused
    // there.
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    const bool hex = form == TIntegerForm::DecimalOrHex;
    // Prefixes only in the DecimalOrHex form; "0x" needs a character after it, so a bare "0x" is
    // read as decimal and refused at 'x'.
    if (hex && !text.empty() && text.front() == '$') {
        base = 16;
        text.remove_prefix(1);
    } else if (hex && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // A text that was only a sign or only a prefix has no digits left.
    if (text.empty()) return false;
    std::int64_t result = 0;
    for (char c : text) {
        const int digit = base == 16 ? HexValue(c) : (IsDigit(c) ? c - '0' : -1);
        if (digit < 0) return false;
        // The test before each step keeps result * base + digit within INT64_MAX. In base 10 with
        // result 922337203685477580, digit 7 passes, since (INT64_MAX - 7) / 10 is
        // 922337203685477580, and gives INT64_MAX. Digit 8 fails, since the bound drops to
        // 922337203685477579.
        if (result > (INT64_MAX - digit) / base) return false;
        result = result * base + digit;
    }
    value = negative ? -result : result;
    return true;
}

bool TryTextToInt(std::string_view text, int& value, TIntegerForm form) {
    std::int64_t wide = 0;
    if (!TryTextToInt64(text, wide, form) || wide < INT_MIN || wide > INT_MAX) return false;
    value = static_cast<int>(wide);
    return true;
}

bool TryTextToFloat(std::string_view text, double& value) {
    text = Trimmed(text);
    // The shape first: from_chars alone would take "inf", "nan" and hexadecimal forms.
    size_t i = 0;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const size_t mantissaStart = i;
    size_t digits = 0, firstSignificant = std::string_view::npos, point = std::string_view::npos;
    // Counts the mantissa digits: firstSignificant is the index among them of the first non-zero
    // digit, point the number of digits before the '.'. A second '.' ends the loop and is refused
    // by the end check.
    for (; i < text.size(); ++i) {
        if (IsDigit(text[i])) {
            if (text[i] != '0' && firstSignificant == std::string_view::npos) firstSignificant = digits;
            ++digits;
        } else if (text[i] == '.' && point == std::string_view::npos) {
            point = digits;
        } else {
            break;
        }
    }
    if (digits == 0) return false;
    const size_t mantissaEnd = i;
    long exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) expNegative = text[i++] == '-';
        if (i == text.size()) return false;
        for (; i < text.size(); ++i) {
            if (!IsDigit(text[i])) return false;
            // The exponent stops growing once it reaches 100000, far beyond any double, so a long
            // run of exponent digits cannot overflow the long and still reads as out of range.
            if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
        }
        if (expNegative) exponent = -exponent;
    }
    if (i != text.size()) return false;
    // The sign is left out of the rebuilt text and applied at the end; the exponent is written
    // back only if the text had one.
    std::string plain(text.substr(mantissaStart, mantissaEnd - mantissaStart));
    if (mantissaEnd != text.size()) plain += "e" + std::to_string(exponent);
    double magnitude = 0;
    const auto [ptr, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), magnitude);
    if (ptr != plain.data() + plain.size()) return false;
    if (ec == std::errc::result_out_of_range) {
        // Out of range is too large or too small: the decimal exponent of the first significant
        // digit tells which. Too small reads as zero, as the platform reads it.
        if (firstSignificant == std::string_view::npos) {
            magnitude = 0;
        } else {
            const long integerDigits = static_cast<long>(point == std::string_view::npos ? digits : point);
            // For "0.00012e-400": 6 digits, point 1, firstSignificant 4, so leading = 1 - 4 - 1 -
            // 400 = -404, too small, read as 0. For "123e400": 3 - 0 - 1 + 400 = 402, too large,
            // refused.
            const long leading = integerDigits - static_cast<long>(firstSignificant) - 1 + exponent;
            if (leading > 0) return false;
            magnitude = 0;
        }
    } else if (ec != std::errc()) {
        return false;
    }
    // A negative text too small for a double gives -0.0 here.
    value = negative ? -magnitude : magnitude;
    return true;
}

std::string FloatToText(double value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    // -0.0 compares equal to 0, so it is written as "0" too.
    if (value == 0) return "0";
    // 15 significant digits and the decimal exponent of the first of them, after rounding.
    char buffer[64];
    // Only the digits and the exponent of the buffer are used, so whatever decimal point the
    // locale writes is dropped. Rounding to 15 digits may carry into the exponent
    // (9.999999999999999E14 becomes 1.00000000000000E+15), and the exponent read afterwards is the
    // rounded one.
    std::snprintf(buffer, sizeof buffer, "%.14E", value);
    std::string_view text(buffer);
    const bool negative = text.front() == '-';
    if (negative) text.remove_prefix(1);
    const size_t e = text.find('E');
    std::string digits;
    for (char c : text.substr(0, e))
        if (IsDigit(c)) digits += c;
    // atoi takes the exponent with its sign and leading zeros: "+05" gives 5, "-06" gives -6.
    const int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string out = negative ? "-" : "";
    if (exponent >= -5 && exponent < 15) {
        if (exponent < 0) {
            // 4.2E-5 gives digits "42" and exponent -5: "0." + "0000" + "42" = "0.000042".
            out += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
        } else {
            // whole is the count of integer digits: 1.5E3 gives "15" padded to "1500"; 1.2345E2
            // gives "123" + "." + "45".
            const size_t whole = static_cast<size_t>(exponent) + 1;
            if (digits.size() <= whole) {
                out += digits + std::string(whole - digits.size(), '0');
            } else {
                out += digits.substr(0, whole) + "." + digits.substr(whole);
            }
        }
        return out;
    }
    // 1.5E20 gives "1.5E20"; 1E-6 gives "1E-6", since to_string writes the exponent's minus sign
    // and no plus.
    out += digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    return out + "E" + std::to_string(exponent);
}

}  // namespace znp
