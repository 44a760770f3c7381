// The condition package, the date texts, the condition encoders and the scheme value text of the
// base condition form.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "controls/SelectPnl.h"
#include "fixture/FormFixture.h"
#include "platform/Application.h"
#include "platform/ClassRegistry.h"
#include "platform/Clock.h"
#include "platform/ComCtrls.h"
#include "platform/ComboBox.h"
#include "platform/FormReader.h"
#include "platform/Mask.h"
#include "platform/StdButtons.h"
#include "platform/StdCtrls.h"
#include "runtime/LibStrs.h"
#include "runtime/TranslatorTestSupport.h"

using namespace znp;
using namespace znp::test;

namespace {

// R and E use the same byte. In package and scheme values R stands first in a range entry, and in
// scheme text E follows each list row.
const std::string R(1, '\x04');   // range marker
const std::string L(1, '\x05');   // list marker
const std::string F(1, '\x03');   // field separator
const std::string C(1, '\x01');   // column separator
const std::string E(1, '\x04');   // end of a list row

// A level whose parts of the package and restore hooks a test can change.
class TfrmCondGene : public TfrmTestGene {
public:
    ZNP_DECLARE_CLASS()
    using TfrmTestGene::TfrmTestGene;
    // When set, each hook runs after the base level has filled its part successfully and may
    // change that part. A test can thus hand the collector a package that it must reject.
    std::function<void(Variant&)> EnvExtra, TextsExtra, ValuesExtra;
    // Collects "before name=value" and "after name=value" in call order, so a test can compare the
    // restore sequence as a whole.
    std::vector<std::string> Hooks;

