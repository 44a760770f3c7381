/*
 * Works on dates held as eight-digit year-month-day texts and six-digit year-month texts.
 * ShiftDate moves a date by months or weeks and then to an anchor day. Dynamic date entries are
 * stored as separated fields holding one or two shift rows, and ApplyDynamicDates writes their
 * results into condition values relative to a run date. A ScheduleCycle read from a variant drives
 * FirstRunDateOf and NextRunDateOf. A text that is no date usually yields an empty text, and an
 * unreadable rule number throws EConvertError.
 */
#include "runtime/DateRule.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "platform/Calendar.h"
#include "platform/NumberText.h"
#include "runtime/LibStrs.h"

namespace znp {

namespace {

const std::string kFieldSeparator(1, '\x03');
// Marks the first element of a condition value that holds a range, ahead of its begin and end
// dates.
const std::string kRangeMark(1, '\x04');

// Not through a date value: the rules hold for 30 December 1899 too, whose date value 0 means no
// date to the date utilities.
std::optional<DayNumber> DayOfText(const std::string& dateText) { return DayOfDateText(dateText); }

std::string TextOfCivil(const CivilDate& date) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", date.Year, date.Month, date.Day);
    return buffer;
}

std::string TextOfDay(std::optional<DayNumber> day) {
    const auto civil = day ? calendar::CivilDateOf(*day) : std::nullopt;
    return civil ? TextOfCivil(*civil) : std::string();
}

std::optional<DayNumber> Shifted(std::optional<DayNumber> day, std::int64_t days) {
    return day ? calendar::AddDays(*day, days) : std::nullopt;
}

// Rule numbers arrive as text; anything TryTextToInt rejects stops the whole rule.
int ReadRuleInteger(const std::string& text) {
    int value = 0;
    if (!TryTextToInt(text, value)) throw EConvertError("'" + text + "' is not a valid integer value");
    return value;
}

std::optional<CivilDate> MonthsLater(const std::string& dateText, std::int64_t months) {
    const auto day = DayOfText(dateText);
    const auto civil = day ? calendar::CivilDateOf(*day) : std::nullopt;
    return civil ? calendar::AddMonths(*civil, months) : std::nullopt;
}

std::string Field(const std::string& text, int n) { return GetToken(text, kFieldSeparator, n); }

// The element at Position counted from the array's low bound.
const Variant& Element(const Variant& array, int position) {
    // Position 0 is the low bound: with a low bound of 1, position 2 reads index 3.
    return array[static_cast<int>(static_cast<std::int64_t>(array.LowBound()) + position)];
}

}  // namespace

// ---- Shifting a date ------------------------------------------------------------------------------

std::string AddMonths(const std::string& dateText, int n) {
    const auto moved = MonthsLater(dateText, n);
    return moved ? TextOfCivil(*moved) : std::string();
}

int WeekdayOf(const std::string& dateText) {
    const auto day = DayOfText(dateText);
    // 0 marks a text that is no date, apart from the calendar weekdays, which this file counts
    // from 1 (Sunday) to 7.
    return day ? calendar::WeekdayOf(*day) : 0;
}

std::string ShiftDate(const std::string& base, const std::string& n, const std::string& unit, const std::string& m,
                      const std::string& anchor) {
    // A year-month base moves by whole months and stays a year-month.
    if (base.size() <= 6) {
        // For "202401" with N "2", the date "20240101" moves to "20240301" and is cut back to
        // "202403".
        if (!DayOfText(base + "01")) return "";
        return AddMonths(base + "01", ReadRuleInteger(n)).substr(0, 6);
    }
    // Any Unit other than "0" counts N in months. Anchor "0" then adds M days, "1" takes the first
    // day and "2" the last day of the month reached, and any other anchor keeps the date reached.
    // From "20240115" with N "1" and anchor "2", the result is "20240229".
    if (unit != "0") {
        const auto moved = MonthsLater(base, ReadRuleInteger(n));
        if (!moved) return "";
        if (anchor == "0") return TextOfDay(Shifted(calendar::DayNumberOf(*moved), ReadRuleInteger(m)));
        if (anchor == "1") return TextOfCivil({moved->Year, moved->Month, 1});
        if (anchor == "2") return TextOfCivil({moved->Year, moved->Month, calendar::DaysInMonth(moved->Year, moved->Month)});
        return TextOfCivil(*moved);
    }
    // Unit "0" counts N in weeks. Anchor "0" adds 7·N+M days, so M is read only for that anchor.
    // Any other anchor moves by whole weeks, then back to weekday 1 for "1" or on to weekday 7.
    const std::int64_t weeks = ReadRuleInteger(n);
    if (anchor == "0") return TextOfDay(Shifted(DayOfText(base), 7 * weeks + ReadRuleInteger(m)));
    const auto moved = Shifted(DayOfText(base), 7 * weeks);
    if (!moved) return "";
    const int weekday = calendar::WeekdayOf(*moved);
    return TextOfDay(Shifted(moved, anchor == "1" ? 1 - weekday : 7 - weekday));
}

