// The completion notification as a user meets it: the check box and its default list, the
// recipient dialog opened from the button (portal settings read through the host, the grid, its
// keys and lookups, confirming and cancelling), and picking a user of a portal web service
// running on loopback.
#include <gtest/gtest.h>

#include <time.h>

#include <functional>
#include <string>
#include <vector>

#include "PortalService.h"
#include "controls/BitCheckBox.h"
#include "fixture/FormFixture.h"
#include "fixture/TestPaths.h"
#include "forms/options/BaseOpt.h"
#include "forms/options/ZnNotify.h"
#include "forms/options/ZnPortalUser.h"
#include "platform/AlignGrid.h"
#include "platform/Application.h"
#include "platform/Buttons.h"
#include "platform/ClassRegistry.h"
#include "platform/DynamicLibrary.h"
#include "platform/FormReader.h"
#include "platform/StdButtons.h"

using namespace znp;
using namespace znp::test;

namespace {

// Smallest creatable option form. It lets the fixture create a TfrmBaseOpt, with its notify check
// box and button, from a one-line resource.
class TfrmNotifyTestOpt : public TfrmBaseOpt {
public:
    ZNP_DECLARE_CLASS()
    using TfrmBaseOpt::TfrmBaseOpt;
};

const ClassInfo& TfrmNotifyTestOpt::StaticClass() {
    static const ClassInfo info = [] {
        ClassInfo c("TfrmNotifyTestOpt", &TfrmBaseOpt::StaticClass());
        c.Creatable<TfrmNotifyTestOpt>();
        return c;
    }();
    return info;
}

// CLOCK_MONOTONIC does not jump when the wall clock is changed, so the difference of two readings
// is a true elapsed time for the time-out test.
double MonotonicSeconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Every stored recipient list except the plain "N" starts with this declaration.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"GB2312\"?>";
// The query texts, trailing space included, are the keys of the fake's QueryAnswers. They must
// equal exactly what the form sends, or no answer is found.
const std::string kStartupQuery = "SELECT MA003 FROM ZNPINTMA WHERE MA001='StartupPortal' ";
const std::string kAddressQuery = "SELECT MA003 FROM ZNPINTMA WHERE MA001='Portal WS' ";
// The leading digit of a type text is the Type attribute stored for a row. System users are saved
// as Type="1" and portal users as Type="5".
const std::string kSystemUser = "1.系统用户";
const std::string kPortalUser = "5.Portal用户";

using Script = std::function<void(TfrmNotify&)>;

class Notify : public FormTest {
protected:
    // The option form must complete Setup. The dialog log and the call log are then cleared, so
    // each test sees only the boxes and calls it causes itself.
    Notify() {
        RegisterClass(TfrmNotifyTestOpt::StaticClass());
        RegisterFormResource("TfrmNotifyTestOpt", "inherited frmKVTR42Notify: TfrmNotifyTestOpt\nend\n");
        AddLibrarySearchFolder((BuildDir() / "services" / "callwebservice").string());
        form_ = CreateForm<TfrmNotifyTestOpt>();
        EXPECT_TRUE(form_->Setup(HostParams()));
        dialogs_->Clear();
        fakes_.Log().Clear();
    }

    // The portal settings the host's database answers ("SimpleSQL").
    void SetPortal(const std::string& startup, const std::string& address) {
        // Each answer is a result set of one row with one column, holding the MA003 value.
        fakes_.Counter().QueryAnswers[kStartupQuery] = Variant::ArrayOf({Variant::ArrayOf({Variant(startup)})});
        fakes_.Counter().QueryAnswers[kAddressQuery] = Variant::ArrayOf({Variant::ArrayOf({Variant(address)})});
    }

    // Ticks the box (when it is not) and presses the button; Script runs in the dialog.
    void OpenDialog(const Script& script) {
        // Click toggles the box, so it is only clicked while unticked. A second OpenDialog
        // therefore never unticks it and disables the button.
        if (!form_->chkNotify->Checked()) form_->chkNotify->Click();
        ASSERT_TRUE(form_->btnNotify->Enabled());
        bool ran = false;
        // The handler is registered before the button is clicked, so the script runs while the
        // dialog is shown modally. ran proves the dialog was actually shown. An ASSERT inside the
        // handler only leaves the handler.
        dialogs_->OnNextModal([&](TCustomForm& shown) {
            auto* dialog = dynamic_cast<TfrmNotify*>(&shown);
            ASSERT_NE(dialog, nullptr) << shown.ClassName();
            ran = true;
            script(*dialog);
        });
        form_->btnNotify->Click();
        EXPECT_TRUE(ran);
    }

