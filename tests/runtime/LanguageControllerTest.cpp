// The language controller, the pack reader's property paths and the text lookup by key.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/ComboBox.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/ListView.h"
#include "platform/StdCtrls.h"
#include "runtime/LangReader.h"
#include "runtime/LanguageController.h"
#include "runtime/LibStrs.h"
#include "runtime/Logs.h"
#include "runtime/TrovaneIniTestSupport.h"

using namespace znp;
using znp::testing::ReadTextFile;
using znp::testing::WriteTextFile;

namespace {

// The fixture builds a client installation below Mid(): the ClientPath setting points at it,
// TrovaneC.ini names the interface code page, and the language folders sit under MultiLanguage.
// Each test calls Install before writing packs, because packs land in those folders.
class LangControllerTest : public znp::testing::InstallationTest {
protected:
    // With withFolders false the MultiLanguage subfolders are left out, so a code page that maps
    // to a folder still finds none on disk.
    void Install(const std::string& uiCodePage, bool withFolders = true) {
        SetTrovane("ClientPath", Mid());
        WriteTextFile(Mid() + "/TrovaneC.ini",
                      "[Server Information]\nComputerName=127.0.0.1\n[CodePage]\nUICodePage=" + uiCodePage + "\n");
        if (withFolders)
            for (const char* code : {"CHS", "CHT", "ENG"}) std::filesystem::create_directories(Mid() + "/MultiLanguage/" + code);
    }
    // A pack is the file MultiLanguage/<code>/<name>.Lng; <name> is what SetLangPackageName and
    // ReadLangText take as the package or section.
    void Pack(const std::string& code, const std::string& name, const std::string& xml) {
        WriteTextFile(Mid() + "/MultiLanguage/" + code + "/" + name + ".Lng", xml);
    }
    // Reads the controller's alert log for this installation; ProblemsAreLoggedOncePerController
    // counts its lines.
    std::string Log() const { return ReadTextFile(AlertLogFileName(Mid(), "LanguageController", "D")); }