// ---- Dynamic date entries ---------------------------------------------------------------------------

std::string DateShiftRow::Apply(const std::string& base) const {
    if (IsIdentity()) return base;
    // The row stores Anchor before M, but ShiftDate takes M before Anchor.
    return ShiftDate(base, N, Unit, M, Anchor);
}

// Fields are read by position: Type 1, ControlName 2, and the begin row's Moves, N, Unit, Anchor
// and M as 3 to 7. A range puts its end row at 8 to 12, which moves KindLetter and ConditionIndex
// from 8 and 9 to 13 and 14.
DynamicDateEntry DynamicDateEntry::Parse(const std::string& text) {
    DynamicDateEntry entry;
    entry.Type = Field(text, 1);
    entry.ControlName = Field(text, 2);
    auto readRow = [&](int first, DateShiftRow& row) {
        row.Moves = Field(text, first);
        row.N = Field(text, first + 1);
        row.Unit = Field(text, first + 2);
        row.Anchor = Field(text, first + 3);
        row.M = Field(text, first + 4);
    };
    readRow(3, entry.Begin);
    int next = 8;
    if (entry.IsRange()) {
        readRow(8, entry.End);
        next = 13;
    } else {
        entry.End = DateShiftRow{};
    }
    entry.KindLetter = Field(text, next);
    entry.ConditionIndex = Field(text, next + 1);
    return entry;
}

std::string DynamicDateEntry::ToText(bool withConditionIndex) const {
    // Writes the fields in the order Parse reads them; without the condition index the text ends
    // at KindLetter.
    std::string text = Type + kFieldSeparator + ControlName;
    auto addRow = [&](const DateShiftRow& row) {
        for (const std::string* field : {&row.Moves, &row.N, &row.Unit, &row.Anchor, &row.M})
            text += kFieldSeparator + *field;
    };
    addRow(Begin);
    if (IsRange()) addRow(End);
    text += kFieldSeparator + KindLetter;
    if (withConditionIndex) text += kFieldSeparator + ConditionIndex;
    return text;
}

Variant ApplyDynamicDates(const Variant& conditionValues, const Variant& dynamicDates, const std::string& runDate) {
    Variant values = conditionValues;
    // Element 0 holds the number of entries, and elements 1 to that number hold the entry texts.
    const int count = Element(dynamicDates, 0).AsInteger();
    for (int i = 1; i <= count; ++i) {
        const DynamicDateEntry entry = DynamicDateEntry::Parse(Element(dynamicDates, i).AsString());
        // Kind "D" shifts from the full run date; any other kind uses its first six characters,
        // which ShiftDate treats as a year-month.
        const std::string base = entry.KindLetter == "D" ? runDate : runDate.substr(0, 6);
        if (entry.ConditionIndex.empty()) throw EConvertError("Dynamic date entry without condition index");
        // The condition index addresses values directly, not counted from the low bound as Element
        // does.
        Variant& value = values[ReadRuleInteger(entry.ConditionIndex)];
        if (!entry.IsRange()) {
            if (entry.Begin.IsTicked()) value = Variant(entry.Begin.Apply(base));
            continue;
        }
        // A range must be a one-dimensional array that starts with kRangeMark and has at least
        // three elements, the second and third being begin and end. Unticked rows leave their
        // dates as they are.
        if (!value.IsArray() || value.DimCount() != 1 || VarToStr(Element(value, 0)) != kRangeMark ||
            static_cast<std::int64_t>(value.HighBound()) - value.LowBound() < 2)
            throw EVariantError("Dynamic date entry " + entry.ControlName + " names a value that is no range");
        if (entry.Begin.IsTicked()) value[value.LowBound() + 1] = Variant(entry.Begin.Apply(base));
        if (entry.End.IsTicked()) value[value.LowBound() + 2] = Variant(entry.End.Apply(base));
    }
    return values;
}

