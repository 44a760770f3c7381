// Every text a person reads in the form and its dialogs, in each of the three interfaces: the
// repair-call list form after its first show, the scheme dialog, the recipient dialog, the portal
// user list and the waiting window, with the shipped language packs of an installation.
//
// A text fails when it does not decode in the code page the interface is read in, when it holds
// box-drawing or replacement characters or "??" (GBK read as something else, or characters lost
// on the way), when the English interface shows a program text that is not plain ASCII (Chinese
// left untranslated), or when the traditional one shows a character that the GB-to-Big5
// conversion would still change (a simplified-only character). Data (the contents of edits, the
// rows of lists and grids) may be Chinese in English, but must still read right.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "controls/BitCheckBox.h"
#include "controls/ExtPageControl.h"
#include "controls/ZNForm.h"
#include "platform/Buttons.h"
#include "fixture/FormFixture.h"
#include "fixture/TestPaths.h"
#include "forms/options/ZnNotify.h"
#include "forms/options/ZnPortalUser.h"
#include "forms/report/Kvtr42CF.h"
#include "forms/report/RunningWinCF.h"
#include "platform/ComCtrls.h"
#include "platform/Grids.h"
#include "platform/ListView.h"
#include "platform/Mask.h"
#include "platform/StdCtrls.h"
#include "platform/Strings.h"
#include "platform/SystemInfo.h"
#include "runtime/TranslatorU.h"
#include "runtime/TranslatorTestSupport.h"

using namespace znp;
using namespace znp::test;
namespace fs = std::filesystem;

namespace {

struct ShownText {
    std::string Where;
    std::string Text;
    bool Data = false;  // a value from the database or the user, not a text of the program
};

// The display texts of a component and of everything it owns.
void CollectTexts(const TComponent& c, const std::string& path, std::vector<ShownText>& out) {
    const std::string where = path + (c.Name().empty() ? c.ClassName() : c.Name());
    const bool edit = dynamic_cast<const TCustomEdit*>(&c) != nullptr;
    for (const PropInfo* prop : c.ClassType().Properties()) {
        if (prop->Kind == TypeKind::String && prop->Get) {
            static const char* const shown[] = {"Caption", "Hint", "Text", "HintWord", "ButtonHint"};
            bool display = false;
            for (const char* name : shown) display = display || prop->Name == name;
            if (!display) continue;
            const std::string text = prop->Get(c).AsString();
            // What an edit holds is data; a combo box's text is its chosen item.
            if (!text.empty()) out.push_back({where + "." + prop->Name, text, edit && prop->Name == "Text"});
        } else if (prop->Kind == TypeKind::Class && prop->GetObject) {
            if (prop->Name == "ExcludeControls") continue;
            if (const auto* list = dynamic_cast<const TStringList*>(prop->GetObject(c)))
                for (int i = 0; i < list->Count(); ++i)
                    if (!(*list)[i].empty())
                        out.push_back({where + "." + prop->Name + "_" + std::to_string(i), (*list)[i], false});
        }
    }
    if (const auto* list = dynamic_cast<const TListView*>(&c)) {
        for (int i = 0; i < list->ColumnCount(); ++i)
            out.push_back({where + ".Columns_" + std::to_string(i), list->Columns(i)->Caption, false});
        for (int i = 0; i < list->ItemCount(); ++i) out.push_back({where + ".Items_" + std::to_string(i), list->Items(i)->Caption(), true});
    }
    if (const auto* grid = dynamic_cast<const TStringGrid*>(&c)) {
        for (int r = 0; r < grid->RowCount(); ++r)
            for (int col = 0; col < grid->ColCount(); ++col)
                if (!grid->Cells(col, r).empty())
                    out.push_back({where + ".Cells_" + std::to_string(col) + "_" + std::to_string(r), grid->Cells(col, r),
                                   r >= grid->FixedRows()});
    }
    for (const TComponent* owned : c.OwnedComponents()) CollectTexts(*owned, where + "/", out);
}

struct Interface {
    const char* ui;       // the installation's interface code page
    const char* machine;  // the machine's code page it runs on (as scripts/run.sh does)
    const char* shownIn;  // the code page its texts are read in
};

class InterfaceTexts : public FormTest, public ::testing::WithParamInterface<Interface> {
protected:
    InterfaceTexts() : savedMachine_(AnsiCodePage()) {
        SetAnsiCodePage(GetParam().machine);
        std::ofstream(installation_->Folder() + "/TrovaneC.ini", std::ios::app)
            << "[CodePage]\nUICodePage=" << GetParam().ui << "\n";
        fs::copy(SourceDir() / "data" / "MultiLanguage", fs::path(installation_->Folder()) / "MultiLanguage",
                 fs::copy_options::recursive);
    }
    ~InterfaceTexts() override { SetAnsiCodePage(savedMachine_); }

