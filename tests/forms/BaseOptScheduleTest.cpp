// The periodic schedule, driven as a user would: the periodic button's presses and release, the
// cycle modes and ranges with their required fields and input rules, the first run of every mode
// and what a periodic request carries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BaseOptScheduleFixture.h"
#include "controls/BitCheckBox.h"
#include "controls/ZnRadio.h"
#include "controls/ZnSpinEdit.h"
#include "controls/ExtPageControl.h"
#include "platform/Buttons.h"
#include "platform/ComCtrls.h"
#include "platform/ComboBox.h"
#include "platform/ExtCtrls.h"
#include "platform/Mask.h"
#include "platform/Spin.h"
#include "platform/StdButtons.h"
#include "platform/StdCtrls.h"

using namespace znp;
using namespace znp::test;

namespace {

using Schedule = ScheduleTest;

TEST_F(Schedule, TheFirstPressResetsTheScheduleAndStartsToday) {
    auto* form = SetUpForm();
    // edOwn gets text because it is made required on the next line; left empty, the press is
    // refused with the required-field message, as
    // AnEmptyRequiredFieldElsewhereKeepsThePeriodicModeOff shows.
    Get<TEdit>(form, "edOwn")->SetText("x");
    form->SetRequiredFields("edOwn");
    // Values a program may have left before the first press do not survive it.
    Get<TSpinEdit>(form, "meDay")->SetText("7");
    Get<TComboBox>(form, "cboDayofWeek")->SetItemIndex(4);
    // The first press shows and opens the periodic page, resets every cycle edit and combo, starts
    // the schedule on the clock's date, switches the generation time to the set-time radio with
    // its group disabled, and rebuilds the required list.
    form->btnPeriod->Click();

    EXPECT_TRUE(form->tsPeriodOption->TabVisible());
    EXPECT_EQ(form->pgOption->ActivePage(), form->tsPeriodOption);
    // Every cycle edit reads "1" afterwards, meDay included, although it was set to 7 before the
    // press.
    for (const char* name : {"meDay", "meWeek", "meMonth_M1", "meMonth_D", "meMonth_M2"})
        EXPECT_EQ(Get<TControl>(form, name)->Text(), "1") << name;
    for (const char* name : {"cboDayofWeek", "cbo1Month_M2", "cbo2Month_M2"})
        EXPECT_EQ(Get<TComboBox>(form, name)->ItemIndex(), 0) << name;
    // 2024/05/01 is the clock's date; the generation date edit is given the same day.
    EXPECT_EQ(form->meStartDate->Text(), "2024/05/01");
    EXPECT_EQ(form->edDate->Text(), "2024/05/01");
    EXPECT_TRUE(form->rdoExceptTime->Checked());
    EXPECT_FALSE(form->grpGenTime->Enabled());
    EXPECT_EQ(form->Schedule.BaseRequired, "edOwn");
    // Only the day panel shows after the reset, so the cycle part names meDay together with the
    // start date.
    EXPECT_EQ(form->Schedule.CycleRequired, "meDay,meStartDate");
    // The merged list runs cycle part, range part (empty here), generation date, then the form's
    // own fields: meDay,meStartDate then edDate then edOwn.
    EXPECT_EQ(form->Checks.RequiredFields, "meDay,meStartDate,edDate,edOwn");
    // With the pending flag down, later presses keep what the user chose instead of resetting
    // again.
    EXPECT_FALSE(form->Schedule.PeriodicInitPending);
    EXPECT_TRUE(Get<TPanel>(form, "pnDay")->Visible());
}

TEST_F(Schedule, EveryModeBringsItsPanelAndRequiredFields) {
    struct Case {
        const char* radio;
        const char* row;  // the month row clicked after the mode, or null
        const char* panel;
        const char* required;
    };
    const Case cases[] = {
        {"rdoEveryWeek", nullptr, "pnWeek", "meWeek,meStartDate"},
        {"rdoEveryMonth", nullptr, "pnMonth", "meMonth_M1,meMonth_D,meStartDate"},
        {"rdoEveryMonth", "rdomonth_2", "pnMonth", "meMonth_M2,meStartDate"},
        {"rbEveryHour", nullptr, "pnEveryHour", "edEveryHour,meStartDate"},
        {"rdoEveryday", nullptr, "pnDay", "meDay,meStartDate"},
    };
    // One form serves every case, so each mode switches away from the one the case before left;
    // the last case returns to the daily mode.
    auto* form = PeriodicForm();
    for (const Case& c : cases) {
        Get<TZnRadioButton>(form, c.radio)->Click();
        // Choosing the second month row replaces meMonth_M1 and meMonth_D with meMonth_M2 in the
        // required list; the row is clicked after the month mode radio.
        if (c.row) Get<TZnRadioButton>(form, c.row)->Click();
        // Exactly one of the four cycle panels is visible: the one the case names.
        for (const char* panel : {"pnDay", "pnWeek", "pnMonth", "pnEveryHour"})
            EXPECT_EQ(Get<TPanel>(form, panel)->Visible(), std::string(panel) == c.panel) << c.radio << " " << panel;
        EXPECT_EQ(form->Schedule.CycleRequired, c.required) << c.radio;
        // Nothing follows edDate, so this form adds no required fields of its own; the range part
        // is empty because no range edit was touched.
        EXPECT_EQ(form->Checks.RequiredFields, std::string(c.required) + ",edDate") << c.radio;
        // The scheduling-change flag is down again after every switch.
        EXPECT_FALSE(form->Generation.SchedulingChange);
    }
    // The week and month panels stand where the day panel stands.
    EXPECT_EQ(Get<TPanel>(form, "pnWeek")->Left(), Get<TPanel>(form, "pnDay")->Left());
    EXPECT_EQ(Get<TPanel>(form, "pnMonth")->Top(), Get<TPanel>(form, "pnDay")->Top());
}

TEST_F(Schedule, RangeRadiosFollowTheirEditsAndBringTheirRequiredFields) {
    auto* form = PeriodicForm();
    // Typing a repeat count selects its radio and makes the count the range's required field,
    // placed between the cycle part and edDate.
    Get<TSpinEdit>(form, "meCycleRang_2")->SetText("5");
    EXPECT_TRUE(Get<TZnRadioButton>(form, "rbCycleRang_2")->Checked());
    EXPECT_EQ(form->Schedule.RangeRequired, "meCycleRang_2");
    EXPECT_EQ(form->Checks.RequiredFields, "meDay,meStartDate,meCycleRang_2,edDate");
    // An end date moves the range to the third radio and replaces the repeat count with meEndDate
    // in the required list.
    form->meEndDate->SetText("2024/06/01");
    EXPECT_TRUE(Get<TZnRadioButton>(form, "rbCycleRang_3")->Checked());
    EXPECT_EQ(form->Schedule.RangeRequired, "meEndDate");
    // The no-end radio empties the range part, so the merged list falls back to cycle part plus
    // edDate.
    Get<TZnRadioButton>(form, "rbCycleRang_1")->Click();
    EXPECT_EQ(form->Schedule.RangeRequired, "");
    EXPECT_EQ(form->Checks.RequiredFields, "meDay,meStartDate,edDate");
}

TEST_F(Schedule, PressReleasePressKeepsTheWeeklyMode) {
    auto* form = PeriodicForm();
    Get<TZnRadioButton>(form, "rdoEveryWeek")->Click();
    Pick(form, "cboDayofWeek", 3);
    Get<TSpinEdit>(form, "meWeek")->SetText("2");
    // The second press releases the button: the required list empties and the generation time goes
    // back to the queue.
    form->btnPeriod->Click();
    EXPECT_FALSE(form->btnPeriod->Down());
    EXPECT_EQ(form->Checks.RequiredFields, "");
    EXPECT_TRUE(form->rdoQueue->Checked());
    // A third press restores the weekly mode with Wednesday (index 3) and a two-week count,
    // instead of the reset of the first press.
    form->btnPeriod->Click();
    EXPECT_TRUE(Get<TZnRadioButton>(form, "rdoEveryWeek")->Checked());
    EXPECT_EQ(Get<TComboBox>(form, "cboDayofWeek")->ItemIndex(), 3);
    EXPECT_EQ(Get<TControl>(form, "meWeek")->Text(), "2");
    for (const char* panel : {"pnDay", "pnWeek", "pnMonth", "pnEveryHour"})
        EXPECT_EQ(Get<TPanel>(form, panel)->Visible(), std::string(panel) == "pnWeek") << panel;
    EXPECT_EQ(form->Schedule.CycleRequired, "meWeek,meStartDate");
    EXPECT_EQ(form->Checks.RequiredFields, "meWeek,meStartDate,edDate");
}

TEST_F(Schedule, AnEmptyRequiredFieldElsewhereKeepsThePeriodicModeOff) {
    auto* form = SetUpForm();
    form->SetRequiredFields("edOwn");
    form->btnPeriod->Click();
    // The form's own required edOwn is empty, so the required-field message appears and the press
    // is undone: button up, page hidden, queue kept.
    EXPECT_EQ(Boxes(), std::vector<std::string>{"必须输入"});
    EXPECT_FALSE(form->btnPeriod->Down());
    EXPECT_FALSE(form->tsPeriodOption->TabVisible());
    EXPECT_TRUE(form->rdoQueue->Checked());
}

TEST_F(Schedule, TheCycleModeArrayOfEveryMode) {
    struct Case {
        const char* name;
        void (*set)(TfrmBaseOpt*);
        Variant expected;
    };
    const Case cases[] = {
        {"days",
         [](TfrmBaseOpt* f) { Get<TSpinEdit>(f, "meDay")->SetText("3"); },
         Variant::ArrayOf({Variant(0), Variant("3")})},
        {"weeks",
         [](TfrmBaseOpt* f) {
             Get<TZnRadioButton>(f, "rdoEveryWeek")->Click();
             Get<TSpinEdit>(f, "meWeek")->SetText("2");
             Pick(f, "cboDayofWeek", 6);
         },
         Variant::ArrayOf({Variant(1), Variant::ArrayOf({Variant("2"), Variant(6)})})},
        {"months by day",
         [](TfrmBaseOpt* f) {
             Get<TZnRadioButton>(f, "rdoEveryMonth")->Click();
             Get<TSpinEdit>(f, "meMonth_M1")->SetText("3");
             Get<TSpinEdit>(f, "meMonth_D")->SetText("15");
         },
         Variant::ArrayOf({Variant(2), Variant::ArrayOf({Variant(0), Variant("3"), Variant("15")})})},
        {"months by weekday",
         [](TfrmBaseOpt* f) {
             Get<TZnRadioButton>(f, "rdoEveryMonth")->Click();
             // The second month row leads its month array with 1, the by-day row with 0.
             Get<TZnRadioButton>(f, "rdomonth_2")->Click();
             Get<TSpinEdit>(f, "meMonth_M2")->SetText("2");
             Pick(f, "cbo1Month_M2", 4);
             Pick(f, "cbo2Month_M2", 5);
         },
         Variant::ArrayOf({Variant(2), Variant::ArrayOf({Variant(1), Variant("2"), Variant(4), Variant(5)})})},
        {"hours",
         [](TfrmBaseOpt* f) {
             Get<TZnRadioButton>(f, "rbEveryHour")->Click();
             // The hourly mode carries its hours as the number 0.5, not as text like the counts of
             // the other modes.
             Get<TEdit>(f, "edEveryHour")->SetText("0.5");
         },
         Variant::ArrayOf({Variant(3), Variant(0.5)})},
    };
    for (const Case& c : cases) {
        auto* form = PeriodicForm();
        c.set(form);
        // GetCycleMode builds the array from the visible panel: the mode number, then that panel's
        // values, with counts as edit text and combo choices as item indexes.
        form->GetCycleMode();
        EXPECT_EQ(form->Schedule.CycleMode, c.expected) << c.name;
        // OK builds the same array again and sends it as item 2 of the request's schedule part.
        form->btnOk->Click();
        const Variant sent = Sent();
        // On failure the first box, if any, tells why nothing was sent.
        ASSERT_TRUE(sent.IsArray()) << c.name << " " << (Boxes().empty() ? "" : Boxes()[0]);
        // The request has five parts, indexes 0 to 4.
        ASSERT_EQ(sent.HighBound(), 4) << c.name;
        EXPECT_EQ(sent[3][2], c.expected) << c.name;
        // Item 9 of the environment is "r" for a periodic request.
        EXPECT_EQ(sent[0][9], Variant("r")) << c.name;
        // The log is cleared so the next case's Sent reads its own request.
        fakes_.Log().Clear();
    }
}

// Every worked example of the first run, each from its start date through the form.
TEST_F(Schedule, FirstRunOfTheWorkedExamples) {
    struct Case {
        const char* name;
        const char* start;
        void (*set)(TfrmBaseOpt*);
        const char* first;
    };
    const Case cases[] = {
        {"every day", "2024/01/15", [](TfrmBaseOpt* f) { Get<TSpinEdit>(f, "meDay")->SetText("5"); }, "20240115"},
        {"weekly Wednesday from Monday", "2024/01/15",
         [](TfrmBaseOpt* f) {
             // From Monday 15 January, the Wednesday (index 3) of the same week is 17 January.
             Get<TZnRadioButton>(f, "rdoEveryWeek")->Click();
             Pick(f, "cboDayofWeek", 3);
         },
         "20240117"},
        {"every 2 weeks on Monday from Wednesday", "2024/01/17",
         [](TfrmBaseOpt* f) {
             // From Wednesday 17 January, that week's Monday, 15 January, is past; the expected 29
             // January lies two weeks after it, not on the next Monday, 22 January.
             Get<TZnRadioButton>(f, "rdoEveryWeek")->Click();
             Get<TSpinEdit>(f, "meWeek")->SetText("2");
             Pick(f, "cboDayofWeek", 1);
         },
         "20240129"},
        {"day 31 in a leap February", "2024/02/10",
         [](TfrmBaseOpt* f) {
             // Day 31 is cut to the month's last day: 29 February in the leap year 2024, and 30
             // April in the case below.
             Get<TZnRadioButton>(f, "rdoEveryMonth")->Click();
             Get<TSpinEdit>(f, "meMonth_D")->SetText("31");
         },
         "20240229"},
        {"day 31 in a 30-day month", "2024/04/10",
         [](TfrmBaseOpt* f) {
             Get<TZnRadioButton>(f, "rdoEveryMonth")->Click();
             Get<TSpinEdit>(f, "meMonth_D")->SetText("31");
         },
         "20240430"},
        {"day 5 already past", "2024/01/10",
         [](TfrmBaseOpt* f) {
             // Day 5 is before the 10 January start, so the first run moves to 5 February.
             Get<TZnRadioButton>(f, "rdoEveryMonth")->Click();
             Get<TSpinEdit>(f, "meMonth_D")->SetText("5");
         },
         "20240205"},
        {"day 15 of every 3 months", "2024/01/10",
         [](TfrmBaseOpt* f) {
             // With a three-month count the first run is 15 March, not 15 January, although 15
             // January follows the start.
             Get<TZnRadioButton>(f, "rdoEveryMonth")->Click();
             Get<TSpinEdit>(f, "meMonth_M1")->SetText("3");
             Get<TSpinEdit>(f, "meMonth_D")->SetText("15");
         },
         "20240315"},
        {"last Friday", "2024/01/10",
         [](TfrmBaseOpt* f) {
             // Index 4 of the first combo is the last week and index 5 of the second is Friday:
             // the last Friday of January 2024 is the 26th.
             Get<TZnRadioButton>(f, "rdoEveryMonth")->Click();
             Get<TZnRadioButton>(f, "rdomonth_2")->Click();
             Pick(f, "cbo1Month_M2", 4);
             Pick(f, "cbo2Month_M2", 5);
         },
         "20240126"},
        {"last Wednesday on the month's last day", "2024/01/10",
         [](TfrmBaseOpt* f) {
             // 31 January 2024 is a Wednesday, so the last Wednesday is the month's last day
             // itself.
             Get<TZnRadioButton>(f, "rdoEveryMonth")->Click();
             Get<TZnRadioButton>(f, "rdomonth_2")->Click();
             Pick(f, "cbo1Month_M2", 4);
             Pick(f, "cbo2Month_M2", 3);
         },
         "20240131"},
        {"first Monday before the start", "2024/01/10",
         [](TfrmBaseOpt* f) {
             // The first Monday of January 2024 is the 1st, before the 10 January start, so the
             // first run is the first Monday of February, the 5th.
             Get<TZnRadioButton>(f, "rdoEveryMonth")->Click();
             Get<TZnRadioButton>(f, "rdomonth_2")->Click();
             Pick(f, "cbo1Month_M2", 0);
             Pick(f, "cbo2Month_M2", 1);
         },
         "20240205"},
        {"second Tuesday of every 3 months", "2024/01/10",
         [](TfrmBaseOpt* f) {
             // The second Tuesday of January is the 9th, already past; with a three-month count
             // the expected run is the second Tuesday of March, the 12th.
             Get<TZnRadioButton>(f, "rdoEveryMonth")->Click();
             Get<TZnRadioButton>(f, "rdomonth_2")->Click();
             Get<TSpinEdit>(f, "meMonth_M2")->SetText("3");
             Pick(f, "cbo1Month_M2", 1);
             Pick(f, "cbo2Month_M2", 2);
         },
         "20240312"},
    };
    for (const Case& c : cases) {
        auto* form = PeriodicForm();
        c.set(form);
        // The start is typed after the mode is set up, and every case uses the same run time,
        // 07:05.
        form->meStartDate->SetText(c.start);
        form->sePeriodHour->SetText("7");
        form->sePeriodMin->SetText("5");
        form->btnOk->Click();
        // FirstRunDate holds the run as yyyymmdd text.
        EXPECT_EQ(form->Schedule.FirstRunDate, c.first) << c.name;
        const Variant sent = Sent();
        ASSERT_TRUE(sent.IsArray()) << c.name;
        // The expected yyyymmdd is split into year, month and day, e.g. "20240229" into 2024, 2
        // and 29.
        const int y = std::stoi(std::string(c.first).substr(0, 4)), m = std::stoi(std::string(c.first).substr(4, 2)),
                  d = std::stoi(std::string(c.first).substr(6, 2));
        // Environment item 11 is the first run date plus the 07:05 run time.
        EXPECT_DOUBLE_EQ(sent[0][11].AsDouble(), DateAt(y, m, d, 7, 5)) << c.name;
        // A periodic request uses generation mode 2, the set-time mode.
        EXPECT_EQ(sent[0][10], Variant(2)) << c.name;
        // The run time goes out as two-digit hours and minutes.
        EXPECT_EQ(sent[3][1], Variant("07:05")) << c.name;
        fakes_.Log().Clear();
    }
}

TEST_F(Schedule, TheScheduleArrayAndItsRanges) {
    struct Case {
        const char* name;
        void (*set)(TfrmBaseOpt*);
        Variant range;
    };
    const Case cases[] = {
        {"no end", [](TfrmBaseOpt*) {}, Variant::ArrayOf({Variant("20240501"), Variant(0)})},
        {"after repeats",
         [](TfrmBaseOpt* f) { Get<TSpinEdit>(f, "meCycleRang_2")->SetText("12"); },
         Variant::ArrayOf({Variant("20240501"), Variant(1), Variant("12")})},
        {"until a date",
         [](TfrmBaseOpt* f) { f->meEndDate->SetText("2024/12/31"); },
         Variant::ArrayOf({Variant("20240501"), Variant(2), Variant("20241231")})},
        {"an end equal to the start",
         [](TfrmBaseOpt* f) { f->meEndDate->SetText("2024/05/01"); },
         Variant::ArrayOf({Variant("20240501"), Variant(2), Variant("20240501")})},
    };
    // Cases differ only in the range: the start as yyyymmdd, then 0 for no end, 1 with the repeat
    // count as text, or 2 with the end date as yyyymmdd.
    for (const Case& c : cases) {
        auto* form = PeriodicForm();
        c.set(form);
        form->btnOk->Click();
        const Variant sent = Sent();
        ASSERT_TRUE(sent.IsArray()) << c.name << " " << (Boxes().empty() ? "" : Boxes()[0]);
        // Untouched defaults: run time 00:00 and the daily mode with a count of "1"; "Y" leads the
        // schedule part.
        const Variant expected = Variant::ArrayOf(
            {Variant("Y"), Variant("00:00"), Variant::ArrayOf({Variant(0), Variant("1")}), c.range});
        // An end equal to the start goes out like any later end.
        EXPECT_EQ(sent[3], expected) << c.name;
        EXPECT_EQ(Boxes().size(), 1u) << c.name;  // the job number only
        fakes_.Log().Clear();
    }
}

TEST_F(Schedule, AnEndDateBeforeTheStartIsRefused) {
    auto* form = PeriodicForm();
    form->meStartDate->SetText("2024/05/10");
    // The end edit takes focus first so that leaving it, by focusing the hour edit, runs its
    // check.
    form->meEndDate->SetFocus();
    form->meEndDate->SetText("2024/05/09");
    form->sePeriodHour->SetFocus();
    // The 9 May end is one day before the 10 May start: the refusal message appears, the failure
    // flag is set and focus returns to the end edit.
    EXPECT_EQ(Boxes(), std::vector<std::string>{"退出日期不能早于开始日期"});
    EXPECT_TRUE(form->Checks.CheckFailed);
    EXPECT_TRUE(form->meEndDate->Focused());
    // Nor does it go out with the request.
    dialogs_->Clear();
    // OK is refused as well, with the same message and no request.
    form->btnOk->Click();
    EXPECT_EQ(fakes_.Log().Count("ReportServer", "Request"), 0);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"退出日期不能早于开始日期"});
    // Leaving with an end on the start is accepted and clears the failure.
    dialogs_->Clear();
    // An end equal to the start passes and lowers the flag.
    form->meEndDate->SetText("2024/05/10");
    form->sePeriodHour->SetFocus();
    EXPECT_TRUE(Boxes().empty());
    EXPECT_FALSE(form->Checks.CheckFailed);
    // Without the end-date range an earlier end is not compared.
    form->meEndDate->SetFocus();
    form->meEndDate->SetText("2024/05/01");
    // With the no-end radio chosen before leaving, 1 May against a 10 May start raises nothing.
    Get<TZnRadioButton>(form, "rbCycleRang_1")->Click();
    form->sePeriodHour->SetFocus();
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(Schedule, LeavingTheScheduleEditsKeepsTheirLimits) {
    struct Case {
        const char* mode;  // the cycle mode whose panel shows the edit
        const char* edit;
        const char* typed;
        const char* left;
    };
    const Case cases[] = {
        {"rdoEveryday", "sePeriodHour", "", "0"},       {"rdoEveryday", "sePeriodHour", "0", "0"},
        {"rdoEveryday", "sePeriodHour", "99", "23"},    {"rdoEveryday", "sePeriodMin", "75", "59"},
        {"rdoEveryday", "meDay", "0", "1"},             {"rdoEveryday", "meDay", "", "1"},
        {"rdoEveryday", "meDay", "-4", "1"},            {"rdoEveryday", "meDay", "1000", "999"},
        {"rdoEveryWeek", "meWeek", "0", "1"},           {"rdoEveryMonth", "meMonth_M1", "", "1"},
        {"rdoEveryMonth", "meMonth_M2", "0", "1"},      {"rdoEveryMonth", "meMonth_D", "0", "1"},
        {"rdoEveryMonth", "meMonth_D", "45", "31"},     {"rdoEveryMonth", "meMonth_D", "31", "31"},
        {"rdoEveryday", "meCycleRang_2", "0", "1"},     {"rdoEveryday", "meCycleRang_2", "999", "999"},
        {"rbEveryHour", "edEveryHour", "0", "1"},       {"rbEveryHour", "edEveryHour", "", "1"},
        {"rbEveryHour", "edEveryHour", "0.0", "1"},     {"rbEveryHour", "edEveryHour", "0.5", "0.5"},
    };
    // From the table: the hour is held to 0 to 23 with empty read as 0, minutes to 59, counts of
    // day, week, month and repeats to at least 1, meDay and repeats to at most 999, the month day
    // to 1 to 31, and hourly hours of 0, 0.0 or empty become 1 while 0.5 stays.
    auto* form = PeriodicForm();
    for (const Case& c : cases) {
        // The mode radio makes the panel holding the edit visible before the edit takes focus.
        Get<TZnRadioButton>(form, c.mode)->Click();
        auto* edit = Get<TCustomEdit>(form, c.edit);
        edit->SetFocus();
        edit->SetText(c.typed);
        // Focus moves to the hour edit, or to the minute edit when the hour edit is the one under
        // test, so the tested edit is left and its limits applied.
        Get<TWinControl>(form, std::string(c.edit) == "sePeriodHour" ? "sePeriodMin" : "sePeriodHour")->SetFocus();
        EXPECT_EQ(edit->Text(), c.left) << c.edit << " '" << c.typed << "'";
    }
}

