// The report level: output kinds, date layout, footer and sign-off text sets, layout code, its
// entries in the package, and when direct query, design and web report are offered.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "controls/ExtPageControl.h"
#include "controls/BitCheckBox.h"
#include "controls/F2Button.h"
#include "fixture/FormFixture.h"
#include "forms/report/BaseRpt.h"
#include "platform/Application.h"
#include "platform/Buttons.h"
#include "platform/ClassRegistry.h"
#include "platform/ComboBox.h"
#include "platform/ExtCtrls.h"
#include "platform/FormReader.h"
#include "platform/Mask.h"
#include "platform/StdButtons.h"
#include "platform/StdCtrls.h"
#include "platform/SystemInfo.h"
#include "runtime/LibStrs.h"
#include "runtime/TranslatorTestSupport.h"

using namespace znp;
using namespace znp::test;

namespace {

// The report level as a program's form: it has no conditions of its own.
class TfrmTestRpt : public TfrmBaseRpt {
public:
    // Declares the StaticClass defined below, which RegisterClass in the fixture uses so the form
    // reader can create this form by its class name.
    ZNP_DECLARE_CLASS()
    using TfrmBaseRpt::TfrmBaseRpt;
};

const ClassInfo& TfrmTestRpt::StaticClass() {
    // The class info is built once, in a function-local static, with TfrmBaseRpt's info as its
    // parent and the class marked creatable; every call returns that same object.
    static const ClassInfo info = [] {
        ClassInfo c("TfrmTestRpt", &TfrmBaseRpt::StaticClass());
        c.Creatable<TfrmTestRpt>();
        return c;
    }();
    return info;
}

// Wraps a list of values in one variant array; the tests use it both for rows the fakes answer
// with and for the entries they expect in the sent package.
Variant Row(std::vector<Variant> items) { return Variant::ArrayOf(std::move(items)); }

// The "CMSMT" row of the program: footer 001 that the user may change, sign-off 002 locked.
Variant DefaultTexts() {
    // Fields 0 to 5 describe the footer and 6 to 11 the sign-off: number, a Y/N flag, an empty
    // field, then the three lines. DefaultTextsFillAndLockByTheProgramsRow shows that "Y" leaves
    // the footer editable and "N" locks the sign-off.
    return Row({"001", "Y", "", "脚一", "脚二", "脚三", "002", "N", "", "签一", "签二", "签三"});
}

class BaseRpt : public FormTest {
protected:
    // The form resource only inherits, so the form holds exactly the base report level's controls.
    // The messages give the texts that boxes are compared with: "%s不存在" filled with the caption of
    // 100235 gives "页脚编号不存在".
    BaseRpt() {
        RegisterClass(TfrmTestRpt::StaticClass());
        RegisterFormResource("TfrmTestRpt", "inherited frmKVTR42Rpt: TfrmTestRpt\nend\n");
        fakes_.Manager().SetMessage("I", "000005", "至少选择一种输出%s");
        fakes_.Manager().SetMessage("W", "000004", "%s不存在");
        fakes_.Manager().SetMessage("R", "100235", "页脚编号");
        fakes_.Manager().SetMessage("R", "100236", "签核编号");
        // Every test starts from this row; a test that needs another row sets its own answer
        // before SetUpForm.
        fakes_.Validator().SetQueryAnswer("CMSMT", "01", true, DefaultTexts());
        // Numbered text sets [kind, number] -> [number, line 1, line 2, line 3].
        fakes_.Validator().SetQuery("CMSMS", "01", [](const Variant& params, Variant& data) {
            // The first parameter is the kind (the footer is asked with "1", the sign-off with
            // "2") and the second the number, so footer number 007 gives the key "1/007". Any
            // other key answers false, which the form reports as a number that does not exist.
            const std::string key = VarToStr(params[0]) + "/" + VarToStr(params[1]);
            if (key == "1/007") data = Row({"007", "七一", "七二", "七三"});
            else if (key == "2/008") data = Row({"008", "八一", "八二", "八三"});
            else return false;
            return true;
        });
    }

