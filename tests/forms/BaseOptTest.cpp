// The scheduling level: generation time, the environment it adds, the required-field merge,
// submission to the report server and the exit menu, driven as a user would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/ExtPageControl.h"
#include "controls/BitCheckBox.h"
#include "controls/ZnRadio.h"
#include "controls/ZnSpinEdit.h"
#include "fixture/FormFixture.h"
#include "forms/options/BaseOpt.h"
#include "platform/Application.h"
#include "platform/Buttons.h"
#include "platform/ClassRegistry.h"
#include "platform/Clock.h"
#include "platform/ComCtrls.h"
#include "platform/ExtCtrls.h"
#include "platform/FormReader.h"
#include "platform/Mask.h"
#include "platform/Menus.h"
#include "platform/Spin.h"
#include "platform/StdButtons.h"
#include "platform/StdCtrls.h"
#include "runtime/LibStrs.h"

using namespace znp;
using namespace znp::test;

namespace {

// A program's level on top of the scheduling level: one condition of its own on the first page,
// and a cycle mode a test can set (the schedule's own rules are not this level's business).
class TfrmTestOpt : public TfrmBaseOpt {
public:
    ZNP_DECLARE_CLASS()
    using TfrmBaseOpt::TfrmBaseOpt;
    // Whatever a test stores here is what GetCycleMode reports, so a test can set any cycle mode
    // without touching the schedule's controls.
    Variant TestCycleMode;
    void GetCycleMode() override { Schedule.CycleMode = TestCycleMode; }
};

// The class is registered under its name with TfrmBaseOpt as parent so it can be created from a
// form resource; the static local builds the record once.
const ClassInfo& TfrmTestOpt::StaticClass() {
    static const ClassInfo info = [] {
        ClassInfo c("TfrmTestOpt", &TfrmBaseOpt::StaticClass());
        c.Creatable<TfrmTestOpt>();
        return c;
    }();
    return info;
}

// The resource inherits the base layout and adds only edOwn, first in tab order on the first
// condition page, which yields the scheme key "edOwn.text;".
constexpr const char* kTestOptForm = R"(inherited frmKVTR42Opt: TfrmTestOpt
  inherited pgOption: TExtPageControl
    inherited tsOption1: TTabSheet
      object edOwn: TEdit
        Left = 8
        Top = 8
        Width = 100
        Height = 21
        TabOrder = 0
      end
    end
  end
end
)";

// A level with no condition of its own: nothing to keep in a scheme.
class TfrmBareOpt : public TfrmBaseOpt {
public:
    ZNP_DECLARE_CLASS()
    using TfrmBaseOpt::TfrmBaseOpt;
};

const ClassInfo& TfrmBareOpt::StaticClass() {
    static const ClassInfo info = [] {
        ClassInfo c("TfrmBareOpt", &TfrmBaseOpt::StaticClass());
        c.Creatable<TfrmBareOpt>();
        return c;
    }();
    return info;
}

// 2024-05-01 10:20:30 as a date value.
double May1At(int hour, int minute, int second) {
    double date = 0;
    TryEncodeDate(2024, 5, 1, date);
    // The time of day is a fraction of 86400 seconds: 9:00:00 is 32400 seconds, 0.375 of a day.
    return date + (hour * 3600 + minute * 60 + second) / 86400.0;
}

class BaseOpt : public FormTest {
protected:
    // Every test runs with the clock at 9:00 on 1 May 2024; messages are registered by kind and
    // number, and %s takes a value such as the job number.
    BaseOpt() : clock_(May1At(9, 0, 0)) {
        RegisterClass(TfrmTestOpt::StaticClass());
        RegisterFormResource("TfrmTestOpt", kTestOptForm);
        RegisterClass(TfrmBareOpt::StaticClass());
        RegisterFormResource("TfrmBareOpt", "inherited frmKVTR42Bare: TfrmBareOpt\nend\n");
        fakes_.Manager().SetMessage("E", "000005", "日期错误%s");
        fakes_.Manager().SetMessage("I", "000009", "[生成时间]");
        fakes_.Manager().SetMessage("I", "000010", "[不正确]");
        fakes_.Manager().SetMessage("E", "000013", "后台处理失败: %s");
        fakes_.Manager().SetMessage("I", "000004", "作业 %s 已登记");
    }