    // The rows of the dialog's grid below its header.
    static std::vector<std::vector<std::string>> Rows(const TfrmNotify& dialog) {
        std::vector<std::vector<std::string>> rows;
        // Row 0 holds the eight column headers, so the data rows start at 1.
        for (int r = 1; r < dialog.grReceive->RowCount(); ++r) rows.push_back(dialog.grReceive->Rows(r));
        return rows;
    }

    // Presses a key in the dialog with the grid focused at a cell.
    static void PressOnGrid(TfrmNotify& dialog, int col, int row, std::uint16_t key, TShiftState shift = 0) {
        // Focus goes to the grid first, so the key reaches the grid at the cell moved to.
        dialog.FocusControl(dialog.grReceive);
        dialog.grReceive->MoveTo(col, row);
        dialog.PressKey(key, shift);
    }

    // OK on the option form sends a ReportServer Request; the recipient list is element 12 of its
    // first record. An empty Variant means nothing was sent.
    Variant SentRecipients() {
        form_->btnOk->Click();
        const RecordedCall* sent = fakes_.Log().Last("ReportServer", "Request");
        return sent ? sent->Args[0][0][12] : Variant();
    }

    TfrmNotifyTestOpt* form_ = nullptr;
};

TEST_F(Notify, TheDialogShowsTheDefaultListWithItsHeadersEditorsAndHint) {
    bool checked = false;
    OpenDialog([&](TfrmNotify& dialog) {
        checked = true;
        EXPECT_EQ(dialog.Caption(), "被通知人");
        const std::vector<std::string> headers{"收件人", "姓名", "手机号码", "邮箱地址", "类型", "消息", "短信", "邮件"};
        EXPECT_EQ(dialog.grReceive->Rows(0), headers);
        EXPECT_EQ(dialog.grReceive->ColCount(), 8);
        EXPECT_EQ(dialog.grReceive->FixedCols(), 0);
        EXPECT_EQ(dialog.grReceive->DefaultRowHeight, 18);
        EXPECT_TRUE(dialog.grReceive->Options & goEditing);
        EXPECT_TRUE(dialog.grReceive->Options & goAlwaysShowEditor);
        // The portal is off: the system user is the one type offered, so the default list's
        // portal type does not show.
        EXPECT_EQ(dialog.TypeText, kSystemUser);
        // The stored default has Msg="YNN", and an N shows as a blank cell. Only the first message
        // column reads Y, and the type column is blank.
        EXPECT_EQ(Rows(dialog), (std::vector<std::vector<std::string>>{{"U01", "", "", "", "", "Y", "", ""}}));
        EXPECT_EQ(dialog.grReceive->ColumnEditor(0), TCellEditorKind::ceButton);
        EXPECT_EQ(dialog.grReceive->ColumnEditor(1), TCellEditorKind::ceText);
        EXPECT_EQ(dialog.grReceive->PickList(4), std::vector<std::string>{kSystemUser});
        for (int col : {5, 6, 7}) EXPECT_EQ(dialog.grReceive->PickList(col), (std::vector<std::string>{"Y", "N"}));
        // Only the ID column carries the F2 hint.
        EXPECT_EQ(dialog.grReceive->CellHint(0, 1), "[F2]系统用户开窗");
        EXPECT_EQ(dialog.grReceive->CellHint(1, 1), "");
    });
    EXPECT_TRUE(checked);
    // Closed without OK: the list stays the default one.
    EXPECT_EQ(form_->Notify.NotifyRecipients, kDeclaration + "<Root><R1 ID=\"U01\" Name=\"\" Type=\"5\" Msg=\"YNN\"/></Root>");
}

TEST_F(Notify, TheButtonReadsBothPortalSettingsThroughTheHostEveryTime) {
    SetPortal("Y", "http://127.0.0.1:9/portal");
    OpenDialog([](TfrmNotify& dialog) {
        EXPECT_EQ(dialog.PortalStartup, "Y");
        EXPECT_EQ(dialog.PortalAddress, "http://127.0.0.1:9/portal");
        EXPECT_EQ(dialog.TypeText, kPortalUser);
    });
    std::vector<std::string> queries;
    // Both settings go through GetCounter as "SIMPLESQL" asking for column MA003, the startup
    // query before the address query.
    for (const RecordedCall& call : fakes_.Log().Of("Counter", "GetCounter"))
        if (VarToStr(call.Args[0]) == "SIMPLESQL") {
            queries.push_back(VarToStr(call.Args[1][0]));
            EXPECT_EQ(VarToStr(call.Args[1][1]), "MA003");
        }
    EXPECT_EQ(queries, (std::vector<std::string>{kStartupQuery, kAddressQuery}));

    // No row the next time: the settings keep what they were.
    fakes_.Counter().QueryAnswers.clear();
    OpenDialog([](TfrmNotify& dialog) { EXPECT_EQ(dialog.TypeText, kPortalUser); });
    EXPECT_EQ(form_->Notify.PortalStartup, "Y");
}

TEST_F(Notify, AnEmptiedGridIsSentAsNAndTickingAgainKeepsIt) {
    OpenDialog([](TfrmNotify& dialog) {
        // Clearing the ID of the only row leaves no recipient, and OK stores the plain "N".
        dialog.grReceive->SetCells(0, 1, "");
        dialog.BitBtn1->Click();
    });
    EXPECT_EQ(form_->Notify.NotifyRecipients, "N");
    // Unticking disables the button. Ticking again keeps the "N" instead of bringing back the
    // default, and OK on the form sends that "N".
    form_->chkNotify->Click();
    EXPECT_FALSE(form_->btnNotify->Enabled());
    form_->chkNotify->Click();
    EXPECT_EQ(form_->Notify.NotifyRecipients, "N");
    EXPECT_EQ(SentRecipients(), Variant("N"));
}

TEST_F(Notify, RowsOneAndThreeBecomeR1AndR2AndShowAgain) {
    OpenDialog([](TfrmNotify& dialog) {
        // Down on the last row adds a row each time.
        PressOnGrid(dialog, 0, 1, VK_DOWN);
        dialog.PressKey(VK_DOWN);
        ASSERT_EQ(dialog.grReceive->RowCount(), 4);
        EXPECT_EQ(dialog.grReceive->Row(), 3);
        // The name is meant to come back with &, quotes, < and > escaped in the stored XML, and
        // unescaped in the grid when read again.
        dialog.grReceive->SetCells(1, 1, "A&B \"C\" <D>");
        for (int col = 0; col < 8; ++col) dialog.grReceive->SetCells(col, 3, std::vector<std::string>{
                                                                               "U03", "刘芳", "138", "lf@x.cn", "", "Y", "Y", "N"}[col]);
        dialog.BitBtn1->Click();
    });
    // Empty row 2 is skipped and the rest are numbered without gaps: grid row 1 becomes R1 and row
    // 3 becomes R2. Empty Mob, Mail and Type are left out. Msg keeps up to the last Y or N given:
    // Y from Y,blank,blank and YYN from Y,Y,N.
    EXPECT_EQ(form_->Notify.NotifyRecipients,
              kDeclaration + "<Root><R1 ID=\"U01\" Name=\"A&amp;B &quot;C&quot; &lt;D&gt;\" Msg=\"Y\"/>"
                             "<R2 ID=\"U03\" Name=\"刘芳\" Mob=\"138\" Mail=\"lf@x.cn\" Msg=\"YYN\"/></Root>");
    OpenDialog([](TfrmNotify& dialog) {
        // On reading back, the N of YYN shows as a blank cell again.
        EXPECT_EQ(Rows(dialog), (std::vector<std::vector<std::string>>{{"U01", "A&B \"C\" <D>", "", "", "", "Y", "", ""},
                                                                       {"U03", "刘芳", "138", "lf@x.cn", "", "Y", "Y", ""}}));
    });
    EXPECT_EQ(SentRecipients(), Variant(form_->Notify.NotifyRecipients));
}

TEST_F(Notify, APortalTypeShowsAndStaysOnlyWhileThePortalIsOn) {
    const std::string list = kDeclaration + "<Root><R1 ID=\"P01\" Name=\"Wang\" Type=\"5\" Msg=\"YNY\"/></Root>";
    struct Case {
        std::string startup, address, shown, kept;
    };
    // Type 5 shows only when startup is Y and an address is set. Otherwise the type cell is blank
    // and Type="5" is dropped on OK. Each case resets the stored list first.
    for (const Case& c : {Case{"N", "http://127.0.0.1:9/", "", ""}, Case{"Y", "", "", ""},
                          Case{"Y", "http://127.0.0.1:9/", kPortalUser, " Type=\"5\""}}) {
        SCOPED_TRACE(c.startup + " " + c.address);
        SetPortal(c.startup, c.address);
        form_->Notify.NotifyRecipients = list;
        OpenDialog([&](TfrmNotify& dialog) {
            EXPECT_EQ(dialog.grReceive->Cells(4, 1), c.shown);
            dialog.BitBtn1->Click();
        });
        EXPECT_EQ(form_->Notify.NotifyRecipients,
                  kDeclaration + "<Root><R1 ID=\"P01\" Name=\"Wang\"" + c.kept + " Msg=\"YNY\"/></Root>");
    }
}

TEST_F(Notify, CancellingKeepsTheList) {
    const std::string before = kDeclaration + "<Root><R1 ID=\"U01\" Name=\"\" Type=\"5\" Msg=\"YNN\"/></Root>";
    // The grid is edited and then Cancel (BitBtn2) is pressed. In the next call Escape is used
    // instead. Both leave the stored list as it was.
    OpenDialog([](TfrmNotify& dialog) {
        dialog.grReceive->SetCells(0, 1, "U09");
        dialog.BitBtn2->Click();
    });
    EXPECT_EQ(form_->Notify.NotifyRecipients, before);
    OpenDialog([](TfrmNotify& dialog) {
        dialog.grReceive->SetCells(0, 1, "U09");
        dialog.PressKey(VK_ESCAPE);
    });
    EXPECT_EQ(form_->Notify.NotifyRecipients, before);
}

TEST_F(Notify, CtrlDeleteRemovesTheCurrentRow) {
    form_->Notify.NotifyRecipients =
        kDeclaration + "<Root><R1 ID=\"A\" Name=\"\" Msg=\"\"/><R2 ID=\"B\" Name=\"\" Msg=\"\"/><R3 ID=\"C\" Name=\"\" Msg=\"\"/></Root>";
    OpenDialog([](TfrmNotify& dialog) {
        // Ctrl+Delete on row 2 removes B whatever column is current, so the ID column reads
        // header, A, C.
        PressOnGrid(dialog, 1, 2, VK_DELETE, ssCtrl);
        EXPECT_EQ(dialog.grReceive->Cols(0), (std::vector<std::string>{"收件人", "A", "C"}));
        // Delete without Ctrl is the cell editor's, not a row's.
        dialog.PressKey(VK_DELETE);
        EXPECT_EQ(dialog.grReceive->RowCount(), 3);
        // The last row goes as well; the grid keeps one empty row.
        dialog.PressKey(VK_DELETE, ssCtrl);
        dialog.PressKey(VK_DELETE, ssCtrl);
        // After the last row is deleted the grid keeps one empty row. OK then stores "N", as with
        // an emptied grid.
        EXPECT_EQ(Rows(dialog), (std::vector<std::vector<std::string>>{{"", "", "", "", "", "", "", ""}}));
        dialog.BitBtn1->Click();
    });
    EXPECT_EQ(form_->Notify.NotifyRecipients, "N");
}

TEST_F(Notify, F2PicksASystemUserWhileThePortalIsOff) {
    // The lookup ZNPMA/04 answers ID, name, mobile and mail.
    fakes_.F2Window().Lookups[{"ZNPMA", "04"}] =
        Variant::ArrayOf({Variant("U02"), Variant("刘芳"), Variant("13800000002"), Variant("lf@example.com")});
    OpenDialog([](TfrmNotify& dialog) {
        // Only the ID column has the lookup.
        PressOnGrid(dialog, 1, 1, VK_F2);
        EXPECT_EQ(dialog.grReceive->Cells(1, 1), "");
        PressOnGrid(dialog, 0, 1, VK_F2);
        // The four answered values fill columns 0 to 3 and the type becomes the system user. The
        // existing message flags stay.
        EXPECT_EQ(Rows(dialog), (std::vector<std::vector<std::string>>{
                                    {"U02", "刘芳", "13800000002", "lf@example.com", kSystemUser, "Y", "", ""}}));
        dialog.BitBtn1->Click();
    });
    const RecordedCall* lookup = fakes_.Log().Last("F2Window", "F2GetData");
    ASSERT_NE(lookup, nullptr);
    EXPECT_EQ(VarToStr(lookup->Args[0][0]), "ZNPMA");
    EXPECT_EQ(VarToStr(lookup->Args[0][1]), "04");
    // The lookup's fourth argument is false.
    EXPECT_FALSE(lookup->Args[0][3].AsBoolean());
    EXPECT_EQ(form_->Notify.NotifyRecipients,
              kDeclaration + "<Root><R1 ID=\"U02\" Name=\"刘芳\" Mob=\"13800000002\" Mail=\"lf@example.com\" Type=\"1\" "
                             "Msg=\"Y\"/></Root>");
}

TEST_F(Notify, ALookupWithoutAnswerLeavesTheRow) {
    // No lookup answer is set up here, so even the hand-edited name in column 1 must survive the
    // F2.
    OpenDialog([](TfrmNotify& dialog) {
        dialog.grReceive->SetCells(1, 1, "kept");
        PressOnGrid(dialog, 0, 1, VK_F2);
        EXPECT_EQ(dialog.grReceive->Rows(1), (std::vector<std::string>{"U01", "kept", "", "", "", "Y", "", ""}));
    });
}

// Startup Y without an address counts as the portal being off for the type offered. F2 then
// neither asks the lookup window nor shows a box, and the ID stays.
TEST_F(Notify, PortalOnWithoutAnAddressOffersSystemUsersAndItsLookupDoesNothing) {
    SetPortal("Y", "");
    fakes_.F2Window().Lookups[{"ZNPMA", "04"}] = Variant::ArrayOf({Variant("U02"), Variant("x")});
    OpenDialog([](TfrmNotify& dialog) {
        EXPECT_EQ(dialog.TypeText, kSystemUser);
        PressOnGrid(dialog, 0, 1, VK_F2);
        EXPECT_EQ(dialog.grReceive->Cells(0, 1), "U01");
    });
    EXPECT_EQ(fakes_.Log().Last("F2Window", "F2GetData"), nullptr);
    EXPECT_TRUE(Boxes().empty());
}

// Turns the C++20 char8_t literal into a std::string holding the same UTF-8 bytes.
std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

class NotifyPortal : public Notify {
protected:
    // A portal service with two users, one name in UTF-8, is started. The settings then point the
    // dialog at its address.
    NotifyPortal() : portal_({{"P01", "Wang"}, {"P02", Utf8(u8"赵敏")}}) {
        portal_.Start();
        SetPortal("Y", portal_.Url());
    }
    portal::PortalService portal_;
};

TEST_F(NotifyPortal, TheLookupAsksThePortalAndTakesTheUserChosen) {
    bool listed = false;
    OpenDialog([&](TfrmNotify& dialog) {
        // This handler is registered inside the dialog's script, so it catches the picker that F2
        // opens, not the dialog itself.
        dialogs_->OnNextModal([&](TCustomForm& shown) {
            auto& picker = dynamic_cast<TfrmPortalUser&>(shown);
            listed = true;
            EXPECT_EQ(picker.Caption(), dialog.Caption());
            EXPECT_EQ(picker.grUser->Rows(0), (std::vector<std::string>{"用户编号", "用户名称"}));
            EXPECT_EQ(picker.grUser->Rows(1), (std::vector<std::string>{"P01", "Wang"}));
            // The portal answers in UTF-8; the list shows the form's characters.
            EXPECT_EQ(picker.grUser->Rows(2), (std::vector<std::string>{"P02", "赵敏"}));
            EXPECT_EQ(picker.grUser->ColWidth(0), 154);
            EXPECT_EQ(picker.grUser->ColWidth(1), 143);
            EXPECT_TRUE(picker.grUser->Options & goRowSelect);
            // Enter selects grid row 2 and closes the picker as OK, so P02 is taken.
            picker.grUser->MoveTo(0, 2);
            picker.FocusControl(picker.grUser);
            // Enter in the grid is the OK button's.
            picker.PressKey(VK_RETURN);
        });
        PressOnGrid(dialog, 0, 1, VK_F2);
        // A portal pick fills only the ID and name, and sets the type to the portal user. Mobile
        // and mail stay blank.
        EXPECT_EQ(dialog.grReceive->Rows(1), (std::vector<std::string>{"P02", "赵敏", "", "", kPortalUser, "Y", "", ""}));
        dialog.BitBtn1->Click();
    });
    EXPECT_TRUE(listed);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(form_->Notify.NotifyRecipients, kDeclaration + "<Root><R1 ID=\"P02\" Name=\"赵敏\" Type=\"5\" Msg=\"Y\"/></Root>");
    const std::vector<std::string> requests = portal_.Requests();
    // Exactly one call reaches the portal, for the one F2. Its body is compared byte for byte,
    // spacing included, with the locale zh_CN here.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0],
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Request>   <Access>     <Authentication user=\"U01\" "
              "password=\"\"/>     <Connection application=\"VELMO\" source=\"\"/>     <Organization name=\"C01\"/>"
              "     <Locale language=\"zh_CN\"/>   </Access>   <RequestContent/> </Request>");
}

