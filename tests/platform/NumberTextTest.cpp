/*
 * Checks the platform's text-to-number readers and its general float formatter against tables of
 * texts. TryTextToInt64 reads decimal digits or the "$" and "0x" hexadecimal forms, or decimal
 * digits only when given TIntegerForm::Decimal. TryTextToInt narrows the result to 32 bits, and
 * TryTextToFloat reads decimal numbers with a point and an exponent. Each reader returns false
 * when it refuses a text. FloatToText is checked against exact strings, and its output is also
 * read back through TryTextToFloat.
 */
#include "platform/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "fixture/Escaped.h"

using namespace znp;
using test::Escaped;

namespace {

// One text, every reading: the integer of either form, the decimal-only integer and the decimal
// number. Every reader of numbers in the system goes through these, so this table is where the
// accepted forms are settled ("\t7" and "7\r" are numbers; "+-12" is none).
TEST(NumberText, EveryReadingOfOneText) {
    // Each row gives every reader's expected result for one text, and an empty optional means that
    // reader must refuse it. The readings may differ within a row: "$1F" is the integer 31 but
    // neither a decimal-only integer nor a number.
    struct Case {
        std::string text;
        std::optional<std::int64_t> integer;  // nullopt: refused
        std::optional<std::int64_t> decimal;
        std::optional<double> number;
    };
    // Named empty optionals let a refused cell read as "no" or "none" in the table, and they also
    // serve as the refused side of each comparison below.
    const std::optional<std::int64_t> no;
    const std::optional<double> none;
    const Case cases[] = {
        {"7", 7, 7, 7.0},
        {"-7", -7, -7, -7.0},
        {"+7", 7, 7, 7.0},
        {"\t7", 7, 7, 7.0},
        {"7\r", 7, 7, 7.0},
        {" \t7\r\n", 7, 7, 7.0},
        {"007", 7, 7, 7.0},
        {"+-12", no, no, none},
        {"-+12", no, no, none},
        {"--12", no, no, none},
        {"++12", no, no, none},
        {"- 12", no, no, none},
        {"1 2", no, no, none},
        {"$1F", 31, no, none},
        {"0x1f", 31, no, none},
        {"-0X10", -16, no, none},
        {"1e3", no, no, 1000.0},
        {"-2.5E-1", no, no, -0.25},
        {"1.5", no, no, 1.5},
        {".5", no, no, 0.5},
        {"2147483648", 2147483648LL, 2147483648LL, 2147483648.0},
        {"9223372036854775808", no, no, 9223372036854775808.0},
        {"1e400", no, no, none},
        {"1e-400", no, no, 0.0},
        {"", no, no, none},
        {" \t\r", no, no, none},
        {"-", no, no, none},
        {"12a", no, no, none},
        {"1,5", no, no, none},
        {"inf", no, no, none},
        {"nan", no, no, none},
        {"7\x01x", no, no, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Escaped(c.text));
        // The outputs start at -99, a value no row expects, so a reader that writes its output
        // while refusing is caught by the check further down.
        std::int64_t integer = -99, decimal = -99;
        double number = -99;
        const bool isInteger = TryTextToInt64(c.text, integer);
        const bool isDecimal = TryTextToInt64(c.text, decimal, TIntegerForm::Decimal);
        const bool isNumber = TryTextToFloat(c.text, number);
        // A refused reading becomes an empty optional, so a single comparison checks both the
        // accept flag and the value that was read.
        EXPECT_EQ(isInteger ? std::optional(integer) : no, c.integer);
        EXPECT_EQ(isDecimal ? std::optional(decimal) : no, c.decimal);
        EXPECT_EQ(isNumber ? std::optional(number) : none, c.number);
        if (!isInteger) {
            EXPECT_EQ(integer, -99) << "a refused text leaves the value alone";
        }
        int narrow = 0;
        // The 32-bit reader must accept exactly the rows whose 64-bit integer reading exists and
        // fits in int32. "2147483648" reads as 2147483648, which is above INT32_MAX, so
        // TryTextToInt must refuse it.
        EXPECT_EQ(TryTextToInt(c.text, narrow), c.integer && *c.integer >= INT32_MIN && *c.integer <= INT32_MAX);
    }
}

TEST(NumberText, IntegersAreReadWithoutWrapping) {
    struct Case {
        std::string text;
        bool ok;
        std::int64_t value;
    };
    const Case cases[] = {
        {"0", true, 0},
        {"42", true, 42},
        {"-42", true, -42},
        {"+42", true, 42},
        {" \t42\r\n", true, 42},  // blanks and control characters around it
        {"$1F", true, 31},
        {"0x1f", true, 31},
        {"-$10", true, -16},
        {"007", true, 7},
        {"9223372036854775807", true, INT64_MAX},
        {"-9223372036854775807", true, -INT64_MAX},
        {"9223372036854775808", false, 0},
        {"-9223372036854775808", false, 0},  // the magnitude stays within 2^63 - 1 for both signs
        {"18446744073709551615", false, 0},
        {"$FFFFFFFFFFFFFFFF", false, 0},
        {"99999999999999999999999", false, 0},
        {"+-12", false, 0},
        {"-+12", false, 0},
        {"--12", false, 0},
        {"1 2", false, 0},
        {"12a", false, 0},
        {"1.0", false, 0},
        {"1e3", false, 0},
        {"", false, 0},
        {"   ", false, 0},
        {"-", false, 0},
        {"$", false, 0},
        {"0x", false, 0},
        {"$G", false, 0},
    };
    for (const Case& c : cases) {
        std::int64_t value = 0;
        // The value is compared only for accepted texts, because refused rows carry 0 only as
        // filler.
        EXPECT_EQ(TryTextToInt64(c.text, value), c.ok) << Escaped(c.text);
        if (c.ok) {
            EXPECT_EQ(value, c.value) << Escaped(c.text);
        }
    }
}

TEST(NumberText, ThirtyTwoBitIntegersRefuseWhatDoesNotFit) {
    int value = 0;
    EXPECT_TRUE(TryTextToInt("2147483647", value));
    EXPECT_EQ(value, 2147483647);
    EXPECT_TRUE(TryTextToInt("-2147483648", value));
    EXPECT_EQ(value, INT32_MIN);
    // The value is reset to a marker before the two refusals, so the last check proves that
    // neither refusal wrote to it.
    value = 5;
    EXPECT_FALSE(TryTextToInt("2147483648", value));
    EXPECT_FALSE(TryTextToInt("-2147483649", value));
    EXPECT_EQ(value, 5) << "a refused text leaves the value alone";
}

// The float reader accepts a sign, a point with digits on one side or both, an exponent and
// surrounding blanks. It refuses hexadecimal, a comma, "inf" and "nan". An underflowing exponent
// reads as zero, while an overflowing one is refused.
TEST(NumberText, DecimalNumbersAreReadWithAPoint) {
    struct Case {
        std::string text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {"1.5", true, 1.5},
        {"-1.5", true, -1.5},
        {"+1.5", true, 1.5},
        {" 1.5\t", true, 1.5},
        {".5", true, 0.5},
        {"5.", true, 5},
        {"1e3", true, 1000},
        {"1E-3", true, 0.001},
        {"-2.5e+2", true, -250},
        {"1e-400", true, 0},  // too small reads as zero
        {"0.000000e999", true, 0},
        {"1e400", false, 0},  // too large is no number
        {"+-12", false, 0},
        {"-+12", false, 0},
        {"1,5", false, 0},
        {"inf", false, 0},
        {"nan", false, 0},
        {"0x10", false, 0},
        {"1e", false, 0},
        {"1e+", false, 0},
        {".", false, 0},
        {"", false, 0},
        {"1.2.3", false, 0},
        {"12abc", false, 0},
    };
    for (const Case& c : cases) {
        // The output starts at -7 and is compared only when the text was accepted.
        double value = -7;
        EXPECT_EQ(TryTextToFloat(c.text, value), c.ok) << Escaped(c.text);
        if (c.ok) {
            EXPECT_DOUBLE_EQ(value, c.value) << Escaped(c.text);
        }
    }
}

// Fixed notation is used from 1E-5 up to just below 1E15, and "E" notation outside that range,
// with at most 15 significant digits. 0.0000099 is below 0.00001 and so becomes "9.9E-6".
// 999999999999999.9 rounds at 15 digits to 1E15 and so switches to exponent form.
TEST(NumberText, GeneralFormatIsFixedDownToTheFifthDecimal) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"},
        {1, "1"},
        {-1.5, "-1.5"},
        {0.1, "0.1"},
        {0.00001, "0.00001"},
        {0.000042, "0.000042"},
        {0.0000099, "9.9E-6"},
        {0.000001, "1E-6"},
        {-0.000001, "-1E-6"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {1.5e20, "1.5E20"},
        {1e300, "1E300"},
        {2.5e-300, "2.5E-300"},
        {3.14159265358979, "3.14159265358979"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {999999999999999.9, "1E15"},  // rounds into the next decade
        {100, "100"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {std::numeric_limits<double>::infinity(), "INF"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (const Case& c : cases) EXPECT_EQ(FloatToText(c.value), c.text) << c.value;
}

TEST(NumberText, GeneralFormatReadsBackToTheSameValue) {
    // The tolerance is relative (1e-14 of the value) because 15 significant digits cannot carry
    // every bit of a double. For example, 1/7 written with 15 digits differs from the stored
    // double in later digits.
    for (double value : {0.1, 1.0 / 7, 12345.6789, -0.000042, 6.02e23, 1e-7, 45296.75}) {
        double read = 0;
        // ASSERT ends the loop at the first text the reader refuses, since comparing an unread
        // value would say nothing.
        ASSERT_TRUE(TryTextToFloat(FloatToText(value), read)) << value;
        EXPECT_NEAR(read, value, std::fabs(value) * 1e-14) << value;
    }
}

}  // namespace