    // Setup calls GetPower and may show boxes; clearing dialogs and log afterwards leaves only
    // what the test itself causes.
    TfrmTestOpt* SetUpForm() {
        auto* form = CreateForm<TfrmTestOpt>();
        EXPECT_TRUE(form->Setup(HostParams()));
        dialogs_->Clear();
        fakes_.Log().Clear();
        return form;
    }

    // The environment of the last request sent.
    Variant SentEnvironment() {
        // The environment is the first element of the request's first argument; it is empty when
        // no request went out.
        const RecordedCall* sent = fakes_.Log().Last("ReportServer", "Request");
        return sent ? sent->Args[0][0] : Variant();
    }

    FixedClock clock_;
};

TEST_F(BaseOpt, StartsInTheQueueAndBindsToTheReportServer) {
    auto* form = CreateForm<TfrmTestOpt>();
    ASSERT_TRUE(form->Setup(HostParams()));
    EXPECT_TRUE(form->rdoQueue->Checked());
    EXPECT_FALSE(form->rdoRealTime->Checked());
    EXPECT_FALSE(form->pnlTime->Enabled());
    EXPECT_EQ(form->edDate->Text(), "");
    EXPECT_EQ(form->edHour->Text(), "0");
    EXPECT_EQ(form->edHour->MaxValue, 23);
    EXPECT_EQ(form->edMin->MaxValue, 59);
    EXPECT_EQ(form->edSec->MaxLength, 2);
    EXPECT_TRUE(form->Generation.ExitAfterProcessing);
    EXPECT_TRUE(form->btnOk->Glyph()->SamePixels(*form->btnOK02->Glyph()));
    EXPECT_FALSE(form->btnOK01->Glyph()->SamePixels(*form->btnOK02->Glyph()));
    EXPECT_FALSE(form->grpAlarm->Visible());
    EXPECT_FALSE(form->tsPeriodOption->TabVisible());
    EXPECT_EQ(form->Conditions.EnvCount, 12);
    EXPECT_EQ(form->Host.F2Flags, 4);
    EXPECT_TRUE(form->Host.F2Window.IsObject());
    // rfind at position 0 checks that the date field list begins with these three names.
    EXPECT_EQ(form->Checks.DateFields.rfind("edDate,meStartDate,meEndDate", 0), 0u) << form->Checks.DateFields;
    EXPECT_EQ(form->MainMidas->ServerName, "ReportCounterS.dmReportCounter");
    const RecordedCall* power = fakes_.Log().Last("ReportServer", "GetPower");
    ASSERT_NE(power, nullptr);
    // GetPower is asked with a four-element array ending in an empty string.
    EXPECT_EQ(power->Args[0], Variant::ArrayOf({"DEMO", "U01", "KVTR42", std::string()}));
    EXPECT_EQ(form->Scheme.SchemeKeys, "edOwn.text;");
    EXPECT_TRUE(form->pnlCondition->Visible());
}

TEST_F(BaseOpt, RightsThatCannotBeLoadedLeaveTheFormUsable) {
    struct Case {
        const char* name;
        bool raise;
        Variant answer;
    };
    const Case cases[] = {
        {"server raises", true, Variant()},
        {"no array", false, Variant("nothing")},
        {"short row", false, Variant::ArrayOf({"KVTR42"})},
        {"two dimensions", false, Variant::Array({{0, 1}, {0, 1}})},
    };
    // Each case makes GetPower fail its own way; setup must still succeed, keep the scheme keys
    // and show no box, and OK must send exactly one request once the server stops failing.
    for (const Case& c : cases) {
        if (c.raise) fakes_.ReportServer().FailOn("GetPower");
        fakes_.ReportServer().RightsRecord = c.answer;
        auto* form = CreateForm<TfrmTestOpt>();
        EXPECT_TRUE(form->Setup(HostParams())) << c.name;
        EXPECT_EQ(form->Scheme.SchemeKeys, "edOwn.text;") << c.name;
        EXPECT_TRUE(Boxes().empty()) << c.name;
        fakes_.ReportServer().StopFailing("GetPower");
        form->btnOk->Click();
        EXPECT_EQ(fakes_.Log().Count("ReportServer", "Request"), 1) << c.name;
        fakes_.Log().Clear();
        dialogs_->Clear();
    }
}

