// The language packs of a form's class chain, applied on every show.
#include <gtest/gtest.h>

#include <filesystem>

#include "controls/KitClasses.h"
#include "controls/ZNForm.h"
#include "platform/Application.h"
#include "platform/ComboBox.h"
#include "platform/ExtCtrls.h"
#include "platform/StandardClasses.h"
#include "platform/StdCtrls.h"
#include "runtime/LanguageController.h"
#include "runtime/Logs.h"
#include "runtime/TrovaneIniTestSupport.h"

using namespace znp;
using znp::testing::ReadTextFile;
using znp::testing::WriteTextFile;

namespace {

// An intermediate class in the chain TZNForm, TfrmLangBase, TfrmLangProbe. Packs are looked up by
// each class name in that chain, so its ClassInfo must name TZNForm as its parent.
class TfrmLangBase : public TZNForm {
public:
    ZNP_DECLARE_CLASS()
    using TZNForm::TZNForm;
};

const ClassInfo& TfrmLangBase::StaticClass() {
    static const ClassInfo info = [] {
        ClassInfo c("TfrmLangBase", &TZNForm::StaticClass());
        c.Creatable<TfrmLangBase>();
        return c;
    }();
    return info;
}

class TfrmLangProbe : public TfrmLangBase {
public:
    ZNP_DECLARE_CLASS()
    using TfrmLangBase::TfrmLangBase;
};

const ClassInfo& TfrmLangProbe::StaticClass() {
    static const ClassInfo info = [] {
        ClassInfo c("TfrmLangProbe", &TfrmLangBase::StaticClass());
        c.Creatable<TfrmLangProbe>();
        return c;
    }();
    return info;
}

// The fixture points ClientPath at the test folder, writes an ini with UI code page 437 and
// creates MultiLanguage/ENG. Pack writes its packs into that folder. The label is owned by and
// parented to the form, so pack elements named lblDate reach it.
class ZNFormLangPackTest : public znp::testing::InstallationTest {
protected:
    static void SetUpTestSuite() {
        RegisterStandardClasses();
        RegisterKitClasses();
    }
    ZNFormLangPackTest() {
        SetTrovane("ClientPath", Mid());
        WriteTextFile(Mid() + "/TrovaneC.ini", "[Server Information]\nComputerName=127.0.0.1\n[CodePage]\nUICodePage=437\n");
        std::filesystem::create_directories(Mid() + "/MultiLanguage/ENG");
        form_ = Construct<TfrmLangProbe>(nullptr);
        form_->SetName("frmLangProbe");
        label_ = new TLabel(form_);
        label_->SetName("lblDate");
        label_->SetCaption("制表日期");
        label_->SetParent(form_);
    }
    ~ZNFormLangPackTest() override { TObject::Free(form_); }

    void Pack(const std::string& name, const std::string& xml) {
        WriteTextFile(Mid() + "/MultiLanguage/ENG/" + name + ".Lng", xml);
    }
    std::string Log() const { return ReadTextFile(AlertLogFileName(Mid(), "LanguageController", "D")); }

    TfrmLangProbe* form_;
    TLabel* label_;
};

// No TfrmLangBase pack is written, so only the TZNForm pack and the TfrmLangProbe pack apply, the
// base one first. Hint is only in the TZNForm pack and survives. Caption is overwritten first by
// the root and then by the frmLangProbe element. LangFile names the most derived pack.
TEST_F(ZNFormLangPackTest, BaseClassPacksFirstAndTheElementNamedAfterTheFormWins) {
    Pack("TZNForm", R"(<ZNForm Caption="base" Hint="from TZNForm"><lblDate Caption="Date, base"/></ZNForm>)");
    Pack("TfrmLangProbe", R"(<root Caption="root caption">
        <frmLangProbe Caption="Repair call list"/>
        <lblDate Caption="Print date"/>
      </root>)");
    form_->Show();
    EXPECT_EQ("Repair call list", form_->Caption()) << "the root first, then the element named after the form";
    EXPECT_EQ("from TZNForm", form_->Hint) << "a class without its own value keeps the base pack's";
    EXPECT_EQ("Print date", label_->Caption());
    EXPECT_EQ(Mid() + "/MultiLanguage/ENG/TfrmLangProbe.Lng", form_->LangController->LangFile());
}

// The packs the generator writes name their root after the form and carry the form's own texts on
// an element of the same name inside it: the lookup by name must not stop at the root.
TEST_F(ZNFormLangPackTest, TheFormsOwnElementWinsAlsoUnderARootOfTheSameName) {
    // Here the root has the form's name too. The root's Hint applies, and the inner element of the
    // same name still sets Caption.
    Pack("TfrmLangProbe", R"(<frmLangProbe Hint="root hint">
        <lblDate Caption="Print date"/>
        <frmLangProbe Caption="Opening the report, please wait..."/>
      </frmLangProbe>)");
    form_->Show();
    EXPECT_EQ("Opening the report, please wait...", form_->Caption());
    EXPECT_EQ("root hint", form_->Hint) << "the root's attributes still apply";
    EXPECT_EQ("Print date", label_->Caption());
}

// The caption is changed by hand and the pack is rewritten between shows. The second show reads
// the new pack rather than a cached one.
TEST_F(ZNFormLangPackTest, EveryShowReadsThePacksAgain) {
    Pack("TfrmLangProbe", R"(<r><lblDate Caption="Print date"/></r>)");
    form_->Show();
    EXPECT_EQ("Print date", label_->Caption());
    form_->Hide();
    label_->SetCaption("changed");
    Pack("TfrmLangProbe", R"(<r><lblDate Caption="Printed on"/></r>)");
    form_->Show();
    EXPECT_EQ("Printed on", label_->Caption());
}

// The base pack is not well formed, and the probe pack names a property that does not exist. Both
// are logged, and the good attributes of the probe pack still apply. After a second show the log
// still holds two lines, one per pack.
TEST_F(ZNFormLangPackTest, ABrokenPackIsLoggedOnceAndTheOtherPacksStillApply) {
    Pack("TfrmLangBase", "<r><lblDate Caption='unclosed'></r>");
    Pack("TfrmLangProbe", R"(<r Caption="Probe" NoSuchProperty="x"><lblDate Caption="Print date"/></r>)");
    form_->Show();
    EXPECT_EQ("Probe", form_->Caption());
    EXPECT_EQ("Print date", label_->Caption());
    form_->Hide();
    form_->Show();
    const std::string log = Log();
    EXPECT_NE(std::string::npos, log.find("TfrmLangBase.Lng: "));
    EXPECT_NE(std::string::npos, log.find("TfrmLangProbe.Lng: frmLangProbe.NoSuchProperty"));
    EXPECT_EQ(2, std::count(log.begin(), log.end(), '\n')) << "one line per pack, not one per show";
}

// An existing entry with an empty Msg gives an empty text, not the default. A missing entry with
// the flag false gives the default as passed.
TEST_F(ZNFormLangPackTest, TextLookupUsesTheFormsControllerSide) {
    Pack("TfrmBaseRpt", R"(<r><sFailedReason Msg="Failed reason"/><sBlank Msg=""/></r>)");
    std::string text;
    form_->GetLangText("TfrmBaseRpt", "sFailedReason", text, true, "失败原因");
    EXPECT_EQ("Failed reason", text);
    form_->GetLangText("TfrmBaseRpt", "sBlank", text, true, "空");
    EXPECT_EQ("", text);
    form_->GetLangText("TfrmBaseRpt", "sMissing", text, false, "缺少");
    EXPECT_EQ("缺少", text);
}

}  // namespace