// What the schedule sends keeps to the same rules when an edit was never left.
TEST_F(Schedule, ValuesTypedWithoutLeavingAreSentWithinTheLimits) {
    auto* form = PeriodicForm();
    // No edit is left here; the values reach OK as typed.
    Get<TZnRadioButton>(form, "rdoEveryMonth")->Click();
    Get<TSpinEdit>(form, "meMonth_M1")->SetText("0");
    Get<TSpinEdit>(form, "meMonth_D")->SetText("77");
    form->sePeriodHour->SetText("30");
    form->btnOk->Click();
    const Variant sent = Sent();
    ASSERT_TRUE(sent.IsArray());
    // Hour 30 is sent as 23 and the untouched minute as 00; month count 0 goes out as "1" and day
    // 77 as "31".
    EXPECT_EQ(sent[3][1], Variant("23:00"));
    EXPECT_EQ(sent[3][2], Variant::ArrayOf({Variant(2), Variant::ArrayOf({Variant(0), Variant("1"), Variant("31")})}));
}

TEST_F(Schedule, TheHoursEditTakesDigitsAndOneDecimalPoint) {
    auto* form = PeriodicForm();
    Get<TZnRadioButton>(form, "rbEveryHour")->Click();
    auto* hours = Get<TEdit>(form, "edEveryHour");
    hours->SetFocus();
    hours->SetText("");
    // The leading point, the letter, the second point, the minus and the space are refused; '1',
    // the point after it, '2' and '5' are kept, giving 1.25.
    for (char key : {'.', '1', 'a', '.', '2', '.', '5', '-', ' '}) {
        char k = key;
        // KeyPress takes the key by reference, so each key is copied into a variable first.
        hours->KeyPress(k);
    }
    EXPECT_EQ(hours->Text(), "1.25");
    char back = '\b';
    // Backspace is let through and removes the last character.
    hours->KeyPress(back);
    EXPECT_EQ(hours->Text(), "1.2");
    // Six characters at most.
    hours->SetText("");
    // The seventh digit is refused once six characters are in the edit.
    for (char key : {'1', '2', '3', '4', '5', '6', '7'}) {
        char k = key;
        hours->KeyPress(k);
    }
    EXPECT_EQ(hours->Text(), "123456");
}

