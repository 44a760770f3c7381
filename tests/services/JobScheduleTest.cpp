/*
 * Tests how job schedules are turned into run moments: when the next run falls after a given run,
 * how far a stopped runner catches up, and which schedules are refused and why. Small helpers
 * build a protocol::Schedule from cycle, range and run-time parts and convert it to a Variant.
 * JobPlan::FromSchedule turns that Variant into a plan, and NextAfter and LatestDue are then asked
 * about local moments made by EpochOfLocal. Tests that depend on the calendar pin the time zone
 * with ZoneGuard for their own scope. Results are compared as epoch seconds or as text from
 * LocalMomentText.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <string>

#include "JobSchedule.h"
#include "Kvtr42C/Protocol.h"

using namespace znp;
using namespace znp::report;

namespace {

// Sets the time zone for one test and restores it.
class ZoneGuard {
public:
    // getenv's result is copied into old_ before setenv, because setenv may invalidate the pointer
    // that getenv returned. tzset is called after each change so the C library's local-time
    // functions use the new zone.
    explicit ZoneGuard(const char* zone) {
        const char* old = getenv("TZ");
        had_ = old != nullptr;
        if (had_) old_ = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    // Puts TZ back to its earlier value, or removes it if it was unset, so zones do not leak from
    // one test into the next.
    ~ZoneGuard() {
        if (had_) setenv("TZ", old_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    bool had_ = false;
    std::string old_;
};

// Every is passed as text so that the refusal test can also feed values that are not numbers, such
// as "x".
protocol::CycleMode Cycle(int kind, const char* n) {
    protocol::CycleMode c;
    c.Kind = kind;
    c.Every = n;
    return c;
}
protocol::CycleMode Days(const char* n) { return Cycle(protocol::CycleMode::kDays, n); }
protocol::CycleMode Weeks(const char* n, int weekday) {
    protocol::CycleMode c = Cycle(protocol::CycleMode::kWeeks, n);
    c.Weekday = weekday;
    return c;
}
protocol::CycleMode MonthDay(const char* n, const char* day) {
    protocol::CycleMode c = Cycle(protocol::CycleMode::kMonths, n);
    c.MonthKind = 0;
    c.Day = day;
    return c;
}
protocol::CycleMode MonthWeekday(const char* n, int ordinal, int weekday) {
    protocol::CycleMode c = Cycle(protocol::CycleMode::kMonths, n);
    c.MonthKind = 1;
    c.Ordinal = ordinal;
    c.Weekday = weekday;
    return c;
}
// Hourly cycles leave Every empty; their interval comes only from the fractional Hours field.
protocol::CycleMode Hours(double h) {
    protocol::CycleMode c = Cycle(protocol::CycleMode::kHours, "");
    c.Hours = h;
    return c;
}

// By default the range starts on 20240101 with kind 0, which the cases here treat as unbounded,
// and the run time is 07:05.
Variant ScheduleOf(const protocol::CycleMode& cycle, protocol::CycleRange range = {"20240101", 0, "", ""},
                   const char* time = "07:05") {
    protocol::Schedule s;
    s.RunTime = time;
    s.Cycle = cycle;
    s.Range = range;
    return s.ToVariant();
}

// Splits YYYYMMDD text into year, month and day. The default 07:05 matches ScheduleOf's run time,
// so At("20240228") is exactly a scheduled moment.
double At(const std::string& date, int hour = 7, int minute = 5) {
    return EpochOfLocal(std::stoi(date.substr(0, 4)), std::stoi(date.substr(4, 2)), std::stoi(date.substr(6, 2)), hour,
                        minute, 0);
}

// runsDone includes the previous run. The result is "none" when the plan allows no further run.
std::string NextDate(const JobPlan& plan, const std::string& previous, int runsDone = 1) {
    const auto next = NextAfter(plan, At(previous), runsDone);
    return next ? LocalMomentText(*next) : "none";
}

}  // namespace

TEST(JobScheduleTest, NextRunOfEveryCycleModeAndRange) {
    ZoneGuard zone("UTC0");
    // Two limits on a daily cycle: a count of three runs, and an inclusive end date of 1 March.
    const protocol::CycleRange threeTimes{"20240101", protocol::CycleRange::kRepeats, "3", ""};
    const protocol::CycleRange untilMarch{"20240101", protocol::CycleRange::kEndDate, "", "20240301"};
    // Day 31 is clamped to a short month's last day but returns to 31 afterwards (31 Jan, 29 Feb,
    // 31 Mar). Ordinal 0 is the first weekday of the month, 3 the fourth, and 4 the last: March
    // 2024 has five Fridays, and the last one, the 29th, is chosen.
    struct Case {
        const char* name;
        Variant schedule;
        const char* previous;
        int runsDone;
        const char* expected;
    } cases[] = {
        {"every day into 29 February", ScheduleOf(Days("1")), "20240228", 1, "2024/02/29 07:05:00"},
        {"every 3 days over the year end", ScheduleOf(Days("3")), "20241230", 1, "2025/01/02 07:05:00"},
        {"every 2 weeks on Monday", ScheduleOf(Weeks("2", 1)), "20240129", 1, "2024/02/12 07:05:00"},
        {"day 31 in February", ScheduleOf(MonthDay("1", "31")), "20240131", 1, "2024/02/29 07:05:00"},
        {"day 31 comes back after February", ScheduleOf(MonthDay("1", "31")), "20240229", 1, "2024/03/31 07:05:00"},
        {"day 31 after a 30-day month", ScheduleOf(MonthDay("1", "31")), "20240430", 1, "2024/05/31 07:05:00"},
        {"29 February, a year on", ScheduleOf(MonthDay("12", "29")), "20240229", 1, "2025/02/28 07:05:00"},
        {"day 15 every 3 months", ScheduleOf(MonthDay("3", "15")), "20240315", 1, "2024/06/15 07:05:00"},
        {"last Friday, February", ScheduleOf(MonthWeekday("1", 4, 5)), "20240126", 1, "2024/02/23 07:05:00"},
        {"last Friday, March", ScheduleOf(MonthWeekday("1", 4, 5)), "20240223", 1, "2024/03/29 07:05:00"},
        {"first Monday", ScheduleOf(MonthWeekday("1", 0, 1)), "20240205", 1, "2024/03/04 07:05:00"},
        {"fourth Thursday", ScheduleOf(MonthWeekday("1", 3, 4)), "20241128", 1, "2024/12/26 07:05:00"},
        {"three times: after the second run", ScheduleOf(Days("1"), threeTimes), "20240102", 2, "2024/01/03 07:05:00"},
        {"three times: after the third run", ScheduleOf(Days("1"), threeTimes), "20240103", 3, "none"},
        {"until 1 March: the end date runs", ScheduleOf(Days("1"), untilMarch), "20240229", 1, "2024/03/01 07:05:00"},
        {"until 1 March: nothing after it", ScheduleOf(Days("1"), untilMarch), "20240301", 1, "none"},
        {"every week past the end date", ScheduleOf(Weeks("1", 4), untilMarch), "20240229", 1, "none"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NextDate(JobPlan::FromSchedule(c.schedule), c.previous, c.runsDone), c.expected) << c.name;
}

// Hourly cycles add elapsed seconds to the previous moment without any calendar step: 1000 + 0.5 ×
// 3600 = 2800.
TEST(JobScheduleTest, HourlyRunsFollowInElapsedTime) {
    ZoneGuard zone("UTC0");
    const JobPlan plan = JobPlan::FromSchedule(ScheduleOf(Hours(0.5)));
    EXPECT_EQ(*NextAfter(plan, 1000.0, 1), 2800.0);
}

// Every 1.0001 hours (3600.36 s) from 18:59:58.200: the sixth moment is midnight exactly, in
// every zone (no clock change on that night in any of them), so an end date of that day allows
// five runs; the moment at midnight belongs to the next day.
TEST(JobScheduleTest, HourlyMomentsAreWholeMillisecondsFromTheStart) {
    const char* zones[] = {"UTC0", "CET-1CEST,M3.5.0,M10.5.0/3", "EST5EDT,M3.2.0,M11.1.0", "IST-5:30", "CST-8"};
    const protocol::CycleRange sameDay{"20261031", protocol::CycleRange::kEndDate, "", "20261031"};
    for (const char* name : zones) {
        SCOPED_TRACE(name);
        ZoneGuard zone(name);
        const double start = EpochOfLocal(2026, 10, 31, 18, 59, 58) + 0.2;
        const double midnight = EpochOfLocal(2026, 11, 1, 0, 0, 0);

        // Counting the start as run 1, the moments are start + k × 3600.36 s. k = 4 gives
        // 22:59:59.64, shown truncated as 22:59:59, and k = 5 gives 00:00:00 on 1 November, past
        // the end date.
        const JobPlan ending = JobPlan::FromSchedule(ScheduleOf(Hours(1.0001), sameDay, "08:00"));
        int runs = 1;
        double last = start;
        while (const auto next = NextAfter(ending, last, runs)) {
            last = *next;
            // The cap stops the loop if the end date were never enforced.
            if (++runs > 10) break;
        }
        EXPECT_EQ(runs, 5);
        EXPECT_EQ(LocalMomentText(last), "2026/10/31 22:59:59");

        const JobPlan open = JobPlan::FromSchedule(ScheduleOf(Hours(1.0001), {"20261031", 0, "", ""}, "08:00"));
        double moment = start;
        // Exact equality with midnight only holds if each moment is computed from the start rather
        // than by adding rounded steps.
        for (int i = 1; i <= 5; ++i) moment = *NextAfter(open, moment, i);
        EXPECT_EQ(moment, midnight);
        EXPECT_EQ(LocalDateText(moment), "20261101");
        // A runner that was down catches up to the same moments.
        EXPECT_EQ(LatestDue(open, start, midnight + 1), midnight);
        EXPECT_EQ(LocalMomentText(LatestDue(ending, start, midnight + 1)), "2026/10/31 22:59:59");
    }
}

// Variant("Y") is not a schedule at all. Each case checks only that the reason contains the listed
// fragment.
TEST(JobScheduleTest, AbsurdOrMissingScheduleElementsAreRefusedWithTheReason) {
    struct Case {
        const char* name;
        Variant schedule;
        const char* reasonPart;
    } cases[] = {
        {"no schedule", Variant("Y"), "damaged"},
        {"zero days", ScheduleOf(Days("0")), "cycle"},
        {"days no number", ScheduleOf(Days("x")), "cycle"},
        {"weekday 9", ScheduleOf(Weeks("1", 9)), "weekday"},
        {"day 40", ScheduleOf(MonthDay("1", "40")), "day 40"},
        {"ordinal 7", ScheduleOf(MonthWeekday("1", 7, 1)), "ordinal"},
        {"no hours", ScheduleOf(Hours(0)), "hours"},
        {"run time 25:00", ScheduleOf(Days("1"), {"20240101", 0, "", ""}, "25:00"), "run hour"},
        {"run time without colon", ScheduleOf(Days("1"), {"20240101", 0, "", ""}, "0705"), "run time"},
        {"zero repeats", ScheduleOf(Days("1"), {"20240101", 1, "0", ""}), "number of runs"},
        {"end date no date", ScheduleOf(Days("1"), {"20240101", 2, "", "20241340"}), "end date"},
    };
    for (const Case& c : cases) {
        try {
            // If FromSchedule throws any exception other than EScheduleError, the test stops with
            // an error instead of reaching the check.
            JobPlan::FromSchedule(c.schedule);
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const EScheduleError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reasonPart), std::string::npos) << c.name << ": " << e.what();
        }
    }
}

TEST(JobScheduleTest, ARunnerDownForSeveralPeriodsRunsOnceForTheLatestPeriod) {
    ZoneGuard zone("UTC0");
    const JobPlan daily = JobPlan::FromSchedule(ScheduleOf(Days("1")));
    // The runner was last run on 10 Jan and is checked at noon on 15 Jan. It gets one run, for 15
    // Jan at 07:05, not one for each day it missed, and the next run follows from there.
    const double latest = LatestDue(daily, At("20240110"), At("20240115", 12, 0));
    EXPECT_EQ(LocalMomentText(latest), "2024/01/15 07:05:00");
    EXPECT_EQ(LocalMomentText(*NextAfter(daily, latest, 1)), "2024/01/16 07:05:00");
    // Not yet due: the period itself.
    EXPECT_EQ(LatestDue(daily, At("20240110"), At("20240110", 7, 0)), At("20240110"));
    // Never past the end date.
    const JobPlan ending = JobPlan::FromSchedule(ScheduleOf(Days("1"), {"20240101", 2, "", "20240112"}));
    EXPECT_EQ(LocalMomentText(LatestDue(ending, At("20240110"), At("20240120"))), "2024/01/12 07:05:00");
    const JobPlan hourly = JobPlan::FromSchedule(ScheduleOf(Hours(2)));
    // Two-hour steps from 0 up to 7.5 h: 2, 4 and 6 h are due, and the latest, 6 h, is returned.
    EXPECT_EQ(LatestDue(hourly, 0.0, 7.5 * 3600), 6 * 3600.0);
}

TEST(JobScheduleTest, DaylightSavingChangesNeitherDropNorDoubleARun) {
    ZoneGuard zone("CET-1CEST,M3.5.0,M10.5.0/3");
    const JobPlan daily = JobPlan::FromSchedule(ScheduleOf(Days("1"), {"20240101", 0, "", ""}, "02:30"));
    // 02:30 does not exist on 31 March 2024: the run is at 03:30 summer time (01:30 UTC).
    const double spring = *NextAfter(daily, At("20240330", 2, 30), 1);
    // 1711848600 is 01:30 UTC.
    EXPECT_EQ(spring, 1711848600.0);
    EXPECT_EQ(LocalMomentText(*NextAfter(daily, spring, 2)), "2024/04/01 02:30:00");
    // 02:30 occurs twice on 27 October 2024: the first one (summer time, 00:30 UTC), once.
    const double autumn = *NextAfter(daily, At("20241026", 2, 30), 1);
    EXPECT_EQ(autumn, 1729989000.0);
    const double after = *NextAfter(daily, autumn, 2);
    EXPECT_EQ(LocalMomentText(after), "2024/10/28 02:30:00");
    // The repeated hour on 27 October makes the day 25 hours long. A single run fits between the
    // two 02:30 runs, with no second run at the repeated 02:30.
    EXPECT_EQ(after - autumn, 25 * 3600.0);
    // Hourly runs over the change: one every hour of elapsed time.
    const JobPlan hourly = JobPlan::FromSchedule(ScheduleOf(Hours(1)));
    // Starting at 01:30 local on the night the clock goes back, four hourly steps cross the
    // repeated hour. Each step still measures exactly 3600 s.
    double run = At("20241027", 1, 30);
    for (int i = 0; i < 4; ++i) {
        const double next = *NextAfter(hourly, run, i + 1);
        EXPECT_EQ(next - run, 3600.0);
        run = next;
    }
}
