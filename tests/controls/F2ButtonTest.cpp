// TF2Button: binding to an edit, aligning beside it, and the lookup request to the owning form.
#include <gtest/gtest.h>

#include "controls/F2Button.h"
#include "platform/Application.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"

using namespace znp;

namespace {

// A form that records the quick-pick requests it is sent.
class TfrmF2Probe : public TForm {
public:
    using TForm::TForm;
    // The quick-pick message is recorded and answered with 1 without reaching TForm; every other
    // message goes on as usual.
    void WndProc(TMessage& message) override {
        if (message.Msg == WM_USER + 10) {
            Requests.push_back(reinterpret_cast<TControl*>(message.LParam));
            WParams.push_back(message.WParam);
            // Keeping the active control at this moment lets a test see whether the focus had
            // moved to the bound control before the request arrived.
            FocusAtRequest = ActiveControl();
            message.Result = 1;
            return;
        }
        TForm::WndProc(message);
    }
    std::vector<TControl*> Requests;
    std::vector<std::uintptr_t> WParams;
    TWinControl* FocusAtRequest = nullptr;
};

class F2ButtonTest : public ::testing::Test {
protected:
    // Message boxes go to scripted dialogs, so they are recorded instead of shown. The form owns
    // both edits and the button, so freeing it in the destructor frees them all.
    F2ButtonTest() : dialogs_(std::make_shared<ScriptedDialogs>()) {
        Application().SetDesktop(std::make_shared<TDesktop>(dialogs_));
        form_ = Construct<TfrmF2Probe>(nullptr);
        edit_ = MakeEdit(10, 20, 100, 24);
        other_ = MakeEdit(10, 60, 80, 21);
        button_ = MakeButton();
    }
    ~F2ButtonTest() override {
        TObject::Free(form_);
        Application().SetDesktop(nullptr);
    }
    TEdit* MakeEdit(int left, int top, int width, int height) {
        auto* edit = Construct<TEdit>(form_);
        edit->SetParent(form_);
        edit->SetBounds(left, top, width, height);
        return edit;
    }
    TF2Button* MakeButton() {
        auto* button = Construct<TF2Button>(form_);
        button->SetParent(form_);
        // The button starts far from either edit, so any move caused by binding is visible.
        button->SetBounds(300, 300, 23, 23);
        return button;
    }
    static std::vector<int> Bounds(const TControl* c) { return {c->Left(), c->Top(), c->Width(), c->Height()}; }