TEST_F(BaseOpt, AFormWithoutSchemeControlsHidesTheSchemePane) {
    auto* form = CreateForm<TfrmBareOpt>();
    ASSERT_TRUE(form->Setup(HostParams()));
    EXPECT_EQ(form->Scheme.SchemeKeys, "");
    EXPECT_FALSE(form->pnlCondition->Visible());
}

TEST_F(BaseOpt, QueueAndRealTimeStartNowWhateverTheTimeEditsHold) {
    struct Case {
        const char* name;
        TZnRadioButton* TfrmTestOpt::*radio;
        int mode;
    };
    // A member pointer chooses the radio each case clicks.
    const Case cases[] = {{"queue", &TfrmTestOpt::rdoQueue, 0}, {"real time", &TfrmTestOpt::rdoRealTime, 1}};
    for (const Case& c : cases) {
        auto* form = SetUpForm();
        // A 2030 date and hour 23 are typed first; the start ignores them.
        form->edDate->SetText("2030/01/02");
        form->edHour->SetText("23");
        (form->*c.radio)->Click();
        form->btnOk->Click();
        const Variant env = SentEnvironment();
        ASSERT_TRUE(env.IsArray()) << c.name;
        EXPECT_EQ(env.HighBound(), 12) << c.name;
        // Item 9 is "R" outside the periodic mode, item 10 the generation mode (0 queue, 1 real
        // time), item 11 the clock's 9:00.
        EXPECT_EQ(env[9], Variant("R")) << c.name;
        EXPECT_EQ(env[10], Variant(c.mode)) << c.name;
        EXPECT_DOUBLE_EQ(env[11].AsDouble(), May1At(9, 0, 0)) << c.name;
        // Item 12 is empty text while notify is unticked.
        EXPECT_EQ(env[12], Variant(std::string())) << c.name;
    }
}

TEST_F(BaseOpt, ASetTimeStartsAtTheDateAndTimeOfItsEdits) {
    auto* form = SetUpForm();
    // The set-time radio enables the time panel and makes edDate required.
    form->rdoExceptTime->Click();
    EXPECT_TRUE(form->pnlTime->Enabled());
    EXPECT_EQ(form->Generation.GenTimeRequired, "edDate");
    form->edDate->SetText("2024/05/01");
    form->edHour->SetText("10");
    form->edMin->SetText("20");
    form->edSec->SetText("30");
    form->btnOk->Click();
    const Variant env = SentEnvironment();
    ASSERT_TRUE(env.IsArray());
    EXPECT_EQ(env[10], Variant(2));
    // 10:20:30 on the edits gives 1 May 2024 plus 37230/86400 of a day.
    EXPECT_DOUBLE_EQ(env[11].AsDouble(), May1At(10, 20, 30));
}

TEST_F(BaseOpt, ASetTimeThatCannotBeReadSendsNothing) {
    struct Case {
        const char* name;
        const char* date;
        const char* hour;
    };
    const Case cases[] = {{"no date", "2024/13/45", "1"}, {"no number", "2024/05/01", "x"}, {"empty hour", "2024/05/01", ""}};
    // An impossible date, a letter in the hour or an empty hour each make the set time unreadable.
    for (const Case& c : cases) {
        auto* form = SetUpForm();
        form->rdoExceptTime->Click();
        form->edDate->SetText(c.date);
        form->edHour->SetText(c.hour);
        form->btnOk->Click();
        EXPECT_EQ(fakes_.Log().Count("ReportServer", "Request"), 0) << c.name;
        // The box is message E 000005 with its %s replaced by I 000009 followed by I 000010.
        EXPECT_EQ(Boxes(), std::vector<std::string>{"日期错误[生成时间][不正确]"}) << c.name;
        EXPECT_EQ(form->Outcome.ResultCode, 0) << c.name;
        EXPECT_TRUE(IsAlive(form)) << c.name;
    }
}

