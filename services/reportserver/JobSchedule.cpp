/*
 * Reads a job's schedule array into a JobPlan and computes its run moments from it. FromSchedule
 * checks the run time, cycle and range, and raises EScheduleError naming the element that is
 * wrong. EpochOfLocal and the conversions beside it turn local wall-clock fields into seconds
 * since 1970 and back. LatestDue and NextAfter walk the periods forward through Following: hourly
 * plans advance by a fixed count of milliseconds, other plans by the next run day of NextRunDateOf
 * at the plan's hour and minute.
 */
#include "JobSchedule.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "platform/Calendar.h"
#include "platform/NumberText.h"
#include "runtime/LibStrs.h"

namespace znp::report {

namespace {

// Both bounds are inclusive: a run hour of "24" raises "run hour 24 is outside 0-23".
int ReadInt(const std::string& text, const std::string& what, int low, int high) {
    int value = 0;
    if (!TryTextToInt(text, value, TIntegerForm::Decimal)) throw EScheduleError(what + " \"" + text + "\" is no number");
    if (value < low || value > high)
        throw EScheduleError(what + " " + std::to_string(value) + " is outside " + std::to_string(low) + "-" +
                             std::to_string(high));
    return value;
}

// mktime normalises the fields it is given, so a reading under the wrong offset comes back showing
// other fields; comparing them tells which readings really show the wanted time.
bool SameFields(std::time_t t, const std::tm& wanted) {
    std::tm got{};
    localtime_r(&t, &got);
    return got.tm_year == wanted.tm_year && got.tm_mon == wanted.tm_mon && got.tm_mday == wanted.tm_mday &&
           got.tm_hour == wanted.tm_hour && got.tm_min == wanted.tm_min && got.tm_sec == wanted.tm_sec;
}

// The seconds are always 0; a date text that DayOfDateText or CivilDateOf rejects raises instead
// of yielding a moment.
double AtTimeOfDay(const std::string& dateText, int hour, int minute) {
    const auto day = DayOfDateText(dateText);
    const auto civil = day ? calendar::CivilDateOf(*day) : std::nullopt;
    if (!civil) throw EScheduleError("run day \"" + dateText + "\" is no date");
    return EpochOfLocal(civil->Year, civil->Month, civil->Day, hour, minute, 0);
}

}  // namespace

JobPlan JobPlan::FromSchedule(const Variant& schedule) {
    protocol::Schedule s;
    try {
        s = protocol::Schedule::FromVariant(schedule, protocol::kDbCodePage);
    } catch (const Exception& e) {
        throw EScheduleError(std::string("the schedule array is damaged: ") + e.what());
    }
    JobPlan plan;
    try {
        // The cycle is read separately from the array's third element, counted from its low bound,
        // and CycleProblem must find nothing wrong with it.
        plan.Cycle = ScheduleCycle::FromVariant(schedule[schedule.LowBound() + 2]);
    } catch (const Exception& e) {
        throw EScheduleError(std::string("the cycle cannot be read: ") + e.what());
    }
    if (const std::string problem = CycleProblem(plan.Cycle); !problem.empty())
        throw EScheduleError("the cycle is not usable: " + problem);
    const std::string& time = s.RunTime;
    // The hour is the text before the first colon and the minute the text after it: "9:05" gives 9
    // and 5, while "0930" raises.
    const std::size_t colon = time.find(':');
    if (colon == std::string::npos) throw EScheduleError("run time \"" + time + "\" is not hh:mm");
    plan.Hour = ReadInt(time.substr(0, colon), "run hour", 0, 23);
    plan.Minute = ReadInt(time.substr(colon + 1), "run minute", 0, 59);
    plan.RangeKind = s.Range.Kind;
    switch (s.Range.Kind) {
        case protocol::CycleRange::kNoEnd: break;
        // Only the count of runs is bounded here (1 to 999); the runs made are compared with it in
        // NextAfter.
        case protocol::CycleRange::kRepeats: plan.Repeats = ReadInt(s.Range.Repeats, "number of runs", 1, 999); break;
        case protocol::CycleRange::kEndDate:
            // The end date is kept as its text, because WithinEndDate compares yyyymmdd texts.
            if (!DayOfDateText(s.Range.End)) throw EScheduleError("end date \"" + s.Range.End + "\" is no date");
            plan.EndDate = s.Range.End;
            break;
        default: throw EScheduleError("range kind " + std::to_string(s.Range.Kind) + " is unknown");
    }
    return plan;
}

double EpochOfLocal(int year, int month, int day, int hour, int minute, int second) {
    std::tm wanted{};
    wanted.tm_year = year - 1900;
    wanted.tm_mon = month - 1;
    wanted.tm_mday = day;
    wanted.tm_hour = hour;
    wanted.tm_min = minute;
    wanted.tm_sec = second;
    // A time that exists under one offset or both: the earliest moment showing it.
    std::optional<std::time_t> best;
    // Both offsets are tried and the smaller moment is kept. In an hour that occurs twice both
    // readings match, so the first occurrence wins.
    for (int dst : {1, 0}) {
        std::tm t = wanted;
        t.tm_isdst = dst;
        const std::time_t e = mktime(&t);
        if (e != static_cast<std::time_t>(-1) && SameFields(e, wanted) && (!best || e < *best)) best = e;
    }
    if (best) return static_cast<double>(*best);
    // A time the clock jumps over: read with the offset before the jump, which lands the length
    // of the jump later.
    std::tm t = wanted;
    t.tm_isdst = 0;
    return static_cast<double>(mktime(&t));
}

double EpochOfOleDate(double oleDate) {
    const auto parts = calendar::SplitDate(oleDate);
    if (!parts) return 0;
    const auto civil = calendar::CivilDateOf(parts->Day);
    // Only the milliseconds below one second are added as a fraction; the whole seconds come from
    // the split date.
    return EpochOfLocal(civil->Year, civil->Month, civil->Day, parts->Hour(), parts->Minute(), parts->Second()) +
           static_cast<double>(parts->Millisecond % 1000) / 1000.0;
}

double OleDateOfEpoch(double epoch) {
    const std::time_t t = static_cast<std::time_t>(std::floor(epoch));
    std::tm local{};
    localtime_r(&t, &local);
    const auto day = calendar::DayNumberOf(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    // The fraction of the moment is added in whole milliseconds: a moment ending in .25 adds 250
    // ms. A day the calendar cannot number gives 0.
    const std::int64_t ms = (local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) * 1000LL +
                            static_cast<std::int64_t>((epoch - std::floor(epoch)) * 1000);
    return day ? calendar::JoinDate(*day, ms) : 0;
}

std::string LocalDateText(double epoch) {
    const std::time_t t = static_cast<std::time_t>(std::floor(epoch));
    std::tm local{};
    localtime_r(&t, &local);
    char text[48];
    std::snprintf(text, sizeof text, "%04d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return text;
}

std::string LocalMomentText(double epoch) {
    const std::time_t t = static_cast<std::time_t>(std::floor(epoch));
    std::tm local{};
    localtime_r(&t, &local);
    char text[96];
    std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

bool WithinEndDate(const JobPlan& plan, double nominal) {
    // Fixed-width yyyymmdd texts sort like the dates they show, so the end date itself still
    // counts as within the range.
    return plan.RangeKind != protocol::CycleRange::kEndDate || LocalDateText(nominal) <= plan.EndDate;
}

namespace {

// Hourly moments are counted in whole milliseconds: the step is rounded to the millisecond once
// and every moment is the schedule's start plus whole steps. Sums of a fractional step in
// floating-point seconds drift, and a run due at midnight would come out a fraction early,
// dated (and its moving dates taken from) the day before.
std::int64_t Milliseconds(double epoch) { return std::llround(epoch * 1000.0); }
double Seconds(std::int64_t milliseconds) { return static_cast<double>(milliseconds) / 1000.0; }
// The step is at least 1 ms; a plan of 0.5 hours steps 1,800,000 ms.
std::int64_t HourlyStep(const JobPlan& plan) { return std::max<std::int64_t>(1, std::llround(plan.Cycle.Hours * 3'600'000.0)); }

// The following period, whatever the range says.
std::optional<double> Following(const JobPlan& plan, double nominal) {
    if (plan.IsHourly()) return Seconds(Milliseconds(nominal) + HourlyStep(plan));
    // An empty text from NextRunDateOf means the calendar offers no further run day, and no moment
    // follows.
    const std::string next = NextRunDateOf(LocalDateText(nominal), plan.Cycle);
    if (next.empty()) return std::nullopt;
    return AtTimeOfDay(next, plan.Hour, plan.Minute);
}

}  // namespace

double LatestDue(const JobPlan& plan, double nominal, double now) {
    if (plan.IsHourly() && now > nominal) {
        const std::int64_t step = HourlyStep(plan), first = Milliseconds(nominal);
        // Integer division floors to the latest whole step on or before now. With a first moment
        // of 0, a step of 3,600,000 and now at 10,000,000 ms, the latest is 7,200,000.
        std::int64_t latest = first + (Milliseconds(now) - first) / step * step;
        while (!WithinEndDate(plan, Seconds(latest)) && latest - step >= first) latest -= step;
        return WithinEndDate(plan, Seconds(latest)) ? Seconds(latest) : Seconds(first);
    }
    // Runs a day or more apart: even a century of daily runs is a short walk.
    for (int i = 0; i < 100000; ++i) {
        const auto next = Following(plan, nominal);
        if (!next || *next > now || !WithinEndDate(plan, *next)) break;
        nominal = *next;
    }
    return nominal;
}

std::optional<double> NextAfter(const JobPlan& plan, double nominal, int runsDone, std::string* why) {
    auto none = [&](const std::string& reason) -> std::optional<double> {
        if (why) *why = reason;
        return std::nullopt;
    };
    // The count of runs is checked before any date, so a plan that has made all its runs ends even
    // when its calendar would go on.
    if (plan.RangeKind == protocol::CycleRange::kRepeats && runsDone >= plan.Repeats)
        return none("all " + std::to_string(plan.Repeats) + " runs made");
    const auto next = Following(plan, nominal);
    if (!next) return none("no further run day in the calendar");
    if (!WithinEndDate(plan, *next)) return none("the end date " + plan.EndDate + " has passed");
    return next;
}

}  // namespace znp::report