    // Setup must succeed. The dialogs and the call log are cleared afterwards, so each assertion
    // sees only what the test itself caused. Tests that move the focus or rely on the first show
    // pass true.
    TfrmTestRpt* SetUpForm(bool show = false) {
        auto* form = CreateForm<TfrmTestRpt>();
        EXPECT_TRUE(form->Setup(HostParams()));
        if (show) form->Show();
        dialogs_->Clear();
        fakes_.Log().Clear();
        return form;
    }

    // Leaves an edit as the user does: the focus goes elsewhere.
    static void Leave(TfrmTestRpt* form) { form->btnCancel->SetFocus(); }
    // The active page is switched to tsOption2 before the control takes the focus, so the edit is
    // on the page shown.
    static void Enter(TfrmTestRpt* form, TWinControl* control) {
        form->pgOption->SetActivePage(form->tsOption2);
        control->SetFocus();
    }
    // Characters go through the form one at a time, so key handling such as MaxLength applies,
    // which SetText would bypass; NumbersLongerThanSixCharactersCannotBeTyped relies on this.
    static void Type(TfrmTestRpt* form, const std::string& text) {
        for (char c : text) form->TypeChar(c);
    }

    // Gives the first argument of the last ReportServer Request, or an empty variant when nothing
    // was sent, so a missing send fails the IsArray check and does not dereference a null call.
    Variant SentPackage() {
        const RecordedCall* sent = fakes_.Log().Last("ReportServer", "Request");
        return sent ? sent->Args[0] : Variant();
    }
};

// The defaults read at set-up reach the interface converted once, whatever the code pages of
// the interface and the database: before its first show the form holds program texts, and that
// show's conversion takes them to the interface. Converting them at set-up as well turned the
// Big5 texts a second time, and the printed footer was lost.
TEST_F(BaseRpt, TheDefaultFooterAndSignOffAreConvertedOnce) {
    ScopedTranslatorPath translator;
    // Each helper encodes wide text into the bytes of code page 950 (Big5) or 936 (GB), so stored
    // and expected texts are byte strings in the page each side uses.
    auto big5 = [](const std::u16string& text) { return WideToBytes(text, "950"); };
    auto gb = [](const std::u16string& text) { return WideToBytes(text, "936"); };
    struct Case {
        const char* ui;
        const char* db;
        // stored is in the database page; shown is the same text in the interface page, converted
        // exactly once.
        std::string stored[2];  // footer line 1 and sign-off line 1 as the database holds them
        std::string shown[2];
    } cases[] = {
        {"950", "936", {gb(u"本报表仅供内部使用"), gb(u"审核人")}, {big5(u"本報表僅供內部使用"), big5(u"審核人")}},
        {"950", "950", {big5(u"本報表僅供內部使用"), big5(u"審核人")}, {big5(u"本報表僅供內部使用"), big5(u"審核人")}},
        {"936", "950", {big5(u"本報表僅供內部使用"), big5(u"審核人")}, {gb(u"本报表仅供内部使用"), gb(u"审核人")}},
        {"936", "936", {gb(u"本报表仅供内部使用"), gb(u"审核人")}, {gb(u"本报表仅供内部使用"), gb(u"审核人")}},
    };
    const std::string settings = installation_->Folder() + "/TrovaneC.ini";
    std::string base;
    // Reads the whole settings file, up to a NUL that it does not contain, so every case rewrites
    // it as the same base text plus its own CodePage section.
    std::getline(std::ifstream(settings), base, '\0');
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("interface ") + c.ui + ", database " + c.db);
        std::ofstream(settings) << base << "[CodePage]\nUICodePage=" << c.ui << "\nDBCodePage=" << c.db << "\n";
        fakes_.Validator().SetQueryAnswer("CMSMT", "01", true,
                                          Row({"001", "Y", "", c.stored[0], "", "", "002", "N", "", c.stored[1], "", ""}));
        // The form is shown, since the existing comment places the conversion in the first show.
        auto* form = SetUpForm(true);
        // Stops the case if the settings were not picked up, because the text comparisons would
        // then prove nothing.
        ASSERT_EQ(form->UICodePage(), c.ui);
        EXPECT_EQ(form->edNote1->Text(), c.shown[0]);
        EXPECT_EQ(form->edSignIn1->Text(), c.shown[1]);
    }
}