TEST_F(Schedule, AnHourlyScheduleSendsItsHoursAsANumberAndStartsNow) {
    auto* form = PeriodicForm();
    Get<TZnRadioButton>(form, "rbEveryHour")->Click();
    Get<TEdit>(form, "edEveryHour")->SetText("0.5");
    form->sePeriodHour->SetText("7");
    form->sePeriodMin->SetText("5");
    form->btnOk->Click();
    const Variant sent = Sent();
    ASSERT_TRUE(sent.IsArray());
    // The hours go out as the number 0.5, not as the edit's text.
    EXPECT_EQ(sent[3][2][1].AsDouble(), 0.5);
    EXPECT_FALSE(sent[3][2][1].IsText());
    // No first run date is worked out in the hourly mode; the start is the clock's moment, 1 May
    // 2024 at 09:00, whatever the 07:05 run time says.
    EXPECT_EQ(form->Schedule.FirstRunDate, "");
    EXPECT_DOUBLE_EQ(sent[0][11].AsDouble(), DateAt(2024, 5, 1, 9, 0));
    // The time edits take the run time before the start is set to now, as in every other mode.
    EXPECT_EQ(form->edHour->Text(), "7");
    EXPECT_EQ(form->edMin->Text(), "5");
    // The seconds edit is set to "00".
    EXPECT_EQ(form->edSec->Text(), "00");
}