    // Applies Xml (as the pack "Probe" of the English folder) to Root.
    std::vector<std::string> Apply(TComponent* root, const std::string& xml, const std::string& exclude = "") {
        Pack("ENG", "Probe", xml);
        // The controller must be active before Reader() is called, because Reader() throws while
        // inactive; the excluded name is added before activation, although later changes to the
        // list also reach the reader.
        auto* controller = Construct<TZnLangController>(nullptr);
        if (!exclude.empty()) controller->ExcludeControls()->Add(exclude);
        controller->SetLangPackageName("Probe");
        controller->SetActive(true);
        controller->Reader().ReadComponent(root);
        // TakeProblems hands back one message for each attribute the reader skipped. The
        // controller is freed right after, so each Apply opens the pack again from disk.
        auto problems = controller->Reader().TakeProblems();
        TObject::Free(controller);
        return problems;
    }
};

// Code page 936 maps to CHS, 950 to CHT and 437 to ENG. 1252 and the non-numeric "CHS" give no
// folder, and 950 without folders on disk gives none either, so a folder is returned only when it
// exists.
TEST_F(LangControllerTest, TheFolderFollowsTheInterfaceCodePage) {
    struct Case {
        const char* codePage;
        bool folders;
        std::string folder;  // below the installation
    } cases[] = {{"936", true, "/MultiLanguage/CHS/"}, {"950", true, "/MultiLanguage/CHT/"},
                 {"437", true, "/MultiLanguage/ENG/"}, {"1252", true, ""}, {"CHS", true, ""}, {"950", false, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codePage);
        // Each case wipes the installation first, so folders left by an earlier case cannot
        // satisfy a later one.
        std::filesystem::remove_all(Mid());
        Install(c.codePage, c.folders);
        EXPECT_EQ(c.folder.empty() ? "" : Mid() + c.folder, LanguageDir(TDesignType::dtClient));
    }
    // No installation folder: no language folder, not even one below the working folder.
    SetTrovane("ClientPath", "");
    // The ANSI code page 950 and a CHT folder below Root are set up, so only the empty ClientPath
    // keeps the result empty.
    SetAnsiCodePage("950");
    std::filesystem::create_directories(Root() + "/MultiLanguage/CHT");
    const auto working = std::filesystem::current_path();
    // The working folder is moved to Root and restored afterwards; EXPECT_EQ does not return on
    // failure, so the restore always runs.
    std::filesystem::current_path(Root());
    EXPECT_EQ("", LanguageDir(TDesignType::dtClient));
    std::filesystem::current_path(working);
}

// With 1252 there is no language folder, so even a pack lying in ENG is never read. ReadLangText
// returns its default, and LangFile is just the package name plus ".Lng".
TEST_F(LangControllerTest, AnUnknownCodePageHasNoPacksAndEveryLookupGivesItsDefault) {
    Install("1252");
    Pack("ENG", "TfrmBaseRpt", R"(<r><sFailedReason Msg="Reason"/></r>)");
    EXPECT_EQ("失败原因", ReadLangText(TDesignType::dtClient, "TfrmBaseRpt", "sFailedReason", "失败原因"));
    auto* controller = Construct<TZnLangController>(nullptr);
    controller->SetLangPackageName("TfrmBaseRpt");
    EXPECT_EQ("TfrmBaseRpt.Lng", controller->LangFile()) << "no folder part";
    TObject::Free(controller);
}

// Activation fires BeforeOpen, then AfterOpen. Setting Active or the package name to its current
// value changes nothing. A different package name closes the controller and fires AfterClose, so
// exactly three events are recorded.
TEST_F(LangControllerTest, APackageNamePointsAtItsFileAndAChangedFileDeactivates) {
    Install("437");
    Pack("ENG", "TfrmBaseRpt", "<r Caption='x'/>");
    Pack("ENG", "TfrmBaseOpt", "<r Caption='y'/>");
    auto* controller = Construct<TZnLangController>(nullptr);
    std::vector<std::string> events;
    struct Recorder {
        std::vector<std::string>* events;
        void Before(TObject*) { events->push_back("BeforeOpen"); }
        void After(TObject*) { events->push_back("AfterOpen"); }
        void Closed(TObject*) { events->push_back("AfterClose"); }
    } recorder{&events};
    controller->BeforeOpen = TNotifyEvent::Bind(&recorder, "Before", &Recorder::Before);
    controller->AfterOpen = TNotifyEvent::Bind(&recorder, "After", &Recorder::After);
    controller->AfterClose = TNotifyEvent::Bind(&recorder, "Closed", &Recorder::Closed);

    // The properties are set through ClassType's property table as well as through the setters;
    // both reach the same state.
    const ClassInfo& type = controller->ClassType();
    type.FindProperty("LangPackageName")->Set(*controller, Variant("TfrmBaseRpt"));
    EXPECT_EQ(Mid() + "/MultiLanguage/ENG/TfrmBaseRpt.Lng", controller->LangFile());
    type.FindProperty("Active")->Set(*controller, Variant(true));
    EXPECT_TRUE(controller->Active());
    controller->SetActive(true);  // the current value again: nothing
    controller->SetLangPackageName("TfrmBaseRpt");
    EXPECT_TRUE(controller->Active());
    // A different pack file makes the open one stale, so the controller deactivates.
    controller->SetLangPackageName("TfrmBaseOpt");
    EXPECT_FALSE(controller->Active());
    EXPECT_EQ((std::vector<std::string>{"BeforeOpen", "AfterOpen", "AfterClose"}), events);
    // DesignType is an enumeration property whose ValueNames are dtClient and dtServer, in that
    // order.
    EXPECT_EQ(std::vector<std::string>({"dtClient", "dtServer"}), type.FindProperty("DesignType")->ValueNames);
    TObject::Free(controller);
}

// With no file name, activation raises LanguageControllerError "Cannot Find File !". Calling
// Reader() while inactive raises "No active LanguageController!".
TEST_F(LangControllerTest, ActivationFailuresNameTheirReason) {
    Install("437");
    auto* controller = Construct<TZnLangController>(nullptr);
    try {
        controller->SetActive(true);
        FAIL() << "an empty file name must raise";
    } catch (const LanguageControllerError& e) {
        EXPECT_STREQ("Cannot Find File !", e.what());
    }
    try {
        controller->Reader();
        FAIL() << "an inactive controller has no reader";
    } catch (const LanguageControllerError& e) {
        EXPECT_STREQ("No active LanguageController!", e.what());
    }
    // Each unreadable pack (not XML, unbalanced or empty) makes activation throw and leaves the
    // controller inactive.
    for (const char* broken : {"not xml at all", "<r><unclosed></r>", ""}) {
        SCOPED_TRACE(broken);
        Pack("ENG", "Broken", broken);
        // Setting "" first makes "Broken" a new value, so the setter does not skip it as
        // unchanged.
        controller->SetLangPackageName("");
        controller->SetLangPackageName("Broken");
        EXPECT_THROW(controller->SetActive(true), LanguageControllerError);
        EXPECT_FALSE(controller->Active());
    }
    TObject::Free(controller);
}

// Between BeginLoading and Loaded, SetActive(true) only records the request; Loaded then applies
// it.
TEST_F(LangControllerTest, ActivationWaitsForTheEndOfLoading) {
    Install("437");
    Pack("ENG", "P", "<r/>");
    auto* controller = Construct<TZnLangController>(nullptr);
    controller->SetLangPackageName("P");
    controller->BeginLoading();
    controller->SetActive(true);
    EXPECT_FALSE(controller->Active());
    controller->Loaded();
    EXPECT_TRUE(controller->Active());
    TObject::Free(controller);
}

// A key finds its element at any depth and returns the Msg attribute. An element without Msg, a
// missing element, a key that is no valid path and a section without a pack all give the default,
// while Msg="" gives the empty text.
TEST_F(LangControllerTest, TextLookupByKey) {
    Install("437");
    Pack("ENG", "TfrmBaseRpt", R"(<TfrmBaseRpt>
        <Texts><sFailedReason Msg="Failed reason"/></Texts>
        <sNoMsg Other="x"/>
        <sEmpty Msg=""/>
      </TfrmBaseRpt>)");
    struct Case {
        const char* section;
        const char* key;
        std::string expected;
    } cases[] = {
        {"TfrmBaseRpt", "sFailedReason", "Failed reason"},  // anywhere below the root
        {"TfrmBaseRpt", "sNoMsg", "default"},                // element without Msg
        {"TfrmBaseRpt", "sEmpty", ""},                       // Msg="" is a text
        {"TfrmBaseRpt", "sMissing", "default"},
        {"TfrmBaseRpt", "bad key[", "default"},              // no valid path: the default
        {"TfrmNoPack", "sFailedReason", "default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.expected, ReadLangText(TDesignType::dtClient, c.section, c.key, "default"));
    }
}

TEST_F(LangControllerTest, PackTextsBecomeTheInterfaceCodePage) {
    // The same UTF-8 pack read by a traditional-Chinese installation gives Big5 bytes; a pack
    // that declares GBK is read as such.
    Install("950");
    // The pack bytes are UTF-8 with no declaration, built with code page 65001. The reader hands
    // them back converted to code page 950.
    Pack("CHT", "P", "<r><sName Msg=\"" + WideToBytes(u"接單人員", "65001") + "\"/></r>");
    EXPECT_EQ(WideToBytes(u"接單人員", "950"), ReadLangText(TDesignType::dtClient, "P", "sName", "d"));
    // Here the declaration names GBK and the bytes are code page 936; the text again comes back in
    // code page 950 bytes.
    Pack("CHT", "Q", "<?xml version=\"1.0\" encoding=\"GBK\"?><r><sName Msg=\"" + WideToBytes(u"叫修", "936") +
                         "\"/></r>");
    EXPECT_EQ(WideToBytes(u"叫修", "950"), ReadLangText(TDesignType::dtClient, "Q", "sName", "d"));
}

TEST_F(LangControllerTest, ADocumentTypeIsNeverExpanded) {
    Install("437");
    // A file outside the installation, named by an external entity. Its content must never reach a
    // text, while the plain attribute sB still reads normally.
    const std::string secret = Root() + "/secret.txt";
    WriteTextFile(secret, "TOPSECRET");
    Pack("ENG", "P", "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY ext SYSTEM \"file://" + secret +
                         "\"><!ENTITY big \"xxxxxxxx\">]>\n<r><sA Msg=\"&ext;\"/><sB Msg=\"plain\"/></r>");
    EXPECT_EQ("plain", ReadLangText(TDesignType::dtClient, "P", "sB", "d"));
    EXPECT_EQ(std::string::npos, ReadLangText(TDesignType::dtClient, "P", "sA", "d").find("TOPSECRET"));
}

// Dotted paths step into sub-objects such as Font. Text values are converted by the property's
// type: digits for integers, named constants such as clRed, and trimmed enumeration names. False
// comes back for an unknown property, a path through a non-object (Caption.Name), an unknown name
// or a non-numeric integer.
TEST(SetPropByPath, PathsNamedValuesAndRefusals) {
    TForm form(nullptr);
    auto* panel = new TPanel(&form);
    struct Case {
        const char* path;
        Variant value;
        bool ok;
    } cases[] = {
        {"Caption", Variant("Title"), true},
        {"Font.Name", Variant("Tahoma"), true},
        {"Font.Charset", Variant("136"), true},
        {"Color", Variant("clRed"), true},           // a named integer value
        {"Alignment", Variant(" taRightJustify "), true},  // enumeration names are trimmed
        {"Alignment", Variant("taNowhere"), false},
        {"Font.Charset", Variant("many"), false},
        {"NoSuch", Variant("x"), false},
        {"NoSuch.Name", Variant("x"), false},
        {"Caption.Name", Variant("x"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.ok, SetPropByPath(panel, c.path, c.value));
    }
    EXPECT_EQ("Title", panel->Caption());
    EXPECT_EQ("Tahoma", panel->Font()->Name());
    EXPECT_EQ(136, panel->Font()->Charset());
    EXPECT_EQ(clRed, panel->Color());
    EXPECT_EQ(TAlignment::taRightJustify, panel->Alignment) << "a refused value leaves the property";
    // A null component is refused rather than dereferenced.
    EXPECT_FALSE(SetPropByPath(nullptr, "Caption", Variant("x")));
}

TEST_F(LangControllerTest, ListLinesAreAddedUpToTheIndexAndTheChosenItemStays) {
    Install("437");
    TComponent holder(nullptr);
    auto* combo = new TComboBox(&holder);
    combo->SetName("cbo08");
    for (const char* item : {"全部", "未结案", "已结案"}) combo->Items()->Add(item);
    combo->SetItemIndex(1);
    const auto problems =
        Apply(&holder, R"(<r><cbo08 Items_5="Sixth" Items_1="Open" Items_2000000000="far away"/></r>)");
    ASSERT_EQ(1u, problems.size()) << "a wild line number is refused, not filled up to";
    EXPECT_NE(std::string::npos, problems[0].find("Items_2000000000"));
    EXPECT_EQ((std::vector<std::string>{"全部", "Open", "已结案", "", "", "Sixth"}), combo->Items()->Items());
    EXPECT_EQ(1, combo->ItemIndex());
    EXPECT_EQ("Open", combo->Text());
}

// For a list view, Columns_N and Items_N pick the N-th column or item, and the rest of the path
// applies to it.
TEST_F(LangControllerTest, ListViewColumnsAndItemsByIndex) {
    Install("437");
    TComponent holder(nullptr);
    auto* list = new TListView(&holder);
    list->SetName("lstCondition");
    list->AddColumn("方案名称");
    list->AddColumn("创建时间");
    list->AddItem()->SetCaption("一");
    const auto problems = Apply(&holder, R"(<r><lstCondition Columns_1.Caption="Created" Columns_0.Width="120"
        Columns_3.Hint="Schemes" Items_0.Caption="One" Items_7.Caption="Nothing"
        Columns_0.Nonsense="x"/></r>)");
    EXPECT_EQ("Created", list->Columns(1)->Caption);
    EXPECT_EQ(120, list->Columns(0)->Width);
    // Column 3 does not exist: the rest of the path applies to the list view itself.
    EXPECT_EQ("Schemes", list->Hint);
    EXPECT_EQ("One", list->Items(0)->Caption());
    // Items_7 is no item either: the list view itself has no Caption, so that one is skipped.
    ASSERT_EQ(2u, problems.size());
    EXPECT_NE(std::string::npos, problems[0].find("Items_7.Caption"));
    EXPECT_NE(std::string::npos, problems[1].find("Nonsense"));
}

// Five problems are reported and skipped: Captoin, Font.Charset="wide", Lines_2 on a label,
// Font.Nope.Name and Alignment="taNowhere". The second lblDate element is never used, so it adds
// neither text nor problem.
TEST_F(LangControllerTest, BadAttributesAreSkippedAndTheRestApplies) {
    Install("437");
    TComponent holder(nullptr);
    auto* label = new TLabel(&holder);
    label->SetName("lblDate");
    auto* panel = new TPanel(&holder);
    panel->SetName("pnlTime");
    const auto problems = Apply(&holder, R"(<r>
        <lblDate Captoin="x" Caption="Print date" Font.Charset="wide" Font.Size="11" Lines_2="y" Font.Nope.Name="z"/>
        <pnlTime Alignment="taNowhere" Hint="Time"/>
        <lblDate Caption="second element is not used"/>
      </r>)");
    EXPECT_EQ("Print date", label->Caption());
    EXPECT_EQ(11, label->Font()->Size());
    EXPECT_EQ("Time", panel->Hint);
    EXPECT_EQ(5u, problems.size());
}

// Which element a component takes: the first of its name in document order, however deep; a
// form takes the root first and then an element below it named after the form; any other
// component named like the root takes the root.
TEST_F(LangControllerTest, EachComponentTakesTheFirstElementOfItsNameInDocumentOrder) {
    Install("437");
    // The three captions expected after the pack applies; "" means the component was left
    // untouched.
    struct Case {
        const char* what;
        std::string xml;
        std::string formCaption, panelCaption, labelCaption;
    } cases[] = {
        {"deeper but earlier wins",
         R"(<frmProbe><grp><lblDate Caption="deep"/></grp><lblDate Caption="late"/><pnlTime Caption="Time"/></frmProbe>)",
         "", "Time", "deep"},
        {"the form's own element below the root wins over the root",
         R"(<frmProbe Caption="root"><pnlTime Caption="Time"/><x><frmProbe Caption="own"/></x></frmProbe>)", "own",
         "Time", ""},
        {"a root of another name is the form's all the same",
         R"(<pack Caption="root"><lblDate Caption="Date"/></pack>)", "root", "", "Date"},
        {"a panel named like the root takes the root",
         R"(<pnlTime Caption="root"><lblDate Caption="Date"/><pnlTime Caption="inner"/></pnlTime>)", "root", "root",
         "Date"},
        {"no element of that name", R"(<r><lbldate Caption="case differs"/></r>)", "", "", ""},
    };
    // Each case builds a fresh form, so captions set in earlier cases cannot carry over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TForm form(nullptr);
        form.SetName("frmProbe");
        auto* panel = new TPanel(&form);
        panel->SetName("pnlTime");
        auto* label = new TLabel(&form);
        label->SetName("lblDate");
        // Elements no component takes (the later lblDate, lbldate, the inner pnlTime) raise no
        // problem, so every case expects an empty list.
        EXPECT_EQ((std::vector<std::string>{}), Apply(&form, c.xml));
        EXPECT_EQ(c.formCaption, form.Caption());
        EXPECT_EQ(c.panelCaption, panel->Caption());
        EXPECT_EQ(c.labelCaption, label->Caption());
    }
}

// An exclusion matches after trimming and ignoring case, so "  PNLTIME " excludes pnlTime. The
// excluded panel keeps its caption and gets no BeforeLoadComponent event, but the label it owns is
// still read.
TEST_F(LangControllerTest, AnExcludedComponentKeepsItsTextsButWhatItOwnsIsTranslated) {
    Install("437");
    TComponent holder(nullptr);
    auto* panel = new TPanel(&holder);
    panel->SetName("pnlTime");
    panel->SetCaption("时间");
    auto* inner = new TLabel(panel);
    inner->SetName("lblInner");
    std::vector<std::string> loaded;
    Pack("ENG", "P", R"(<r><pnlTime Caption="Time"/><lblInner Caption="Inner"/></r>)");
    auto* controller = Construct<TZnLangController>(nullptr);
    controller->ExcludeControls()->Add("  PNLTIME ");
    struct Recorder {
        std::vector<std::string>* loaded;
        // Records each component with the element chosen for it, as "name<element".
        void Before(TObject*, TComponent* c, TLangNode node) { loaded->push_back(c->Name() + "<" + node.name()); }
    } recorder{&loaded};
    controller->BeforeLoadComponent = TLoadComponentEvent::Bind(&recorder, "Before", &Recorder::Before);
    controller->SetLangPackageName("P");
    controller->SetActive(true);
    controller->Reader().ReadComponent(&holder);
    EXPECT_EQ("时间", panel->Caption());
    EXPECT_EQ("Inner", inner->Caption());
    EXPECT_EQ((std::vector<std::string>{"lblInner<lblInner"}), loaded);
    // Changing the list reaches the reader at once.
    controller->ExcludeControls()->Clear();
    controller->Reader().ReadComponent(&holder);
    EXPECT_EQ("Time", panel->Caption());
    TObject::Free(controller);
}

// The problem is written to the log with the pack file name in front. Passing the same problem
// again writes nothing more, and an empty list adds no line, so the log holds exactly one line.
TEST_F(LangControllerTest, ProblemsAreLoggedOncePerController) {
    Install("437");
    Pack("ENG", "P", "<r/>");
    auto* controller = Construct<TZnLangController>(nullptr);
    controller->SetLangPackageName("P");
    controller->LogProblems({"btnOk.Captoin: property Captoin not found"});
    controller->LogProblems({"btnOk.Captoin: property Captoin not found"});
    controller->LogProblems({});
    const std::string log = Log();
    EXPECT_NE(std::string::npos, log.find("P.Lng: btnOk.Captoin"));
    EXPECT_EQ(1, std::count(log.begin(), log.end(), '\n'));
    TObject::Free(controller);
}

}  // namespace