TEST_F(BaseOpt, AnHourlyScheduleStartsAtTheMomentOfCollection) {
    auto* form = SetUpForm();
    // Cycle mode 3 with 1.0 hours comes through TestCycleMode.
    form->TestCycleMode = Variant::ArrayOf({Variant(3), Variant(1.0)});
    form->btnPeriod->Click();
    ASSERT_TRUE(form->btnPeriod->Down());
    EXPECT_TRUE(form->tsPeriodOption->TabVisible());
    EXPECT_EQ(form->pgOption->ActivePage(), form->tsPeriodOption);
    EXPECT_TRUE(form->rdoExceptTime->Checked());
    EXPECT_FALSE(form->grpGenTime->Enabled());
    // This date is ignored: an hourly request starts at the clock's 9:00, with item 9 "r" and mode
    // 2.
    form->edDate->SetText("2030/01/02");
    form->btnOk->Click();
    const Variant env = SentEnvironment();
    ASSERT_TRUE(env.IsArray());
    EXPECT_EQ(env[9], Variant("r"));
    EXPECT_EQ(env[10], Variant(2));
    EXPECT_DOUBLE_EQ(env[11].AsDouble(), May1At(9, 0, 0));
}

TEST_F(BaseOpt, RaisingThePeriodicButtonGoesBackToTheQueue) {
    auto* form = SetUpForm();
    // The second click releases the button: the periodic page hides, the time group is enabled
    // again, the queue is chosen and page 0 is active.
    form->btnPeriod->Click();
    form->btnPeriod->Click();
    EXPECT_FALSE(form->btnPeriod->Down());
    EXPECT_FALSE(form->tsPeriodOption->TabVisible());
    EXPECT_TRUE(form->grpGenTime->Enabled());
    EXPECT_TRUE(form->rdoQueue->Checked());
    EXPECT_FALSE(form->pnlTime->Enabled());
    EXPECT_EQ(form->Generation.GenTimeRequired, "");
    EXPECT_EQ(form->pgOption->ActivePageIndex(), 0);
}

TEST_F(BaseOpt, SchedulingChangesKeepTheFormsOwnRequiredFields) {
    auto* form = SetUpForm();
    // The form's own part may carry suffixes such as ";Y", which are kept.
    form->SetRequiredFields("edOwn;Y");
    form->rdoExceptTime->Click();
    // A scheduling change puts its part first: edDate, then edOwn;Y.
    EXPECT_EQ(form->Checks.RequiredFields, "edDate,edOwn;Y");
    form->rdoQueue->Click();
    // With the queue the scheduling part is empty but its comma stays, giving ",edOwn;Y".
    EXPECT_EQ(form->Checks.RequiredFields, ",edOwn;Y");
    // The program replacing its own part keeps the scheduling fields.
    form->rdoExceptTime->Click();
    // When the program sets its own part, that part comes first and the scheduling part follows:
    // edPrintDate,edDate.
    form->SetRequiredFields("edPrintDate");
    EXPECT_EQ(form->Checks.RequiredFields, "edPrintDate,edDate");
    EXPECT_FALSE(form->Generation.SchedulingChange);
}

TEST_F(BaseOpt, RequiredFieldMergeSkipsUnknownAndRepeatedNames) {
    auto* form = SetUpForm();
    // The text is stored as given; the merge on the next scheduling change keeps edOwn once and
    // drops noSuchControl, the repeated edOwn with its suffix, and muOperation.
    form->SetRequiredFields("edOwn, noSuchControl, edOwn ;N;2, muOperation");
    EXPECT_EQ(form->Checks.RequiredFields, "edOwn, noSuchControl, edOwn ;N;2, muOperation");
    form->rdoExceptTime->Click();
    EXPECT_EQ(form->Checks.RequiredFields, "edDate,edOwn");
}