TEST_F(BaseRpt, ParametersAndDefaults) {
    // Sys001 picks the date layout: the value 3 selects index 2 of the five layouts, so index =
    // value - 1.
    fakes_.Counter().SetSysParam("Sys001", "3");
    auto* form = CreateForm<TfrmTestRpt>();
    // The form comes out 80 wider than designed: 501 becomes 581.
    const int designedWidth = 501;
    ASSERT_TRUE(form->Setup(HostParams()));
    // EnvCount 14 matches the highest index of the environment array sent in
    // TheEntriesOfTheLevelTravelWithTheRequest.
    EXPECT_EQ(form->Conditions.EnvCount, 14);
    EXPECT_EQ(form->Conditions.ReservedCount, 4);
    EXPECT_EQ(form->Conditions.ConditionCount, 4);
    EXPECT_EQ(form->Program.ProgramKind, "R");
    // Only chkView is ticked, giving 1; chkHTML adds 2, as
    // OutputKindsFollowTheBoxesButNeverBecomeNone shows.
    EXPECT_EQ(form->Output.OutputKinds, 1);
    EXPECT_EQ(form->Output.FormatCode, "");
    EXPECT_TRUE(form->chkView->Checked());
    EXPECT_FALSE(form->chkDirectPrint->Enabled());
    EXPECT_EQ(form->cboDateType->ItemIndex(), 2);
    EXPECT_EQ(form->cboDateType->Items()->Count(), 5);
    EXPECT_EQ(form->edNote1->MaxLength, 255);
    EXPECT_EQ(form->edSignIn3->MaxLength, 255);
    EXPECT_EQ(form->edNoteID->MaxLength, 6);
    EXPECT_EQ(form->Width(), designedWidth + 80);
    EXPECT_EQ(form->btnOk->Caption(), "后台处理");
    // The web design button sits 15 pixels right of btnPeriod's right edge.
    EXPECT_EQ(form->btnWebDesign->Left(), form->btnPeriod->Left() + form->btnPeriod->Width() + 15);
}

TEST_F(BaseRpt, DefaultTextsFillAndLockByTheProgramsRow) {
    auto* form = SetUpForm();
    EXPECT_EQ(form->edNoteID->Text(), "001");
    EXPECT_EQ(form->edNote1->Text(), "脚一");
    EXPECT_EQ(form->edNote3->Text(), "脚三");
    EXPECT_EQ(form->edSignInID->Text(), "002");
    EXPECT_EQ(form->edSignIn2->Text(), "签二");
    EXPECT_TRUE(form->btnNote->Enabled());
    // Flag "Y": the footer number stays editable and its pick button enabled; flag "N" makes the
    // sign-off edits read-only and disables btnSignIn.
    EXPECT_FALSE(form->edNoteID->ReadOnly);
    EXPECT_FALSE(form->btnSignIn->Enabled());
    EXPECT_TRUE(form->edSignInID->ReadOnly);
    EXPECT_TRUE(form->edSignIn3->ReadOnly);
}

