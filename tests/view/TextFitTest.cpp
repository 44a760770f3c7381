// No text of the window is cut off: for every control shown on every page of the report form
// (in each of its periodic modes) and of every dialog it opens, in the simplified Chinese,
// traditional Chinese and English interfaces, the text as drawn (QFontMetrics of the font the
// window draws it in) is measured against the room the control gives it.
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "fixture/TestPaths.h"
#include "forms/report/Kvtr42CF.h"
#include "platform/Application.h"
#include "controls/BitCheckBox.h"
#include "platform/Buttons.h"
#include "platform/ComCtrls.h"
#include "platform/ClassInfo.h"
#include "platform/DynamicLibrary.h"
#include "platform/Forms.h"
#include "view/ViewFixture.h"
#include "view/qt/TextFit.h"

using namespace znp;
using namespace znp::test;

namespace {

struct Interface {
    const char* name;
    const char* codePage;
    const char* langType;
};

const Interface kInterfaces[] = {
    {"simplified Chinese", "936", "CHS"},
    {"traditional Chinese", "950", "CHT"},
    {"English", "437", "ENG"},
};

class TextFit : public ViewTest {
protected:
    // The interface's settings and language packs in the test's installation.
    void UseInterface(const Interface& i) {
        const std::string folder = installation_->Folder();
        if (settings_.empty()) {
            std::ifstream in(folder + "/TrovaneC.ini");
            settings_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        std::ofstream(folder + "/TrovaneC.ini", std::ios::trunc)
            << settings_ << "\n[Client Components]\nLangType=" << i.langType << "\n[CodePage]\nUICodePage=" << i.codePage << "\n";
        std::filesystem::copy(SourceDir() / "data" / "MultiLanguage", folder + "/MultiLanguage",
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    }

    // Measures the window of Form in its present state.
    void Measure(const view::FormView& view, const std::string& state) {
        for (const view::TextCut& cut : view::FindTextCuts(view)) {
            const std::string key = cut.Form + "." + cut.Control;
            std::ostringstream line;
            line << key << " (" << cut.What << ", " << state << "): \"" << cut.Text.toStdString() << "\" needs " << cut.Needed
                 << " px, has " << cut.Available;
            found_.emplace(key + "|" + cut.What + "|" + cut.Text.toStdString(), line.str());
        }
    }

    std::map<std::string, std::string> found_;
    std::string settings_;
};

TEST_F(TextFit, NoTextIsCutOffInAnyInterface) {
    // The GB/Big5 translator of the Big5 interface.
    const std::vector<std::string> searched = LibrarySearchPath();
    AddLibrarySearchFolder((BuildDir() / "services" / "translator").string());
    struct Restore {
        std::vector<std::string> path;
        ~Restore() { SetLibrarySearchPath(path); }
    } restore{searched};
    for (const Interface& i : kInterfaces) {
        SCOPED_TRACE(i.name);
        found_.clear();
        UseInterface(i);
        const std::string codePage = i.codePage;

        // The report form as the host opens it.
        TfrmKvtr42* form = CreateForm<TfrmKvtr42>();
        ASSERT_TRUE(form->Setup(HostParams()));
        view_ = std::make_unique<view::FormView>(*form, view::ViewOptions{codePage});
        form->Show();
        view_->Flush();
        Measure(*view_, "opened");

        // The dialogs it opens: the scheme dialog ("保存") and the recipients ("完成后通知").
        int dialogs = 0;
        auto measureModal = [&](const char* state) {
            dialogs_->OnNextModal([&, state](TCustomForm& dialog) {
                view::FormView dialogView(dialog, view::ViewOptions{codePage});
                dialogView.Flush();
                Measure(dialogView, state);
                ++dialogs;
                dialog.ModalResult = mrCancel;
            });
        };
        measureModal("scheme dialog");
        view_->UserClick(*form->btnInsert);
        view_->UserClick(*form->chkNotify);
        ASSERT_TRUE(form->btnNotify->Enabled());
        measureModal("recipient dialog");
        view_->UserClick(*form->btnNotify);
        EXPECT_EQ(dialogs, 2) << "both dialogs opened";

        // The periodic page in each of its modes.
        view_->UserClick(*form->btnPeriod);
        ASSERT_TRUE(form->btnPeriod->Down());
        Measure(*view_, "periodic");
        for (const char* mode : {"rdoEveryWeek", "rdoEveryMonth", "rdomonth_2", "rbEveryHour", "rbCycleRang_2", "rbCycleRang_3"}) {
            auto* radio = dynamic_cast<TControl*>(form->FindComponent(mode));
            ASSERT_NE(radio, nullptr) << mode;
            view_->UserClick(*radio);
            Measure(*view_, mode);
        }

        // The dialogs without a road of their own here: the portal's user list and the waiting
        // window.
        for (const char* className : {"TfrmPortalUser", "TfrmRunningWinC"}) {
            const ClassInfo* cls = FindClass(className);
            ASSERT_NE(cls, nullptr) << className;
            auto* dialog = dynamic_cast<TCustomForm*>(cls->Create(form));
            ASSERT_NE(dialog, nullptr);
            {
                view::FormView dialogView(*dialog, view::ViewOptions{codePage});
                dialog->Show();
                dialogView.Flush();
                Measure(dialogView, className);
            }
            TObject::Free(dialog);
        }
        view_.reset();

        std::ostringstream report;
        int failures = 0;
        for (const auto& [key, line] : found_) {
            report << "  " << line << "\n";
            ++failures;
        }
        EXPECT_EQ(failures, 0) << "cut off in the " << i.name << " interface:\n" << report.str();
        form->Close();
        Application().ProcessMessages();
    }
}

}  // namespace