    // The problems of the texts of one window.
    std::vector<std::string> Problems(const TComponent& window) {
        std::vector<ShownText> texts;
        CollectTexts(window, "", texts);
        EXPECT_FALSE(texts.empty());
        std::vector<std::string> problems;
        for (const ShownText& t : texts) {
            const std::string why = Problem(t);
            if (!why.empty()) problems.push_back(t.Where + " \"" + Utf8(t.Text) + "\": " + why);
        }
        return problems;
    }

    std::string Utf8(const std::string& text) const {
        return WideToBytes(BytesToWide(text, GetParam().shownIn), "65001");
    }

    std::string Problem(const ShownText& t) {
        const std::string cp = GetParam().shownIn;
        const std::u16string wide = BytesToWide(t.Text, cp);
        if (WideToBytes(wide, cp) != t.Text) return "does not decode in code page " + cp;
        if (wide.find(u"??") != std::u16string::npos) return "characters lost (\"??\")";
        for (char16_t ch : wide) {
            if (ch == 0xFFFD) return "replacement character";
            if (ch >= 0x2500 && ch <= 0x259F) return "box-drawing character (bytes read in the wrong code page)";
        }
        const std::string ui = GetParam().ui;
        if (ui == std::string("437") && !t.Data) {
            for (unsigned char b : t.Text)
                if (b >= 0x80) return "not English (a program text that is not ASCII)";
        }
        if (ui == std::string("950")) {
            // The traditional form of every character is itself: a character the GB-to-Big5
            // conversion still changes is a simplified one.
            const std::string gb = WideToBytes(wide, "936");
            if (translator_.GBToBig5Text(gb) != t.Text) return "holds simplified characters";
        }
        return "";
    }

    ScopedTranslatorPath translatorPath_;
    TTranslator translator_;
    std::string savedMachine_;
};

TEST_P(InterfaceTexts, EveryWindowReadsRightInItsLanguage) {
    auto* form = CreateForm<TfrmKvtr42>();
    ASSERT_TRUE(form->Setup(HostParams()));
    form->Show();
    ASSERT_EQ(form->UICodePage(), GetParam().ui);
    // Every page once, as a person looks through them (a page lays itself out when first shown).
    for (int i = 0; i < form->pgOption->PageCount(); ++i) form->pgOption->SetActivePage(form->pgOption->Pages(i));
    form->btnPeriod->Click();
    for (const std::string& p : Problems(*form)) ADD_FAILURE() << "form: " << p;

    bool scheme = false;
    dialogs_->OnNextModal([&](TCustomForm& dialog) {
        scheme = true;
        for (const std::string& p : Problems(dialog)) ADD_FAILURE() << dialog.ClassName() << ": " << p;
    });
    form->btnInsert->Click();
    EXPECT_TRUE(scheme) << "the scheme dialog opens";

    bool recipients = false, portal = false;
    dialogs_->OnNextModal([&](TCustomForm& shown) {
        recipients = true;
        auto& dialog = dynamic_cast<TfrmNotify&>(shown);
        for (const std::string& p : Problems(dialog)) ADD_FAILURE() << dialog.ClassName() << ": " << p;
        dialogs_->OnNextModal([&](TCustomForm& picker) {
            portal = true;
            for (const std::string& p : Problems(picker)) ADD_FAILURE() << picker.ClassName() << ": " << p;
        });
        PickPortalUser(&dialog, {{"P01", "Wang"}});
    });
    if (!form->chkNotify->Checked()) form->chkNotify->Click();
    form->btnNotify->Click();
    EXPECT_TRUE(recipients) << "the recipient dialog opens";
    EXPECT_TRUE(portal) << "the portal user list opens";

    // The waiting window as the design and web report buttons show it.
    auto* waiting = dynamic_cast<TfrmRunningWinC*>(TfrmRunningWinC::StaticClass().Create(form));
    ASSERT_NE(waiting, nullptr);
    waiting->ShowRunning();
    for (const std::string& p : Problems(*waiting)) ADD_FAILURE() << "waiting window: " << p;
    TObject::Free(waiting);

    for (const DialogRecord& r : dialogs_->Records())
        if (r.RecordKind == DialogRecord::Box) ADD_FAILURE() << "a box was shown: " << Utf8(r.Request.Text);
}

INSTANTIATE_TEST_SUITE_P(Interfaces, InterfaceTexts,
                         ::testing::Values(Interface{"936", "936", "936"}, Interface{"950", "950", "950"},
                                           Interface{"437", "936", "936"}),
                         [](const auto& info) { return std::string("CodePage") + info.param.ui; });

}  // namespace
