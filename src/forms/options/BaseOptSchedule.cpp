// The periodic schedule: switching periodic mode on and off, the cycle modes and ranges with the
// required fields they bring, the cycle-mode array, the first run, the generation time following
// the schedule on page changes, and the schedule's part of the request (package elements 3 and 4).
// The date arithmetic is the runtime's (runtime/DateRule.h), shared with the report server's
// scheduler.
#include <cstdio>

#include "Kvtr42C/Protocol.h"
#include "controls/BitCheckBox.h"
#include "controls/ExtPageControl.h"
#include "forms/options/BaseOpt.h"
#include "controls/BitCheckBox.h"
#include "controls/ZnRadio.h"
#include "controls/ZnSpinEdit.h"
#include "platform/Buttons.h"
#include "platform/Calendar.h"
#include "platform/Clock.h"
#include "platform/ComCtrls.h"
#include "platform/ComboBox.h"
#include "platform/ExtCtrls.h"
#include "platform/Mask.h"
#include "platform/NumberText.h"
#include "platform/Spin.h"
#include "platform/StdButtons.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "runtime/DateRule.h"
#include "runtime/LibStrs.h"

namespace znp {

namespace {

// Each cycle mode's required field names, joined by commas; the start date is required in every
// mode. UpdateScheduleRequired puts them after the form's own entries and before the range and
// generation-time fields.
constexpr const char* kDaysRequired = "meDay,meStartDate";
constexpr const char* kWeeksRequired = "meWeek,meStartDate";
constexpr const char* kMonthDayRequired = "meMonth_M1,meMonth_D,meStartDate";
constexpr const char* kMonthWeekdayRequired = "meMonth_M2,meStartDate";
constexpr const char* kHoursRequired = "edEveryHour,meStartDate";

// Checks a radio button so that its click handler runs, also when it was checked already.
void CheckAndClick(TZnRadioButton* radio) {
    // Setting an already checked radio to checked would not run its handler, so the handler is
    // called directly, with the radio as sender.
    if (radio->Checked())
        radio->OnClick(radio);
    else
        radio->SetChecked(true);
}

bool IsChecked(const TZnRadioButton* radio) { return radio->Checked(); }

std::string TextOf(const TControl* control) { return control->Text(); }

int IndexOf(const TComboBox* combo) { return combo->ItemIndex(); }

// A whole number typed into an edit; raises when it is none.
int WholeNumber(const std::string& text) {
    int value = 0;
    // The text is trimmed before it is read, but the message quotes it as typed.
    if (!TryTextToInt(Trim(text), value)) throw EConvertError("'" + text + "' is not a valid integer value");
    return value;
}

std::string TwoDigits(int value) {
    char buffer[16];
    // "%.2d" pads with zeros to at least two digits: 7 gives "07", 123 stays "123".
    std::snprintf(buffer, sizeof buffer, "%.2d", value);
    return buffer;
}

}  // namespace

// --- Switching periodic mode ----------------------------------------------------------------------

void TfrmBaseOpt::btnPeriodClick(TObject*) {
    try {
        // Only the last page's tab depends on the mode: it shows when the button is down and hides
        // when it is up.
        Dynamic.Editor.SinglePanel->SetVisible(false);
        if (Panel1->CanFocus()) Panel1->SetFocus();
        const bool down = PeriodicMode();
        if (pgOption->PageCount() > 0) pgOption->Pages(pgOption->PageCount() - 1)->SetTabVisible(down);
        if (down) {
            // On a pending first set-up, the form's required list as it stands is kept as
            // BaseRequired. UpdateScheduleRequired later puts it in front of the scheduling
            // fields. The week and month panels are also moved onto the day panel's place.
            if (Schedule.PeriodicInitPending) {
                Schedule.BaseRequired = Checks.RequiredFields;
                for (TPanel* panel : {Period.pnWeek, Period.pnMonth})
                    panel->SetBounds(Period.pnDay->Left(), Period.pnDay->Top(), panel->Width(), panel->Height());
            }
            InitDynamicFields();
            pgOption->SetActivePage(tsPeriodOption);
            grpGenTime->SetEnabled(false);
            // The generation-time group is disabled first, so the user cannot leave the timed
            // mode. rdoExceptTimeClick sets GenTimeRequired to "edDate" even when that radio was
            // already checked.
            CheckAndClick(rdoExceptTime);
            edDate->SetEditMask(DateMask());
            edDate->SetText(meStartDate->Text());
            // While the flag is set, SetRequiredFields keeps the entries outside the system and
            // periodic pages and replaces the rest. With a daily cycle and no range, the
            // scheduling part is "meDay,meStartDate,edDate".
            Generation.SchedulingChange = true;
            SetRequiredFields(JoinRequired({Schedule.CycleRequired, Schedule.RangeRequired, Generation.GenTimeRequired}));
            Generation.SchedulingChange = false;
        } else {
            if (pgOption->PageCount() > 0) pgOption->SetActivePageIndex(0);
            grpGenTime->SetEnabled(true);
            // rdoQueueClick clears GenTimeRequired. The call below therefore passes an empty list,
            // and only the entries outside the two scheduling pages remain.
            CheckAndClick(rdoQueue);
            Generation.SchedulingChange = true;
            SetRequiredFields(Generation.GenTimeRequired);
            Generation.SchedulingChange = false;
        }
    } catch (const std::exception& e) {
        // A failure while switching leaves the controls in whatever state they reached.
        RecordError(e.what());
        // The flag is also cleared here, because a raise inside SetRequiredFields skips the resets
        // in both branches.
        Generation.SchedulingChange = false;
    }
}

void TfrmBaseOpt::PutPassedValue(TComponent* component, const Variant& value) {
    if (component == btnPeriod) {
        // The button is clicked only when the passed state differs from its Down state, so a value
        // that matches leaves the form as it is.
        if (value.AsBoolean() != btnPeriod->Down()) btnPeriod->Click();
        return;
    }
    // The base stores the value first, so the handlers below read the new value.
    TfrmBaseGene::PutPassedValue(component, value);
    // The dynamic date fields: a condition picked loads its entry, and an editor's value is an
    // edit of that entry.
    if (component == chkNotify) {
        chkNotifyClick(component);
    } else if (component == Dynamic.cbocondition) {
        cboconditionChange(component);
    } else if (const TDateRuleRow* row = Dynamic.Editor.RowOf(component)) {
        Dynamic.Editor.ApplyRowRule(*row);
        StoreDynamicField();
    }
}

void TfrmBaseOpt::PrepareSchedule(bool firstPress) {
    // Only the first press resets the cycle edits: combo boxes to their first item and spin edits
    // to 1.
    if (firstPress) {
        for (TComboBox* combo : {Period.cboDayofWeek, Period.cbo1Month_M2, Period.cbo2Month_M2})
            if (combo) combo->SetItemIndex(0);
        for (TSpinEdit* spin : {Period.meDay, Period.meWeek, Period.meMonth_M1, Period.meMonth_D, Period.meMonth_M2})
            if (spin) spin->SetText("1");
    }
    const int type = DateFormatType();
    meStartDate->SetEditMask(DateMask());
    // A date layout outside 1..5 falls back to layout 1, as in every other place that formats or
    // parses a date here.
    meStartDate->SetText(FormatDateByType(type >= 1 && type <= 5 ? type : 1, DateSeparator(), Today()));
    // The days list is set on every press. A later press replaces it through the checked mode's
    // handler below, and it stays only when no mode is checked.
    Schedule.CycleRequired = kDaysRequired;
    if (firstPress) return;
    // Later presses keep the user's schedule: the checked mode shows its panel again and brings
    // its required fields.
    if (IsChecked(Period.rdoEveryWeek))
        rdoEveryWeekClick(Period.rdoEveryWeek);
    else if (IsChecked(Period.rdoEveryMonth)) {
        rdoEveryMonthClick(Period.rdoEveryMonth);
        // rdoEveryMonthClick sets the month-day fields. The checked sub-option then sets its own
        // fields, so the month-weekday option replaces them.
        if (IsChecked(Period.rdomonth_2))
            rdomonth_2Click(Period.rdomonth_2);
        else if (IsChecked(Period.rdomonth_1))
            rdomonth_1Click(Period.rdomonth_1);
    } else if (IsChecked(Period.rbEveryHour))
        rbEveryHourClick(Period.rbEveryHour);
    else if (IsChecked(Period.rdoEveryday))
        rdoEverydayClick(Period.rdoEveryday);
}

void TfrmBaseOpt::tsPeriodOptionShow(TObject*) {
    // The form only grows to 538 by 424 and never shrinks here.
    if (Width() < 538) SetWidth(538);
    if (Height() < 424) SetHeight(424);
}

// --- Cycle modes and ranges -----------------------------------------------------------------------

void TfrmBaseOpt::UpdateScheduleRequired() {
    // JoinRequired skips empty parts, so a cleared range adds no empty entry. For example,
    // BaseRequired "edA", a weekly cycle, an end date and a timed generation give
    // "edA,meWeek,meStartDate,meEndDate,edDate".
    Generation.SchedulingChange = true;
    try {
        SetRequiredFields(JoinRequired(
            {Schedule.BaseRequired, Schedule.CycleRequired, Schedule.RangeRequired, Generation.GenTimeRequired}));
    } catch (...) {
        // The flag is cleared before the rethrow, so a failed update does not leave
        // SetRequiredFields in scheduling mode.
        Generation.SchedulingChange = false;
        throw;
    }
    Generation.SchedulingChange = false;
}

void TfrmBaseOpt::ShowCyclePanel(TPanel* shown) {
    // The hour and day panels keep their own places; any other panel shown is moved onto the day
    // panel's place. A null panel hides all four.
    if (shown && shown != Period.pnEveryHour && shown != Period.pnDay)
        shown->SetBounds(Period.pnDay->Left(), Period.pnDay->Top(), shown->Width(), shown->Height());
    for (TPanel* panel : {Period.pnDay, Period.pnWeek, Period.pnMonth, Period.pnEveryHour})
        if (panel) panel->SetVisible(panel == shown);
}

void TfrmBaseOpt::rdoEverydayClick(TObject*) {
    ShowCyclePanel(Period.pnDay);
    Schedule.CycleRequired = kDaysRequired;
    UpdateScheduleRequired();
}

void TfrmBaseOpt::rdoEveryWeekClick(TObject*) {
    ShowCyclePanel(Period.pnWeek);
    Schedule.CycleRequired = kWeeksRequired;
    UpdateScheduleRequired();
}

void TfrmBaseOpt::rdoEveryMonthClick(TObject*) {
    ShowCyclePanel(Period.pnMonth);
    Schedule.CycleRequired = kMonthDayRequired;
    UpdateScheduleRequired();
}

void TfrmBaseOpt::rbEveryHourClick(TObject*) {
    ShowCyclePanel(Period.pnEveryHour);
    Schedule.CycleRequired = kHoursRequired;
    UpdateScheduleRequired();
}

// The two month sub-options change only the required fields, because both lie on the month panel,
// which stays shown.
void TfrmBaseOpt::rdomonth_1Click(TObject*) {
    Schedule.CycleRequired = kMonthDayRequired;
    UpdateScheduleRequired();
}

void TfrmBaseOpt::rdomonth_2Click(TObject*) {
    Schedule.CycleRequired = kMonthWeekdayRequired;
    UpdateScheduleRequired();
}

void TfrmBaseOpt::rbCycleRang_1Click(TObject*) {
    // "No end" requires no field, so the range part of the list becomes empty.
    Schedule.RangeRequired.clear();
    UpdateScheduleRequired();
}

void TfrmBaseOpt::rbCycleRang_2Click(TObject*) {
    Schedule.RangeRequired = "meCycleRang_2";
    UpdateScheduleRequired();
}

void TfrmBaseOpt::rbCycleRang_3Click(TObject*) {
    Schedule.RangeRequired = "meEndDate";
    UpdateScheduleRequired();
}

// --- The cycle-mode array and the first run -------------------------------------------------------

// What is built before a failure stays (a mode without its parameters), and the collection of the
// request refuses such an array.
void TfrmBaseOpt::GetCycleMode() {
    // The edits are normalised first, so the array holds the values that leaving each edit would
    // have made.
    NormaliseScheduleEdits();
    Variant mode = Variant::Array(0, 1);
    try {
        // Element 0 is the kind and element 1 its parameters. Weekly stores the count text and the
        // weekday index. Monthly stores a leading 1 with the month count and two combo indexes, or
        // a leading 0 with the month count and the day. Hourly stores a number, and days stores
        // the count text.
        if (IsChecked(Period.rdoEveryWeek)) {
            mode[0] = Variant(protocol::CycleMode::kWeeks);
            mode[1] = Variant::ArrayOf({Variant(TextOf(Period.meWeek)), Variant(IndexOf(Period.cboDayofWeek))});
        } else if (IsChecked(Period.rdoEveryMonth)) {
            mode[0] = Variant(protocol::CycleMode::kMonths);
            if (IsChecked(Period.rdomonth_2))
                mode[1] = Variant::ArrayOf({Variant(1), Variant(TextOf(Period.meMonth_M2)),
                                            Variant(IndexOf(Period.cbo1Month_M2)), Variant(IndexOf(Period.cbo2Month_M2))});
            else
                mode[1] = Variant::ArrayOf({Variant(0), Variant(TextOf(Period.meMonth_M1)), Variant(TextOf(Period.meMonth_D))});
        } else if (IsChecked(Period.rbEveryHour)) {
            mode[0] = Variant(protocol::CycleMode::kHours);
            double hours = 0;
            if (!TryTextToFloat(Trim(TextOf(Period.edEveryHour)), hours))
                throw EConvertError("'" + TextOf(Period.edEveryHour) + "' is not a valid floating point value");
            mode[1] = Variant(hours);
        } else {
            mode[0] = Variant(protocol::CycleMode::kDays);
            mode[1] = Variant(TextOf(Period.meDay));
        }
    } catch (const std::exception& e) {
        RecordError(e.what());
    }
    // The array is stored even after a failure, with element 1 left unset.
    Schedule.CycleMode = mode;
}

std::string TfrmBaseOpt::ComputeFirstRunDate(const std::string& startDate) {
    return FirstRunDateOf(startDate, Schedule.CycleMode);
}

// The 系统选项 page always shows when the first run starts.
void TfrmBaseOpt::pgOptionChange(TObject* sender) {
    // The base handler runs first. The rest runs only in periodic mode and fills the system page's
    // generation time from the schedule.
    TfrmBaseGene::pgOptionChange(sender);
    if (!PeriodicMode()) return;
    try {
        GetCycleMode();
        const std::string first = ComputeFirstRunDate(DisplayToDateText(meStartDate->Text()));
        edDate->SetEditMask(DateMask());
        const int type = DateFormatType();
        const int layout = type >= 1 && type <= 5 ? type : 1;
        // Other modes show the first run's date with the run time from the spin edits as typed.
        // Hourly mode shows the current date, hour and minute, for example "14" and "05" at 14:05,
        // or "00" when SplitDate gives nothing.
        if (protocol::CycleMode::FromVariant(Schedule.CycleMode).Kind != protocol::CycleMode::kHours) {
            edDate->SetText(FormatDateByType(layout, DateSeparator(), ParseYYYYMMDD(first)));
            edHour->SetText(TextOf(sePeriodHour));
            edMin->SetText(TextOf(sePeriodMin));
        } else {
            const double now = Now();
            edDate->SetText(FormatDateByType(layout, DateSeparator(), now));
            const auto parts = calendar::SplitDate(now);
            edHour->SetText(TwoDigits(parts ? parts->Hour() : 0));
            edMin->SetText(TwoDigits(parts ? parts->Minute() : 0));
        }
    } catch (const std::exception& e) {
        RecordError(e.what());
    }
}

// --- The schedule's part of the request -----------------------------------------------------------

Variant TfrmBaseOpt::BuildScheduleArray() {
    protocol::Schedule schedule;
    // The run time is built as HH:MM, so hour 9 and minute 5 give "09:05". A non-integer raises,
    // and CollectConditions catches it.
    schedule.RunTime = TwoDigits(WholeNumber(TextOf(sePeriodHour))) + ":" + TwoDigits(WholeNumber(TextOf(sePeriodMin)));
    schedule.Cycle = protocol::CycleMode::FromVariant(Schedule.CycleMode);
    schedule.Range.Start = DisplayToDateText(TextOf(meStartDate));
    // With "no end" checked, the range keeps only the start and the kind that protocol::Schedule
    // starts with.
    if (IsChecked(Period.rbCycleRang_2)) {
        schedule.Range.Kind = protocol::CycleRange::kRepeats;
        schedule.Range.Repeats = TextOf(Period.meCycleRang_2);
    } else if (IsChecked(Period.rbCycleRang_3)) {
        schedule.Range.Kind = protocol::CycleRange::kEndDate;
        schedule.Range.End = DisplayToDateText(TextOf(meEndDate));
    }
    return schedule.ToVariant();
}

// A periodic request carries the schedule and the dynamic date fields, and its values are those
// of the first run. The start and end must be dates: the report server computes every later run
// from them.
bool TfrmBaseOpt::CollectConditions() {
    // A non-periodic request keeps the package the base built.
    if (!TfrmBaseGene::CollectConditions()) return false;
    if (!PeriodicMode()) return true;
    try {
        const std::string start = DisplayToDateText(TextOf(meStartDate));
        const bool endUsed = IsChecked(Period.rbCycleRang_3);
        // The end date is checked only when the end-date range is chosen. An empty or invalid
        // start fails in every range.
        if (!IsValidYYYYMMDD(start) || start.empty() ||
            (endUsed && (DisplayToDateText(TextOf(meEndDate)).empty() || !IsValidYYYYMMDD(DisplayToDateText(TextOf(meEndDate)))))) {
            ShowMessageId("E;000005");
            return false;
        }
        // EndDateBeforeStart shows its own message, so none is shown here.
        if (EndDateBeforeStart()) return false;
        const Variant schedule = BuildScheduleArray();
        const Variant list = BuildDynamicFieldList(Conditions.ConditionPackage[1]);
        // The package grows to elements 0..4. Elements 0 and 1 are copied. Element 2's values are
        // rewritten for the stored first run date. The schedule and the dynamic field list fill
        // elements 3 and 4.
        Variant package = Variant::Array(0, 4);
        for (int i = 0; i <= 2; ++i) package[i] = Conditions.ConditionPackage[i];
        package[2] = ApplyDynamicFields(Conditions.ConditionPackage[2], schedule, list, Schedule.FirstRunDate);
        package[3] = schedule;
        package[4] = list;
        // The package is replaced only when every step succeeds; a raise leaves the previous
        // package.
        Conditions.ConditionPackage = package;
        return true;
    } catch (const std::exception& e) {
        RecordError(e.what());
        return false;
    }
}

}  // namespace znp
