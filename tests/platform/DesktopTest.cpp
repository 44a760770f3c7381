#include "platform/Desktop.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/Application.h"
#include "platform/Forms.h"
#include "platform/Menus.h"
#include "platform/ShellVerbs.h"

using namespace znp;

namespace {

// Without a desktop of its own the process is headless: scripted dialogs (a box answers with its
// default button), no verb carried out, forms and menus shown to nobody.
TEST(Desktop, TheApplicationIsHeadlessUntilADesktopIsSet) {
    const auto previous = Application().SetDesktop(nullptr);
    const auto headless = Application().Desktop();
    ASSERT_TRUE(headless);
    EXPECT_NE(dynamic_cast<ScriptedDialogs*>(&Application().Dialogs()), nullptr);
    EXPECT_FALSE(ShellVerb("open", "/x/a.txt"));
    auto* form = Construct<TForm>(nullptr);
    auto* menu = Construct<TPopupMenu>(form);
    form->Show();
    menu->Popup(3, 4);
    EXPECT_TRUE(form->Visible());
    EXPECT_EQ(menu->PopupX, 3);
    TObject::Free(form);

    auto dialogs = std::make_shared<ScriptedDialogs>();
    auto mine = std::make_shared<TDesktop>(dialogs);
    EXPECT_EQ(Application().SetDesktop(mine), headless) << "setting answers the desktop replaced";
    EXPECT_EQ(&Application().Dialogs(), dialogs.get()) << "the dialogs of the desktop set";
    EXPECT_EQ(Application().SetDesktop(nullptr), mine);
    EXPECT_NE(Application().Desktop(), mine);
    EXPECT_NE(&Application().Dialogs(), dialogs.get()) << "none is a new headless desktop";
    Application().SetDesktop(previous);
}

// A desktop that is replaced while it works (a shell verb that opens a window layer's own desktop,
// a test that ends) stays alive until its call returns.
TEST(Desktop, ADesktopReplacedDuringItsOwnCallLivesUntilTheCallEnds) {
    struct Replacing : TDesktop {
        bool ShellVerb(const std::string&, const std::string&) override {
            Application().SetDesktop(nullptr);
            return !Watch.expired();
        }
        std::weak_ptr<TDesktop> Watch;
    };
    const auto previous = Application().Desktop();
    auto desktop = std::make_shared<Replacing>();
    desktop->Watch = desktop;
    std::weak_ptr<Replacing> watch = desktop;
    Application().SetDesktop(std::move(desktop));
    EXPECT_TRUE(ShellVerb("open", "/x/a.txt"));
    EXPECT_TRUE(watch.expired()) << "and goes once it returned";
    Application().SetDesktop(previous);
}

}  // namespace
