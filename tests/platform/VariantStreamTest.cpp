/*
 * Round-trips variants through WriteVariant and ReadVariant, and checks that damaged byte streams
 * are refused with EVariantStreamError. EveryKind builds one array holding each kind. The round
 * trip is checked first by equality, then by sign, bounds, type and byte length, which equality
 * does not cover. Nesting is capped at kMaxVariantDepth for writing and for reading alike. An
 * optional element limit on ReadVariant counts the elements of all arrays together.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Kvtr42C/Automation.h"
#include "platform/VariantStream.h"

using namespace znp;

namespace {

// Wraps Variant(1) in `levels` one-element arrays, so Nested(0) is the plain integer and Nested(n)
// is n array levels deep.
Variant Nested(int levels) {
    Variant v = Variant(1);
    for (int i = 0; i < levels; ++i) v = Variant::ArrayOf({v});
    return v;
}

// A request-like value holding every kind: byte texts with code-page bytes and control
// characters, wide text, numbers at their limits, odd bounds, a 2-D array and nesting.
Variant EveryKind() {
    Variant grid = Variant::Array({{1, 2}, {-1, 0}});
    // The grid's first index runs from 1 to 2 and its second from -1 to 0, so the four At calls
    // fill every cell.
    grid.At(1, -1) = Variant("\xb9\xa4\xd7\xf7");  // GBK bytes
    grid.At(1, 0) = Variant(std::int64_t{-9223372036854775807LL - 1});
    grid.At(2, -1) = Variant::Null();
    grid.At(2, 0) = Variant(u"\u53eb\u4fee\U0001F600");
    Variant odd = Variant::Array(5, 7);
    odd[5] = Variant(true);
    odd[6] = Variant(false);
    odd[7] = Variant::FromDate(45366.75);
    // The later checks rely on these positions: [5] is -0.0, [6] is the six-byte text with an
    // embedded zero, [9] the grid, [10] the array with bounds 5 to 7, and [11] the empty array
    // with bounds 0 to -1.
    return Variant::ArrayOf({Variant(), Variant::Null(), Variant(2147483647), Variant(-2147483647 - 1),
                             Variant(0.1), Variant(-0.0), Variant(std::string("a\0b\x03\x04\xff", 6)), Variant(""),
                             Variant(u""), grid, odd, Variant::Array(0, -1), Nested(10)});
}

}  // namespace

TEST(VariantStreamTest, EveryKindComesBackWithTypeBoundsAndBytes) {
    const Variant original = EveryKind();
    const Variant back = ReadVariant(WriteVariant(original));
    EXPECT_EQ(back, original);
    // Equality alone would not tell -0 from 0 or keep the bounds of an empty array.
    EXPECT_TRUE(std::signbit(back[5].AsDouble()));
    EXPECT_EQ(back[11].LowBound(), 0);
    EXPECT_EQ(back[11].HighBound(), -1);
    EXPECT_EQ(back[9].LowBound(2), -1);
    EXPECT_EQ(back[10][7].Type(), VarType::Date);
    EXPECT_EQ(back[6].AsString().size(), 6u);
}

TEST(VariantStreamTest, NaNKeepsItsBits) {
    // A NaN never equals itself, so the bytes are compared with memcmp instead. This checks that
    // the NaN made from "7" comes back bit for bit.
    const double nan = std::nan("7");
    const Variant back = ReadVariant(WriteVariant(Variant(nan)));
    const double read = back.AsDouble();
    EXPECT_EQ(std::memcmp(&read, &nan, sizeof nan), 0);
}

TEST(VariantStreamTest, AnObjectHasNoByteForm) {
    class Dummy : public AutomationObject {
        Variant Invoke(const std::string&, std::vector<Variant>&) override { return {}; }
        Variant GetProperty(const std::string&) override { return {}; }
        void SetProperty(const std::string&, const Variant&) override {}
    };
    // A single automation object reference inside an array is enough to make the whole write
    // throw.
    EXPECT_THROW(WriteVariant(Variant::ArrayOf({Variant(AutomationRef(std::make_shared<Dummy>()))})),
                 EVariantStreamError);
}

TEST(VariantStreamTest, NestingIsLimitedTheSameWayBothWays) {
    // Exactly kMaxVariantDepth levels can still be written and read back, while one level more is
    // refused already at writing.
    EXPECT_NO_THROW(ReadVariant(WriteVariant(Nested(kMaxVariantDepth))));
    EXPECT_THROW(WriteVariant(Nested(kMaxVariantDepth + 1)), EVariantStreamError);
}

TEST(VariantStreamTest, DamagedInputIsRefusedWithoutReadingPastIt) {
    const std::string good = WriteVariant(EveryKind());
    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string wrongType = WriteVariant(Variant(1));
    // Index 4 is the first byte after the four-character mark, and this case relies on the new
    // value being refused as an unknown type.
    wrongType[4] = 0x42;
    std::string badBool = WriteVariant(Variant(true));
    // The last byte of an encoded true is set to 2, which the reader must refuse.
    badBool.back() = 2;
    std::string hugeArray("KVV1\x00\x20\x01\x00\x00\x00\x00\xfe\xff\xff\x7f", 15);
    // No elements at all, but a dimension the variant refuses to make.
    std::string emptyButHuge("KVV1\x00\x20\x02\x00\x00\x00\x00\xff\xff\xff\xff\x00\x00\x00\x00\xfe\xff\xff\x7f", 23);
    std::string threeDims("KVV1\x00\x20\x03", 7);
    std::string badBounds("KVV1\x00\x20\x01\x05\x00\x00\x00\x02\x00\x00\x00", 15);
    std::string longText("KVV1\x00\x01\xff\xff\xff\xff" "ab", 12);
    std::string deep = "KVV1";
    // The same group is appended kMaxVariantDepth + 1 times, one time more than the depth cap, to
    // give a stream that nests too deeply.
    for (int i = 0; i <= kMaxVariantDepth; ++i) deep += std::string("\x00\x20\x01\x00\x00\x00\x00\x00\x00\x00\x00", 11);
    deep += std::string("\x00\x00", 2);
    const Case cases[] = {
        {"empty input", ""},
        {"wrong mark", "KVV2" + good.substr(4)},
        {"truncated", good.substr(0, good.size() - 1)},
        {"trailing byte", good + "x"},
        {"unknown type", wrongType},
        {"Boolean other than 0/1", badBool},
        {"array larger than the input", hugeArray},
        {"three dimensions", threeDims},
        {"empty 2-D array with a huge dimension", emptyButHuge},
        {"high below low - 1", badBounds},
        {"text longer than the input", longText},
        {"nesting too deep", deep},
    };
    // Every damaged stream must be refused with EVariantStreamError, including cases whose
    // declared sizes run past the end of the input.
    for (const Case& c : cases) EXPECT_THROW(ReadVariant(c.bytes), EVariantStreamError) << c.name;
}

// A reader of untrusted bytes bounds the elements of all arrays together, nested ones included;
// within the bound the value reads as always.
TEST(VariantStreamTest, AReaderBoundsTheElementsOfAllArraysTogether) {
    const Variant inner = Variant::ArrayOf({Variant(), Variant(), Variant()});
    // The outer array holds three elements and each inner array three more, so the whole value
    // holds 3 + 3 + 3 = 9 elements.
    const std::string bytes = WriteVariant(Variant::ArrayOf({inner, inner, Variant(1)}));  // 3 + 2 x 3 elements
    // A limit of 9 reads the value back to identical bytes, while 8 is one short and must be
    // refused. Without a limit the same bytes read as usual.
    EXPECT_EQ(WriteVariant(ReadVariant(bytes, 9)), bytes);
    EXPECT_THROW(ReadVariant(bytes, 8), EVariantStreamError);
    EXPECT_THROW(ReadVariant(bytes, 2), EVariantStreamError);
    EXPECT_EQ(WriteVariant(ReadVariant(bytes)), bytes);
}
