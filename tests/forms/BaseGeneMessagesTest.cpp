// The message catalogue of the condition form: resolving, filling placeholders, both logs and
// the boxes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fixture/FormFixture.h"
#include "platform/Application.h"
#include "platform/Buttons.h"
#include "platform/ClassRegistry.h"
#include "platform/SystemInfo.h"

using namespace znp;
using namespace znp::test;

namespace {

// Adds two helpers to the FormTest fixture: a form that is set up and shown, and the request of
// the most recent recorded box.
class Messages : public FormTest {
protected:
    // A form set up and shown, so that its controls can take the focus.
    TfrmTestGene* CreateShown() {
        auto* form = CreateForm();
        EXPECT_TRUE(form->Setup(HostParams()));
        form->Show();
        // The recorder is cleared only after Show, so later records hold only the boxes the test
        // itself causes.
        dialogs_->Clear();
        return form;
    }
    // Reads back() of the records, so call it only after a box is known to be recorded.
    const MessageBoxRequest& LastBox() const { return dialogs_->Records().back().Request; }
};

TEST_F(Messages, IdentifiersAreResolvedFilledLoggedAndShownByTheirType) {
    struct Case {
        const char* id;
        const char* catalogueType;
        const char* catalogueNumber;
        const char* catalogueText;
        const char* text;  // logged (and shown when the number is positive)
        bool shown;
        TMsgDlgType kind;
    };
    // Trace of "C;000009;x;y": %1:s takes the second argument y, %0:s takes x, and the plain %s
    // goes on from index 1, giving y. In the D row, %4s pads right-aligned to "  ab", %0:-4s pads
    // left-aligned to "ab  ", and %0:.1s keeps "a". When a placeholder does not fit, the text is
    // the catalogue text, then \r, then each of the ten slots followed by ';'. So "a" plus nine
    // empty slots gives a;;;;;;;;;;.
    const Case cases[] = {
        {"E;000038", "E", "000038", "缺少宿主参数", "缺少宿主参数", true, TMsgDlgType::mtError},
        // Not positive: logged under the number without its first character, not shown.
        {"I;-000004;J0000001", "I", "000004", "作业 %s 已登记", "作业 J0000001 已登记", false, TMsgDlgType::mtInformation},
        {"E;-1", "E", "1", "fixed", "fixed", false, TMsgDlgType::mtError},
        // Ten slots: a placeholder without an argument gets an empty one.
        {"W;000002;A", "W", "000002", "[%s][%s]", "[A][]", true, TMsgDlgType::mtWarning},
        {"C;000009;x;y", "C", "000009", "%1:s-%0:s-%s", "y-x-y", true, TMsgDlgType::mtWarning},
        {"D;000009;ab", "D", "000009", "<%4s|%0:-4s|%0:.1s>", "<  ab|ab  |a>", true, TMsgDlgType::mtWarning},
        {"Q;000009;x", "Q", "000009", "100%% %s", "100% x", true, TMsgDlgType::mtConfirmation},
        {"R;200235", "R", "200235", "stopped", "stopped", true, TMsgDlgType::mtCustom},
        // Placeholders that do not fit the text arguments: the catalogue text and ten raw slots.
        {"E;000013;12", "E", "000013", "第%d行", "第%d行\r12;;;;;;;;;;", true, TMsgDlgType::mtError},
        {"W;000003;a", "W", "000003", "%x %s", "%x %s\ra;;;;;;;;;;", true, TMsgDlgType::mtWarning},
        {"W;000003;a", "W", "000003", "%10:s", "%10:s\ra;;;;;;;;;;", true, TMsgDlgType::mtWarning},
        {"W;000003;a", "W", "000003", "cut %", "cut %\ra;;;;;;;;;;", true, TMsgDlgType::mtWarning},
        {"W;000003;a", "W", "000003", "%*s", "%*s\ra;;;;;;;;;;", true, TMsgDlgType::mtWarning},
        // More than ten fields: the tenth argument keeps the rest.
        {"I;000001;1;2;3;4;5;6;7;8;9;10;11", "I", "000001", "%9:s", "10;11", true, TMsgDlgType::mtInformation},
    };
    // A fresh form, with cleared logs, boxes and call log, so each row is checked against its own
    // identifier only.
    for (const Case& c : cases) {
        auto* form = CreateForm();
        form->Messages.Clear();
        dialogs_->Clear();
        fakes_.Log().Clear();
        fakes_.Manager().SetMessage(c.catalogueType, c.catalogueNumber, c.catalogueText);
        form->ShowMessageId(c.id);
        // Every entry in both logs ends with "; ", so one identifier gives one trailing separator.
        EXPECT_EQ(form->Messages.IdLog(), std::string(c.id) + "; ") << c.id;
        EXPECT_EQ(form->Messages.TextLog(), std::string(c.text) + "; ") << c.id;
        // Only the last GetMessage call is checked. It carries the type and the number as looked
        // up, e.g. 000004 for -000004.
        const RecordedCall* asked = fakes_.Log().Last("Manager", "GetMessage");
        ASSERT_NE(asked, nullptr);
        EXPECT_EQ(asked->Args[0], Variant(std::string(c.catalogueType))) << c.id;
        EXPECT_EQ(asked->Args[1], Variant(std::string(c.catalogueNumber))) << c.id;
        // ASSERT rather than EXPECT, so that a missing box stops the row before LastBox reads an
        // empty record list.
        ASSERT_EQ(dialogs_->Records().size(), c.shown ? 1u : 0u) << c.id;
        if (c.shown) {
            EXPECT_EQ(LastBox().Text, c.text) << c.id;
            EXPECT_EQ(LastBox().Type, c.kind) << c.id;
            EXPECT_EQ(LastBox().Buttons, mbOK) << "every identifier shows OK alone: " << c.id;
        }
    }
}

TEST_F(Messages, TheLogsKeepEveryIdButEachTextOnceAndAnEmptyTextClearsThem) {
    auto* form = CreateForm();
    fakes_.Manager().SetMessage("E", "000037", "必须输入");
    // The same identifier twice: the id log gets both entries, the text log only one, and both
    // boxes are shown.
    form->ShowMessageId("E;000037");
    form->ShowMessageId("E;000037");
    EXPECT_EQ(form->Messages.IdLog(), "E;000037; E;000037; ");
    EXPECT_EQ(form->Messages.TextLog(), "必须输入; ");
    EXPECT_EQ(Boxes().size(), 2u);

    // RecordError logs under E;-1 with the same once-only rule for its text, and never adds a box.
    form->RecordError("socket closed");
    form->RecordError("socket closed");
    EXPECT_EQ(form->Messages.IdLog(), "E;000037; E;000037; E;-1; E;-1; ");
    EXPECT_EQ(form->Messages.TextLog(), "必须输入; socket closed; ");
    EXPECT_EQ(Boxes().size(), 2u) << "recorded errors are not shown";

    // A text of only whitespace empties both logs instead of adding to them.
    form->RecordError(" \t\r\n");
    EXPECT_EQ(form->Messages.IdLog(), "");
    EXPECT_EQ(form->Messages.TextLog(), "");

    // An empty identifier also empties both logs, even right after a new error was recorded, and
    // shows nothing.
    form->RecordError("again");
    form->ShowMessageId("");
    EXPECT_EQ(form->Messages.IdLog(), "");
    EXPECT_EQ(form->Messages.TextLog(), "");
    EXPECT_EQ(Boxes().size(), 2u);
}

TEST_F(Messages, WithoutACatalogueTheFallbackTextNamesTypeAndNumber) {
    auto* form = CreateForm();
    // With an empty Variant as the manager, the text names type and number after a \r and ends
    // with a space.
    form->Host.Manager = Variant();
    EXPECT_EQ(form->GetMessageText("E", "000038"), "Can not Get Message\rType= E, ID= 000038 ");
    form->ShowMessageId("W;000014");
    // ShowMessageId logs that fallback text just as it would a catalogue text.
    EXPECT_EQ(form->Messages.TextLog(), "Can not Get Message\rType= W, ID= 000014 ; ");

    // A catalogue that fails is no better than none.
    form->Host.Manager = CreateOleObject("OstrelWorkCenter.Manager");
    // A manager that raises on GetMessage gives the same fallback instead of passing the failure
    // on.
    fakes_.Manager().FailOn("GetMessage");
    EXPECT_EQ(form->GetMessageText("I", "000003"), "Can not Get Message\rType= I, ID= 000003 ");
}

TEST_F(Messages, WhileCancelHasTheFocusNothingIsShownOrLogged) {
    // A shown form is needed, since SetFocus on btnCancel requires visible controls.
    auto* form = CreateShown();
    // The id log is seeded directly, so the last check proves that it was neither added to nor
    // emptied.
    form->Messages.AddId("W;000002");
    form->btnCancel->SetFocus();
    form->ShowMessageId("E;000005");
    form->RecordError("lost");
    form->ShowMessageId("");
    form->RecordError("");
    EXPECT_EQ(form->Messages.IdLog(), "W;000002; ") << "not even emptied";
    EXPECT_TRUE(Boxes().empty());
    // ShowMessageFmt is not a check: it still shows.
    form->ShowMessageFmt("I", "000005", 0, {""});
    EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(Messages, ShowMessageFmtUsesTheDefaultButtonsOfTheTypeAndLogsNothing) {
    auto* form = CreateForm();
    struct Case {
        const char* type;
        TMsgDlgType kind;
        TMsgDlgButtons buttons;
        TModalResult result;  // the default button's
    };
    // The type letter picks the box kind and its default buttons. With no answer queued, the
    // recorder returns the default button's result: mrYes for D, mrOk for the rest.
    const Case cases[] = {
        {"C", TMsgDlgType::mtWarning, mbOKCancel, mrOk},          {"D", TMsgDlgType::mtWarning, mbYesNoCancel, mrYes},
        {"W", TMsgDlgType::mtWarning, mbOKCancel, mrOk},          {"E", TMsgDlgType::mtError, mbOK, mrOk},
        {"I", TMsgDlgType::mtInformation, mbOK, mrOk},            {"Q", TMsgDlgType::mtConfirmation, mbOKCancel, mrOk},
        {"R", TMsgDlgType::mtCustom, mbOK, mrOk},
    };
    for (const Case& c : cases) {
        dialogs_->Clear();
        fakes_.Manager().SetMessage(c.type, "000002", "%s: %s 应为 %s");
        // The placeholders are filled left to right from the argument list, and 0 as buttons means
        // the type's default.
        EXPECT_EQ(form->ShowMessageFmt(c.type, "000002", 0, {"条件", "3", "2"}), c.result) << c.type;
        EXPECT_EQ(LastBox().Text, "条件: 3 应为 2") << c.type;
        EXPECT_EQ(LastBox().Type, c.kind) << c.type;
        EXPECT_EQ(LastBox().Buttons, c.buttons) << c.type;
    }
    // mrNo is queued for the next box, so the return value shows that the box's answer is passed
    // back.
    dialogs_->AnswerNextBox(mrNo);
    EXPECT_EQ(form->ShowMessageFmt("W", "000002", mbYesNo, {"a"}), mrNo);
    EXPECT_EQ(LastBox().Buttons, mbYesNo) << "named buttons replace the default";
    // The two logs stay empty across every ShowMessageFmt call above.
    EXPECT_EQ(form->Messages.IdLog(), "");
    EXPECT_EQ(form->Messages.TextLog(), "");
}

TEST_F(Messages, TheBoxCarriesTheFormsCaptionTranslatedButtonCaptionsAndTheConvertersFont) {
    auto* form = CreateForm();
    // The caption is set before the box, because the box takes the form's caption at the time it
    // is shown.
    form->SetCaption("叫修单列表[8.7]");
    // The answer is queued so the call returns mrCancel instead of the default button.
    dialogs_->AnswerNextBox(mrCancel);
    EXPECT_EQ(form->ShowDialog("继续?", TMsgDlgType::mtConfirmation, mbYesNoCancel), mrCancel);
    const MessageBoxRequest& box = LastBox();
    EXPECT_EQ(box.Text, "继续?") << "no margin: the box is the form's, not the converter's";
    EXPECT_EQ(box.Caption, "叫修单列表[8.7]");
    // The form's own boxes name every button explicitly, in the order Yes, No, Cancel.
    EXPECT_EQ(box.ButtonCaptions, (std::vector<std::string>{"是(&Y)", "否(&N)", "取消"}));
    // The font name and charset are copied into the request and compared as given.
    EXPECT_EQ(box.FontName, "SimSun");
    EXPECT_EQ(box.FontCharset, 134);

    // An English interface names the buttons in English itself: the platform's own captions
    // are the machine's language, Chinese where an English interface runs on a Chinese machine.
    // The boxes of the code converter (the dialogs' questions) alike.
    SetAnsiCodePage("437");
    auto* english = CreateForm();
    english->ShowDialog("Go on?", TMsgDlgType::mtConfirmation, mbOKCancel);
    EXPECT_EQ(LastBox().ButtonCaptions, (std::vector<std::string>{"OK", "Cancel"}));
    english->ShowMessageBox("Replace it?", TMsgDlgType::mtConfirmation, mbYesNo | mbHelp);
    EXPECT_EQ(LastBox().ButtonCaptions, (std::vector<std::string>{"&Yes", "&No", "&Help"}));
    // This switches back to 936, so the last box runs on a Chinese machine with a Chinese
    // interface.
    SetAnsiCodePage("936");
    form->ShowMessageBox("替换?", TMsgDlgType::mtConfirmation, mbYesNo);
    // An empty ButtonCaptions list leaves the captions to the platform.
    EXPECT_TRUE(LastBox().ButtonCaptions.empty()) << "a Chinese interface keeps the platform's captions";
}

TEST_F(Messages, DuringAPageChangeOnlyErrorBoxesAreShown) {
    auto* form = CreateForm();
    // The flag is set directly, so no real page change takes place.
    form->Navigation.PageChanging = true;
    // A suppressed box returns mrNone and records nothing.
    EXPECT_EQ(form->ShowDialog("warn", TMsgDlgType::mtWarning, mbOKCancel), mrNone);
    form->ShowMessageId("W;000004;x");
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(form->Messages.IdLog(), "W;000004;x; ") << "suppressed boxes are still logged";
    // Error boxes still appear during the change and answer with their default OK.
    EXPECT_EQ(form->ShowDialog("err", TMsgDlgType::mtError, mbOK), mrOk);
    // Boxes() lists the recorded texts, so only "err" reached the recorder.
    EXPECT_EQ(Boxes(), std::vector<std::string>{"err"});
}

TEST_F(Messages, AfterABoxTheActiveControlGetsAButtonUpAndAnErrorReturnsTheFocus) {
    auto* form = CreateShown();
    // Focusing OK and then Cancel leaves OK as the previous control, which an error box returns
    // to.
    form->btnOk->SetFocus();
    form->btnCancel->SetFocus();
    ASSERT_EQ(form->Navigation.PreviousControl, form->btnOk);
    // Pending messages are cleared, so the count below holds only what the box posted.
    Application().ClearMessages();

    form->ShowDialog("note", TMsgDlgType::mtInformation, mbOK);
    // Exactly one message is pending: the button-up posted to the control that was active while
    // the box was up.
    ASSERT_EQ(Application().PendingMessages().size(), 1u);
    EXPECT_EQ(Application().PendingMessages().front().Window, form->btnCancel->Handle());
    EXPECT_EQ(Application().PendingMessages().front().Message.Msg, WM_LBUTTONUP);
    EXPECT_EQ(form->ActiveControl(), form->btnCancel) << "only an error box moves the focus";

    Application().ClearMessages();
    // After an error box the focus goes back to the previous control, btnOk.
    form->ShowDialog("bad", TMsgDlgType::mtError, mbOK);
    EXPECT_EQ(form->ActiveControl(), form->btnOk);
    EXPECT_EQ(Application().PendingMessages().front().Window, form->btnCancel->Handle())
        << "the button-up goes to the control that was active during the box";

    // A previous control that cannot take the focus keeps it where it is.
    form->btnOk->SetEnabled(false);
    form->Navigation.PreviousControl = form->btnOk;
    form->btnCancel->SetFocus();
    // PreviousControl is set again after SetFocus, because moving the focus rewrites it.
    form->Navigation.PreviousControl = form->btnOk;
    form->ShowDialog("bad", TMsgDlgType::mtError, mbOK);
    // The disabled btnOk cannot take the focus, so it stays on btnCancel.
    EXPECT_EQ(form->ActiveControl(), form->btnCancel);
    // This drops the button-up posted by the last box, so it is not left pending.
    Application().ClearMessages();
}

}  // namespace