TEST_F(BaseRpt, WithoutUsableDefaultsEverythingStaysEditable) {
    struct Case {
        const char* name;
        bool found;
        Variant row;
    };
    // Not found, found with nothing, null, and a row shorter than twelve fields all leave every
    // number empty and editable; the short row's "N" flag locks nothing.
    const Case cases[] = {
        {"not found", false, Variant()},
        {"empty", true, Variant()},
        {"null", true, Variant::Null()},
        {"short row", true, Row({"001", "N", "", "脚一"})},
    };
    for (const Case& c : cases) {
        fakes_.Validator().SetQueryAnswer("CMSMT", "01", c.found, c.row);
        auto* form = SetUpForm();
        EXPECT_EQ(form->edNoteID->Text(), "") << c.name;
        EXPECT_EQ(form->edNote1->Text(), "") << c.name;
        EXPECT_TRUE(form->btnNote->Enabled()) << c.name;
        EXPECT_TRUE(form->btnSignIn->Enabled()) << c.name;
        EXPECT_FALSE(form->edNoteID->ReadOnly) << c.name;
        EXPECT_FALSE(form->edSignIn1->ReadOnly) << c.name;
        // Unusable defaults are dropped without showing any box.
        EXPECT_TRUE(Boxes().empty()) << c.name;
    }
}

// Trace: 1 with view alone; HTML ticked gives 1 + 2 = 3; view unticked gives 2; unticking HTML
// would give 0, so the form keeps 2 and shows the box, while the box itself stays unticked.
TEST_F(BaseRpt, OutputKindsFollowTheBoxesButNeverBecomeNone) {
    auto* form = SetUpForm();
    form->chkHTML->Click();
    EXPECT_EQ(form->Output.OutputKinds, 3);
    form->chkView->Click();
    EXPECT_EQ(form->Output.OutputKinds, 2);
    form->chkHTML->Click();
    EXPECT_FALSE(form->chkHTML->Checked()) << "the box stays as the user left it";
    EXPECT_EQ(form->Output.OutputKinds, 2);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"至少选择一种输出"});
}

TEST_F(BaseRpt, TheEntriesOfTheLevelTravelWithTheRequest) {
    auto* form = SetUpForm();
    form->chkHTML->Click();
    form->chkNoteEPPrint->Click();
    // Trimmed and upper-cased, "  b  " is sent as "B" in env[14].
    form->SetFormatCode("  b  ");
    form->btnOk->Click();
    const Variant package = SentPackage();
    // Package layout: [0] environment, [1] condition texts as caption and control name, [2]
    // condition values, both starting at index 1.
    ASSERT_TRUE(package.IsArray());
    const Variant& env = package[0];
    EXPECT_EQ(env.HighBound(), 14);
    // env[13] carries the output kinds: 3 for view plus HTML.
    EXPECT_EQ(env[13], Variant(3));
    EXPECT_EQ(env[14], Variant("B"));
    const Variant& texts = package[1];
    const Variant& values = package[2];
    ASSERT_EQ(texts.HighBound(), 4);
    EXPECT_EQ(texts[1], Row({"签核", "grpSignIn"}));
    EXPECT_EQ(texts[2], Row({"页脚", "grpNote"}));
    EXPECT_EQ(texts[3], Row({"日期类型", "cboDateType"}));
    EXPECT_EQ(texts[4], Row({"制表日期", "edPrintDate"}));
    // Each text set value is its label, its print-on-every-page flag, number and three lines; only
    // the footer's flag is true because only chkNoteEPPrint was clicked.
    EXPECT_EQ(values[1], Row({"每页打印签核", false, "002", "签一", "签二", "签三"}));
    EXPECT_EQ(values[2], Row({"每页打印页脚", true, "001", "脚一", "脚二", "脚三"}));
    // The date type value is index + 1 with the layout's text; with Sys001 unset here, index 0
    // sends 1.
    EXPECT_EQ(values[3], Row({1, "公历 YYYYMMDD"}));
}

