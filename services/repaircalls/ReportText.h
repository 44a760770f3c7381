// Texts of the report's outputs: database texts (code page 936) to UTF-8, and dates in the five
// date layouts of the system.
#pragma once

#include <string>

namespace znp::repaircalls {

// Code page 936 to UTF-8; false (Out unspecified) when Text is not valid in that code page.
bool DbToUtf8(const std::string& text, std::string& out);
// Code page 936 to UTF-8; an invalid byte sequence becomes U+FFFD, so an output is never broken.
std::string DbToUtf8(const std::string& text);
bool ValidDbText(const std::string& text);

// Eight digits yyyymmdd of a real date from 1753-01-01 to 9999-12-31.
bool IsDateText(const std::string& text);
// A date text in layout 1-5 (1 y/m/d, 2 m/d/y, 3 d/m/y, 4 and 5 y/m/d with the year - 1911 in at
// least two or three digits) with "/" between; "" stays "".
std::string FormatDate(const std::string& dateText, int dateType);

// The first Max bytes of a code-page-936 text, never cutting a double-byte character.
std::string CutDbText(const std::string& text, std::size_t max);

}  // namespace znp::repaircalls
