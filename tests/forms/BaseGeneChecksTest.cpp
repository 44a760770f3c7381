// Field checks of the condition form: date fields (their wrapping, the list merge, the check and
// its message) and required fields (marking, colours, the submitting buttons, emptiness).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forms/BaseGeneChecksFixture.h"
#include "forms/report/Kvtr42CF.h"
#include "platform/Application.h"

using namespace znp;
using namespace znp::test;

namespace {

// Control colours are compared with this value to tell whether a field was marked. Each case also
// checks that the unmarked colour differs from it, so a match can only come from the marking.
constexpr TColor kRequired = 0x00AFFFFF;

// The number of boxes that began with Text.
int BoxesOf(const std::vector<std::string>& boxes, const std::string& text) {
    // rfind with start position 0 can only match at the front, so each box whose text begins with
    // Text adds 1. For example, boxes {"ab1", "xab"} with text "ab" give 1.
    int count = 0;
    for (const std::string& box : boxes) count += box.rfind(text, 0) == 0;
    return count;
}

// Each test gets a fresh fixture, so the class and resource are registered and WantF2Window is
// false.
class DateChecks : public CheckForm {};

// The user types a date into the masked date edit and leaves it with Tab.
TEST_F(DateChecks, ImpossibleAndBoundaryDatesAreCaughtWhenTheFieldIsLeft) {
    struct Case {
        const char* typed;
        bool passes;
    };
    // Every case builds a new form with Shown(), so DateExits and CheckFailed start again from
    // zero. The last case types nothing and leaves only the mask separators, which the check takes
    // as no date rather than a bad one.
    const Case cases[] = {
        {"20240230", false},  // 30 February
        {"17530101", true},   // first date of the calendar
        {"17521231", false},  // before it
        {"99991231", true},
        {"2024", false},      // incomplete: 2024/  /
        {"", true},           // only the separators: no date, no error
    };
    // Gives message E000005 a text, so a failed check shows that text at the start of its box and
    // logs the id.
    fakes_.Manager().SetMessage("E", "000005", "日期不对");
    for (const Case& c : cases) {
        TfrmCheckTest* form = Shown();
        form->edDate()->SetFocus();
        // The mask is checked before typing because it is put on when the field is entered. The
        // typed digits then fill the positions around the separators.
        EXPECT_EQ(form->edDate()->EditMask(), "9999/99/99;1; ") << "entering prepared the date mask";
        Type(form, c.typed);
        form->PressKey(VK_TAB);
        if (c.passes) {
            EXPECT_TRUE(Boxes().empty()) << c.typed;
            EXPECT_EQ(Focus(form), form->edPlain()) << c.typed;
            // On a pass the wrapped OnExit calls edDateExit once, and Tab moves on to edPlain, the
            // next control in tab order.
            EXPECT_EQ(form->DateExits, 1) << "the field's own exit handler ran: " << c.typed;
            EXPECT_FALSE(form->Checks.CheckFailed) << c.typed;
        } else {
            ASSERT_EQ(Boxes().size(), 1u) << c.typed;
            EXPECT_EQ(Boxes()[0].rfind("日期不对", 0), 0u) << c.typed;
            EXPECT_EQ(form->Messages.IdLog(), "E;000005; ") << c.typed;
            EXPECT_EQ(Focus(form), form->edDate()) << "the focus stays in the field: " << c.typed;
            // On a failure focus is sent back to edDate and edDateExit is not called, so DateExits
            // stays 0.
            EXPECT_EQ(form->DateExits, 0) << "a failed check keeps the own handler back: " << c.typed;
            EXPECT_TRUE(form->Checks.CheckFailed) << c.typed;
        }
    }
}

TEST_F(DateChecks, AnImpossibleDateKeepsTheUserOnThePage) {
    TfrmCheckTest* form = Shown();
    // The user opens the system page, types a date that does not exist and tries to go back.
    form->PressKey(VK_TAB, ssCtrl);
    // Ctrl+Tab moves to the next page, tsOption2 of the base level, whose first control
    // edPrintDate takes the focus.
    ASSERT_EQ(form->pgOption->ActivePage(), form->tsOption2);
    ASSERT_EQ(Focus(form), form->edPrintDate) << "entering the page focuses its first control";
    Type(form, "20240230");
    // Ctrl+PageUp asks for the previous page. The date check runs first and refuses the change.
    // PageChanging is expected back at false afterwards, so the refusal does not block a later
    // change.
    form->PressKey(VK_PRIOR, ssCtrl);
    EXPECT_EQ(form->Messages.IdLog(), "E;000005; ");
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(form->pgOption->ActivePage(), form->tsOption2) << "the page change was refused";
    EXPECT_EQ(Focus(form), form->edPrintDate);
    EXPECT_FALSE(form->Navigation.PageChanging);

    // Corrected, the same key changes the page.
    form->edPrintDate->SelectAll();
    // The typed text replaces the selected bad date. Because 2024 is a leap year, 29 February
    // passes.
    Type(form, "20240229");
    // The box from the failed attempt is dropped, so the empty check below judges only the second
    // key press.
    dialogs_->Clear();
    form->PressKey(VK_PRIOR, ssCtrl);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(form->pgOption->ActivePage(), form->tsOption1);
}

TEST_F(DateChecks, BothEndsOfADatePanelAreChecked) {
    TfrmCheckTest* form = Shown();
    TSelectPanel* panel = form->sp05();
    // Showing focuses the first control of the first page: sp05 has TabOrder 0, and its begin edit
    // comes first.
    ASSERT_EQ(Focus(form), panel->BeginEdit) << "the first page starts in the panel";
    EXPECT_EQ(panel->EditMask(), "9999/99/99;1; ");
    // Month 13 in the final edit fails the panel even though the begin edit is empty. Moving the
    // focus to edName runs the panel's exit check.
    panel->FinalEdit->SetText("2023/13/01");
    form->edName()->SetFocus();
    EXPECT_EQ(form->Messages.IdLog(), "E;000005; ");
    EXPECT_EQ(Focus(form), panel->FinalEdit) << "the failed end gets the focus";
    EXPECT_EQ(form->PanelExits, 0);

    // With a valid end, the same move passes and sp05Exit runs once.
    panel->FinalEdit->SetText("2023/12/01");
    form->edName()->SetFocus();
    EXPECT_EQ(Focus(form), form->edName());
    EXPECT_EQ(form->PanelExits, 1);
}

TEST_F(DateChecks, PanelsTakeTheSystemDateLayout) {
    struct Case {
        const char* type;
        const char* separator;
        TDateType dateType;
        const char* sign;
    };
    // The two system parameters are set before Shown, so the new form reads them. Sys001 picks the
    // date type and Sys002 the separator. An empty separator with type 5 gives "/", and type 9
    // gives dt_NoneCare.
    const Case cases[] = {{"3", "-", TDateType::dt_DDMMYYYY, "-"},
                          {"5", "", TDateType::dt_YYYMMDD, "/"},
                          {"9", ".", TDateType::dt_NoneCare, "."}};
    for (const Case& c : cases) {
        fakes_.Counter().SetSysParam("Sys001", c.type);
        fakes_.Counter().SetSysParam("Sys002", c.separator);
        TfrmCheckTest* form = Shown();
        EXPECT_EQ(form->sp05()->ValueType, TValueType::vt_Date) << c.type;
        EXPECT_EQ(form->sp05()->DateType, c.dateType) << c.type;
        EXPECT_EQ(form->sp05()->DateSign, c.sign) << c.type;
        // sp06 is not in the date field list, so it keeps the string value type.
        EXPECT_EQ(form->sp06()->ValueType, TValueType::vt_String) << "not a date field";
    }
}

TEST_F(DateChecks, DateFieldListsMergeByLevel) {
    TfrmCheckTest* form = Shown();
    // The level's list from InitFormParams comes first, and the base level appends edPrintDate
    // after it.
    EXPECT_EQ(form->Checks.DateFields, "sp05,edDate,edPlain,edPrintDate");

    auto* report = CreateForm<TfrmKvtr42>();
    ASSERT_TRUE(report->Setup(HostParams()));
    // The report form's level names its own fields; edPrintDate again comes last.
    EXPECT_EQ(report->Checks.DateFields, "sp02,sp03,edDate,meStartDate,meEndDate,edPrintDate");

    // A list with the print date is a whole new list: the fields it leaves out are unwrapped.
    form->SetDateFields(" edDate , edPrintDate ");
    // Only the blanks around the whole list are trimmed. The blanks around the inner comma stay,
    // so the entries are stored as given.
    EXPECT_EQ(form->Checks.DateFields, "edDate , edPrintDate");
    form->sp05()->BeginEdit->SetFocus();
    // sp05 was left out of the new list. An impossible date in it therefore raises no box, and its
    // own sp05Exit runs.
    form->sp05()->BeginEdit->SetText("2024/02/30");
    form->edName()->SetFocus();
    EXPECT_EQ(form->PanelExits, 1) << "sp05 has its own handler back and is no longer checked";
    EXPECT_TRUE(Boxes().empty());

    // Wrapping the same field again still calls its own handler once, not the wrapper again.
    form->SetDateFields("edDate");
    // A list without edPrintDate is put in front of the current list instead of replacing it, so
    // edDate now appears twice.
    EXPECT_EQ(form->Checks.DateFields, "edDate,edDate , edPrintDate");
    form->edDate()->SetFocus();
    form->edName()->SetFocus();
    // Although edDate is listed twice, leaving it calls edDateExit only once.
    EXPECT_EQ(form->DateExits, 1);
}

TEST_F(DateChecks, ADateFieldOfAnotherKindShowsTheParameterBox) {
    TfrmCheckTest* form = Shown();
    // meNote is a memo, a kind the date check does not accept. The error appears as soon as the
    // memo is entered.
    form->SetDateFields("meNote,edPrintDate");
    form->meNote()->SetFocus();
    ASSERT_EQ(Boxes().size(), 1u);
    // The box names the accepted kinds. Calling DateCheck directly on a label, another kind
    // outside the list, returns false.
    EXPECT_NE(Boxes()[0].find("TSelectPanel, TMaskedit, TEdit"), std::string::npos);
    EXPECT_TRUE(form->Checks.CheckFailed);
    EXPECT_FALSE(form->DateCheck(form->Get<TLabel>("lblNote"), true));
}

TEST_F(DateChecks, APlainEditGetsTheBlankLayoutOnlyWhenEmpty) {
    TfrmCheckTest* form = Shown();
    form->edPlain()->SetFocus();
    // An empty plain edit gets the blank text of the date layout when it is entered.
    EXPECT_EQ(form->edPlain()->Text(), "    /  /  ");
    form->edPlain()->SetText("2024/01/31");
    form->edName()->SetFocus();
    form->edPlain()->SetFocus();
    // Entering a filled edit again leaves its text, so a typed date is not overwritten with
    // blanks.
    EXPECT_EQ(form->edPlain()->Text(), "2024/01/31") << "entering again keeps the date";
}

TEST_F(DateChecks, NothingIsCheckedWhileTheCancelButtonHasTheFocus) {
    TfrmCheckTest* form = Shown();
    form->edDate()->SetText("2024/02/30");
    form->btnCancel->SetFocus();
    // The exit handler is called directly while btnCancel holds the focus. With Cancel focused the
    // check returns without a box, a logged message or CheckFailed.
    form->OnDateFieldExit()(form->edDate());
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(form->Messages.IdLog(), "");
    EXPECT_FALSE(form->Checks.CheckFailed);
    EXPECT_EQ(Focus(form), form->btnCancel);
}

TEST_F(DateChecks, MovingFromABadDateOntoCancelChecksNothing) {
    TfrmCheckTest* form = Shown();
    form->edDate()->SetFocus();
    form->edDate()->SetText("2024/02/30");
    // Here the focus moves the usual way, so the exit event finds Cancel focused, skips the check
    // and leaves the focus on Cancel.
    form->btnCancel->SetFocus();  // the user clicks Cancel while the date is wrong
    EXPECT_TRUE(Boxes().empty());
    EXPECT_FALSE(form->Checks.CheckFailed);
    EXPECT_EQ(Focus(form), form->btnCancel);
}

// --- Required fields ------------------------------------------------------------------------------

class RequiredFields : public CheckForm {};

TEST_F(RequiredFields, ItemFormsDecideWhatIsColouredAndWhatIsChecked) {
    struct Case {
        const char* item;
        bool begin, final, list;
        bool checked;
    };
    // "name;;digit" marks one part: 1 the begin edit, 2 the final edit, 3 the list, 0 all three.
    // None of these digit forms is checked on OK. A non-digit after ";;" marks all parts and
    // checks them. ";N" or ";n" marks all parts without a check. A bare name, with its blanks
    // trimmed, marks all parts and checks them.
    const Case cases[] = {
        {"sp05;;2", false, true, false, false},
        {"sp05;;1", true, false, false, false},
        {"sp05;;3", false, false, true, false},
        {"sp05;;0", true, true, true, false},
        {"sp05;;x", true, true, true, true},  // no number: all parts, and checked
        {"sp05;N", true, true, true, false},
        {"sp05;n", true, true, true, false},
        {" sp05 ", true, true, true, true},
    };
    fakes_.Manager().SetMessage("E", "000037", "必须输入");
    for (const Case& c : cases) {
        TfrmCheckTest* form = Shown();
        // Read before marking, so the test can confirm that the unmarked colour differs from
        // kRequired.
        const TColor plain = form->sp05()->BeginEdit->Color();
        form->SetRequiredFields(c.item);
        EXPECT_EQ(form->sp05()->BeginEdit->Color() == kRequired, c.begin) << c.item;
        EXPECT_EQ(form->sp05()->FinalEdit->Color() == kRequired, c.final) << c.item;
        EXPECT_EQ(form->sp05()->ListView->Color() == kRequired, c.list) << c.item;
        EXPECT_NE(plain, kRequired);

        form->btnOk->Click();
        // A checked empty field stops the OK button's own handler, so OkClicks stays 0, and shows
        // one required-field box and sets CheckFailed. An unchecked field lets the click through.
        EXPECT_EQ(form->OkClicks, c.checked ? 0 : 1) << c.item;
        EXPECT_EQ(BoxesOf(Boxes(), "必须输入"), c.checked ? 1 : 0) << c.item;
        EXPECT_EQ(form->Checks.CheckFailed, c.checked) << c.item;
        if (c.checked) {
            // The focus goes to the begin edit of the empty panel.
            EXPECT_EQ(Focus(form), form->sp05()->BeginEdit) << c.item;
        }
    }
}

TEST_F(RequiredFields, AFieldShowingOnlyItsMaskLiteralsIsEmpty) {
    TfrmCheckTest* form = Shown();
    form->edDate()->SetFocus();  // takes the date mask "9999/99/99;1; "
    form->edName()->SetFocus();
    // After leaving, the field shows only its mask literals, and the required check counts that as
    // empty.
    ASSERT_EQ(form->edDate()->Text(), "    /  /  ");
    form->SetRequiredFields("edDate");
    form->btnOk->Click();
    // The click is refused and the focus goes to the empty field. A full date then lets OkClicks
    // reach 1.
    EXPECT_EQ(form->OkClicks, 0);
    EXPECT_EQ(Focus(form), form->edDate());

    form->edDate()->SetText("2024/05/06");
    form->btnOk->Click();
    EXPECT_EQ(form->OkClicks, 1);
}

TEST_F(RequiredFields, APanelIsEmptyByItsMode) {
    TfrmCheckTest* form = Shown();
    TSelectPanel* panel = form->sp06();  // user choice, list mode
    form->SetRequiredFields("sp06");
    // The other page is made active first, so the test can see the check bring sp06's page
    // forward.
    form->pgOption->SetActivePage(form->tsOption2);
    form->btnOk->Click();
    EXPECT_EQ(form->OkClicks, 0) << "a list without rows is empty";
    EXPECT_EQ(form->pgOption->ActivePage(), form->tsOption1) << "its page was brought forward";
    EXPECT_EQ(Focus(form), panel->ListView);

    // A single list row is enough to fill a list-mode panel.
    panel->AddRow({"A01"});
    form->btnOk->Click();
    EXPECT_EQ(form->OkClicks, 1) << "one row is enough";

    // In range mode a panel stays empty while an end is empty. With only the begin edit filled the
    // click is refused and the focus goes to the begin edit; filling the final edit lets the click
    // through.
    panel->SetUserChoice(true);  // range mode: both ends must hold something
    panel->BeginEdit->SetText("A");
    form->btnOk->Click();
    EXPECT_EQ(form->OkClicks, 1);
    EXPECT_EQ(Focus(form), panel->BeginEdit);
    panel->FinalEdit->SetText("Z");
    form->btnOk->Click();
    EXPECT_EQ(form->OkClicks, 2);
}

TEST_F(RequiredFields, TheScanStopsAtTheFirstEmptyFieldAndSkipsUnknownNames) {
    TfrmCheckTest* form = Shown();
    fakes_.Manager().SetMessage("E", "000037", "必须输入");
    // The unknown name is passed over. The scan stops at edName, so only one box appears and
    // edHour is not reached.
    form->SetRequiredFields("noSuchField,edName,edHour");
    form->btnOk->Click();
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(BoxesOf(Boxes(), "必须输入"), 1) << "one message only";
    EXPECT_EQ(Focus(form), form->edName());
    form->edName()->SetText("x");
    form->btnOk->Click();
    // With edName filled, the scan reaches edHour on the periodic page, activates that page and
    // focuses edHour.
    EXPECT_EQ(form->pgOption->ActivePage(), form->tsPeriodOption());
    EXPECT_EQ(Focus(form), form->edHour());
}

TEST_F(RequiredFields, MarkingAgainPutsTheFirstListsColoursBack) {
    TfrmCheckTest* form = Shown();
    const TColor nameColour = form->edName()->Color();
    const TColor beginColour = form->sp05()->BeginEdit->Color();
    // Setup records control colours by name, with the parts of a panel under "panel.part".
    // Containers such as tab sheets are walked through but not recorded.
    EXPECT_EQ(form->Saved().SavedColours->Values("sp05.edBegin"), std::to_string(beginColour));
    EXPECT_EQ(form->Saved().SavedColours->Values("edName"), std::to_string(nameColour));
    EXPECT_EQ(form->Saved().SavedColours->IndexOfName("tsOption1"), -1) << "containers are walked into, not recorded";

    form->SetRequiredFields("edName,sp05;;1");
    EXPECT_EQ(form->edName()->Color(), kRequired);
    // Each call first restores the colours saved at setup and then marks the new names. edName and
    // sp05's begin edit therefore lose their marking, and only edPlain is marked.
    form->SetRequiredFields("edPlain");
    EXPECT_EQ(form->edName()->Color(), nameColour);
    EXPECT_EQ(form->sp05()->BeginEdit->Color(), beginColour);
    EXPECT_EQ(form->edPlain()->Color(), kRequired);
}

TEST_F(RequiredFields, WrappingAgainStillCallsTheButtonsOwnHandlerOnce) {
    TfrmCheckTest* form = Shown();
    form->SetRequiredFields("edName");
    form->SetRequiredFields("edPlain");
    form->SetRequiredFields("");
    // After three successive wrappings, the OK button's own handler still runs once. Its name is
    // kept under btnOk.OnClick.Code in SavedButtonHandlers.
    form->btnOk->Click();
    EXPECT_EQ(form->OkClicks, 1);
    EXPECT_EQ(form->Saved().SavedButtonHandlers->Values("btnOk.OnClick.Code"), "btnOkClick");
}

TEST_F(RequiredFields, APeriodicRequestWithAnEmptyFieldLeavesPeriodicMode) {
    TfrmCheckTest* form = Shown();
    fakes_.Manager().SetMessage("E", "000037", "必须输入");
    form->SetRequiredFields("edName");
    // The periodic tab is shown first, so the test can see the failed check hide it again.
    form->tsPeriodOption()->SetTabVisible(true);

    form->btnPeriod()->Click();  // down: the check runs before the button's own handler
    EXPECT_EQ(BoxesOf(Boxes(), "必须输入"), 1);
    // A failure while the button goes down releases the button and hides the tab, and
    // btnPeriodClick does not run.
    EXPECT_FALSE(form->btnPeriod()->Down()) << "released";
    EXPECT_FALSE(form->tsPeriodOption()->TabVisible()) << "the periodic tab is hidden again";
    EXPECT_EQ(form->PeriodClicks, 0);

    form->edName()->SetText("x");
    form->btnPeriod()->Click();
    EXPECT_TRUE(form->btnPeriod()->Down());
    EXPECT_EQ(form->PeriodClicks, 1);
    // While the button is down every submitting button checks; releasing it does not.
    form->edName()->SetText("");
    form->btnPeriod()->Click();
    EXPECT_FALSE(form->btnPeriod()->Down());
    // PeriodClicks reaches 2 even though edName is empty again.
    EXPECT_EQ(form->PeriodClicks, 2) << "released without a check";
}

TEST_F(RequiredFields, AnEmptyFieldOnThePeriodicPageKeepsPeriodicMode) {
    TfrmCheckTest* form = Shown();
    fakes_.Manager().SetMessage("E", "000037", "必须输入");
    form->SetRequiredFields("edHour");
    // Here the empty field is on the periodic page itself. The button stays down, that page
    // becomes active and edHour takes the focus.
    form->btnPeriod()->Click();
    EXPECT_EQ(BoxesOf(Boxes(), "必须输入"), 1);
    EXPECT_EQ(form->pgOption->ActivePage(), form->tsPeriodOption());
    EXPECT_TRUE(form->btnPeriod()->Down()) << "the user can fill the field in on that page";
    EXPECT_EQ(Focus(form), form->edHour());
    EXPECT_EQ(form->PeriodClicks, 0);
}

TEST_F(RequiredFields, WithoutAPeriodicButtonOnlyTheCheckDecides) {
    // This form has no btnPeriod, so only the required-field check decides whether OK goes
    // through.
    auto* form = CreateForm();
    ASSERT_TRUE(form->Setup(HostParams()));
    form->Show();
    fakes_.Manager().SetMessage("E", "000037", "必须输入");
    form->SetRequiredFields("edPrintDate");
    form->btnOk->Click();
    EXPECT_EQ(form->OkClicks, 0);
    EXPECT_EQ(BoxesOf(Boxes(), "必须输入"), 1);
    // edPrintDate sits on tsOption2, which is brought forward and stays visible because there is
    // no periodic page to hide.
    EXPECT_EQ(form->pgOption->ActivePage(), form->tsOption2);
    EXPECT_EQ(form->ActiveControl(), form->edPrintDate);
    EXPECT_TRUE(form->tsOption2->TabVisible()) << "no periodic page to hide";

    form->edPrintDate->SetText("2024/03/01");
    form->btnOk->Click();
    EXPECT_EQ(form->OkClicks, 1);
    EXPECT_FALSE(form->Checks.CheckFailed);
}

}  // namespace