    bool GetEnvironment(Variant& env, int count) override {
        // If the base level fails, its false result is returned and the hook does not run.
        if (!TfrmTestGene::GetEnvironment(env, count)) return false;
        if (EnvExtra) EnvExtra(env);
        return true;
    }
    bool GetConditionTexts(Variant& texts, int count) override {
        if (!TfrmTestGene::GetConditionTexts(texts, count)) return false;
        if (TextsExtra) TextsExtra(texts);
        return true;
    }
    bool GetConditionValues(Variant& values, int count) override {
        if (!TfrmTestGene::GetConditionValues(values, count)) return false;
        if (ValuesExtra) ValuesExtra(values);
        return true;
    }
    void BeforeRestoreValue(TObject* instance, const std::string& value) override {
        Hooks.push_back("before " + dynamic_cast<TComponent*>(instance)->Name() + "=" + value);
    }
    void AfterRestoreValue(TObject* instance, const std::string& value) override {
        Hooks.push_back("after " + dynamic_cast<TComponent*>(instance)->Name() + "=" + value);
    }
};

const ClassInfo& TfrmCondGene::StaticClass() {
    // Only the parent class and creation by name are registered. That is enough for the resource
    // in the Conditions fixture to create this level.
    static const ClassInfo info = [] {
        ClassInfo c("TfrmCondGene", &TfrmTestGene::StaticClass());
        c.Creatable<TfrmCondGene>();
        return c;
    }();
    return info;
}

// A component with a published property of every scalar kind.
ZNP_ENUM(TProbeKind, pk_One, pk_Two);

class TKindsProbe : public TComponent {
public:
    ZNP_DECLARE_CLASS()
    explicit TKindsProbe(TComponent* owner) : TComponent(owner) {}
    int Count = 0;
    char Letter = 'A';
    double Ratio = 0;
    int Flags = 0;
    TProbeKind Kind = TProbeKind::pk_One;
    bool Flag = false;
    std::string Note;
};

const ClassInfo& TKindsProbe::StaticClass() {
    static const ClassInfo info = [] {
        ClassInfo c("TKindsProbe", &TComponent::StaticClass());
        c.Creatable<TKindsProbe>();
        c.Field("Count", &TKindsProbe::Count);
        c.Field("Letter", &TKindsProbe::Letter);
        c.Field("Ratio", &TKindsProbe::Ratio);
        // Flags is published as a set over three names but stored as an int. The value 5 has bits
        // 0 and 2 set, and the scheme writes it as the plain number 5.
        c.SetField("Flags", &TKindsProbe::Flags, {"fa", "fb", "fc"});
        c.Field("Kind", &TKindsProbe::Kind);
        c.Field("Flag", &TKindsProbe::Flag);
        c.Field("Note", &TKindsProbe::Note);
        return c;
    }();
    return info;
}

// Builds a variant array of strings indexed from 0, the shape of one text or value entry in the
// package. Texts({"a","b"})[1] is "b".
Variant Texts(std::initializer_list<const char*> items) {
    std::vector<Variant> v;
    for (const char* item : items) v.emplace_back(item);
    return Variant::ArrayOf(v);
}

class Conditions : public FormTest {
protected:
    // Registers the test level with a resource that inherits the base form unchanged. The warning
    // and info formats are given texts whose %s places show each argument, so a box reads as the
    // part name followed by the numbers the collector reports.
    Conditions() {
        RegisterClass(TfrmCondGene::StaticClass());
        RegisterFormResource("TfrmCondGene", "inherited frmKVTR42Cond: TfrmCondGene\nend\n");
        fakes_.Manager().SetMessage("W", "000002", "W2 %s %s %s");
        fakes_.Manager().SetMessage("W", "000003", "W3 %s %s %s");
        fakes_.Manager().SetMessage("I", "000003", "I3 [%s]");
    }
    // A set-up form of the test level with the date layout Type and Separator.
    TfrmCondGene* Open(const std::string& dateType = "1", const std::string& separator = "/") {
        // Layout is set after Setup and the dialogs are cleared, so every test starts without
        // boxes and with the layout it asked for.
        auto* form = CreateForm<TfrmCondGene>();
        EXPECT_TRUE(form->Setup(HostParams()));
        Layout(form, dateType, separator);
        dialogs_->Clear();
        return form;
    }
    static void Layout(TfrmBaseGene* form, const std::string& dateType, const std::string& separator) {
        // Writes into the form's parameter cache. The tests change the layout on one existing form
        // this way and expect DateMask, BlankDateText and the date texts to follow at once.
        form->Host.SysParamCache->SetValue("Sys001", dateType);
        form->Host.SysParamCache->SetValue("Sys002", separator);
    }
    template <class T>
    static T* Add(TfrmBaseGene* form, const std::string& name) {
        T* control = Construct<T>(form);
        control->SetName(name);
        // Only controls get a parent, tsOption1. A plain component such as TKindsProbe is only
        // owned by the form.
        if (auto* c = dynamic_cast<TControl*>(static_cast<TComponent*>(control))) c->SetParent(form->tsOption1);
        return control;
    }
};

// --- The condition package -------------------------------------------------------------------

TEST_F(Conditions, TheBaseLevelCollectsTheEnvironmentAndAnEmptyPrintDate) {
    auto* form = Open();
    FixedClock clock(45413.5);  // 2024-05-01 12:00
    ASSERT_TRUE(form->CollectConditions());
    EXPECT_TRUE(Boxes().empty());
    const Variant& package = form->Conditions.ConditionPackage;
    // The package has three parts, indexed 0 to 2: the environment, the condition texts and the
    // condition values.
    ASSERT_EQ(package.HighBound(), 2);
    const Variant expectedEnv = [&] {
        // The environment runs from index 1 to 9. Entry 7 is the fixed clock's time, and the other
        // entries are compared with the values the host and session give this form.
        Variant env = Variant::Array(1, 9);
        env[1] = Variant("KVTR42");
        env[2] = Variant(9);
        env[3] = Variant(1);
        env[4] = Variant("C01");
        env[5] = Variant("U01");
        env[6] = Variant("DEMO");
        env[7] = Variant::FromDate(45413.5);
        env[8] = Variant("KVTR42S.Class1");
        env[9] = Variant("R");
        return env;
    }();
    EXPECT_EQ(package[0], expectedEnv);
    Variant texts = Variant::Array(1, 1);
    // The base level adds one condition, the print date, as its caption and field name. Its value
    // is empty because edPrintDate is empty.
    texts[1] = Texts({"制表日期", "edPrintDate"});
    EXPECT_EQ(package[1], texts);
    Variant values = Variant::Array(1, 1);
    values[1] = Variant("");
    EXPECT_EQ(package[2], values);
    EXPECT_TRUE(form->Conditions.TextsCollected);
}

TEST_F(Conditions, TextsAndValuesGoOutInTheDatabaseCodePageTheEnvironmentAsItIs) {
    ScopedTranslatorPath translator;
    // Appends a CodePage section to the installation's ini file. The UI code page differs from the
    // database code page, so texts and values are converted on the way out.
    std::ofstream(installation_->Folder() + "/TrovaneC.ini", std::ios::app) << "[CodePage]\nUICodePage=936\nDBCodePage=950\n";
    auto* form = Open();
    ASSERT_EQ(form->DBConvertKind(), 1) << "a GB interface over a Big5 database";
    form->Session.UserId = "张三";
    // Condition 1's value is replaced with a range holding a text, to show that values are
    // converted too. The marker and the empty end come out unchanged.
    form->ValuesExtra = [](Variant& values) { values[1] = Texts({"\x04", "叫修单", ""}); };
    ASSERT_TRUE(form->CollectConditions());
    const Variant& package = form->Conditions.ConditionPackage;
    // The user id in the environment keeps its interface form; only the texts and values are
    // converted.
    EXPECT_EQ(package[0][5], Variant("张三"));
    EXPECT_EQ(VarToStr(package[1][1][0]), Big5(u"制表日期"));
    EXPECT_EQ(VarToStr(package[1][1][1]), "edPrintDate");
    EXPECT_EQ(package[2][1], Variant::ArrayOf({Variant("\x04"), Variant(Big5(u"叫修單")), Variant("")}));
}

TEST_F(Conditions, ALevelThatLeavesAnEntryOutStopsWithTheFirstMissingIndex) {
    struct Case {
        const char* what;
        std::function<void(TfrmCondGene&)> arrange;
        const char* box;
    };
    // Each case spoils one part. W3 reports a missing entry with the part, its count and the first
    // missing index. W2 reports a wrong size with the count and the high bound found, which is -1
    // when the part is not an array. No environment entries or no conditions gives I000003 with an
    // empty argument.
    const Case cases[] = {
        {"environment of 12 with entry 10 left empty",
         [](TfrmCondGene& f) {
             // EnvCount 12 asks for entries 1 to 12. The base level fills 1 to 9 and the hook
             // fills 11 and 12, so 10 is the first gap.
             f.Conditions.EnvCount = 12;
             f.EnvExtra = [](Variant& env) { env[11] = Variant("x"), env[12] = Variant("y"); };
         },
         "W3 环境设置 12 10"},
        {"a value entry left Null",
         [](TfrmCondGene& f) { f.ValuesExtra = [](Variant& v) { v[1] = Variant::Null(); }; },
         "W3 选择条件信息 1 1"},
        {"a text array grown by a level",
         [](TfrmCondGene& f) { f.TextsExtra = [](Variant& t) { t.Redim(3); }; },
         "W2 选择条件文字 1 3"},
        {"a value array replaced by a text",
         [](TfrmCondGene& f) { f.ValuesExtra = [](Variant& v) { v = Variant("flat"); }; },
         "W2 选择条件信息 1 -1"},
        {"no environment entries", [](TfrmCondGene& f) { f.Conditions.EnvCount = 0; }, "I3 []"},
        {"no conditions", [](TfrmCondGene& f) { f.Conditions.ConditionCount = 0; }, "I3 []"},
    };
    for (const Case& c : cases) {
        auto* form = Open();
        c.arrange(*form);
        // A failed collection has to leave the earlier package untouched, so a marker value is put
        // in first.
        form->Conditions.ConditionPackage = Variant("untouched");
        EXPECT_FALSE(form->CollectConditions()) << c.what;
        EXPECT_EQ(form->Conditions.ConditionPackage, Variant("untouched")) << c.what;
        ASSERT_EQ(Boxes().size(), 1u) << c.what;
        // Boxes may carry a margin of blanks on some systems; the text is what counts.
        std::string box = Boxes()[0];
        // Cuts trailing blanks. On a box of blanks only, find_last_not_of returns npos, npos + 1
        // wraps to 0, and the whole text is erased.
        box.erase(box.find_last_not_of(' ') + 1);
        EXPECT_EQ(box, c.box) << c.what;
    }
}

TEST_F(Conditions, TheWarningsOfAnIncompletePackageOfferOkAndCancel) {
    auto* form = Open();
    // With EnvCount 10 and the base level filling nine entries, entry 10 is missing, which brings
    // up the OK/Cancel warning.
    form->Conditions.EnvCount = 10;
    EXPECT_FALSE(form->CollectConditions());
    ASSERT_EQ(dialogs_->Records().size(), 1u);
    EXPECT_EQ(dialogs_->Records()[0].Request.Buttons, mbOKCancel);
    EXPECT_EQ(dialogs_->Records()[0].Request.Type, TMsgDlgType::mtWarning);
}

TEST_F(Conditions, APrintDateTextThatCannotBeWrittenReportsE000030) {
    auto* form = Open();
    fakes_.Manager().SetMessage("I", "000011", "制表日期");
    // An array with high bound 0 has no slot 1 for the print date, so both calls fail with
    // E000030. The text call passes the caption from message I000011 as its argument.
    Variant tooShort = Variant::Array(1, 0);
    EXPECT_FALSE(form->GetConditionTexts(tooShort, 0));
    EXPECT_EQ(form->Messages.IdLog(), "E;000030;制表日期; ");
    EXPECT_FALSE(form->GetConditionValues(tooShort, 0));
    EXPECT_NE(form->Messages.IdLog().find("E;000030; "), std::string::npos);
}

// --- Date texts ----------------------------------------------------------------------------------

TEST_F(Conditions, TypedDatesBecomeDateTextsInEveryLayout) {
    auto* form = Open();
    struct Case {
        const char* type;
        const char* separator;
        const char* typed;
        const char* text;       // DisplayToDateText
        const char* printDate;  // the print date's condition value
    };
    // All cases run on one form, with the layout changed each time. Type 1 puts the year first, 2
    // the month first and 3 the day first. Types 4 and 5 take a year that the code adds 1911 to,
    // so 113 gives 2024 and 099 gives 2010. Type 9 gives no date at all, and a non-numeric type
    // falls back to type 1 with "/".
    const Case cases[] = {
        {"1", "/", "2024/05/01", "20240501", "20240501"},
        {"2", "/", "05/01/2024", "20240501", "20240501"},
        {"3", "-", " 01-05-2024 ", "20240501", "20240501"},
        {"4", "/", "113/05/01", "20240501", "20240501"},
        {"5", "/", "099/12/31", "20101231", "20101231"},
        {"1", "/", "2024/5/1", "20240501", "20240501"},
        {"1", "/", "2024/05/", "2024/05/", ""},  // left half typed
        {"1", "/", "/05/01", "/05/01", ""},
        {"1", "/", "2024/ab/01", "2024/ab/01", "2024/ab/01"},
        {"1", "/", "", "", ""},
        {"1", "/", "    /  /  ", "", ""},
        {"9", "/", "2024/05/01", "", ""},  // no such layout
        {"x", "", "2024/05/01", "20240501", "20240501"},  // defaults: type 1, "/"
        {"1", ".", "2024.05.01", "20240501", "20240501"},
    };
    for (const Case& c : cases) {
        Layout(form, c.type, c.separator);
        EXPECT_EQ(form->DisplayToDateText(c.typed), c.text) << c.type << " " << c.typed;
        // With the mask removed, the print date keeps the text exactly as typed for every layout.
        form->edPrintDate->SetEditMask("");
        form->edPrintDate->SetText(c.typed);
        Variant values = Variant::Array(1, 1);
        ASSERT_TRUE(form->GetConditionValues(values, 0));
        EXPECT_EQ(values[1], Variant(c.printDate)) << c.type << " " << c.typed;
    }
}

TEST_F(Conditions, AHalfTypedPrintDateUnderTheDateMaskIsNoDate) {
    auto* form = Open();
    // Under the date mask the missing day stays as blanks, and such a half-typed date gives an
    // empty value rather than the text.
    form->edPrintDate->SetEditMask(form->DateMask());
    form->edPrintDate->SetText("2024/05/");
    Variant values = Variant::Array(1, 1);
    ASSERT_TRUE(form->GetConditionValues(values, 0));
    EXPECT_EQ(values[1], Variant(""));
    form->edPrintDate->SetText("2024/05/01");
    ASSERT_TRUE(form->GetConditionValues(values, 0));
    EXPECT_EQ(values[1], Variant("20240501"));
}

TEST_F(Conditions, TheDateMaskAndBlankTextFollowTheLayout) {
    auto* form = Open();
    struct Case {
        const char* type;
        const char* separator;
        const char* mask;
        const char* blank;
    };
    // Type 7 is no known layout and gets the year-first mask of type 1. The blank text is the mask
    // with a blank in each digit place, e.g. "9999/99/99" becomes "    /  /  ".
    const Case cases[] = {
        {"1", "/", "9999/99/99;1; ", "    /  /  "},
        {"2", "/", "99/99/9999;1; ", "  /  /    "},
        {"3", "-", "99-99-9999;1; ", "  -  -    "},
        {"4", "/", "999/99/99;1; ", "   /  /  "},  // "113/01/05" must fit
        {"5", ".", "999.99.99;1; ", "   .  .  "},
        {"7", "/", "9999/99/99;1; ", "    /  /  "},
    };
    for (const Case& c : cases) {
        Layout(form, c.type, c.separator);
        EXPECT_EQ(form->DateMask(), c.mask) << c.type;
        EXPECT_EQ(form->BlankDateText(), c.blank) << c.type;
    }
}

// --- Encoders ------------------------------------------------------------------------------------

TEST_F(Conditions, ADateRangeIsStoredInAscendingOrder) {
    auto* form = Open();
    struct Case {
        const char* begin;
        const char* end;
        const char* storedBegin;
        const char* storedEnd;
    };
    // The two ends are put in order so that the earlier date comes first. An empty end is not
    // moved.
    const Case cases[] = {
        {"2024/05/01", "2024/04/01", "20240401", "20240501"},
        {"2024/04/01", "2024/05/01", "20240401", "20240501"},
        {"", "2024/04/01", "", "20240401"},  // an open begin stays open
        {"2024/05/01", "", "20240501", ""},
    };
    for (const Case& c : cases) {
        Variant values = Variant::Array(1, 2);
        form->PutDateRange(c.begin, c.end, 2, values);
        EXPECT_EQ(values[2], Texts({"\x04", c.storedBegin, c.storedEnd})) << c.begin << " " << c.end;
        // Only the given index is written; index 1 stays empty.
        EXPECT_TRUE(values[1].IsEmpty());
    }
}

TEST_F(Conditions, APanelGivesItsRangeOrItsRows) {
    auto* form = Open();
    // A new panel starts in range style, so its value is the range marker followed by both ends.
    auto* panel = Add<TSelectPanel>(form, "sp01");
    panel->BeginEdit->SetText("A01");
    panel->FinalEdit->SetText("B02");
    Variant values = Variant::Array(1, 2);
    form->PutPanelValue(panel, values, 1);
    EXPECT_EQ(values[1], Texts({"\x04", "A01", "B02"}));

    panel->SetStyle(TSelectStyle::sp_Discrete);
    panel->AddRow({"A01", "Alpha"});
    panel->AddRow({"B02"});
    form->PutPanelValue(panel, values, 2);
    // In discrete style the value is the list marker followed by one array per row, holding the
    // caption and then the subitem. A row without a subitem gets an empty second entry.
    EXPECT_EQ(values[2], Variant::ArrayOf({Variant(L), Texts({"A01", "Alpha"}), Texts({"B02", ""})}));

    panel->ClearRows();
    form->PutPanelValue(panel, values, -1);
    EXPECT_EQ(values, Variant::ArrayOf({Variant(L)})) << "a negative index replaces the whole array";
}

TEST_F(Conditions, AStrippedPanelValueLosesMaskLiteralsOrTheSeparator) {
    auto* form = Open();
    auto* masked = Add<TSelectPanel>(form, "sp01");
    masked->SetEditMask("9999/99/99;1;_");
    masked->BeginEdit->SetText("2024/05/01");
    masked->FinalEdit->SetText("2024/06/30");
    auto* plain = Add<TSelectPanel>(form, "sp02");
    plain->BeginEdit->SetText(" A-01 ");
    plain->FinalEdit->SetText("B-0-2");
    Variant values = Variant::Array(1, 4);
    // Masked ends lose their mask literals. Plain ends lose every "-" and their outer blanks, so "
    // A-01 " becomes "A01" and "B-0-2" becomes "B02".
    form->PutStrippedPanelValue(masked, values, "-", 1);
    EXPECT_EQ(values[1], Texts({"\x04", "20240501", "20240630"}));
    form->PutStrippedPanelValue(plain, values, "-", 2);
    EXPECT_EQ(values[2], Texts({"\x04", "A01", "B02"}));

    masked->SetStyle(TSelectStyle::sp_Discrete);
    masked->AddRow({"2024/05/01", "May"});
    form->PutStrippedPanelValue(masked, values, "-", 3);
    EXPECT_EQ(values[3], Variant::ArrayOf({Variant(L), Texts({"20240501", "May"})}));
    plain->SetStyle(TSelectStyle::sp_Discrete);
    plain->AddRow({"C-03", "Gamma-3"});
    form->PutStrippedPanelValue(plain, values, "-", 4);
    EXPECT_EQ(values[4], Variant::ArrayOf({Variant(L), Texts({"C03", "Gamma-3"})})) << "only captions are stripped";
    EXPECT_EQ(masked->ListView->Items(0)->Caption(), "2024/05/01") << "the panel keeps its rows";
}

// --- Scheme value text -----------------------------------------------------------------------------

class SchemeText : public Conditions {
protected:
    // Before each scheme test this adds a combo on item 2, a ticked check box and a discrete panel
    // with the one row A/B, all on tsOption1.
    void SetUp() override {
        form = Open();
        cbo07 = Add<TComboBox>(form, "cbo07");
        for (const char* item : {"a", "b", "c"}) cbo07->Items()->Add(item);
        cbo07->SetItemIndex(2);
        chk10 = Add<TCheckBox>(form, "chk10");
        chk10->SetChecked(true);
        sp05 = Add<TSelectPanel>(form, "sp05");
        sp05->SetStyle(TSelectStyle::sp_Discrete);
        sp05->AddRow({"A", "B"});
    }
    std::string Build(const std::string& keys) {
        // The output starts as a marker text, so a test can tell when the builder empties it.
        std::string values = "unchanged";
        EXPECT_TRUE(form->BuildSchemeValues(keys, values)) << keys;
        return values;
    }
    TfrmCondGene* form = nullptr;
    TComboBox* cbo07 = nullptr;
    TCheckBox* chk10 = nullptr;
    TSelectPanel* sp05 = nullptr;
};

TEST_F(SchemeText, ComboCheckAndPanelRoundTrip) {
    const std::string keys = "cbo07.itemindex;chk10.checked;sp05.style;";
    const std::string text = Build(keys);
    // Each key gives one line ending in CR LF. The panel writes its style name, then F, then its
    // rows, with C between columns and E after each row.
    EXPECT_EQ(text, "2\r\nTrue\r\nsp_Discrete" + F + "A" + C + "B" + E + "\r\n");

    cbo07->SetItemIndex(0);
    chk10->SetChecked(false);
    sp05->ClearRows();
    // Restoring the same keys and text brings all three values back and calls the hooks in key
    // order.
    ASSERT_TRUE(form->RestoreScheme(keys, text));
    EXPECT_EQ(cbo07->ItemIndex(), 2);
    EXPECT_TRUE(chk10->Checked());
    ASSERT_EQ(sp05->ListView->ItemCount(), 1);
    EXPECT_EQ(sp05->ListView->Items(0)->Caption(), "A");
    EXPECT_EQ((*sp05->ListView->Items(0)->SubItems())[0], "B");
    const std::vector<std::string> hooks{"before cbo07=2", "after cbo07=2", "before chk10=True", "after chk10=True",
                                         "before sp05=sp_Discrete" + F + "A" + C + "B" + E};
    EXPECT_EQ(form->Hooks, hooks) << "a panel has no after-hook";
}

TEST_F(SchemeText, AValueHoldingALineBreakIsRefusedWithItsKeyNamed) {
    // A row caption holding a line break of any kind (CR LF, LF or CR) would split the line-based
    // text, so each of these is refused.
    for (const char* row : {"A\r\nB", "A\nB", "A\rB"}) {
        sp05->ClearRows();
        sp05->AddRow({row, "x"});
        std::string values = "unchanged";
        EXPECT_FALSE(form->BuildSchemeValues("cbo07.itemindex;sp05.style;chk10.checked", values)) << row;
        EXPECT_EQ(values, "") << "nothing to save";
        EXPECT_NE(form->Messages.TextLog().find("sp05.style"), std::string::npos) << form->Messages.TextLog();
        EXPECT_NE(form->Messages.TextLog().find("line break"), std::string::npos) << form->Messages.TextLog();
    }
}

TEST_F(SchemeText, KeysThatNameNothingKeepTheirLineAndLaterKeysStayInStep) {
    const std::string keys = "cbo07.itemindex; nosuch.text ;chk10;cbo07.;.checked;cbo07.Bogus; CHK10 . Checked ";
    // An unknown component, a key without a dot, an empty property, an empty component and an
    // unknown property each still take a line, so later keys keep their position. Keys are matched
    // regardless of case and with blanks around the parts trimmed.
    EXPECT_EQ(Build(keys), "2\r\n\r\n\r\n\r\n\r\n2\r\nTrue\r\n") << "a combo box without the property gives its index";
    // Restore skips the "x" lines for the same keys. cbo07 takes 1 from the first line and then 0
    // from the Bogus line, so the later write wins.
    ASSERT_TRUE(form->RestoreScheme(keys, "1\r\nx\r\nx\r\nx\r\nx\r\n0\r\nFalse\r\n"));
    EXPECT_EQ(cbo07->ItemIndex(), 0);
    EXPECT_FALSE(chk10->Checked());
}

TEST_F(SchemeText, EveryPropertyKindIsWrittenAndReadBack) {
    auto* probe = Add<TKindsProbe>(form, "probe");
    probe->Count = -42;
    probe->Letter = 'Z';
    probe->Ratio = 2.5;
    probe->Flags = 5;
    probe->Kind = TProbeKind::pk_Two;
    probe->Flag = true;
    probe->Note = "备注 text";
    const std::string keys =
        "probe.count;probe.letter;probe.ratio;probe.flags;probe.kind;probe.flag;probe.note;cbo07.font;cbo07.onchange";
    // The char is written as its code (90 for 'Z'), the set as its integer, the enumeration by
    // name and the bool as True.
    const std::string text = Build(keys);
    EXPECT_EQ(text, "-42\r\n90\r\n2.5\r\n5\r\npk_Two\r\nTrue\r\n备注 text\r\n\r\n\r\n")
        << "objects and events give empty lines";
    auto* copy = Add<TKindsProbe>(form, "copy");
    std::string copyKeys = keys;
    // Each "probe." becomes "copy.". Replacing five letters keeps the dot, and the search resumes
    // at the same position, where "copy." does not match again.
    for (size_t at = copyKeys.find("probe."); at != std::string::npos; at = copyKeys.find("probe.", at))
        copyKeys.replace(at, 5, "copy");
    ASSERT_TRUE(form->RestoreScheme(copyKeys, text));
    EXPECT_EQ(copy->Count, -42);
    EXPECT_EQ(copy->Letter, 'Z');
    EXPECT_EQ(copy->Ratio, 2.5);
    EXPECT_EQ(copy->Flags, 5);
    EXPECT_EQ(copy->Kind, TProbeKind::pk_Two);
    EXPECT_TRUE(copy->Flag);
    EXPECT_EQ(copy->Note, "备注 text");
}

TEST_F(SchemeText, MalformedTextsStopTheRestoreAndKeepWhatWasRestored) {
    struct Case {
        const char* what;
        std::string keys, values;
        bool result;
        int itemIndex;  // of cbo07 afterwards (starts at 2)
        bool checked;   // of chk10 afterwards (starts ticked)
    };
    // Lines are applied in key order and the restore stops at the first bad line, keeping what was
    // already set. Too many lines fail before anything is restored. Too few lines read the missing
    // ones as empty, which fails at the first key that needs a value unless that key names
    // nothing. A single line without CR LF is accepted.
    const Case cases[] = {
        {"a number that is no number", "chk10.checked;cbo07.itemindex;", "False\r\nabc\r\n", false, 2, false},
        {"a number with a fraction", "cbo07.itemindex;", "1.5\r\n", false, 2, true},
        {"a number beyond the integers", "cbo07.itemindex;", "99999999999\r\n", false, 2, true},
        {"the first failure ends the restore", "cbo07.itemindex;chk10.checked;", "x\r\nFalse\r\n", false, 2, true},
        {"an unknown enumeration name", "cbo07.itemindex;chk10.checked;", "0\r\nMaybe\r\n", false, 0, true},
        {"missing lines read as empty", "cbo07.itemindex;chk10.checked;", "1\r\n", false, 1, true},
        {"a missing empty last line", "cbo07.itemindex;nosuch.text;", "1\r\n", true, 1, true},
        {"no value text at all", "cbo07.itemindex;", "", false, 2, true},
        {"extra lines restore nothing", "cbo07.itemindex;", "1\r\n2\r\n3\r\n", false, 2, true},
        {"a value that held a line break", "cbo07.itemindex;chk10.checked;", "1\r\nA\r\nB\r\nFalse\r\n", false,
         2, true},
        {"a line without CR LF", "cbo07.itemindex", "0", true, 0, true},
        {"keys without a dot are skipped", "cbo07;chk10.checked", "1\r\nFalse\r\n", true, 2, false},
        {"a missing component is skipped", "nosuch.text;cbo07.itemindex", "zz\r\n0\r\n", true, 0, true},
        {"an unknown panel style leaves the panel", "sp05.style;cbo07.itemindex", "sp_Other" + F + "x\r\n1\r\n",
         true, 1, true},
        {"no keys and no values", "", "", true, 2, true},
        {"no keys but a value", "", "1\r\n", false, 2, true},
    };
    for (const Case& c : cases) {
        cbo07->SetItemIndex(2);
        chk10->SetChecked(true);
        EXPECT_EQ(form->RestoreScheme(c.keys, c.values), c.result) << c.what;
        EXPECT_EQ(cbo07->ItemIndex(), c.itemIndex) << c.what;
        EXPECT_EQ(chk10->Checked(), c.checked) << c.what;
        // Only one case names the panel, and its unknown style leaves the panel alone, so the row
        // survives every case.
        EXPECT_EQ(sp05->ListView->ItemCount(), 1) << c.what;
    }
}

// --- Date fields in schemes ---------------------------------------------------------------------

class SchemeDates : public SchemeText {
protected:
    void SetUp() override {
        SchemeText::SetUp();
        // DateFields now names sp02 and edFrom. Their shown dates are saved as eight-digit date
        // texts and converted back for display on restore.
        edFrom = Add<TMaskEdit>(form, "edFrom");
        edFrom->SetText("2024/03/15");
        sp02 = Add<TSelectPanel>(form, "sp02");
        sp02->BeginEdit->SetText("2024/03/15");
        sp02->FinalEdit->SetText("2024/03/20");
        form->Checks.DateFields = "sp02,edFrom,edPrintDate";
    }
    // Joins the fields with F, the form in which a date environment entry is stored.
    static std::string Entry(std::vector<std::string> fields) {
        std::string entry;
        for (size_t i = 0; i < fields.size(); ++i) entry += (i ? F : "") + fields[i];
        return entry;
    }
    TMaskEdit* edFrom = nullptr;
    TSelectPanel* sp02 = nullptr;
};

TEST_F(SchemeDates, WithoutADateEnvironmentDatesAreKeptAsShown) {
    // With no environment entries, the shown dates are only stripped of their separators.
    EXPECT_EQ(Build("edFrom.text;sp02.style;"), "20240315\r\nsp_Range" + F + "20240315" + F + "20240320\r\n");
}

TEST_F(SchemeDates, TheDateEnvironmentMovesTheSavedDates) {
    // Single: first day of the previous month. Range: first and last day of the previous month.
    form->Scheme.DateEnvironment->Add(Entry({"1", "edFrom", "Y", "-1", "1", "1", "0", "D"}));
    form->Scheme.DateEnvironment->Add(Entry({"0", "sp02", "Y", "-1", "1", "1", "0", "Y", "-1", "1", "2", "0", "D"}));
    // From 15 March 2024 the single date moves to 1 February and the range to 1 to 29 February,
    // the month end of a leap year.
    EXPECT_EQ(Build("edFrom.text;sp02.style;"), "20240201\r\nsp_Range" + F + "20240201" + F + "20240229\r\n");

    form->Scheme.DateEnvironment->Clear();
    form->Scheme.DateEnvironment->Add(Entry({"1", "edFrom", "N", "-1", "1", "1", "0", "D"}));
    form->Scheme.DateEnvironment->Add(Entry({"0", "sp02", "Y", "0", "0", "0", "0", "N", "5", "1", "1", "0", "D"}));
    EXPECT_EQ(Build("edFrom.text;sp02.style;"), "20240315\r\nsp_Range" + F + "20240315" + F + "20240320\r\n")
        << "unticked rows and all-zero rules keep the date";
}

TEST_F(SchemeDates, AnEnvironmentWithoutAnEntryForAFieldSavesNoDate) {
    form->Scheme.DateEnvironment->Add(Entry({"1", "edOther", "Y", "1", "0", "0", "0", "D"}));
    // Once any environment entry exists, a date field without its own entry saves no date, and the
    // panel saves only its style and separator. The check box line is unaffected.
    EXPECT_EQ(Build("edFrom.text;sp02.style;chk10.checked"), "\r\nsp_Range" + F + "\r\nTrue\r\n");
}

TEST_F(SchemeDates, AnEnvironmentThatDoesNotFitMakesTheSaveFail) {
    const std::string cases[] = {
        Entry({"0", "edFrom", "Y", "-1", "1", "1", "0", "Y", "-1", "1", "2", "0", "D"}),  // a range rule
        Entry({"1", "edFrom", "Y", "x", "1", "0", "0", "D"}),                             // N is no number
    };
    for (const std::string& entry : cases) {
        form->Scheme.DateEnvironment->Clear();
        form->Scheme.DateEnvironment->Add(entry);
        std::string values = "unchanged";
        // Either entry makes the whole save fail and empties the output, even though chk10 comes
        // first.
        EXPECT_FALSE(form->BuildSchemeValues("chk10.checked;edFrom.text", values)) << entry;
        EXPECT_EQ(values, "") << entry;
    }
}

TEST_F(SchemeDates, RestoredDatesAreShownInTheLayoutOfThisMachine) {
    // Layout 2 with "-" shows the month first, and restoring rebuilds the masks of both fields for
    // it.
    Layout(form, "2", "-");
    ASSERT_TRUE(form->RestoreScheme("edFrom.text;sp02.style",
                                    "20240201\r\nsp_Range" + F + "20240101" + F + "20240229\r\n"));
    EXPECT_EQ(edFrom->EditMask(), "99-99-9999;1; ");
    EXPECT_EQ(edFrom->Text(), "02-01-2024");
    EXPECT_EQ(sp02->EditMask(), "99-99-9999;1; ");
    EXPECT_EQ(sp02->BeginEdit->Text(), "01-01-2024");
    EXPECT_EQ(sp02->FinalEdit->Text(), "02-29-2024");

    ASSERT_TRUE(form->RestoreScheme("edFrom.text", "20240230\r\n"));
    EXPECT_EQ(edFrom->Text(), "  -  -    ") << "no valid date shows empty";
}

// Minguo years have two digits up to 2010 and three after: every road of a date field keeps both.
TEST_F(SchemeDates, MinguoDatesOfTwoAndThreeYearDigitsRoundTrip) {
    Layout(form, "4", "/");
    struct Case {
        std::string date;
        std::string shown;  // the field's text after a restore, the F2 pick or typing
        std::string typed;  // keys typed into the empty field
    };
    // Both shown forms fit the "999/99/99" mask: a two-place year leaves a blank after its digits.
    // Typing "/" after two year digits moves on and leaves that place blank, so "01/0101" shows as
    // "01 /01/01".
    const Case cases[] = {
        {"19120101", "01 /01/01", "01/0101"},
        {"20101231", "99 /12/31", "99/1231"},
        {"20110101", "100/01/01", "1000101"},
        {"20240105", "113/01/05", "1130105"},
        {"21001231", "189/12/31", "1891231"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        const std::string saved = c.date + "\r\nsp_Range" + F + c.date + F + c.date + "\r\n";
        ASSERT_TRUE(form->RestoreScheme("edFrom.text;sp02.style", saved));
        EXPECT_EQ(edFrom->EditMask(), "999/99/99;1; ");
        EXPECT_EQ(edFrom->Text(), c.shown);
        EXPECT_EQ(sp02->BeginEdit->Text(), c.shown);
        EXPECT_EQ(sp02->FinalEdit->Text(), c.shown);
        EXPECT_EQ(Build("edFrom.text;sp02.style;"), saved) << "saved again unchanged";
        // The panel's own save value gives the same date text as the scheme line.
        EXPECT_EQ(sp02->BuildSaveValue(), "sp_Range" + F + c.date + F + c.date);
        EXPECT_TRUE(form->DateCheck(edFrom, false));

        edFrom->SetText("");
        edFrom->SetSelStart(0);
        for (char key : c.typed) edFrom->KeyPress(key);
        EXPECT_EQ(edFrom->Text(), c.shown) << "typed";
        EXPECT_EQ(form->DisplayToDateText(edFrom->Text()), c.date);

        form->edPrintDate->SetEditMask(form->DateMask());
        form->edPrintDate->SetText(c.shown);
        Variant values = Variant::Array(1, 1);
        ASSERT_TRUE(form->GetConditionValues(values, 0));
        EXPECT_EQ(values[1], Variant(c.date)) << "print date";
    }
}

// A date whose year the layout's places cannot hold is refused, never cut into another date; a
// typed Minguo year 0 is no date.
TEST_F(SchemeDates, DatesBeyondTheLayoutsYearPlacesAreRefused) {
    struct Case {
        const char* type;
        std::string date;
        std::string shown;
    };
    // Types 4 and 5 hold years 1 to 999, that is 1912 to 2910. Any date outside that span shows
    // the blank text. Layout 1 keeps four-digit years, so 2911 and 1753 show as they are.
    const Case cases[] = {
        {"4", "19111231", "   /  /  "},  // before the first Minguo year
        {"5", "19111231", "   /  /  "},
        {"4", "29101231", "999/12/31"},  // the last year three places hold
        {"4", "29110101", "   /  /  "},  // Minguo year 1000
        {"5", "29110101", "   /  /  "},
        {"1", "29110101", "2911/01/01"},
        {"1", "17530101", "1753/01/01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.date);
        Layout(form, c.type, "/");
        const std::string saved = c.date + "\r\nsp_Range" + F + c.date + F + "\r\n";
        ASSERT_TRUE(form->RestoreScheme("edFrom.text;sp02.style", saved));
        EXPECT_EQ(edFrom->Text(), c.shown);
        EXPECT_EQ(sp02->BeginEdit->Text(), c.shown);
        // A refused date reads back as no date; a shown date gives its date text back.
        EXPECT_EQ(form->DisplayToDateText(c.shown), c.shown == "   /  /  " ? "" : c.date);
    }
    Layout(form, "4", "/");
    // A year of 0 or below is not converted and comes back as typed, and DateCheck rejects it.
    EXPECT_EQ(form->DisplayToDateText("0/01/05"), "0/01/05");
    EXPECT_EQ(form->DisplayToDateText("-3/01/05"), "-3/01/05");
    edFrom->SetText("0/01/05");
    EXPECT_FALSE(form->DateCheck(edFrom, false));
}

}  // namespace