TEST_F(Schedule, AStartThatIsNoDateSendsNothing) {
    for (const bool hourly : {false, true}) {
        auto* form = PeriodicForm();
        if (hourly) Get<TZnRadioButton>(form, "rbEveryHour")->Click();
        // Month 13 and day 45 form no date, so in both the daily and the hourly mode OK shows one
        // box and sends no request.
        form->meStartDate->SetText("2024/13/45");
        form->btnOk->Click();
        EXPECT_EQ(fakes_.Log().Count("ReportServer", "Request"), 0) << hourly;
        EXPECT_EQ(Boxes().size(), 1u) << hourly;
        dialogs_->Clear();
    }
}

TEST_F(Schedule, ThePageOfTheGenerationTimeShowsTheFirstRun) {
    auto* form = PeriodicForm();
    Get<TZnRadioButton>(form, "rdoEveryWeek")->Click();
    Pick(form, "cboDayofWeek", 5);  // Friday, from Wednesday 1 May
    form->sePeriodHour->SetText("18");
    form->sePeriodMin->SetText("30");
    // Turning to the generation-time page fills its date with the first run, Friday 3 May, and its
    // hour and minute with the run time.
    ASSERT_TRUE(form->pgOption->ChangePageByUser(form->tsOption2));
    EXPECT_EQ(form->edDate->Text(), "2024/05/03");
    EXPECT_EQ(form->edHour->Text(), "18");
    EXPECT_EQ(form->edMin->Text(), "30");

    ASSERT_TRUE(form->pgOption->ChangePageByUser(form->tsPeriodOption));
    // In the hourly mode that page shows today and the clock's time, written as "09" and "00".
    Get<TZnRadioButton>(form, "rbEveryHour")->Click();
    ASSERT_TRUE(form->pgOption->ChangePageByUser(form->tsOption2));
    EXPECT_EQ(form->edDate->Text(), "2024/05/01");
    EXPECT_EQ(form->edHour->Text(), "09");
    EXPECT_EQ(form->edMin->Text(), "00");
}