TEST_F(BaseOpt, AnEmptyDateIsRequiredBeforeASetTimeIsSubmitted) {
    // The required-field message is registered as E 000037 for this test.
    fakes_.Manager().SetMessage("E", "000037", "必须输入");
    auto* form = SetUpForm();
    form->Show();
    form->rdoExceptTime->Click();
    // With edDate empty, OK is refused before any request.
    form->btnOk->Click();
    EXPECT_EQ(fakes_.Log().Count("ReportServer", "Request"), 0);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"必须输入"});
}

TEST_F(BaseOpt, ASuccessfulSubmissionReportsTheJobAndCloses) {
    auto* form = SetUpForm();
    form->btnOk->Click();
    ASSERT_EQ(fakes_.Log().Count("ReportServer", "Request"), 1);
    // The server answers with job number J0000001, which fills message I 000004.
    EXPECT_EQ(Boxes(), std::vector<std::string>{"作业 J0000001 已登记"});
    EXPECT_EQ(form->Outcome.ResultCode, 1);
    EXPECT_EQ(form->Outcome.ResultValue, Variant("J0000001"));
    // The close takes effect once pending messages are processed.
    Application().ProcessMessages();
    EXPECT_FALSE(IsAlive(form));
}

TEST_F(BaseOpt, StayingOpenLetsASecondRequestGoOut) {
    auto* form = SetUpForm();
    // Choosing stay-open switches the OK glyph to btnOK01's and already sends one request, so the
    // OK click after it is the second, J0000002.
    form->miOKNoExit->Click();
    EXPECT_FALSE(form->Generation.ExitAfterProcessing);
    EXPECT_TRUE(form->btnOk->Glyph()->SamePixels(*form->btnOK01->Glyph()));
    form->btnOk->Click();
    Application().ProcessMessages();
    ASSERT_TRUE(IsAlive(form));
    EXPECT_EQ(fakes_.Log().Count("ReportServer", "Request"), 2);
    EXPECT_EQ(form->Outcome.ResultValue, Variant("J0000002"));
    // Choosing exit switches the glyph back, sends the third request, J0000003, and closes the
    // form.
    form->miOKExit->Click();
    EXPECT_TRUE(form->btnOk->Glyph()->SamePixels(*form->btnOK02->Glyph()));
    EXPECT_EQ(form->Outcome.ResultValue, Variant("J0000003"));
    Application().ProcessMessages();
    EXPECT_FALSE(IsAlive(form));
}

TEST_F(BaseOpt, TheArrowOpensTheExitMenuUnderOK) {
    auto* form = SetUpForm();
    form->Show();
    form->btnSpd->Click();
    // The arrow sits right of OK on the same row; the menu opens at OK's left edge and bottom, in
    // screen terms summed from form, Panel1 and button.
    EXPECT_EQ(form->btnSpd->Left(), form->btnOk->Left() + form->btnOk->Width());
    EXPECT_EQ(form->btnSpd->Top(), form->btnOk->Top());
    EXPECT_EQ(form->pmOKExit->PopupX, form->Left() + form->Panel1->Left() + form->btnOk->Left());
    EXPECT_EQ(form->pmOKExit->PopupY,
              form->Top() + form->Panel1->Top() + form->btnOk->Top() + form->btnOk->Height());
}

