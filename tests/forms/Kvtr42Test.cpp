// The repair-call list report: its form, defaults, conditions in the request, layout codes,
// lookups, direct query and host-driven runs, driven as a user or the host would.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "controls/ExtPageControl.h"
#include "controls/BitCheckBox.h"
#include "controls/SelectPnl.h"
#include "controls/ZnRadio.h"
#include "fixture/FormFixture.h"
#include "forms/report/Kvtr42CF.h"
#include "platform/Application.h"
#include "platform/Buttons.h"
#include "platform/ClassRegistry.h"
#include "platform/Clock.h"
#include "platform/ComboBox.h"
#include "platform/ComCtrls.h"
#include "platform/ExtCtrls.h"
#include "platform/ListView.h"
#include "platform/Mask.h"
#include "platform/StdButtons.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"
#include "platform/SystemInfo.h"
#include "runtime/LibStrs.h"

using namespace znp;
using namespace znp::test;
namespace fs = std::filesystem;

namespace {

// Wraps the items into one Variant array. The expectations below index a Row from 0 (expectedEnv[i
// - 1] against env[i]), while the packages the form sends start at 1.
Variant Row(std::vector<Variant> items) { return Variant::ArrayOf(std::move(items)); }
// R is the one-character marker that heads each range value in the sent package. For example, an
// untouched range panel is sent as Row({R, "", ""}).
const std::string R(1, '\x04');

// Renders a value for failure messages, recursing into arrays from LowBound to HighBound. An empty
// value prints as (empty) and any other as quoted text, so Row({1, "x"}) prints as ['1', 'x'].
std::string Shown(const Variant& v) {
    if (!v.IsArray()) return v.IsEmpty() ? "(empty)" : "'" + VarToStr(v) + "'";
    std::string s = "[";
    for (int i = v.LowBound(); i <= v.HighBound(); ++i) s += (i > v.LowBound() ? ", " : "") + Shown(v[i]);
    return s + "]";
}
// L is the marker that heads each list value. For example, one picked staff row is sent as Row({L,
// Row({"E001"})}) and an empty list as Row({L}).
const std::string L(1, '\x05');

// The form fixture plus a fixed clock, a logged module object and the server messages the form
// formats its boxes from.
class Kvtr42 : public FormTest {
protected:
    // The clock stays at date serial 46150.5, which comes back as environment items 7 and 11 of
    // every sent package. sink_ registers the class ZnpTest.ServerModuleSink, whose object Module
    // logs each call for Runs().
    Kvtr42() : clock_(46150.5), sink_("ZnpTest.ServerModuleSink", "Module") {
        // Run throws RunFailure whenever it is non-empty and otherwise returns an empty value. A
        // test sets the member before clicking to reach the error path.
        sink_.Object().Method("Run", 1, [this](std::vector<Variant>&) -> Variant {
            if (!RunFailure.empty()) throw Exception(RunFailure);
            return Variant();
        });
        // MessageText reads Status at call time, so a test can change the status text before the
        // run without rebuilding the sink.
        sink_.Object().Method("MessageText", 0, [this](std::vector<Variant>&) { return Status; });
        sink_.Object().Method("Free", 0, [](std::vector<Variant>&) { return Variant(); });
        // The messages are keyed by kind and number, and %s takes the detail the form passes in.
        fakes_.Manager().SetMessage("E", "000013", "后台处理失败: %s");
        fakes_.Manager().SetMessage("I", "000004", "作业 %s 已登记");
        fakes_.Manager().SetMessage("W", "000014", "条件 %s 无法设定");
    }

    // The server settings name one work folder holding the test's server module.
    void InstallServerModule() {
        // The work folder lives inside the installation, so each test's module file goes away with
        // its installation.
        const std::string folder = installation_->Folder() + "/S_PKG/";
        fs::create_directories(folder);
        // Appends ServerPath to the registry file named by the ZNP_REGISTRY environment variable,
        // pointing the form at this installation.
        std::ofstream(getenv("ZNP_REGISTRY"), std::ios::app) << "ServerPath=" << installation_->Folder() << "\n";
        // TrovaneS.ini names the work folder as the first entry of WorkDLLPath, which is where the
        // module below is placed.
        std::ofstream(installation_->Folder() + "/TrovaneS.ini") << "[WorkDLLPath]\nPath0=" << folder << "\n";
        // The copy overwrites any existing file because WhatTheRunSaysIsShownAfterIt installs the
        // module once per case within a single test.
        fs::copy_file(KV_TEST_SERVER_MODULE, folder + "KVTR42S.so", fs::copy_options::overwrite_existing);
    }

