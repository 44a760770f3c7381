// Texts put into HTML or XML: the one escaper of every page, report and XML document the system
// writes (the web viewer's pages, the HTML report, the portal's answers, the recipient list).
#pragma once

#include <string>
#include <string_view>

namespace znp {

// Text made safe for element content and for attribute values in either quote: & < > " ' become
// entity or character references; tab, line feed and carriage return become character references
// (so that an attribute value keeps them); the other control characters below 0x20, which XML
// cannot carry at all, are dropped. Every other byte passes unchanged, so a text in UTF-8, GBK or
// Big5 stays whole: the reserved characters are ASCII and no lead or trail byte of those code
// pages is below 0x40.
std::string EscapeMarkup(std::string_view text);

}  // namespace znp
