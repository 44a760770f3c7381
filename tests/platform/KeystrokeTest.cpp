// The user's input as a window layer hands it over: a key struck (pressed, then its character
// typed as the system translates it, unless the form took it), a click into an edit, a right
// click that opens a control's pop-up menu.
#include <gtest/gtest.h>

#include "StdCtrlsTestForm.h"
#include "platform/Mask.h"
#include "platform/Menus.h"
#include "platform/Messages.h"
#include "platform/StdButtons.h"
#include "platform/StdCtrls.h"

using namespace znp;
using namespace znp::testing;

namespace {

TEST(Keystroke, TheCharacterOfAKeyIsTypedUnlessTheFormTookTheKey) {
    struct Case {
        const char* what;
        std::uint16_t key;
        TShiftState shift;
        char ch;
        bool defaultButton;  // the form has a default button
        const char* text;    // the edit's text afterwards (it held "abc", caret at the end)
        const char* focused;
        int clicks;          // clicks of the default button
    };
    const Case cases[] = {
        {"Backspace deletes", VK_BACK, 0, '\x08', false, "ab", "ed", 0},
        {"Ctrl+A selects all, typing replaces", 'A', ssCtrl, '\x01', false, "abc", "ed", 0},
        {"Tab moves on and types nothing", VK_TAB, 0, '\t', false, "abc", "other", 0},
        {"Enter clicks the default button and types nothing", VK_RETURN, 0, '\r', true, "abc", "ed", 1},
        {"Enter without a default button reaches the key press", VK_RETURN, 0, '\r', false, "abc", "ed", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShownForm f;
        auto* ed = f.Add<TEdit>("ed");
        auto* other = f.Add<TEdit>("other");
        (void)other;
        auto* ok = f.Add<TButton>("ok");
        ok->TabStop = false;
        ok->Default = c.defaultButton;
        int clicks = 0;
        ok->OnClick = TNotifyEvent(nullptr, "click", [&](TObject*) { ++clicks; });
        char pressed = 0;
        f.form->KeyPreview = true;
        f.form->OnKeyPress = TKeyPressEvent(nullptr, "press", [&](TObject*, char& key) { pressed = key; });
        f.form->FocusControl(ed);
        ed->SetText("abc");
        ed->SetSelStart(3);
        f.form->Keystroke(c.key, c.shift, c.ch);
        EXPECT_EQ(ed->Text(), c.text);
        EXPECT_EQ(f.form->ActiveControl()->Name(), c.focused);
        EXPECT_EQ(clicks, c.clicks);
        if (c.key == 'A') {
            EXPECT_EQ(ed->SelLength(), 3) << "the whole text is selected";
            f.form->TypeChar('x');
            EXPECT_EQ(ed->Text(), "x");
        }
        if (c.key == VK_RETURN && !c.defaultButton) {
            EXPECT_EQ(pressed, '\r') << "the form's Enter rule sees it";
        }
        if (c.key == VK_TAB || c.defaultButton) {
            EXPECT_EQ(pressed, '\0');
        }
    }
}

TEST(Keystroke, AKeyAHandlerTookTypesNothing) {
    ShownForm f;
    auto* ed = f.Add<TEdit>("ed");
    f.form->KeyPreview = true;
    f.form->OnKeyDown = TKeyEvent(nullptr, "down", [](TObject*, std::uint16_t& key, TShiftState) {
        if (key == VK_BACK) key = 0;
    });
    f.form->FocusControl(ed);
    ed->SetText("abc");
    ed->SetSelStart(3);
    f.form->Keystroke(VK_BACK, 0, '\x08');
    EXPECT_EQ(ed->Text(), "abc");
}

TEST(ClickAt, AClickBehindWhatWasTypedInAMaskLandsOnTheNextEmptyPlace) {
    struct Case {
        const char* typed;
        int click;
        int caret;
    };
    const Case cases[] = {
        {"", 10, 0},         // an empty date: its first place
        {"2024", 10, 5},     // behind the year's separator
        {"202402", 3, 3},    // inside what was typed: where the click landed
        {"20240229", 10, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ShownForm f;
        auto* me = f.Add<TMaskEdit>("me");
        me->SetEditMask("9999/99/99;1; ");
        f.form->FocusControl(me);
        me->SetSelStart(0);
        for (const char* p = c.typed; *p; ++p) f.form->TypeChar(*p);
        me->ClickAt(c.click, 0);
        EXPECT_EQ(me->SelStart(), c.caret);
        EXPECT_EQ(me->SelLength(), 0);
    }
    // A selection made with the mouse stays as it was made.
    ShownForm f;
    auto* me = f.Add<TMaskEdit>("me");
    me->SetEditMask("9999/99/99;1; ");
    me->ClickAt(2, 5);
    EXPECT_EQ(me->SelStart(), 2);
    EXPECT_EQ(me->SelLength(), 5);
}

TEST(ContextPopup, ARightClickOpensTheControlsMenuForIt) {
    ShownForm f;
    auto* ed = f.Add<TEdit>("ed");
    auto* plain = f.Add<TEdit>("plain");
    auto* menu = Construct<TPopupMenu>(f.form);
    int popups = 0;
    menu->OnPopup = TNotifyEvent(nullptr, "popup", [&](TObject*) { ++popups; });
    ed->PopupMenu = menu;
    EXPECT_TRUE(ed->ContextPopup(40, 50));
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(menu->PopupComponent, ed);
    EXPECT_EQ(menu->PopupX, 40);
    EXPECT_EQ(menu->PopupY, 50);
    EXPECT_FALSE(plain->ContextPopup(1, 1)) << "no menu of its own";
    menu->AutoPopup = false;
    EXPECT_FALSE(ed->ContextPopup(1, 1));
    menu->AutoPopup = true;
    ed->SetEnabled(false);
    EXPECT_FALSE(ed->ContextPopup(1, 1));
    // The menu freed: the control forgets it.
    TObject::Free(menu);
    EXPECT_EQ(ed->PopupMenu, nullptr);
    EXPECT_EQ(popups, 1);
}

}  // namespace