    // The form is created and set up with the host parameters. Dialogs and the call log are then
    // cleared, so a test sees only what happens after setup. A failed Setup is only an EXPECT, so
    // the test goes on and reports its later checks too.
    TfrmKvtr42* SetUpForm() {
        auto* form = CreateForm<TfrmKvtr42>();
        EXPECT_TRUE(form->Setup(HostParams()));
        dialogs_->Clear();
        fakes_.Log().Clear();
        return form;
    }

    // Returns the first argument of the last ReportServer.Request call, or an empty value when
    // nothing was sent; callers assert IsArray before indexing.
    Variant SentPackage() {
        const RecordedCall* sent = fakes_.Log().Last("ReportServer", "Request");
        return sent ? sent->Args[0] : Variant();
    }
    // Each Run call made on the Module object, with its arguments, in order.
    std::vector<RecordedCall> Runs() { return sink_.Log().Of("Module", "Run"); }

    FixedClock clock_;
    ScopedFakeClass sink_;
    // Empty by default; DirectQueryWithoutLogRunsTheModuleWithoutAJob relies on an empty status
    // showing no box.
    Variant Status = Variant("");
    // Empty means Run succeeds.
    std::string RunFailure;
};

TEST_F(Kvtr42, TheFormHasBothPagesAndEveryCondition) {
    auto* form = SetUpForm();
    EXPECT_EQ(form->Name(), "frmKvtr42");
    EXPECT_EQ(form->Program.ProgramId, "KVTR42");
    // Fourteen conditions, matching the fourteen text and value entries of every sent package.
    EXPECT_EQ(form->Conditions.ConditionCount, 14);
    EXPECT_EQ(form->pgOption->Width(), 415);
    EXPECT_EQ(form->Panel1->Top(), 401);
    ASSERT_EQ(form->tsOption1->Caption(), "基本选项");
    EXPECT_EQ(form->TabSheet1->Caption(), "高级选项");
    EXPECT_EQ(form->sp01->Style(), TSelectStyle::sp_UserChoice);
    EXPECT_TRUE(form->sp01->UserChoice());
    EXPECT_EQ(form->sp01->OtherWidth, 400);
    EXPECT_EQ(form->sp01->UserChoiceBox->Hint, "用户自定输入方式");
    EXPECT_EQ(form->sp02->Style(), TSelectStyle::sp_Range);
    EXPECT_EQ(form->sp03->ValueType, TValueType::vt_Date);
    EXPECT_FALSE(form->sp06->UserChoice());
    EXPECT_EQ(form->sp05->GlyphIndex(), 39);
    EXPECT_EQ(form->rg04->Items()->Count(), 2);
    EXPECT_EQ(form->rg04->ItemIndex(), 0);
    EXPECT_EQ(form->cbo08->Items()->Count(), 7);
    EXPECT_EQ((*form->cbo08->Items())[6], "全部");
    EXPECT_EQ(form->chk10->Caption(), "打印单身明细");
    EXPECT_FALSE(form->chk10->Checked());
    // The first page's tab order must be exactly these six controls in this order; hidden or added
    // controls would break the comparison.
    const std::vector<std::string> firstPage{"sp01", "sp02", "sp03", "rg04", "sp05", "sp06"};
    std::vector<std::string> order;
    for (TWinControl* c : form->tsOption1->TabList()) order.push_back(c->Name());
    EXPECT_EQ(order, firstPage);
}

// "高级选项" is the second page and the periodic page the last one: the rules that show, hide
// and keep "the last page" act on the periodic page and never on the advanced conditions.
TEST_F(Kvtr42, TheAdvancedPageIsSecondAndThePeriodicPageLast) {
    // Four pages are expected in this order, with the periodic page last.
    auto* form = SetUpForm();
    std::vector<std::string> pages;
    for (int i = 0; i < form->pgOption->PageCount(); ++i) pages.push_back(form->pgOption->Pages(i)->Name());
    EXPECT_EQ(pages, (std::vector<std::string>{"tsOption1", "TabSheet1", "tsOption2", "tsPeriodOption"}));
    form->Show();
    EXPECT_FALSE(form->tsPeriodOption->TabVisible());
    form->btnPeriod->Click();
    ASSERT_TRUE(form->btnPeriod->Down());
    EXPECT_TRUE(form->tsPeriodOption->TabVisible());
    EXPECT_TRUE(form->TabSheet1->TabVisible());
    // ChangePageByUser returns whether the switch was allowed, so a false result means the page
    // was hidden or refused.
    ASSERT_TRUE(form->pgOption->ChangePageByUser(form->tsOption1));
    EXPECT_TRUE(form->pgOption->ChangePageByUser(form->tsPeriodOption)) << "the periodic page can be reached again";
    form->btnPeriod->Click();
    ASSERT_FALSE(form->btnPeriod->Down());
    EXPECT_FALSE(form->tsPeriodOption->TabVisible());
    EXPECT_TRUE(form->TabSheet1->TabVisible());
    EXPECT_TRUE(form->pgOption->ChangePageByUser(form->TabSheet1)) << "the advanced conditions stay reachable";
}

// An empty schedule field refuses OK without releasing the periodic button: once filled, OK sends
// the periodic request, not a one-time one.
TEST_F(Kvtr42, AnEmptyScheduleFieldAtOkKeepsTheRequestPeriodic) {
    // field is the control emptied, and mode is a radio clicked first so that field is the one in
    // use. filled is what to type back; null means the start date's own text.
    struct Case {
        const char* field;
        const char* mode;  // a radio clicked first, or null
        const char* filled;
    };
    const Case cases[] = {{"meStartDate", nullptr, nullptr}, {"meEndDate", "rbCycleRang_3", nullptr},
                          {"edEveryHour", "rbEveryHour", "2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        auto* form = SetUpForm();
        form->Show();
        form->btnPeriod->Click();
        ASSERT_TRUE(form->btnPeriod->Down());
        if (c.mode) static_cast<TZnRadioButton*>(form->FindComponent(c.mode))->Click();
        auto* field = static_cast<TWinControl*>(form->FindComponent(c.field));
        ASSERT_NE(field, nullptr);
        // The refill text is taken before any field is emptied. Both the meStartDate and meEndDate
        // cases therefore get the start date back, and the hour case gets "2".
        const std::string filled = c.filled ? c.filled : form->meStartDate->Text();
        field->SetText("");
        // With the field empty, OK must show exactly one box, send no Request, keep the button
        // down and leave the periodic page active.
        form->btnOk->Click();
        EXPECT_EQ(Boxes().size(), 1u) << "the required-field message";
        EXPECT_EQ(fakes_.Log().Count("ReportServer", "Request"), 0);
        EXPECT_TRUE(form->btnPeriod->Down());
        EXPECT_TRUE(form->tsPeriodOption->TabVisible());
        EXPECT_EQ(form->pgOption->ActivePage(), form->tsPeriodOption);

        field->SetText(filled);
        form->btnOk->Click();
        const Variant sent = SentPackage();
        ASSERT_TRUE(sent.IsArray());
        // The default package has "R" as environment item 9 and no fourth element (HighBound 2). A
        // periodic request sends "r" instead and carries a fourth element starting with "Y".
        EXPECT_EQ(sent[0][9], Variant("r")) << "marked periodic";
        ASSERT_GE(sent.HighBound(), 4);
        EXPECT_EQ(sent[3][0], Variant("Y"));
        dialogs_->Clear();
        fakes_.Log().Clear();
    }
}

TEST_F(Kvtr42, SetupAppliesMasksLimitsAndDefaults) {
    auto* form = SetUpForm();
    // Four characters, a literal dash and eleven characters; the ";0" part matches the number
    // being sent without its dash in OrderNumbersLeaveWithoutTheirMaskAndDatesAsDateTexts.
    EXPECT_EQ(form->sp01->EditMask(), "!aaaa\\-aaaaaaaaaaa;0; ");
    for (TComboBox* list : {form->cbo07, form->cbo08, form->cbo09}) {
        EXPECT_EQ(list->ItemIndex(), 0) << list->Name();
        EXPECT_FALSE(list->Sorted()) << list->Name();
    }
    // Both sp06 and chk10 must be among the controls marked last on their pages.
    const std::vector<TControl*> last(form->Navigation.PageLastControls.begin(), form->Navigation.PageLastControls.end());
    EXPECT_NE(std::find(last.begin(), last.end(), form->sp06), last.end());
    EXPECT_NE(std::find(last.begin(), last.end(), form->chk10), last.end());
    // The date fields are kept as one comma-joined text, so the check looks for the adjacent pair
    // "sp02,sp03" inside it.
    EXPECT_NE(form->Checks.DateFields.find("sp02,sp03"), std::string::npos) << form->Checks.DateFields;
}

TEST_F(Kvtr42, AnEleventhCharacterIsRefusedInCustomersAndStaff) {
    auto* form = SetUpForm();
    form->Show();
    for (TSelectPanel* panel : {form->sp05, form->sp06}) {
        // Customers and staff are only typed into in range mode, so the user-choice box is clicked
        // when a panel starts as a list.
        if (!panel->IsRangeMode()) panel->UserChoiceBox->Click();
        for (TSelectMaskEdit* edit : {panel->BeginEdit, panel->FinalEdit}) {
            edit->SetFocus();
            // Eleven characters are typed and only the first ten remain: "ABCDEFGHIJ".
            for (char c : std::string("ABCDEFGHIJK")) form->TypeChar(c);
            EXPECT_EQ(edit->Text(), "ABCDEFGHIJ") << panel->Name();
        }
    }
}

// The default form, collected for the report server, element by element.
TEST_F(Kvtr42, TheDefaultPackageAsSent) {
    auto* form = SetUpForm();
    form->btnOk->Click();
    const Variant package = SentPackage();
    ASSERT_TRUE(package.IsArray());
    // Three elements: environment, condition texts and condition values, each indexed from 1.
    ASSERT_EQ(package.HighBound(), 2);
    // Item 14, "B", is the layout code for sort 0 without details, the same as the second row of
    // the cases in ListsSendTheirCodesAndTheLayoutCodeFollowsSortAndDetails.
    const Variant expectedEnv = Row({"KVTR42", 14, 14, "C01", "U01", "DEMO", Variant::FromDate(46150.5), "KVTR42S.Class1",
                                     "R", 0, Variant::FromDate(46150.5), "", 1, "B"});
    const Variant& env = package[0];
    ASSERT_EQ(env.LowBound(), 1);
    ASSERT_EQ(env.HighBound(), 14);
    for (int i = 1; i <= 14; ++i) EXPECT_EQ(env[i], expectedEnv[i - 1]) << "environment " << i;
    // Each condition's caption is paired with its control name, in condition order from 1 to 14.
    const Variant expectedTexts = Row({
        Row({"选择叫修单号", "sp01"}), Row({"选择单据日期", "sp02"}), Row({"选择审核日期", "sp03"}),
        Row({"选择排序", "rg04"}),     Row({"选择客户编号", "sp05"}), Row({"选择接单人员", "sp06"}),
        Row({"选择审核状态", "cbo07"}), Row({"选择状态码", "cbo08"}), Row({"选择派工码", "cbo09"}),
        Row({"打印单身明细", "chk10"}), Row({"签核", "grpSignIn"}),  Row({"页脚", "grpNote"}),
        Row({"日期类型", "cboDateType"}), Row({"制表日期", "edPrintDate"})});
    // The empty ranges are R with two empty ends. rg04 is sent as a 1-based index with its
    // caption, and each combo as a code with its text. The checkbox is "Y" or "N", and the last
    // entry is the empty print date.
    const Variant expectedValues = Row({
        // sp01 and sp05 let the user type (a range), sp06 is a list.
        Row({R, "", ""}), Row({R, "", ""}), Row({R, "", ""}), Row({1, "单据日期"}), Row({R, "", ""}), Row({L}),
        Row({1, "已审核"}),
        Row({0, "未处理"}), Row({0, "未派工"}), "N",
        Row({"每页打印签核", false, "S01", "制表人:", "审核人:", ""}),
        Row({"每页打印页脚", false, "F01", "页脚一", "", ""}), Row({1, "公历 YYYYMMDD"}), ""});
    for (int i = 1; i <= 14; ++i) {
        EXPECT_EQ(package[1][i], expectedTexts[i - 1]) << "text " << i;
        EXPECT_EQ(package[2][i], expectedValues[i - 1]) << "value " << i << ": " << Shown(package[2][i]);
    }
}

TEST_F(Kvtr42, ListsSendTheirCodesAndTheLayoutCodeFollowsSortAndDetails) {
    struct Case {
        int sort;
        bool details;
        int status;
        int dispatch;
        int approval;
        Variant statusValue, dispatchValue, approvalValue;
        const char* layout;
    };
    // The layout codes are A for sort 0 with details, B for sort 0 without, C for sort 1 with and
    // D for sort 1 without. The combo codes are not the item indexes: status index 6 is sent as 9,
    // and approval index 0 as 1.
    const Case cases[] = {
        {0, true, 6, 3, 3, Row({9, "全部"}), Row({9, "全部"}), Row({4, "全部"}), "A"},
        {0, false, 5, 2, 2, Row({5, "交货完成"}), Row({2, "送原厂"}), Row({3, "作废"}), "B"},
        {1, true, 3, 1, 1, Row({3, "送供应商归还"}), Row({1, "转维修站"}), Row({2, "未审核"}), "C"},
        {1, false, 0, 0, 0, Row({0, "未处理"}), Row({0, "未派工"}), Row({1, "已审核"}), "D"},
    };
    for (const Case& c : cases) {
        auto* form = SetUpForm();
        form->miOKNoExit->Click();
        fakes_.Log().Clear();
        // Each control is set in a fresh form whose log was just cleared, so SentPackage returns
        // this case's package only.
        form->rg04->Buttons(c.sort)->Click();
        form->chk10->SetChecked(c.details);
        form->cbo07->SelectItem(c.approval);
        form->cbo08->SelectItem(c.status);
        form->cbo09->SelectItem(c.dispatch);
        form->btnOk->Click();
        const Variant package = SentPackage();
        ASSERT_TRUE(package.IsArray()) << c.layout;
        const Variant& values = package[2];
        // The sort is sent 1-based with the caption of its date kind, so sort 1 becomes Row({2,
        // "审核日期"}).
        EXPECT_EQ(values[4], Row({c.sort + 1, c.sort == 0 ? "单据日期" : "审核日期"})) << c.layout;
        EXPECT_EQ(values[7], c.approvalValue) << c.layout;
        EXPECT_EQ(values[8], c.statusValue) << c.layout;
        EXPECT_EQ(values[9], c.dispatchValue) << c.layout;
        EXPECT_EQ(values[10], Variant(c.details ? "Y" : "N")) << c.layout;
        // The same layout code appears as environment item 14 and in Output.FormatCode.
        EXPECT_EQ(package[0][14], Variant(c.layout));
        EXPECT_EQ(form->Output.FormatCode, c.layout);
    }
}

TEST_F(Kvtr42, OrderNumbersLeaveWithoutTheirMaskAndDatesAsDateTexts) {
    auto* form = SetUpForm();
    form->Show();
    form->sp01->BeginEdit->SetFocus();
    // Fifteen characters fill the four-plus-eleven mask exactly, and the number is sent as typed,
    // without the dash.
    for (char c : std::string("KV0120261201001")) form->TypeChar(c);
    form->sp01->FinalEdit->SetFocus();
    for (char c : std::string("KV02")) form->TypeChar(c);
    // The start date is later than the end date: the package carries the pair in ascending order
    // as digit-only texts, "20261201" then "20261231".
    form->sp02->BeginEdit->SetText("2026/12/31");
    form->sp02->FinalEdit->SetText("2026/12/01");
    form->sp06->AddRow({"E001"});
    form->btnOk->Click();
    const Variant package = SentPackage();
    ASSERT_TRUE(package.IsArray());
    const Variant& values = package[2];
    EXPECT_EQ(values[1], Row({R, "KV0120261201001", "KV02"})) << Shown(values[1]);
    EXPECT_EQ(values[2], Row({R, "20261201", "20261231"}));
    EXPECT_EQ(values[6], Row({L, Row({"E001"})}));
}

TEST_F(Kvtr42, F2OnAnOrderSplitsAtTheFirstDash) {
    // The lookup for table RMATA, kind 03, answers one row. Its first two items become the edit
    // text joined by a dash.
    fakes_.F2Window().Lookups[{"RMATA", "03"}] = Row({"KV01", "20261201001", "C001", "20261201"});
    auto* form = SetUpForm();
    form->Show();
    TSelectMaskEdit* edit = form->sp01->BeginEdit;
    ASSERT_TRUE(form->sp01->IsRangeMode());
    edit->SetFocus();
    for (char c : std::string("KV012026")) form->TypeChar(c);
    form->QuickPick(VK_F2, edit);
    const RecordedCall* asked = fakes_.Log().Last("F2Window", "F2GetData");
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->Args[0][0], Variant("RMATA"));
    EXPECT_EQ(asked->Args[0][1], Variant("03"));
    // The typed "KV012026" is split after four characters. The remainder "2026" is padded with
    // spaces to the eleven places of the mask.
    EXPECT_EQ(asked->Args[0][2], Row({"KV01", "2026       "}));
    EXPECT_EQ(asked->Args[0][3], Variant(false)) << "one row while the user types the number";
    EXPECT_EQ(edit->EditText(), "KV01-20261201001");
}

TEST_F(Kvtr42, F2OnTheOtherConditionsAsksTheirTables) {
    // Each lookup answers an array of rows. Two staff rows mean two list items after the pick.
    fakes_.F2Window().Lookups[{"COPMA", "01"}] = Row({Row({"C002", "新世纪贸易公司"})});
    fakes_.F2Window().Lookups[{"CMSMK", "01"}] = Row({Row({"E001", "王小明"}), Row({"E002", "李华"})});
    fakes_.F2Window().PickedDate = "20261224";
    auto* form = SetUpForm();
    form->Show();
    form->sp05->BeginEdit->SetFocus();
    form->TypeChar('C');
    form->QuickPick(VK_F2, form->sp05->BeginEdit);
    const RecordedCall* customers = fakes_.Log().Last("F2Window", "F2GetData");
    ASSERT_NE(customers, nullptr);
    EXPECT_EQ(customers->Args[0][0], Variant("COPMA"));
    // The customer lookup's third argument is Row({""}), and the typed "C" is passed separately as
    // the fifth argument.
    EXPECT_EQ(customers->Args[0][2], Row({""}));
    EXPECT_EQ(customers->Args[0][4], Variant("C")) << "the edit's text filters";
    EXPECT_EQ(form->sp05->BeginEdit->Text(), "C002");
    form->QuickPick(VK_F2, form->sp06->ListView);
    const RecordedCall* staff = fakes_.Log().Last("F2Window", "F2GetData");
    EXPECT_EQ(staff->Args[0][0], Variant("CMSMK"));
    EXPECT_EQ(staff->Args[0][2], Row({"C", "C"}));
    EXPECT_EQ(form->sp06->ListView->ItemCount(), 2);
    // The picked date "20261224" is shown in the edit as "2026/12/24".
    form->QuickPick(VK_F2, form->sp03->FinalEdit);
    EXPECT_EQ(form->sp03->FinalEdit->Text(), "2026/12/24");
}

TEST_F(Kvtr42, LookupsWithoutAnswerChangeNothing) {
    // A non-array answer must leave the edits and the list as they were and show no box.
    fakes_.F2Window().Lookups[{"RMATA", "03"}] = Variant("not rows");
    auto* form = SetUpForm();
    form->Show();
    form->sp01->BeginEdit->SetFocus();
    form->QuickPick(VK_F2, form->sp01->BeginEdit);
    form->QuickPick(VK_F2, form->sp06->ListView);
    EXPECT_EQ(Trim(form->sp01->BeginEdit->Text()), "");
    EXPECT_EQ(form->sp06->ListView->ItemCount(), 0);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(Kvtr42, DirectQueryWithoutLogRunsTheModuleWithoutAJob) {
    // The Validator has no program entry here, so no job is registered (no Request1) and Run
    // receives an empty job in params[0].
    InstallServerModule();
    auto* form = SetUpForm();
    ASSERT_TRUE(form->btnQuery->Enabled());
    form->btnQuery->Click();
    EXPECT_EQ(fakes_.Log().Count("ReportServer", "Request1"), 0);
    ASSERT_EQ(Runs().size(), 1u);
    const Variant params = Runs()[0].Args[0];
    // HighBound 11 means twelve parameters. Item 5 carries the fourteen condition values, and item
    // 8 is "0001" when no job exists.
    ASSERT_EQ(params.HighBound(), 11) << Shown(params);
    EXPECT_EQ(params[0], Variant(""));
    EXPECT_EQ(params[1], Variant("B"));
    EXPECT_EQ(params[2], Variant("C01"));
    EXPECT_EQ(params[3], Variant("U01"));
    EXPECT_EQ(params[4], Variant("DEMO"));
    EXPECT_EQ(params[5].HighBound(), 14);
    EXPECT_EQ(params[6], Variant(1));
    EXPECT_EQ(params[7], Variant("R"));
    EXPECT_EQ(params[8], Variant("0001"));
    EXPECT_EQ(params[10], Variant(1));
    EXPECT_EQ(params[11], Variant("936"));
    EXPECT_TRUE(Boxes().empty()) << "an empty status says nothing";
    EXPECT_TRUE(form->btnQuery->Enabled());
    EXPECT_EQ(form->Outcome.ResultCode, 0);
}

TEST_F(Kvtr42, DirectQueryWithLogRegistersTheJobWithTheMachineName) {
    InstallServerModule();
    // The computer name is reset right after the click so it does not reach later checks. Request1
    // carries it as its second argument.
    SetComputerName("REPAIRDESK01");
    fakes_.Validator().SetProgram("KVTR42", "叫修单列表", true);
    fakes_.ReportServer().JobAnswer = "202612010001";
    auto* form = SetUpForm();
    form->btnQuery->Click();
    SetComputerName("");
    const RecordedCall* registered = fakes_.Log().Last("ReportServer", "Request1");
    ASSERT_NE(registered, nullptr);
    EXPECT_EQ(registered->Args[1], Variant("REPAIRDESK01"));
    ASSERT_EQ(Runs().size(), 1u);
    // The job answer replaces both the empty job of params[0] and the "0001" of params[8].
    EXPECT_EQ(Runs()[0].Args[0][0], Variant("202612010001"));
    EXPECT_EQ(Runs()[0].Args[0][8], Variant("202612010001"));
    EXPECT_EQ(fakes_.Log().Count("ReportServer", "UpdateStatus1"), 0);
}

TEST_F(Kvtr42, AFailedRegistrationStillRunsWithError) {
    InstallServerModule();
    fakes_.Validator().SetProgram("KVTR42", "叫修单列表", true);
    // When registration fails, Run still goes ahead: "ERROR" takes the job's place and item 8
    // becomes "ERROR0001".
    fakes_.ReportServer().FailOn("Request1");
    auto* form = SetUpForm();
    form->btnQuery->Click();
    ASSERT_EQ(Runs().size(), 1u);
    EXPECT_EQ(Runs()[0].Args[0][0], Variant("ERROR"));
    EXPECT_EQ(Runs()[0].Args[0][8], Variant("ERROR0001"));
}

TEST_F(Kvtr42, WhatTheRunSaysIsShownAfterIt) {
    struct Case {
        const char* name;
        const char* failure;
        std::u16string status;
        std::vector<std::string> boxes;
        TMsgDlgType kind;
    };
    // A status is shown with "; " appended. A status made only of separators shows nothing. When
    // Run throws, an error box gives the reason after a carriage return.
    const Case cases[] = {
        {"status", "", u"报表已产生", {"报表已产生; "}, TMsgDlgType::mtInformation},
        {"only separators", "", u" ; ;", {}, TMsgDlgType::mtInformation},
        {"run raises", "磁盘已满", u"", {"产生报表失败! 原因: \r磁盘已满; "}, TMsgDlgType::mtError},
    };
    for (const Case& c : cases) {
        // Each case installs the module again and sets the sink's outcome before creating its
        // form.
        InstallServerModule();
        RunFailure = c.failure;
        Status = Variant(c.status);
        auto* form = SetUpForm();
        form->btnQuery->Click();
        EXPECT_EQ(Boxes(), c.boxes) << c.name;
        if (!c.boxes.empty()) {
            EXPECT_EQ(dialogs_->Records().back().Request.Type, c.kind) << c.name;
        }
        // The query button is enabled again after every outcome, including a thrown Run.
        EXPECT_TRUE(form->btnQuery->Enabled()) << c.name;
    }
}

TEST_F(Kvtr42, WithoutAModuleNothingRunsAndNothingIsReportedAsDone) {
    // No module is installed, so Run is never reached. Any box shown must not be the
    // report-failure message, and ResultCode stays 0.
    auto* form = SetUpForm();
    form->btnQuery->Click();
    EXPECT_TRUE(Runs().empty());
    for (const std::string& box : Boxes()) EXPECT_EQ(box.find("产生报表失败"), std::string::npos) << box;
    EXPECT_TRUE(form->btnQuery->Enabled());
    EXPECT_EQ(form->Outcome.ResultCode, 0);
}

TEST_F(Kvtr42, HostDrivenConditionsByNameAreSubmitted) {
    auto* form = SetUpForm();
    // A shell hands everything over as text: a whole number still picks an item.
    const Variant values = Row({Row({"rg04", "1"}), Row({"chk10", "True"}), Row({"cbo08", 6})});
    form->RunWithParams(Row({true, Row({2, Row({true, values})})}));
    const Variant package = SentPackage();
    ASSERT_TRUE(package.IsArray());
    // rg04 "1" picks the second sort and chk10 "True" turns on details, giving layout C. cbo08
    // item 6 is sent as code 9.
    EXPECT_EQ(package[0][14], Variant("C"));
    EXPECT_EQ(package[2][8], Row({9, "全部"}));
    // Applying a value leaves the control's caption unchanged.
    EXPECT_EQ(form->rg04->Caption(), "选择排序");
    // A host-driven submit leaves ResultCode at 1, whereas the direct queries above leave 0.
    EXPECT_EQ(form->Outcome.ResultCode, 1);
}

// A panel takes the value a scheme would keep for it: a date range as date texts, a user-choice
// panel's range or list.
TEST_F(Kvtr42, HostDrivenPanelsTakeTheirSavedValue) {
    auto* form = SetUpForm();
    // f separates a saved panel value into its style name and its fields. In the list value, each
    // item ends with '\x04'.
    const std::string f(1, '\x03');
    const Variant values = Row({Row({"sp02", "sp_Range" + f + "20261201" + f + "20261231"}),
                                Row({"sp05", "sp_UserChoice" + f + "True" + f + "C001" + f + "C010"}),
                                Row({"sp06", "sp_Discrete" + f + "E001\x04" + "E002\x04"})});
    form->RunWithParams(Row({true, Row({2, Row({true, values})})}));
    const Variant package = SentPackage();
    ASSERT_TRUE(package.IsArray());
    // The date range, the customer range and both staff rows arrive as they would from the user.
    EXPECT_EQ(package[2][2], Row({R, "20261201", "20261231"})) << Shown(package[2][2]);
    EXPECT_EQ(package[2][5], Row({R, "C001", "C010"})) << Shown(package[2][5]);
    EXPECT_EQ(package[2][6], Row({L, Row({"E001"}), Row({"E002"})})) << Shown(package[2][6]);
    EXPECT_EQ(form->sp02->Caption(), "选择单据日期");
}

// Output boxes ticked by the host count as clicks: the request's output kinds follow them.
TEST_F(Kvtr42, HostDrivenOutputBoxesSetTheOutputKinds) {
    auto* form = SetUpForm();
    const Variant values = Row({Row({"chkHTML", "True"}), Row({"chkView", "False"})});
    form->RunWithParams(Row({true, Row({2, Row({true, values})})}));
    const Variant package = SentPackage();
    ASSERT_TRUE(package.IsArray());
    // In the default package environment item 13 is 1; with chkHTML ticked and chkView cleared it
    // becomes 2.
    EXPECT_EQ(package[0][13], Variant(2));
    EXPECT_TRUE(form->chkHTML->Checked());
    EXPECT_FALSE(form->chkView->Checked());
}

TEST_F(Kvtr42, HostDrivenValuesThatDoNotFitAreRefusedWhole) {
    struct Case {
        const char* name;
        Variant values;
    };
    // Each case pairs a valid rg04 value with one value that cannot be applied, so the whole set
    // must be refused.
    const Case cases[] = {
        {"unknown control", Row({Row({"rg04", 1}), Row({"sp99", "x"})})},
        {"no Boolean", Row({Row({"rg04", 1}), Row({"chk10", "vielleicht"})})},
        {"array for a text", Row({Row({"rg04", 1}), Row({"cbo07", Row({1, 2})})})},
    };
    for (const Case& c : cases) {
        auto* form = SetUpForm();
        form->RunWithParams(Row({true, Row({2, Row({true, c.values})})}));
        EXPECT_EQ(fakes_.Log().Count("ReportServer", "Request"), 0) << c.name;
        // rg04 still at index 0 shows that the valid first entry was not applied before the bad
        // one was found.
        EXPECT_EQ(form->rg04->ItemIndex(), 0) << c.name << ": nothing half-applied";
        EXPECT_EQ(Boxes().size(), 1u) << c.name;
        // A refusal shows exactly one box, sends nothing and keeps the form open.
        EXPECT_TRUE(IsAlive(form)) << c.name;
    }
}

}  // namespace

namespace {

TEST_F(Kvtr42, AHostDrivenQueryRunsTheReportAndCloses) {
    InstallServerModule();
    Status = Variant(std::u16string(u"报表已产生"));
    auto* form = SetUpForm();
    // Mode 4 runs the module directly with chk10 ticked, so Run gets layout "A" and no Request is
    // sent.
    form->RunWithParams(Row({true, Row({4, Row({true, Row({Row({"chk10", true})})})})}));
    ASSERT_EQ(Runs().size(), 1u);
    EXPECT_EQ(Runs()[0].Args[0][1], Variant("A"));
    EXPECT_EQ(fakes_.Log().Count("ReportServer", "Request"), 0);
    // IsAlive is checked only after pending messages are processed, so a close the form queues at
    // the end of the run has taken effect.
    Application().ProcessMessages();
    EXPECT_FALSE(IsAlive(form));
}

}  // namespace