// ---- Periodic schedule ----------------------------------------------------------------------------

ScheduleCycle ScheduleCycle::FromVariant(const Variant& cycleMode) {
    ScheduleCycle cycle;
    // Element 0 is the mode and element 1 its parameters. These are a day count for mode 0,
    // [every, weekday] for mode 1, [by-weekday flag, every, ordinal, weekday] or [flag, every,
    // day] for mode 2, and hours for mode 3. Nothing is range-checked here.
    const int mode = Element(cycleMode, 0).AsInteger();
    const Variant& params = Element(cycleMode, 1);
    switch (mode) {
        case 0:
            cycle.Kind = Mode::EveryNDays;
            cycle.Every = params.AsInteger();
            break;
        case 1:
            cycle.Kind = Mode::Weekly;
            cycle.Every = Element(params, 0).AsInteger();
            cycle.Weekday = Element(params, 1).AsInteger();
            break;
        case 2:
            cycle.Kind = Mode::Monthly;
            cycle.ByWeekday = Element(params, 0).AsInteger() == 1;
            cycle.Every = Element(params, 1).AsInteger();
            if (cycle.ByWeekday) {
                cycle.Ordinal = Element(params, 2).AsInteger();
                cycle.Weekday = Element(params, 3).AsInteger();
            } else {
                cycle.DayOfMonth = Element(params, 2).AsInteger();
            }
            break;
        case 3:
            cycle.Kind = Mode::Hourly;
            cycle.Hours = params.AsDouble();
            break;
        default: throw EVariantError("Unknown cycle mode " + std::to_string(mode));
    }
    return cycle;
}

namespace {

// Weekday w (0 = Sunday) of ordinal k (0-3 first to fourth, 4 last) in the month of Date.
std::optional<DayNumber> WeekdayOfMonth(const CivilDate& date, int ordinal, int weekday) {
    const auto first = calendar::DayNumberOf(date.Year, date.Month, 1);
    if (!first) return std::nullopt;
    if (ordinal == 4) {
        const auto last = calendar::DayNumberOf(date.Year, date.Month, calendar::DaysInMonth(date.Year, date.Month));
        // For a last day on weekday 3 with weekday code 6 wanted, d is -3, so the result lies 4
        // days before the last day.
        const int d = calendar::WeekdayOf(*last) - (weekday + 1);
        return *last - (d >= 0 ? d : d + 7);
    }
    // A negative c means the wanted weekday falls before the 1st, so the first occurrence is a
    // week later. In a month starting on weekday 4, with code 2 wanted and ordinal 1, c is -2 and
    // the result is 1 - 2 + 14, the 13th.
    const int c = (weekday + 1) - calendar::WeekdayOf(*first);
    return *first + c + 7 * (c >= 0 ? ordinal : ordinal + 1);
}

}  // namespace

std::string FirstRunDateOf(const std::string& start, const ScheduleCycle& cycle) {
    const auto startDay = DayOfText(start);
    if (!startDay) return "";
    const CivilDate startDate = *calendar::CivilDateOf(*startDay);
    switch (cycle.Kind) {
        case ScheduleCycle::Mode::EveryNDays: return TextOfDay(startDay);
        case ScheduleCycle::Mode::Weekly: {
            if (cycle.Weekday < 0 || cycle.Weekday > 6) return "";
            const int b = calendar::WeekdayOf(*startDay);
            const int c = cycle.Weekday + 1;
            // If the wanted weekday comes earlier in the week than the start's, Every weeks are
            // added, otherwise Every-1. A start on code 5 with code 2 wanted and Every 2 moves 14
            // days, then back 3, landing 11 days after the start.
            const std::int64_t k = c < b ? cycle.Every : static_cast<std::int64_t>(cycle.Every) - 1;
            const auto t = Shifted(startDay, 7 * k);
            return t ? TextOfDay(Shifted(t, c - calendar::WeekdayOf(*t))) : "";
        }
        case ScheduleCycle::Mode::Monthly: {
            if (!cycle.ByWeekday) {
                // A day not before the start's day is still reachable, so Every-1 months are
                // added, otherwise Every. From "20240110" with day 5 and Every 1, the result is
                // "20240205". A day beyond the month's end or below 1 becomes its last day.
                const std::int64_t k =
                    cycle.DayOfMonth >= startDate.Day ? static_cast<std::int64_t>(cycle.Every) - 1 : cycle.Every;
                const auto m = calendar::AddMonths(startDate, k);
                if (!m) return "";
                const int last = calendar::DaysInMonth(m->Year, m->Month);
                if (cycle.DayOfMonth < 1 || cycle.DayOfMonth > last) return TextOfCivil({m->Year, m->Month, last});
                return TextOfCivil({m->Year, m->Month, cycle.DayOfMonth});
            }
            if (cycle.Ordinal < 0 || cycle.Ordinal > 4 || cycle.Weekday < 0 || cycle.Weekday > 6) return "";
            std::int64_t k = static_cast<std::int64_t>(cycle.Every) - 1;
            std::optional<DayNumber> candidate;
            // The month Every-1 ahead is tried first; if its occurrence lies before the start, the
            // month Every ahead is used instead.
            for (int attempt = 0; attempt < 2; ++attempt) {
                const auto m = calendar::AddMonths(startDate, k);
                if (!m) return "";
                candidate = WeekdayOfMonth(*m, cycle.Ordinal, cycle.Weekday);
                if (!candidate || *candidate >= *startDay) break;
                k = cycle.Every;
            }
            return TextOfDay(candidate);
        }
        case ScheduleCycle::Mode::Hourly: return "";
    }
    return "";
}

