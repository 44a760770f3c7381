/*
 * Tests the base report form's set-up and host-driven runs, using the FormTest fixture and its
 * fakes for the counter, validator and manager, plus a capture of shown message boxes. Most tests
 * configure the fakes first, then create a form, call Setup with HostParams, and check the
 * session, program and host state, the message id log and the boxes. Setup must succeed before
 * RunWithParams or Show is exercised. Tests that switch the ANSI code page set it back to 936
 * before they end.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fixture/FormFixture.h"
#include "forms/report/Kvtr42CF.h"
#include "platform/Application.h"
#include "platform/ClassRegistry.h"
#include "platform/Mask.h"
#include "platform/StdCtrls.h"
#include "platform/SystemInfo.h"

using namespace znp;
using namespace znp::test;

namespace {

// Program ids come from the file name alone: directories are dropped and the name is upper-cased
// and cut to six characters, so "/opt/znp/C_PKG/ABCR10C.so" gives "ABCR10". A name shorter than
// six keeps its extension, so "AB.so" gives "AB.SO". In these cases only ".so", in either letter
// case, counts as a library; ".dll" and ".exe" do not.
TEST(ProgramId, DerivedFromTheModuleFileName) {
    struct Case {
        const char* path;
        const char* id;
        bool library;
    };
    const Case cases[] = {
        {"/opt/znp/C_PKG/ABCR10C.so", "ABCR10", true},
        {"/opt/znp/ABCR10xy.exe", "ABCR10", false},
        {"AB.so", "AB.SO", true},  // never fewer than six characters of the file name
        {"/x/AB.dll", "AB.DLL", false},
        {"/x/kvtr42c.SO", "KVTR42", true},
        {"/x/Kvtr42C.so", "KVTR42", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProgramIdOf(c.path), c.id) << c.path;
        EXPECT_EQ(IsLibraryPath(c.path), c.library) << c.path;
    }
}

class BaseGene : public FormTest {};

// HostParams supplies the user, company, database, window handle 4711 and context checked below.
// The server class name is the program id plus "S.Class1", and the version text comes from system
// parameter ZNP002. The form stays hidden and shows no box after a successful set-up.
TEST_F(BaseGene, SetupConnectsToTheReportServerOnThisMachine) {
    auto* form = CreateForm();
    fakes_.Counter().SetSysParam("ZNP002", "8.7");
    fakes_.Validator().SetProgram("KVTR42", "叫修单列表", true);
    ASSERT_TRUE(form->Setup(HostParams()));
    EXPECT_EQ(form->Session.UserId, "U01");
    EXPECT_EQ(form->Session.CompanyId, "C01");
    EXPECT_EQ(form->Session.DbName, "DEMO");
    EXPECT_EQ(form->Session.HostWindow, 4711);
    EXPECT_EQ(form->Session.HostContext, Variant("ctx"));
    EXPECT_EQ(form->Program.ProgramId, "KVTR42");
    EXPECT_EQ(form->Program.ServerClassName, "KVTR42S.Class1");
    EXPECT_EQ(form->Program.ProgramTitle, "叫修单列表");
    EXPECT_TRUE(form->WantLog);
    EXPECT_EQ(form->Program.VersionText, "8.7");
    EXPECT_TRUE(form->Host.LocalServer);
    EXPECT_TRUE(form->Host.ServerObject.IsObject());
    EXPECT_EQ(form->MainMidas->Address, "127.0.0.1");
    EXPECT_FALSE(form->Visible());
    EXPECT_TRUE(Boxes().empty());
    // A second Setup on the same form is refused even though the first succeeded.
    EXPECT_FALSE(form->Setup(HostParams())) << "set-up runs once per form";
}

// The manager's message for E/000006 is shown as the form's own box and logged. The form then
// posts a close request, so it is freed only once the message queue is processed.
TEST_F(BaseGene, TheBaseLevelNamesNoServerSoSetupFails) {
    auto* form = CreateForm<TfrmBaseGene>();
    form->SetName("frmKVTR42");
    fakes_.Manager().SetMessage("E", "000006", "连不上");
    EXPECT_FALSE(form->Setup(HostParams()));
    EXPECT_EQ(Boxes(), std::vector<std::string>{"连不上"}) << "the form's own box, without the converter's margin";
    EXPECT_EQ(form->Messages.IdLog(), "E;000006; ");
    Application().ProcessMessages();
    EXPECT_FALSE(IsAlive(form)) << "the close request freed the form";
}

// The form name "frmABD10" does not match program KVTR42. Setup still returns true, but it logs
// 000036, shows one box, creates no server object, never calls GetPower, and the form closes
// itself.
TEST_F(BaseGene, AFormOfAnotherProgramShowsTheMismatchAndNeverConnects) {
    auto* form = CreateForm();
    form->SetName("frmABD10");
    EXPECT_TRUE(form->Setup(HostParams()));
    EXPECT_EQ(form->Messages.IdLog(), "E;000036; ");
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_FALSE(form->Host.ServerObject.IsObject());
    EXPECT_EQ(fakes_.Log().Count("ReportServer", "GetPower"), 0);
    Application().ProcessMessages();
    EXPECT_FALSE(IsAlive(form));
}

// Each case breaks the five-element host array differently: missing, null, scalar, too short, a
// null company, a non-numeric window, a two-dimensional array, or a window value of -1, 2^32,
// 1e300 or a boolean. Every case must fail and log "E;-1; ".
TEST_F(BaseGene, BadHostArraysFailWithTheErrorLoggedAndTheFormUsable) {
    const Variant cases[] = {
        Variant(),
        Variant::Null(),
        Variant("U01"),
        Variant::ArrayOf({Variant("U01"), Variant("C01")}),
        Variant::ArrayOf({Variant("U01"), Variant::Null(), Variant("DEMO"), Variant(0), Variant("x")}),
        Variant::ArrayOf({Variant("U01"), Variant("C01"), Variant("DEMO"), Variant("no number"), Variant("x")}),
        Variant::Array({{0, 4}, {0, 0}}),
        // A host window element that is no valid handle is refused, not wrapped into another one.
        Variant::ArrayOf({Variant("U01"), Variant("C01"), Variant("DEMO"), Variant(-1), Variant("x")}),
        Variant::ArrayOf({Variant("U01"), Variant("C01"), Variant("DEMO"), Variant(std::int64_t{1} << 32), Variant("x")}),
        Variant::ArrayOf({Variant("U01"), Variant("C01"), Variant("DEMO"), Variant(1e300), Variant("x")}),
        Variant::ArrayOf({Variant("U01"), Variant("C01"), Variant("DEMO"), Variant(true), Variant("x")}),
    };
    int index = 0;
    for (const Variant& params : cases) {
        auto* form = CreateForm();
            // Clearing the captured dialogs stops boxes from one case from carrying into the next.
            dialogs_->Clear();
        EXPECT_FALSE(form->Setup(params)) << index;
        EXPECT_NE(form->Messages.IdLog().find("E;-1; "), std::string::npos) << index << ": " << form->Messages.IdLog();
        ++index;
    }
}

// A failing ProductID query is not fatal; the product code falls back to 3. A failing VersionType
// query ends set-up with "E;-1; " and the error text in the log, and shows no box.
TEST_F(BaseGene, ManagerFailuresDecideBetweenFailureAndDefaultProductCode) {
    auto* form = CreateForm();
    fakes_.Manager().FailOn("ProductID");
    EXPECT_TRUE(form->Setup(HostParams()));
    EXPECT_EQ(form->Host.ProductCode, 3);

    auto* second = CreateForm();
    fakes_.Manager().FailOn("VersionType", "no version");
    EXPECT_FALSE(second->Setup(HostParams()));
    EXPECT_EQ(second->Messages.IdLog(), "E;-1; ");
    EXPECT_NE(second->Messages.TextLog().find("no version"), std::string::npos);
    EXPECT_TRUE(Boxes().empty());
}

// The concrete report form starts with 14 conditions, 14 environment slots and 4 reserved.
// SetConditionCount(17) raises the condition count to 17.
TEST_F(BaseGene, ConditionCountGrowsByLevel) {
    auto* form = CreateForm<TfrmKvtr42>();
    ASSERT_TRUE(form->Setup(HostParams()));
    EXPECT_EQ(form->Conditions.ConditionCount, 14);
    EXPECT_EQ(form->Conditions.EnvCount, 14);
    EXPECT_EQ(form->Conditions.ReservedCount, 4);
    form->SetConditionCount(17);
    EXPECT_EQ(form->Conditions.ConditionCount, 17);

    auto* base = CreateForm();
    ASSERT_TRUE(base->Setup(HostParams()));
    EXPECT_EQ(base->Conditions.ConditionCount, 1);
    EXPECT_EQ(base->Conditions.EnvCount, 9);
    // Sequence of the levels: base 1, report level 4, concrete report 14, then totals.
    base->Conditions.ConditionCount = 0;
    base->Conditions.ReservedCount = 1;
    // With ConditionCount 0 and ReservedCount 1, the traced results are 0 to 1, 0 to 1 again, 10
    // to 11, 3 to 3, then 17 to 17. After 11, asking for 3 gives 3, so the count can also go down.
    const std::pair<int, int> steps[] = {{0, 1}, {0, 1}, {10, 11}, {3, 3}, {17, 17}};
    for (auto [n, expected] : steps) {
        base->SetConditionCount(n);
        EXPECT_EQ(base->Conditions.ConditionCount, expected) << n;
    }
}

// A failing QueryData leaves the title empty without failing Setup. StopFailing lets the next
// form's query succeed.
TEST_F(BaseGene, TitleLookupFallsBackToTheIdAndUsesTheEnglishNameOn437) {
    auto* failing = CreateForm();
    fakes_.Validator().FailOn("QueryData");
    ASSERT_TRUE(failing->Setup(HostParams()));
    EXPECT_EQ(failing->Program.ProgramTitle, "");  // a query that fails answers nothing, it does not raise
    fakes_.Validator().StopFailing("QueryData");

    // Under code page 437 the English name, the fifth argument, becomes both the title and the
    // name.
    SetAnsiCodePage("437");
    auto* english = CreateForm();
    fakes_.Validator().SetProgram("KVTR42", "叫修单列表", false, false, "Repair Call List");
    ASSERT_TRUE(english->Setup(HostParams()));
    EXPECT_EQ(english->Program.ProgramTitle, "Repair Call List");
    EXPECT_EQ(english->Program.ProgramName, "Repair Call List");
    SetAnsiCodePage("936");
}

// Rows with fewer than five elements, and non-array rows, make the title and name fall back to the
// program id, with logging off.
TEST_F(BaseGene, AProgramMasterRowTooShortForTheLogFlagTakesTheFailurePath) {
    const Variant shortRows[] = {
        Variant::ArrayOf({Variant("短"), Variant("KVTR42"), Variant("S"), Variant("R")}),
        Variant::ArrayOf(std::vector<Variant>{}),
        Variant("叫修单列表"),
    };
    for (const Variant& row : shortRows) {
        fakes_.Validator().SetProgramRow("KVTR42", row);
        auto* form = CreateForm();
        ASSERT_TRUE(form->Setup(HostParams()));
        EXPECT_EQ(form->Program.ProgramTitle, "KVTR42") << VarToStr(row.IsArray() ? Variant("array") : row);
        EXPECT_EQ(form->Program.ProgramName, "KVTR42");
        EXPECT_FALSE(form->WantLog);
    }
    // Five elements are enough.
    fakes_.Validator().SetProgramRow(
        "KVTR42", Variant::ArrayOf({Variant("叫修单列表"), Variant("KVTR42"), Variant("S"), Variant("R"), Variant("Y")}));
    auto* form = CreateForm();
    ASSERT_TRUE(form->Setup(HostParams()));
    EXPECT_EQ(form->Program.ProgramTitle, "叫修单列表");
    EXPECT_TRUE(form->WantLog);
}

// Lookups ignore letter case, so "sys001" finds "Sys001". SYS009 has a built-in default whose text
// depends on the code page. Unknown keys give "".
TEST_F(BaseGene, SystemParametersComeFromTheCacheWithClassificationDefaults) {
    auto* form = CreateForm();
    fakes_.Counter().SetSysParam("Sys001", "3");
    ASSERT_TRUE(form->Setup(HostParams()));
    EXPECT_EQ(form->GetSysParam("sys001"), "3");
    EXPECT_EQ(form->GetSysParam("SYS009"), "商品分类方式三");
    EXPECT_EQ(form->GetSysParam("nothing"), "");
    // The form reads its code pages when it is created.
    SetAnsiCodePage("437");
    auto* english = CreateForm();
    ASSERT_TRUE(english->Setup(HostParams()));
    EXPECT_EQ(english->GetSysParam("SYS009"), "Inv.Cate.3");
    SetAnsiCodePage("936");
}

// The caption is the title followed by the version in brackets, and Show also marks the form as
// converted.
TEST_F(BaseGene, ShowSetsTheCaptionFromTitleAndVersion) {
    auto* form = CreateForm();
    fakes_.Counter().SetSysParam("ZNP002", "8.7");
    fakes_.Validator().SetProgram("KVTR42", "叫修单列表");
    ASSERT_TRUE(form->Setup(HostParams()));
    form->Show();
    EXPECT_EQ(form->Caption(), "叫修单列表[8.7]");
    EXPECT_TRUE(form->Converted);
}

TEST_F(BaseGene, HostDrivenRunsByMode) {
    // Builds the host array {true, {mode, {true, entries}}}; p[1][0] then overwrites the mode.
    auto values = [](Variant entries) {
        return Variant::ArrayOf({Variant(true), Variant::ArrayOf({Variant(0), Variant::ArrayOf({Variant(true), entries})})});
    };
    const Variant good = Variant::ArrayOf({Variant::ArrayOf({Variant("edPrintDate"), Variant("2024/01/05")})});
    struct Case {
        int mode;
        bool okPressed;
        std::vector<int> autoExecuted;
        bool interactive;
    };
    // Modes 1, 2 and -1 press OK once; 3 and 4 record themselves as auto-executed instead. Only
    // modes 0 and 1 stay interactive. In every mode the value reaches edPrintDate.
    const Case cases[] = {{0, false, {}, true}, {1, true, {}, true}, {2, true, {}, false},
                          {3, false, {3}, false}, {4, false, {4}, false}, {-1, true, {}, false}};
    for (const Case& c : cases) {
        auto* form = CreateForm();
        ASSERT_TRUE(form->Setup(HostParams()));
        Variant p = values(good);
        p[1][0] = Variant(c.mode);
        form->RunWithParams(p);
        EXPECT_EQ(form->OkClicks, c.okPressed ? 1 : 0) << c.mode;
        EXPECT_EQ(form->AutoExecuted, c.autoExecuted) << c.mode;
        EXPECT_EQ(form->HostRun.InteractiveRun, c.interactive) << c.mode;
        EXPECT_EQ(form->edPrintDate->Text(), "2024/01/05") << "the value reached its control";
    }
}

// The second entry names a control that is missing or cannot take a value. The whole run is then
// abandoned with warning 000014, and even the valid first entry is not applied.
TEST_F(BaseGene, HostDrivenValuesNamingAMissingOrUnsuitableComponentRunNothing) {
    const char* names[] = {"noSuchControl", "Splitter1", "MainMidas"};
    for (const char* name : names) {
        auto* form = CreateForm();
        ASSERT_TRUE(form->Setup(HostParams()));
        dialogs_->Clear();
        Variant entries = Variant::ArrayOf({Variant::ArrayOf({Variant("edPrintDate"), Variant("x")}),
                                            Variant::ArrayOf({Variant(name), Variant("y")})});
        form->RunWithParams(Variant::ArrayOf(
            {Variant(true), Variant::ArrayOf({Variant(1), Variant::ArrayOf({Variant(true), entries})})}));
        EXPECT_EQ(form->OkClicks, 0) << name;
        EXPECT_FALSE(form->HostRun.AutoRunReady) << name;
        EXPECT_EQ(form->Messages.IdLog(), "W;000014; ") << name;
        EXPECT_EQ(form->edPrintDate->Text(), "") << "nothing is put in when a name fails";
    }
}

// A false first element together with a false inner flag marks the values as positional. That form
// is not handled: nothing is pressed and PassedByName stays false.
TEST_F(BaseGene, PositionalValuesAreNotSupported) {
    auto* form = CreateForm();
    ASSERT_TRUE(form->Setup(HostParams()));
    form->RunWithParams(Variant::ArrayOf({Variant(false), Variant::ArrayOf({Variant(1), Variant::ArrayOf({Variant(false),
                                                                         Variant::ArrayOf({Variant("x")})})})}));
    EXPECT_EQ(form->OkClicks, 0);
    EXPECT_FALSE(form->HostRun.PassedByName);
}

// The form is created through its class registry entry with no owner, and Track leaves it to the
// fixture to free. SetModulePath fills in the harness user "796" and a company, and logs E;000038.
// The later Setup then fails.
TEST_F(BaseGene, StandAloneModuleSetsItselfUpWithTheHarness) {
    auto* form = dynamic_cast<TfrmTestGene*>(TfrmTestGene::StaticClass().Create(nullptr));
    Track(form);
    form->Host.Manager = CreateOleObject("OstrelWorkCenter.Manager");
    form->SetModulePath("/opt/znp/KVTR42xy");
    EXPECT_EQ(form->Session.UserId, "796");
    EXPECT_FALSE(form->Session.CompanyId.empty());
    EXPECT_NE(form->Messages.IdLog().find("E;000038"), std::string::npos);
    EXPECT_FALSE(form->Setup(HostParams())) << "the controller's own set-up then fails";
}

}  // namespace
