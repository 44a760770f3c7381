#include "platform/Markup.h"

#include <gtest/gtest.h>

#include <string>

#include "fixture/Escaped.h"

using namespace znp;
using test::Escaped;

namespace {

// One escaper serves HTML pages, attribute values in either quote and XML documents, so every
// reserved character is escaped everywhere and nothing else is touched.
TEST(EscapeMarkup, EscapesWhatMarkupReservesAndKeepsEveryOtherByte) {
    struct Case {
        std::string text;
        std::string escaped;
    };
    const Case cases[] = {
        {"", ""},
        {"plain text 123", "plain text 123"},
        {"a & b", "a &amp; b"},
        {"<script>", "&lt;script&gt;"},
        {"say \"hi\"", "say &quot;hi&quot;"},
        {"it's", "it&#39;s"},
        {"&amp;", "&amp;amp;"},  // already escaped text is escaped again: the text is data
        {"a\tb\nc\rd", "a&#9;b&#10;c&#13;d"},
        {std::string("a\0b\x01\x1f", 5) + "c", "abc"},  // XML cannot carry these at all
        {"\x7f", "\x7f"},
        {"\xe6\x8a\xa5\xe8\xa1\xa8", "\xe6\x8a\xa5\xe8\xa1\xa8"},  // UTF-8 "报表"
        {"\xb1\xa8\xb1\xed<", "\xb1\xa8\xb1\xed&lt;"},            // GBK "报表" then a reserved byte
        {"\xa5\x5c", "\xa5\x5c"},  // a Big5 character whose trail byte is a backslash
    };
    for (const Case& c : cases) EXPECT_EQ(EscapeMarkup(c.text), c.escaped) << Escaped(c.text);
}

}  // namespace