std::string CycleProblem(const ScheduleCycle& cycle) {
    using Mode = ScheduleCycle::Mode;
    if (cycle.Kind == Mode::Hourly) {
        // Written as a negated range test, so a NaN hour count is rejected too.
        if (!(cycle.Hours >= 1.0 / 60 && cycle.Hours <= 24.0 * 366))
            return "every " + FloatToText(cycle.Hours) + " hours is no usable interval (one minute to a year)";
        return "";
    }
    if (cycle.Every < 1 || cycle.Every > 999) return "a cycle of " + std::to_string(cycle.Every) + " periods (1-999)";
    const bool needsWeekday = cycle.Kind == Mode::Weekly || (cycle.Kind == Mode::Monthly && cycle.ByWeekday);
    if (needsWeekday && (cycle.Weekday < 0 || cycle.Weekday > 6))
        return "weekday " + std::to_string(cycle.Weekday) + " (0 Sunday - 6 Saturday)";
    if (cycle.Kind == Mode::Monthly && !cycle.ByWeekday && (cycle.DayOfMonth < 1 || cycle.DayOfMonth > 31))
        return "day " + std::to_string(cycle.DayOfMonth) + " of the month (1-31)";
    if (cycle.Kind == Mode::Monthly && cycle.ByWeekday && (cycle.Ordinal < 0 || cycle.Ordinal > 4))
        return "ordinal " + std::to_string(cycle.Ordinal) + " (0-3 first to fourth, 4 last)";
    return "";
}

std::string NextRunDateOf(const std::string& previous, const ScheduleCycle& cycle) {
    const auto day = DayOfText(previous);
    if (!day || !CycleProblem(cycle).empty()) return "";
    switch (cycle.Kind) {
        case ScheduleCycle::Mode::EveryNDays: return TextOfDay(Shifted(day, cycle.Every));
        case ScheduleCycle::Mode::Weekly: return TextOfDay(Shifted(day, 7 * static_cast<std::int64_t>(cycle.Every)));
        case ScheduleCycle::Mode::Monthly: {
            const CivilDate date = *calendar::CivilDateOf(*day);
            // Months are counted from the 1st, and the day comes from the cycle rather than from
            // the previous date. From "20240131" with day 31, the next date is "20240229", and the
            // one after it is "20240331".
            const auto m = calendar::AddMonths({date.Year, date.Month, 1}, cycle.Every);
            if (!m) return "";
            if (cycle.ByWeekday) return TextOfDay(WeekdayOfMonth(*m, cycle.Ordinal, cycle.Weekday));
            return TextOfCivil({m->Year, m->Month, std::min(cycle.DayOfMonth, calendar::DaysInMonth(m->Year, m->Month))});
        }
        case ScheduleCycle::Mode::Hourly: return "";
    }
    return "";
}

std::string FirstRunDateOf(const std::string& start, const Variant& cycleMode) {
    try {
        // An Exception raised while reading or applying the cycle yields an empty text.
        return FirstRunDateOf(start, ScheduleCycle::FromVariant(cycleMode));
    } catch (const Exception&) {
        return "";
    }
}

}  // namespace znp