TEST_F(BaseRpt, FormatCodesAreUpperCaseTrimmedAndCut) {
    auto* form = SetUpForm();
    const std::pair<const char*, const char*> cases[] = {
        {"abcdefghijkl", "ABCDEFGHIJ"}, {" d ", "D"}, {"", ""}, {"  0123456789X ", "0123456789"}};
    for (const auto& [given, stored] : cases) {
        form->SetFormatCode(given);
        EXPECT_EQ(form->Output.FormatCode, stored) << given;
    }
}

TEST_F(BaseRpt, WithoutTheMinguoCalendarThreeLayoutsRemain) {
    struct Case {
        const char* type;
        int index;
        const char* text;
    };
    // SYS026 = 2 leaves three layouts. Sys001 = 2 still maps to index 1, while 4 and 5 point past
    // the list, giving index -1, value 0 and an empty text.
    const Case cases[] = {{"2", 1, "公历 MMDDYYYY"}, {"4", -1, ""}, {"5", -1, ""}};
    for (const Case& c : cases) {
        fakes_.Counter().SetSysParam("SYS026", "2");
        fakes_.Counter().SetSysParam("Sys001", c.type);
        auto* form = SetUpForm();
        EXPECT_EQ(form->cboDateType->Items()->Count(), 3) << c.type;
        EXPECT_EQ(form->cboDateType->ItemIndex(), c.index) << c.type;
        // An array with bounds 1 to 4 receives the values; the date type is at index 3.
        Variant values = Variant::Array(1, 4);
        ASSERT_TRUE(form->GetConditionValues(values, 0));
        EXPECT_EQ(values[3], Row({c.index + 1, c.text})) << c.type;
    }
}

TEST_F(BaseRpt, LeavingAnUnchangedNumberAsksNothing) {
    auto* form = SetUpForm(true);
    Enter(form, form->edNoteID);
    Leave(form);
    // Leaving a number as it was asks the server nothing and keeps the lines read at set-up.
    EXPECT_EQ(fakes_.Log().Count("Validator", "CheckValue"), 0);
    EXPECT_EQ(form->edNote1->Text(), "脚一");
}

TEST_F(BaseRpt, ClearingANumberClearsItsLinesWithoutAQuery) {
    auto* form = SetUpForm(true);
    Enter(form, form->edNoteID);
    // An empty number clears the three lines without a query and without a box.
    form->edNoteID->SetText("");
    Leave(form);
    EXPECT_EQ(fakes_.Log().Count("Validator", "CheckValue"), 0);
    for (TEdit* line : {form->edNote1, form->edNote2, form->edNote3}) EXPECT_EQ(line->Text(), "");
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(BaseRpt, ATypedNumberFillsItsLinesFromTheServer) {
    auto* form = SetUpForm(true);
    Enter(form, form->edNoteID);
    // Selecting all first makes the typed text replace "001" and not append to it.
    form->edNoteID->SelectAll();
    Type(form, "007");
    Leave(form);
    const RecordedCall* asked = fakes_.Log().Last("Validator", "CheckValue");
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->Args[0], Variant("CMSMS"));
    // The query is CMSMS with the kind "1" for the footer and the typed number, the key the
    // fixture answers with 七一 to 七三.
    EXPECT_EQ(asked->Args[3], Row({"1", "007"}));
    EXPECT_EQ(form->edNoteID->Text(), "007");
    EXPECT_EQ(form->edNote1->Text(), "七一");
    EXPECT_EQ(form->edNote3->Text(), "七三");
}

TEST_F(BaseRpt, AnUnknownNumberIsRefusedAndTheFocusReturns) {
    struct Case {
        const char* name;
        bool signIn;
        const char* typed;
        const char* box;
    };
    const Case cases[] = {
        {"letters", false, "abc", "页脚编号不存在"},
        {"unknown sign-off", true, "999", "签核编号不存在"},
    };
    for (const Case& c : cases) {
        fakes_.Validator().SetQueryAnswer("CMSMT", "01", true,
                                          Row({"001", "Y", "", "a", "b", "c", "002", "Y", "", "d", "e", "f"}));
        auto* form = SetUpForm(true);
        TEdit* number = c.signIn ? form->edSignInID : form->edNoteID;
        Enter(form, number);
        number->SelectAll();
        Type(form, c.typed);
        Leave(form);
        EXPECT_EQ(Boxes(), std::vector<std::string>{c.box}) << c.name;
        EXPECT_EQ(number->Text(), "") << c.name;
        EXPECT_EQ((c.signIn ? form->edSignIn1 : form->edNote1)->Text(), "") << c.name;
        EXPECT_EQ(form->ActiveControl(), number) << c.name;
    }
}