TEST_F(NotifyPortal, CancellingThePortalListPicksNobody) {
    OpenDialog([&](TfrmNotify& dialog) {
        // Escape closes the picker without a choice, so the row keeps U01.
        dialogs_->OnNextModal([](TCustomForm& shown) { shown.PressKey(VK_ESCAPE); });
        PressOnGrid(dialog, 0, 1, VK_F2);
        EXPECT_EQ(dialog.grReceive->Cells(0, 1), "U01");
    });
}

TEST_F(NotifyPortal, AFailureCodeShowsItsDescriptionAndPicksNobody) {
    // The description holds & and <. The box must show it as written, after the XML is read.
    portal_.SetStatus("7", Utf8(u8"无权限 & <no rights>"));
    bool picker = false;
    OpenDialog([&](TfrmNotify& dialog) {
        dialogs_->OnNextModal([&](TCustomForm&) { picker = true; });
        PressOnGrid(dialog, 0, 1, VK_F2);
        EXPECT_EQ(dialog.grReceive->Cells(0, 1), "U01");
    });
    EXPECT_FALSE(picker);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].find("Call portal webservice error! \n\r无权限 & <no rights>"), std::string::npos) << Boxes()[0];
}

TEST_F(NotifyPortal, APortalThatDoesNotAnswerInTimeGivesAClearErrorAndPicksNobody) {
    // The environment variable sets the library's time-out while the portal delays 3000 ms.
    // Finishing under 2.9 s shows the call gave up before the portal answered.
    ScopedEnv timeout("ZNP_WEBSERVICE_TIMEOUT", "1");
    portal_.SetDelayMs(3000);
    const double started = MonotonicSeconds();
    bool picker = false;
    OpenDialog([&](TfrmNotify& dialog) {
        dialogs_->OnNextModal([&](TCustomForm&) { picker = true; });
        PressOnGrid(dialog, 0, 1, VK_F2);
        EXPECT_EQ(dialog.grReceive->Cells(0, 1), "U01");
    });
    EXPECT_LT(MonotonicSeconds() - started, 2.9) << "the wait is bounded by the library's time-out";
    EXPECT_FALSE(picker);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].rfind("Call portal webservice error! ", 0), 0u) << Boxes()[0];
    EXPECT_NE(Boxes()[0].find("timed out"), std::string::npos) << Boxes()[0];
    EXPECT_NE(Boxes()[0].find("\n\rResult:"), std::string::npos) << Boxes()[0];
}

TEST_F(Notify, AHostDrivenTickSendsTheDefaultList) {
    // The host ticks chkNotify by name. That enables the button, and OK sends the default list
    // without the dialog ever opening.
    ASSERT_TRUE(form_->CheckPassedByName(
        Variant::ArrayOf({Variant::ArrayOf({Variant("chkNotify"), Variant(true)})})));
    EXPECT_TRUE(form_->btnNotify->Enabled());
    EXPECT_EQ(SentRecipients(),
              Variant(kDeclaration + "<Root><R1 ID=\"U01\" Name=\"\" Type=\"5\" Msg=\"YNN\"/></Root>"));
}

}  // namespace
