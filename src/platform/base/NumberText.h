// Numbers in texts as the platform reads and writes them: the one reading of integers and
// decimal numbers that every number text of the system goes through (the variant, property texts
// of stored forms, language packs and restored schemes, the date readers, the panels, the form's
// fields, message numbers), and the general floating-point format. Helpers elsewhere that read a
// number only add a default or a range to these.
//
// Numbers use "." as the decimal point whatever the machine's locale, so that what one machine
// writes another reads. Blanks and control characters around a number are ignored, as every trim
// of the platform ignores them; inside a number nothing but its own characters may stand.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace znp {

// Which spellings of an integer a reader takes: texts that people or the platform write take the
// hexadecimal forms too; texts whose format says "decimal" (property texts, field numbers, message
// numbers) take decimal digits only.
enum class TIntegerForm { DecimalOrHex, Decimal };

// An integer: an optional sign, then decimal digits, or (DecimalOrHex) "$", "0x" or "0X" and
// hexadecimal digits. False for anything else ("+-12", "12a", "", a second sign) and for a value
// beyond the 64-bit range; never wraps. A refused text leaves Value alone.
bool TryTextToInt64(std::string_view text, std::int64_t& value, TIntegerForm form = TIntegerForm::DecimalOrHex);
// The same for a 32-bit integer: a value beyond its range is no integer.
bool TryTextToInt(std::string_view text, int& value, TIntegerForm form = TIntegerForm::DecimalOrHex);

// A decimal number: an optional sign, digits with an optional "." and fraction (at least one digit
// in all), an optional exponent "e" or "E" with an optional sign and digits. False for anything
// else ("+-12", "inf", "nan", "1,5") and for a value too large for a double; a value too small
// for one reads as 0.
bool TryTextToFloat(std::string_view text, double& value);

// The general format with 15 significant digits: fixed notation while the decimal exponent lies
// from -5 to 14 ("0.00001", "0.000042", "123456789012345"), scientific notation otherwise, with
// the exponent written without "+" and leading zeros ("1E-6", "1.5E20"). Trailing zeros of the
// fraction are dropped; "NAN", "INF" and "-INF" for the values that are no numbers.
std::string FloatToText(double value);

}  // namespace znp