    std::shared_ptr<ScriptedDialogs> dialogs_;
    TfrmF2Probe* form_;
    TEdit *edit_, *other_;
    TF2Button* button_;
};

TEST_F(F2ButtonTest, ConstructionGivesAFlatLookupButton) {
    EXPECT_TRUE(button_->Flat);
    EXPECT_EQ(8, button_->GlyphIndex());
    EXPECT_FALSE(button_->Glyph()->Empty());
    EXPECT_EQ("", button_->Caption());
    EXPECT_TRUE(button_->AutoAlign());
    EXPECT_EQ(2, button_->Gap());
    EXPECT_EQ(nullptr, button_->F2Control());
}

TEST_F(F2ButtonTest, BindingPutsTheButtonSquareBesideTheControl) {
    button_->SetF2Control(edit_);
    // Bound to the edit at 10,20 of size 100x24: left 10+100+2 = 112, top 20, and both sides take
    // the edit's height 24. After SetGap(5) the left becomes 115.
    EXPECT_EQ((std::vector<int>{112, 20, 24, 24}), Bounds(button_));
    button_->SetGap(5);
    EXPECT_EQ((std::vector<int>{115, 20, 24, 24}), Bounds(button_));
    // The same gap again is no change: the button stays where it was put.
    button_->SetBounds(0, 0, 10, 10);
    button_->SetGap(5);
    EXPECT_EQ((std::vector<int>{0, 0, 10, 10}), Bounds(button_));
    // A later move of the control does not move the button.
    edit_->SetBounds(50, 50, 60, 30);
    EXPECT_EQ((std::vector<int>{0, 0, 10, 10}), Bounds(button_));
    button_->AlignToControl();
    // AlignToControl uses the edit's new bounds 50,50,60x30: left 50+60+5 = 115, top 50, size
    // 30x30.
    EXPECT_EQ((std::vector<int>{115, 50, 30, 30}), Bounds(button_));
}

TEST_F(F2ButtonTest, WithoutAutoAlignTheButtonStaysUntilSwitchedOn) {
    button_->SetAutoAlign(false);
    button_->SetF2Control(edit_);
    EXPECT_EQ((std::vector<int>{300, 300, 23, 23}), Bounds(button_));
    button_->SetGap(4);
    EXPECT_EQ((std::vector<int>{300, 300, 23, 23}), Bounds(button_));
    button_->SetAutoAlign(true);
    // Turning alignment back on places the button at once with the gap 4 set earlier: 10+100+4 =
    // 114.
    EXPECT_EQ((std::vector<int>{114, 20, 24, 24}), Bounds(button_));
}

TEST_F(F2ButtonTest, ASecondButtonForTheSameControlIsRefused) {
    button_->SetF2Control(edit_);
    TF2Button* second = MakeButton();
    // The second button first takes the other edit, at 10+80+2 = 92 and height 21. Its refused
    // attempt on the taken edit shows one OK box and leaves both its control and its bounds
    // unchanged.
    second->SetF2Control(other_);
    second->SetF2Control(edit_);
    EXPECT_EQ(std::vector<std::string>{"不能同时有两个 F2Button 指到同一个 Edit."}, dialogs_->BoxTexts());
    EXPECT_EQ(mbOK, dialogs_->Records()[0].Request.Buttons);
    EXPECT_EQ(other_, second->F2Control());
    EXPECT_EQ((std::vector<int>{92, 60, 21, 21}), Bounds(second));
    // The button that already has the control: nothing changes, nothing is said.
    button_->SetBounds(0, 0, 5, 5);
    // Binding a button again to its own control shows no box and does not realign it.
    button_->SetF2Control(edit_);
    EXPECT_EQ(1u, dialogs_->Records().size());
    EXPECT_EQ((std::vector<int>{0, 0, 5, 5}), Bounds(button_));
    // Unbinding frees the control for another button.
    button_->SetF2Control(nullptr);
    EXPECT_EQ(nullptr, button_->F2Control());
    second->SetF2Control(edit_);
    EXPECT_EQ(edit_, second->F2Control());
    EXPECT_EQ(1u, dialogs_->Records().size());
}

TEST_F(F2ButtonTest, AFreedControlUnbindsTheButton) {
    button_->SetF2Control(edit_);
    // Freeing the bound edit clears the button's reference to it.
    TObject::Free(edit_);
    EXPECT_EQ(nullptr, button_->F2Control());
}

TEST_F(F2ButtonTest, AClickAsksTheOwningFormForTheLookup) {
    std::vector<std::string> order;
    struct Recorder {
        std::vector<std::string>* order;
        TfrmF2Probe* form;
        // The recorder notes how many requests the form had seen when OnClick ran.
        void Click(TObject*) { order->push_back("OnClick:" + std::to_string(form->Requests.size())); }
    } recorder{&order, form_};
    button_->OnClick = TNotifyEvent::Bind(&recorder, "Click", &Recorder::Click);
    button_->SetF2Control(edit_);
    form_->Show();
    // Another control is active, so the recorded focus shows that the click moved the focus to the
    // bound edit.
    form_->SetActiveControl(other_);

    button_->Click();
    // OnClick first; the request was handled before Click returned.
    EXPECT_EQ(std::vector<std::string>{"OnClick:0"}, order);
    ASSERT_EQ(1u, form_->Requests.size());
    EXPECT_EQ(edit_, form_->Requests[0]);
    // The request carries 0 in WParam and the bound control in LParam.
    EXPECT_EQ(0u, form_->WParams[0]);
    EXPECT_EQ(edit_, form_->FocusAtRequest);
}

TEST_F(F2ButtonTest, ControlsThatCannotTakeTheFocusGetNoRequest) {
    int clicks = 0;
    struct Counter {
        int* clicks;
        void Click(TObject*) { ++*clicks; }
    } counter{&clicks};
    button_->OnClick = TNotifyEvent::Bind(&counter, "Click", &Counter::Click);
    form_->Show();

    // Four clicks, each missing one condition for a request: no control, a disabled edit, a hidden
    // edit, and a hidden form. OnClick still runs each time.
    button_->Click();  // no control: only OnClick
    button_->SetF2Control(edit_);
    edit_->SetEnabled(false);
    button_->Click();
    edit_->SetEnabled(true);
    edit_->SetVisible(false);
    button_->Click();
    form_->Hide();
    edit_->SetVisible(true);
    button_->Click();  // the form is not showing

    EXPECT_EQ(4, clicks);
    EXPECT_TRUE(form_->Requests.empty());
}

}  // namespace
