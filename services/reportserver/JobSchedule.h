// When a periodic job runs again: its schedule array read and checked, local wall-clock times
// turned into moments, and the next run after each run. The run days come from the one date-rule
// implementation the form uses (runtime/DateRule.h); this file adds the times of day, the range
// (end date, number of runs) and the rules below.
//
// Decisions:
//  - A day past the month's end: a monthly run on day D falls on the month's last day when the
//    month is shorter and comes back to D in the next long month (31 Jan, 29 Feb, 31 Mar).
//  - Daylight-saving changes: daily, weekly and monthly runs are wall-clock times of distinct
//    days. A time that does not exist that day (the clock jumps over it) runs the length of the
//    jump later (02:30 becomes 03:30); a time that occurs twice runs at its first occurrence, once.
//    Hourly runs are counted in elapsed time, so no run is skipped or doubled when the clock moves.
//  - A runner that was down for several periods runs an overdue job once, for the latest period
//    that has come due (with that period's dates); the missed periods before it are skipped and
//    do not count as runs, and the following run is the next period after now.
//  - The range: "until an end date" stops before the first run day after the end date (the end
//    date itself still runs); "N times" stops after N runs.
#pragma once

#include <optional>
#include <string>

#include "Kvtr42C/Exception.h"
#include "Kvtr42C/Protocol.h"
#include "runtime/DateRule.h"

namespace znp::report {

// A schedule that cannot be run; the text says which element is wrong.
class EScheduleError : public Exception {
public:
    using Exception::Exception;
};

struct JobPlan {
    ScheduleCycle Cycle;
    int Hour = 0;
    int Minute = 0;
    int RangeKind = protocol::CycleRange::kNoEnd;
    int Repeats = 0;       // N times
    std::string EndDate;   // yyyymmdd

    // Reads and checks the schedule array ["Y", "hh:mm", cycle, range]; raises EScheduleError.
    static JobPlan FromSchedule(const Variant& schedule);
    bool IsHourly() const { return Cycle.Kind == ScheduleCycle::Mode::Hourly; }
};

// Moments (seconds since 1970) of local wall-clock times, by the rules above.
double EpochOfLocal(int year, int month, int day, int hour, int minute, int second);
double EpochOfOleDate(double oleDate);
double OleDateOfEpoch(double epoch);
// The local day of a moment, yyyymmdd; and the moment as "YYYY/MM/DD hh:nn:ss".
std::string LocalDateText(double epoch);
std::string LocalMomentText(double epoch);

// Whether a run at Nominal lies within the range by date (the number of runs is checked apart).
bool WithinEndDate(const JobPlan& plan, double nominal);
// The period a runner runs at Now for a job due since Nominal: the latest period on or before
// Now (within the end date), Nominal itself when it is the latest.
double LatestDue(const JobPlan& plan, double nominal, double now);
// The run after the run of the period Nominal, RunsDone runs having been made; none when the
// range is over (Why then says why).
std::optional<double> NextAfter(const JobPlan& plan, double nominal, int runsDone, std::string* why = nullptr);

}  // namespace znp::report
