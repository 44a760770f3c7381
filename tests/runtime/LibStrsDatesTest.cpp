/*
 * Tests the LibStrs date utilities, where dates are OLE-style day counts with 0 at 1899-12-30 and
 * years limited to 1 through 9999. Dates are encoded and decoded, then formatted and parsed in
 * five layouts picked by an integer type; types 4 and 5 count Minguo years (year minus 1911).
 * AddToDate shifts a date by days, months or years and returns yyyymmdd text. A value of 0 stands
 * for no date throughout, which is why DayOfDateText returns an optional to keep the epoch apart.
 * Each parameterized suite has a PrintTo so failures name their case.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "runtime/LibStrs.h"

#include "fixture/Escaped.h"

using namespace znp;

namespace {

using test::Escaped;

// Builds expected values; when the triple is no calendar date it records a failure and returns 0.
double Date(int y, int m, int d) {
    double date = 0;
    EXPECT_TRUE(TryEncodeDate(y, m, d, date)) << y << "-" << m << "-" << d;
    return date;
}

// 1900-01-01 is 2 because counting starts at 1899-12-30. Years 1 and 9999 bound the range, -693593
// to 2958465. Year 0, year 10000, 29 February of a common year and 31 April are refused.
TEST(TryEncodeDate, KnowsTheOleEpochAndTheCalendarLimits) {
    EXPECT_EQ(Date(1899, 12, 30), 0);
    EXPECT_EQ(Date(1900, 1, 1), 2);
    EXPECT_EQ(Date(2024, 1, 5), 45296);
    EXPECT_EQ(Date(1, 1, 1), -693593);
    EXPECT_EQ(Date(9999, 12, 31), 2958465);
    double date;
    EXPECT_FALSE(TryEncodeDate(0, 12, 31, date));
    EXPECT_FALSE(TryEncodeDate(10000, 1, 1, date));
    EXPECT_FALSE(TryEncodeDate(2023, 2, 29, date));
    EXPECT_FALSE(TryEncodeDate(2024, 4, 31, date));
}

// 45296.99 still decodes to 2024-01-05. One day past 9999-12-31 and one before 0001-01-01 are
// refused.
TEST(TryDecodeDate, DropsTheTimeOfDayAlsoBefore1900) {
    int y, m, d;
    ASSERT_TRUE(TryDecodeDate(45296.99, y, m, d));
    // Packs the triple into one number for a single comparison: 2024, 1, 5 gives 20240105.
    EXPECT_EQ(y * 10000 + m * 100 + d, 20240105);
    // -1.25 is 29 December 1899, 6 o'clock: the day is the value truncated toward zero.
    ASSERT_TRUE(TryDecodeDate(-1.25, y, m, d));
    EXPECT_EQ(y * 10000 + m * 100 + d, 18991229);
    EXPECT_FALSE(TryDecodeDate(2958466, y, m, d));
    EXPECT_FALSE(TryDecodeDate(-693594, y, m, d));
}

// 1900 and 2100 are not leap years (divisible by 100 but not by 400), while 2000 is. A month
// outside 1 to 12 has 0 days.
TEST(DaysInMonth, GregorianLeapYears) {
    struct {
        int year, month, days;
    } cases[] = {{1900, 2, 28}, {2000, 2, 29}, {2024, 2, 29}, {2023, 2, 28}, {2100, 2, 28}, {2024, 1, 31},
                 {2024, 4, 30}, {2024, 6, 30}, {2024, 9, 30}, {2024, 11, 30}, {2024, 12, 31}, {2024, 13, 0},
                 {2024, 0, 0},  {2024, -1, 0}};
    for (const auto& c : cases) EXPECT_EQ(DaysInMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
}

// ---- Formatting ----------------------------------------------------------------------------------

struct FormatCase {
    // Layout selector; only 1 to 5 give text, and 0 or 6 give "".
    int type;
    std::string separator;
    int y, m, d;
    std::string date;       // FormatDateByType
    std::string yearMonth;  // FormatYearMonthByType
};
// Lets failure messages name the case, with the separator escaped.
void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << "type " << c.type << " \"" << Escaped(c.separator) << "\" " << c.y << "-" << c.m << "-" << c.d;
}


class FormatByType : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatByType, DateAndYearMonth) {
    const FormatCase& c = GetParam();
    // The time of day never shows; before 1900 it counts away from zero, as OLE dates do.
    const double day = Date(c.y, c.m, c.d);
    // Moving 0.75 away from zero keeps the same day: day 45296 becomes 45296.75, and day -1
    // becomes -1.75, still 1899-12-29.
    const double date = day < 0 ? day - 0.75 : day + 0.75;
    EXPECT_EQ(FormatDateByType(c.type, c.separator, date), c.date);
    EXPECT_EQ(FormatYearMonthByType(c.type, c.separator, date), c.yearMonth);
}

// Type 1 is year/month/day, 2 is month/day/year and 3 is day/month/year. Types 4 and 5 put the
// Minguo year first, so 2024 gives 113, with type 4 padding to two places and type 5 to three.
// Year-month output drops the day, and types 2 and 3 put the month first.
INSTANTIATE_TEST_SUITE_P(
    Layouts, FormatByType,
    testing::Values(FormatCase{1, "/", 2024, 1, 5, "2024/01/05", "2024/01"},
                    FormatCase{2, "/", 2024, 1, 5, "01/05/2024", "01/2024"},
                    FormatCase{3, "/", 2024, 1, 5, "05/01/2024", "01/2024"},
                    FormatCase{4, "-", 2024, 1, 5, "113-01-05", "113-01"},
                    FormatCase{5, "/", 2024, 1, 5, "113/01/05", "113/01"},
                    // Minguo years keep at least two or three digits.
                    FormatCase{4, "/", 2005, 1, 5, "94/01/05", "94/01"},
                    FormatCase{5, "/", 2005, 1, 5, "094/01/05", "094/01"},
                    FormatCase{4, "/", 1912, 3, 9, "01/03/09", "01/03"},
                    FormatCase{5, "/", 1912, 3, 9, "001/03/09", "001/03"},
                    // No separator: type 1 is the date text.
                    FormatCase{1, "", 2024, 1, 5, "20240105", "202401"},
                    // Only the first character of the separator counts.
                    FormatCase{1, "-/", 2024, 12, 31, "2024-12-31", "2024-12"},
                    FormatCase{1, "/", 1, 1, 1, "0001/01/01", "0001/01"},
                    FormatCase{1, "/", 9999, 12, 31, "9999/12/31", "9999/12"},
                    FormatCase{0, "/", 2024, 1, 5, "", ""},
                    FormatCase{6, "/", 2024, 1, 5, "", ""}));

// The date utilities and the variant count days with the one calendar: before 1900 the fraction
// is a time of day counted forward from the start of the (negative) day.
TEST(FormatDateByType, AgreesWithTheVariantBefore1900) {
    struct Case {
        double date;
        const char* variantText;
        const char* dateText;
    };
    // For -1.25 the day is -1 (1899-12-29), and the 0.25 fraction counts forward from its start to
    // 06:00; -1.75 gives 18:00 on the same day.
    const Case cases[] = {{-1.25, "1899/12/29 06:00:00", "1899/12/29"},
                          {-1.75, "1899/12/29 18:00:00", "1899/12/29"},
                          {-0.5, "1899/12/30 12:00:00", "1899/12/30"},
                          {-36522.5, "1800/01/01 12:00:00", "1800/01/01"},
                          {45296.75, "2024/01/05 18:00:00", "2024/01/05"}};
    for (const Case& c : cases) {
        EXPECT_EQ(VarToStr(Variant::FromDate(c.date)), c.variantText) << c.date;
        EXPECT_EQ(FormatDateByType(1, "/", c.date), c.dateText) << c.date;
        // Removing the separators turns the shown date into the yyyymmdd text that AddToDate
        // returns; adding 0 days must keep the same day.
        EXPECT_EQ(AddToDate(Variant::FromDate(c.date), "D", 0), ReplaceText(c.dateText, "/", "", false)) << c.date;
    }
}

// A date field refuses the dates its year places cannot hold: the Minguo layouts keep the years
// 1912-2910 (one to three digits), the others every date a date text holds.
TEST(DateTextForField, RefusesYearsTheFieldCannotHold) {
    struct Case {
        int type;
        std::string dateText;
        std::string shown;
    };
    // Type 4 shows 1912 as 01 and 2010 as 99, then switches to three digits at 2011 (100). 2910 is
    // Minguo 999, the last year three places hold, so 2911 is refused, as are 1911 and earlier.
    // Other types keep any year the text allows.
    const Case cases[] = {
        {4, "19120101", "01/01/01"},  {4, "20101231", "99/12/31"}, {4, "20110101", "100/01/01"},
        {5, "20050105", "094/01/05"}, {4, "29101231", "999/12/31"}, {5, "29101231", "999/12/31"},
        {4, "19111231", ""},          {5, "19111231", ""},          {4, "29110101", ""},
        {5, "99991231", ""},          {1, "99991231", "9999/12/31"}, {3, "17530101", "01/01/1753"},
        {1, "", ""},                  {4, "20240230", ""},          {4, "2024015", ""},
        {6, "20240105", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DateTextForField(c.type, "/", c.dateText), c.shown) << c.type << " " << c.dateText;
        // The date-text route and the date-value route must give the same text for every case,
        // refusals included.
        EXPECT_EQ(FormatDateForField(c.type, "/", ParseYYYYMMDD(c.dateText)), c.shown) << c.type << " " << c.dateText;
    }
    // The number of year places a field holds: 3 for the Minguo types and 4 for the others.
    EXPECT_EQ(DateYearPlaces(4), 3);
    EXPECT_EQ(DateYearPlaces(5), 3);
    EXPECT_EQ(DateYearPlaces(2), 4);
}

// Value 0 is read as no date, so every layout shows "", and so does the day after 9999-12-31.
TEST(FormatDateByType, NoDateGivesEmptyText) {
    for (int type = 1; type <= 5; ++type) {
        EXPECT_EQ(FormatDateByType(type, "/", 0), "");
        EXPECT_EQ(FormatYearMonthByType(type, "/", 0), "");
    }
    EXPECT_EQ(FormatDateByType(1, "/", 2958466), "");  // after 9999-12-31
}

TEST(FormatDateByType, DoubleByteSeparatorStaysWhole) {
    // Code page 936 makes the two-byte separator count as one character; the old code page is
    // restored after the check.
    const std::string saved = AnsiCodePage();
    SetAnsiCodePage("936");
    // "年" in GBK is C4 EA.
    EXPECT_EQ(FormatDateByType(1, "\xC4\xEA", Date(2024, 1, 5)), "2024\xC4\xEA" "01\xC4\xEA" "05");
    SetAnsiCodePage(saved);
}

// ---- Reading -------------------------------------------------------------------------------------

struct ParseCase {
    std::string text;
    int type;
    std::string separator;
    int expected;  // yyyymmdd, 0 for no date
};
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << "\"" << Escaped(c.text) << "\" as type " << c.type << " at \"" << Escaped(c.separator) << "\"";
}


class ParseDateByTypeCases : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseDateByTypeCases, Date) {
    const ParseCase& c = GetParam();
    // An expected 0 stays 0, the no-date value, instead of going through Date.
    const double expected =
        c.expected == 0 ? 0 : Date(c.expected / 10000, c.expected / 100 % 100, c.expected % 100);
    EXPECT_EQ(ParseDateByType(c.text, c.type, c.separator), expected) << c.text << " as type " << c.type;
}

// Types 4 and 5 add 1911 to the first piece. A day past the month's end rolls over, so day 400 of
// 2024 is 2025-02-03. An out-of-range month, day 0, year 0, a missing piece, the wrong separator,
// non-integers and years past 9999 give 0.
INSTANTIATE_TEST_SUITE_P(
    Typed, ParseDateByTypeCases,
    testing::Values(ParseCase{"2024/01/05", 1, "/", 20240105},
                    ParseCase{"01/05/2024", 2, "/", 20240105},
                    ParseCase{"05/01/2024", 3, "/", 20240105},
                    ParseCase{"113/1/5", 4, "/", 20240105},
                    ParseCase{"094/01/05", 5, "/", 20050105},
                    ParseCase{"1/1/1", 4, "/", 19120101},
                    // The day runs over into the next months.
                    ParseCase{"113/2/30", 4, "/", 20240301},
                    ParseCase{"2024/02/30", 1, "/", 20240301},
                    ParseCase{"2023/02/29", 1, "/", 20230301},
                    ParseCase{"02/30/2024", 2, "/", 20240301},
                    ParseCase{"30/02/2024", 3, "/", 20240301},
                    ParseCase{"2024/01/400", 1, "/", 20250203},
                    ParseCase{" 2024 / 1 / 5 ", 1, "/", 20240105},
                    ParseCase{"2024-01-05", 1, "-", 20240105},
                    ParseCase{"2024/01/05/07", 1, "/", 20240105},  // the third piece ends at a separator
                    ParseCase{"2024/13/01", 1, "/", 0},
                    ParseCase{"2024/0/05", 1, "/", 0},
                    ParseCase{"0/1/1", 1, "/", 0},
                    ParseCase{"2024/01/00", 1, "/", 0},
                    ParseCase{"2024/-1/05", 1, "/", 0},
                    ParseCase{"2024/1a/05", 1, "/", 0},
                    ParseCase{"2024/01", 1, "/", 0},
                    ParseCase{"2024-01-05", 1, "/", 0},
                    ParseCase{"    /  /  ", 1, "/", 0},
                    ParseCase{"", 1, "/", 0},
                    ParseCase{"   ", 1, "/", 0},
                    ParseCase{"2024/01/05", 0, "/", 0},
                    ParseCase{"2024/01/05", 6, "/", 0},
                    ParseCase{"10000/01/01", 1, "/", 0},
                    ParseCase{"8089/01/01", 4, "/", 0},              // Minguo 8089 is year 10000
                    ParseCase{"9999/12/32", 1, "/", 0},              // the overflow leaves the calendar
                    ParseCase{"2024/01/99999999999", 1, "/", 0},   // no integer
                    // Pieces are trimmed of blanks and control characters alike.
                    ParseCase{"\t2024/05/01", 1, "/", 20240501},
                    ParseCase{"2024/05/01\r\n", 1, "/", 20240501},
                    ParseCase{"2024/\x01" "05\x1F/01", 1, "/", 20240501},
                    ParseCase{"\t\r\n", 1, "/", 0},
                    // The platform's integer reading: one sign at most, no wrapping.
                    ParseCase{"+2024/05/01", 1, "/", 20240501},
                    ParseCase{"+-2024/05/01", 1, "/", 0},
                    ParseCase{"9223372036854775807/01/01", 4, "/", 0},  // no overflow adding 1911
                    ParseCase{"2147483647/01/01", 5, "/", 0},
                    ParseCase{"2024/01/9223372036854775807", 1, "/", 0},
                    ParseCase{"1850/01/01", 1, "/", 18500101}));

struct DateTextCase {
    std::string text;
    int date;  // yyyymmdd read by ParseYYYYMMDD, 0 for none
    bool valid;  // IsValidYYYYMMDD
};
void PrintTo(const DateTextCase& c, std::ostream* os) { *os << "\"" << Escaped(c.text) << "\""; }


class DateTexts : public testing::TestWithParam<DateTextCase> {};

// The read value and the validity are checked separately because they differ. "17521231" and
// "00010101" are read but are not valid, since a date field starts at 1753-01-01. "" is valid yet
// reads as 0, and "2024+1+5" reads as a date but is not valid.
TEST_P(DateTexts, ReadAndCheck) {
    const DateTextCase& c = GetParam();
    const double expected = c.date == 0 ? 0 : Date(c.date / 10000, c.date / 100 % 100, c.date % 100);
    EXPECT_EQ(ParseYYYYMMDD(c.text), expected) << c.text;
    EXPECT_EQ(IsValidYYYYMMDD(c.text), c.valid) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, DateTexts,
    testing::Values(DateTextCase{"20240105", 20240105, true},
                    DateTextCase{"20240229", 20240229, true},
                    DateTextCase{"20230229", 0, false},
                    DateTextCase{"20240230", 0, false},
                    DateTextCase{"17530101", 17530101, true},
                    DateTextCase{"99991231", 99991231, true},
                    // A real date, but before the first date a date field takes.
                    DateTextCase{"17521231", 17521231, false},
                    DateTextCase{"00010101", 10101, false},
                    DateTextCase{"", 0, true},  // a date field may stay empty
                    DateTextCase{"2024011", 0, false},
                    DateTextCase{"202401050", 0, false},
                    DateTextCase{"20241301", 0, false},
                    DateTextCase{"20240005", 0, false},
                    DateTextCase{"00000105", 0, false},
                    DateTextCase{"2024AB05", 0, false},
                    DateTextCase{"        ", 0, false},
                    // Signs inside would read as numbers; a date text is digits only.
                    DateTextCase{"2024+1+5", 20240105, false}));

// 1899-12-30 is value 0, which ParseYYYYMMDD cannot tell from no date. DayOfDateText gives 0 for
// it, and nullopt for an invalid or short text.
TEST(DayOfDateText, KeepsTheEpochApartFromNoDate) {
    EXPECT_EQ(ParseYYYYMMDD("18991230"), 0) << "date value 0, which these utilities read as no date";
    EXPECT_EQ(DayOfDateText("18991230"), 0);
    EXPECT_EQ(DayOfDateText("18991229"), -1);
    EXPECT_EQ(DayOfDateText("00010101"), -693593);
    EXPECT_EQ(DayOfDateText("20230229"), std::nullopt);
    EXPECT_EQ(DayOfDateText("2024011"), std::nullopt);
}

// ---- Arithmetic ----------------------------------------------------------------------------------

struct AddCase {
    // Also becomes the generated test's name.
    std::string name;
    // Either yyyymmdd text, narrow or wide, or a date value; integers, empty variants and Null are
    // refused.
    Variant date;
    std::string unit;
    int n;
    std::string result;
};
void PrintTo(const AddCase& c, std::ostream* os) { *os << c.name; }


class AddToDateCases : public testing::TestWithParam<AddCase> {};

TEST_P(AddToDateCases, DateText) {
    const AddCase& c = GetParam();
    EXPECT_EQ(AddToDate(c.date, c.unit, c.n), c.result);
}

// M adds months and clamps the day to the target month, so 2024-01-31 plus one month is
// 2024-02-29. Y keeps the original date when the new day does not exist or the year passes 9999. D
// adds days. Units are one letter in either case; M or D results outside years 1 to 9999 give "".
INSTANTIATE_TEST_SUITE_P(
    Units, AddToDateCases,
    testing::Values(
        AddCase{"MonthClampsToLeapDay", "20240131", "M", 1, "20240229"},
        AddCase{"MonthClampsToCommonFebruary", "20230131", "M", 1, "20230228"},
        AddCase{"MonthClampsTo30", "20240331", "M", 1, "20240430"},
        AddCase{"MonthIntoDecember", "20241115", "M", 1, "20241215"},
        AddCase{"MonthOutOfDecember", "20241215", "M", 1, "20250115"},
        AddCase{"LowerCaseMonthBack", "20240115", "m", -1, "20231215"},
        AddCase{"MonthsBackOverYear", "20240115", "M", -13, "20221215"},
        AddCase{"ZeroMonths", "20240131", "M", 0, "20240131"},
        AddCase{"MonthsPastYear9999", "99991215", "M", 1, ""},
        AddCase{"MonthsBeforeYear1", "00010115", "M", -1, ""},
        AddCase{"YearKeepsLeapDayThatDoesNotExist", "20240229", "Y", 1, "20240229"},
        AddCase{"YearToNextLeapYear", "20240229", "y", 4, "20280229"},
        AddCase{"YearBack", "20240105", "Y", -1, "20230105"},
        AddCase{"YearPast9999KeepsDate", "99991231", "Y", 1, "99991231"},
        AddCase{"DayOverYearEnd", "20241231", "D", 1, "20250101"},
        AddCase{"DayBackToLeapDay", "20240301", "d", -1, "20240229"},
        AddCase{"DaysPast9999", "99991231", "D", 1, ""},
        AddCase{"WideDateText", Variant(u"20240131"), "M", 1, "20240229"},
        AddCase{"DateValue", Variant::FromDate(45322.5), "M", 12, "20250131"},  // 2024-01-31 noon
        AddCase{"DateValueBefore1900", Variant::FromDate(-1.25), "D", 2, "18991231"},
        AddCase{"UnknownUnit", "20240115", "W", 1, ""},
        AddCase{"LongUnit", "20240115", "MM", 1, ""},
        AddCase{"EmptyUnit", "20240115", "", 1, ""},
        AddCase{"DateZero", Variant::FromDate(0), "D", 1, ""},
        AddCase{"UnreadableText", "2024-1-5", "D", 1, ""},
        AddCase{"InvalidText", "20240230", "D", 1, ""},
        AddCase{"Integer", Variant(45296), "D", 1, ""},
        AddCase{"Empty", Variant(), "D", 1, ""},
        AddCase{"Null", Variant::Null(), "D", 1, ""}),
    [](const testing::TestParamInfo<AddCase>& info) { return info.param.name; });

}  // namespace