TEST_F(Schedule, ThePeriodicPageWidensTheForm) {
    auto* form = SetUpForm();
    // The form starts smaller than the periodic page needs; showing that page grows it to at least
    // 538 by 424.
    form->SetBounds(0, 0, 400, 300);
    form->btnPeriod->Click();
    form->tsPeriodOptionShow(form->tsPeriodOption);
    EXPECT_GE(form->Width(), 538);
    EXPECT_GE(form->Height(), 424);
}

}  // namespace

namespace {

// The host presses the periodic button by name before it hands the schedule's values over.
TEST_F(Schedule, TheHostPressesThePeriodicButtonByName) {
    auto* form = SetUpForm();
    // Each pair is a control name with the value the host gives it.
    auto pair = [](const char* name, const Variant& value) { return Variant::ArrayOf({Variant(name), value}); };
    ASSERT_TRUE(form->CheckPassedByName(Variant::ArrayOf({pair("btnPeriod", Variant(true)),
                                                          pair("rdoEveryMonth", Variant(true)),
                                                          pair("meMonth_D", Variant("15")),
                                                          pair("meStartDate", Variant("2024/01/10")),
                                                          pair("edDue", Variant("2000/01/01")),
                                                          pair("cbocondition", Variant(1)),
                                                          pair("edChangeDate", Variant(true)),
                                                          pair("seDay1", Variant("-1")),
                                                          pair("cboDay1", Variant(1)),
                                                          pair("cboDay2", Variant(2))})));
    // Pressing btnPeriod by name puts the form in periodic mode, and rdoEveryMonth brings the
    // month panel.
    EXPECT_TRUE(form->btnPeriod->Down());
    EXPECT_TRUE(Get<TPanel>(form, "pnMonth")->Visible());
    form->btnOk->Click();
    const Variant sent = Sent();
    ASSERT_TRUE(sent.IsArray());
    // The range starts 10 January with no end; the first run is 15 January 2024, the day-15 date
    // after that start.
    EXPECT_EQ(sent[3][3], Variant::ArrayOf({Variant("20240110"), Variant(0)}));
    EXPECT_DOUBLE_EQ(sent[0][11].AsDouble(), DateAt(2024, 1, 15));
    // The due date is the last day of the month before the first run.
    EXPECT_EQ(sent[2][2], Variant("20231231"));
    // Releasing by name goes back to the queue.
    ASSERT_TRUE(form->CheckPassedByName(Variant::ArrayOf({pair("btnPeriod", Variant(false))})));
    EXPECT_FALSE(form->btnPeriod->Down());
    EXPECT_TRUE(form->rdoQueue->Checked());
}

}  // namespace