TEST_F(BaseOpt, ARefusedSubmissionIsReportedAndTheFormStays) {
    struct Case {
        const char* name;
        bool raise;
        Variant answer;
        bool describeRaises;
        const char* box;
    };
    const Case cases[] = {
        {"ERROR", false, Variant("ERROR"), false, "后台处理失败: Simulated report server failure"},
        {"error in lower case", false, Variant("error"), false, "后台处理失败: Simulated report server failure"},
        {"Request raises", true, Variant(), false, "后台处理失败: Simulated report server failure"},
        {"empty job number", false, Variant(""), false, "后台处理失败: Simulated report server failure"},
        {"job number no text", false, Variant::ArrayOf({1}), false, "后台处理失败: Simulated report server failure"},
        {"ErrorDescript raises", false, Variant("ERROR"), true, "后台处理失败: "},
    };
    // Failures show E 000013 with the server's error description, empty when ErrorDescript raises;
    // lower-case "error", an empty job number and a non-text job number all count as failures.
    for (const Case& c : cases) {
        auto* form = SetUpForm();
        if (c.raise) fakes_.ReportServer().FailOn("Request");
        if (c.describeRaises) fakes_.ReportServer().FailOn("ErrorDescript");
        // Any shape of answer, through the fake's method table.
        fakes_.ReportServer().Method("Request", 1, [&](std::vector<Variant>&) { return c.answer; });
        form->btnOk->Click();
        EXPECT_EQ(Boxes(), std::vector<std::string>{c.box}) << c.name;
        EXPECT_EQ(form->Outcome.ResultCode, 0) << c.name;
        Application().ProcessMessages();
        EXPECT_TRUE(IsAlive(form)) << c.name;
        fakes_.ReportServer().StopFailing("Request");
        fakes_.ReportServer().StopFailing("ErrorDescript");
    }
}

TEST_F(BaseOpt, NoReportServerMeansNoSuccess) {
    auto* form = SetUpForm();
    // Without a server object the submission fails with an empty description.
    form->Host.ServerObject = Variant();
    form->btnOk->Click();
    EXPECT_EQ(Boxes(), std::vector<std::string>{"后台处理失败: "});
    EXPECT_EQ(form->Outcome.ResultCode, 0);
}

TEST_F(BaseOpt, AHostDrivenSubmissionRecordsTheJobWithoutABox) {
    auto* form = SetUpForm();
    form->RunWithParams(Variant::ArrayOf(
        {Variant(true), Variant::ArrayOf({Variant(2), Variant::ArrayOf({Variant(true),
                                                                       Variant::ArrayOf({Variant::ArrayOf(
                                                                           {"edOwn", "abc"})})})})}));
    EXPECT_EQ(fakes_.Log().Count("ReportServer", "Request"), 1);
    EXPECT_TRUE(Boxes().empty());
    // The job message is logged by id as I;-000004 with the job number instead of being shown.
    EXPECT_NE(form->Messages.IdLog().find("I;-000004;J0000001"), std::string::npos) << form->Messages.IdLog();
    EXPECT_EQ(form->Outcome.ResultCode, 1);
}

TEST_F(BaseOpt, CancelClosesWithResultTwo) {
    auto* form = SetUpForm();
    form->btnCancel->Click();
    // Cancel sets result 2 and closes once the message loop runs.
    EXPECT_EQ(form->Outcome.ResultCode, 2);
    Application().ProcessMessages();
    EXPECT_FALSE(IsAlive(form));
}

TEST_F(BaseOpt, TickingNotifySendsTheCurrentUserAsRecipient) {
    auto* form = SetUpForm();
    EXPECT_FALSE(form->btnNotify->Enabled());
    // Ticking notify enables its button; the request then carries as item 12 an XML recipient list
    // naming user U01.
    form->chkNotify->Click();
    EXPECT_TRUE(form->btnNotify->Enabled());
    form->btnOk->Click();
    EXPECT_EQ(SentEnvironment()[12],
              Variant("<?xml version=\"1.0\" encoding=\"GB2312\"?><Root><R1 ID=\"U01\" Name=\"\" Type=\"5\" "
                      "Msg=\"YNN\"/></Root>"));
}

}  // namespace

namespace {

TEST_F(BaseOpt, F2OnTheScheduleDatesOpensTheDatePicker) {
    // The picker answers 20240615, which each date edit shows as 2024/06/15.
    fakes_.F2Window().PickedDate = "20240615";
    auto* form = SetUpForm();
    for (TMaskEdit* date : {form->edDate, form->meStartDate, form->meEndDate}) {
        date->SetText("");
        form->QuickPick(VK_F2, date);
        EXPECT_EQ(date->Text(), "2024/06/15") << date->Name();
    }
    // F2 on the hour edit leaves its "0".
    form->QuickPick(VK_F2, form->edHour);
    EXPECT_EQ(form->edHour->Text(), "0");
}

}  // namespace