TEST_F(BaseRpt, NumbersLongerThanSixCharactersCannotBeTyped) {
    auto* form = SetUpForm(true);
    Enter(form, form->edNoteID);
    form->edNoteID->SelectAll();
    // MaxLength 6 stops typing at six characters: twelve typed leave "123456".
    Type(form, "123456789012");
    EXPECT_EQ(form->edNoteID->Text(), "123456");
}

TEST_F(BaseRpt, F2FillsTheTextSetAndLeavingItAsksNothing) {
    // The picked row is number, a name, then the three lines, so "九号" goes into no edit.
    fakes_.F2Window().Lookups[{"CMSMS", "01"}] = Row({"009", "九号", "九一", "九二", "九三"});
    auto* form = SetUpForm(true);
    Enter(form, form->edNoteID);
    form->QuickPick(VK_F2, form->edNoteID);
    const RecordedCall* asked = fakes_.Log().Last("F2Window", "F2GetData");
    ASSERT_NE(asked, nullptr);
    const Variant& request = asked->Args[0];
    // request[2] holds the kind: "1" for the footer; request[3] is false for both sets.
    EXPECT_EQ(request[2], Row({"1"}));
    EXPECT_EQ(request[3], Variant(false));
    EXPECT_EQ(form->edNoteID->Text(), "009");
    EXPECT_EQ(form->edNote1->Text(), "九一");
    EXPECT_EQ(form->edNote3->Text(), "九三");
    // After the pick the number equals LastTextSetId, and leaving then asks the validator nothing
    // and keeps the picked lines.
    EXPECT_EQ(form->Output.LastTextSetId, "009");
    Leave(form);
    EXPECT_EQ(fakes_.Log().Count("Validator", "CheckValue"), 0);
    EXPECT_EQ(form->edNote1->Text(), "九一");
}

TEST_F(BaseRpt, F2WithoutAnAnswerChangesNothing) {
    auto* form = SetUpForm(true);
    // No lookup is set for this key, so the pick returns nothing; the request still carries kind
    // "2" for the sign-off and both texts are kept.
    form->QuickPick(VK_F2, form->edSignInID);
    EXPECT_EQ(fakes_.Log().Last("F2Window", "F2GetData")->Args[0][2], Row({"2"}));
    EXPECT_EQ(form->edSignInID->Text(), "002");
    EXPECT_EQ(form->edSignIn1->Text(), "签一");
}

TEST_F(BaseRpt, SchemesKeepFooterAndSignOff) {
    auto* form = SetUpForm();
    // Ten keys, each ended by ";": for each set, its number, three lines and print-on-every-page
    // box, so a scheme restores the whole text sets.
    EXPECT_EQ(form->Scheme.SchemeKeys,
              "edNoteID.text;edNote1.text;edNote2.text;edNote3.text;chkNoteEPPrint.checked;"
              "edSignInID.text;edSignIn1.text;edSignIn2.text;edSignIn3.text;chkSignInEPPrint.checked;");
    EXPECT_TRUE(form->pnlCondition->Visible());
}

TEST_F(BaseRpt, ResetOptionsUnchecksDirectPrint) {
    auto* form = SetUpForm();
    form->chkDirectPrint->SetChecked(true);
    // ResetOptions unticks direct print even when it was ticked.
    form->ResetOptions();
    EXPECT_FALSE(form->chkDirectPrint->Checked());
}

