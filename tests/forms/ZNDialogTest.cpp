// The small-dialog base: caption from the owner, F2/F3/F4 typed or asked for by message, and
// Enter moving on except in a memo or a grid.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixture/FormFixture.h"
#include "forms/options/ZNDialog.h"
#include "platform/AlignGrid.h"
#include "platform/Application.h"
#include "platform/ClassRegistry.h"
#include "platform/FormReader.h"
#include "platform/StdCtrls.h"

using namespace znp;
using namespace znp::test;

namespace {

// Test dialog that records each F3 and F4 call as "F<n> <key code> <control name or ->", so one
// vector shows both the order of calls and what each received.
class TfrmTestDialog : public TfrmZNDialog {
public:
    // StaticClass below names the class and its parent and makes it creatable, so the form reader
    // can build it from the resource registered under the same class name.
    ZNP_DECLARE_CLASS()
    using TfrmZNDialog::TfrmZNDialog;
    std::vector<std::string> Calls;
    void KeyF3(std::uint16_t key, TControl* control) override {
        Calls.push_back("F3 " + std::to_string(key) + " " + (control ? control->Name() : "-"));
        // Passing on to the base is what moves focus to the control in the F3 case; KeyF4 stops
        // here and only records.
        TfrmZNDialog::KeyF3(key, control);
    }
    void KeyF4(std::uint16_t key, TControl* control) override {
        Calls.push_back("F4 " + std::to_string(key) + " " + (control ? control->Name() : "-"));
    }
};

const ClassInfo& TfrmTestDialog::StaticClass() {
    // The static local is built once, on first call, and every later registration gets the same
    // ClassInfo.
    static const ClassInfo info = [] {
        ClassInfo c("TfrmTestDialog", &TfrmZNDialog::StaticClass());
        c.Creatable<TfrmTestDialog>();
        return c;
    }();
    return info;
}

// Four controls in tab order: two edits that Enter moves between, then a memo and a grid where
// Enter must stay put.
constexpr const char* kDialogForm = R"(inherited frmTestDialog: TfrmTestDialog
  object ed1: TEdit
    TabOrder = 0
  end
  object ed2: TEdit
    TabOrder = 1
  end
  object mm: TMemo
    TabOrder = 2
  end
  object gr: TStringAlignGrid
    TabOrder = 3
  end
end
)";

class ZNDialog : public FormTest {
protected:
    // The class and its resource are registered before the dialog is constructed. The owner's
    // caption is set before Construct, so the dialog can copy it when it is created.
    ZNDialog() {
        RegisterClass(TfrmTestDialog::StaticClass());
        RegisterFormResource("TfrmTestDialog", kDialogForm);
        owner_ = CreateForm<TfrmTestGene>();
        owner_->SetCaption("叫修单列表");
        dialog_ = Construct<TfrmTestDialog>(owner_);
        dialog_->Show();
    }
    ~ZNDialog() override { TObject::Free(dialog_); }

    // Gives null for an unknown name or for a component that is not a TWinControl.
    TWinControl* Control(const char* name) { return dynamic_cast<TWinControl*>(dialog_->FindComponent(name)); }

    TfrmTestGene* owner_ = nullptr;
    TfrmTestDialog* dialog_ = nullptr;
};

TEST_F(ZNDialog, TakesTheOwnersCaption) { EXPECT_EQ(dialog_->Caption(), "叫修单列表"); }

TEST_F(ZNDialog, FunctionKeysAndTheirMessagesReachTheThreeOperations) {
    dialog_->FocusControl(Control("ed2"));
    // With ed2 focused, VK_F3 (114) and VK_F4 (115) should reach the overrides with ed2 as the
    // control.
    dialog_->PressKey(VK_F3);
    dialog_->PressKey(VK_F4);
    // WM_USER + 11 carries the control in LParam and should act as F3 with key 114 on ed1. WM_USER
    // + 12 does the same as F4.
    TMessage message{WM_USER + 11, 0, reinterpret_cast<std::intptr_t>(Control("ed1")), 0};
    dialog_->WndProc(message);
    message.Msg = WM_USER + 12;
    dialog_->WndProc(message);
    EXPECT_EQ(dialog_->Calls, (std::vector<std::string>{"F3 114 ed2", "F4 115 ed2", "F3 114 ed1", "F4 115 ed1"}));
    // By default an operation focuses the control it is given.
    EXPECT_EQ(dialog_->ActiveControl(), Control("ed1"));
    // WM_USER + 10 is the F2 message. It has no override here, so the base handling alone moves
    // focus from ed1 to ed2.
    TMessage f2{WM_USER + 10, 0, reinterpret_cast<std::intptr_t>(Control("ed2")), 0};
    dialog_->WndProc(f2);
    EXPECT_EQ(dialog_->ActiveControl(), Control("ed2"));
}

TEST_F(ZNDialog, EnterMovesOnExceptInAMemoOrAGrid) {
    dialog_->FocusControl(Control("ed1"));
    dialog_->PressKey(VK_RETURN);
    EXPECT_EQ(dialog_->ActiveControl(), Control("ed2"));
    for (const char* name : {"mm", "gr"}) {
        dialog_->FocusControl(Control(name));
        dialog_->PressKey(VK_RETURN);
        EXPECT_EQ(dialog_->ActiveControl(), Control(name)) << name;
    }
}

}  // namespace