TEST_F(BaseRpt, TheSystemPageIsLaidOutOnFirstShow) {
    auto* form = SetUpForm(true);
    form->pgOption->SetActivePage(form->tsOption2);
    // The size is checked only as a lower bound; the positions below are exact.
    EXPECT_GE(form->Height(), 460);
    EXPECT_GE(form->Width(), 585);
    struct Case {
        TControl* control;
        int left, top;
    };
    const Case cases[] = {{form->edPrintDate, 70, 5},  {form->cboDateType, 280, 5}, {form->grpGenType, 242, 31},
                          {form->chkHTML, 8, 28},      {form->grpNote, 8, 152},     {form->edNote2, 53, 54},
                          {form->grpSignIn, 8, 256},   {form->lblSignIn1, 9, 38},   {form->chkSignInEPPrint, 148, 16}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.control->Left(), c.left) << c.control->Name();
        EXPECT_EQ(c.control->Top(), c.top) << c.control->Name();
    }
    EXPECT_EQ(form->edNote1->Width(), 365);
    EXPECT_EQ(form->grpGenTime->Top(), 31);
    EXPECT_EQ(form->grpGenTime->Width(), 225);
    EXPECT_EQ(form->grpNote->TabOrder(), 5);
}

// The fourth argument of SetProgram turns off direct query only; design stays offered. Clicking
// btnPeriod once disables query, design and web design, and a second click restores what set-up
// had decided.
TEST_F(BaseRpt, QueryAndDesignAreOfferedOnlyForALocalServerWithoutPeriodicMode) {
    struct Case {
        const char* name;
        const char* address;
        bool noDirectQuery;
        bool query, design;
    };
    const Case cases[] = {
        {"local", "127.0.0.1", false, true, true},
        {"local, program without direct query", "127.0.0.1", true, false, true},
    };
    for (const Case& c : cases) {
        // The old installation is released before a new one is made with a local server address.
        installation_.reset();
        installation_ = std::make_unique<TempInstallation>(c.address);
        fakes_.Validator().SetProgram("KVTR42", "叫修单列表", false, c.noDirectQuery);
        auto* form = SetUpForm();
        EXPECT_EQ(form->btnQuery->Enabled(), c.query) << c.name;
        EXPECT_EQ(form->btnDesign->Enabled(), c.design) << c.name;
        form->btnPeriod->Click();
        EXPECT_FALSE(form->btnQuery->Enabled()) << c.name;
        EXPECT_FALSE(form->btnDesign->Enabled()) << c.name;
        EXPECT_FALSE(form->btnWebDesign->Enabled()) << c.name;
        form->btnPeriod->Click();
        EXPECT_EQ(form->btnQuery->Enabled(), c.query) << c.name;
        EXPECT_EQ(form->btnDesign->Enabled(), c.design) << c.name;
        EXPECT_TRUE(form->btnWebDesign->Enabled()) << c.name;
    }
}

TEST_F(BaseRpt, ARemoteServerOffersNoQueryEvenWhenSetUpFails) {
    installation_.reset();
    // With a non-local server address Setup returns false, yet query and design still end up
    // disabled.
    installation_ = std::make_unique<TempInstallation>("127.0.0.2");
    auto* form = CreateForm<TfrmTestRpt>();
    EXPECT_FALSE(form->Setup(HostParams()));
    EXPECT_FALSE(form->btnQuery->Enabled());
    EXPECT_FALSE(form->btnDesign->Enabled());
}

TEST_F(BaseRpt, TheWebReportButtonFollowsSys181) {
    for (const char* value : {"Y", "N"}) {
        fakes_.Counter().SetSysParam("SYS181", value);
        auto* form = SetUpForm(true);
        // The web report button is hidden only for "N"; any other value shows it.
        EXPECT_EQ(form->btnWebDesign->Visible(), std::string(value) != "N") << value;
    }
}

}  // namespace
