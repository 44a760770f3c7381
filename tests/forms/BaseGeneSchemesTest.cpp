// The scheme pane: listing, saving, opening, deleting and renaming condition schemes on the report
// server (the recording fake), with the list, the data set and the controls kept consistent when
// the server refuses or raises.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Kvtr42C/Protocol.h"
#include "fixture/FormFixture.h"
#include "platform/ListView.h"
#include "platform/Mask.h"
#include "platform/StdCtrls.h"
#include "platform/ExtCtrls.h"
#include "platform/Clock.h"

namespace znp::test {
namespace {

class Schemes : public FormTest {
protected:
    TfrmTestGene* CreateSetUp() {
        auto* form = CreateForm();
        EXPECT_TRUE(form->Setup(HostParams()));
        dialogs_->Clear();
        fakes_.Log().Clear();
        return form;
    }
    void AddScheme(const std::string& name, const std::string& keys = "", const std::string& value = "",
                   const std::string& user = "U01", const std::string& date = "20240105") {
        fakes_.ReportServer().Schemes.push_back({name, user, "KVTR42", keys, value, date});
    }
    static std::vector<std::string> Captions(const TListView& list) {
        std::vector<std::string> captions;
        for (int i = 0; i < list.ItemCount(); ++i) captions.push_back(list.Items(i)->Caption());
        return captions;
    }
    // The texts of the boxes shown, without the blanks a GB system's boxes get at their end.
    std::vector<std::string> Shown() const {
        std::vector<std::string> texts = Boxes();
        for (std::string& t : texts) t.erase(t.find_last_not_of(' ') + 1);
        return texts;
    }
    static TListItem* Select(TfrmBaseGene& form, const std::string& caption) {
        TListItem* item = form.lstCondition->FindCaption(0, caption);
        form.lstCondition->SetSelected(item);
        return item;
    }
};

// Only U01's schemes for program KVTR42 should be listed: the U02 record and the KVTR99 record
// pushed directly are both expected to be left out.
TEST_F(Schemes, TheListShowsThisUsersSchemesOfThisProgramSortedWithTheirDates) {
    AddScheme("周报", "", "", "U01", "20240105");
    AddScheme("A plan", "", "", "U01", "2024-01-05");  // no date text: shown empty, still listed
    AddScheme("other user", "", "", "U02");
    fakes_.ReportServer().Schemes.push_back({"other program", "U01", "KVTR99", "", "", "20240105"});
    auto* form = CreateSetUp();
    ASSERT_TRUE(form->LoadSchemeList());
    // In the sorted order "A plan" comes before the Chinese name, so index 1 is the weekly scheme
    // and index 0 is the one whose date text has dashes.
    ASSERT_EQ(Captions(*form->lstCondition), (std::vector<std::string>{"A plan", "周报"}));
    const TListItem* weekly = form->lstCondition->Items(1);
    EXPECT_EQ(weekly->ImageIndex, 0);
    // The eight-digit date text 20240105 is shown with slashes as 2024/01/05 in the first
    // sub-item, while the dashed date text gives an empty sub-item.
    EXPECT_EQ((*weekly->SubItems())[0], "2024/01/05");
    EXPECT_EQ((*form->lstCondition->Items(0)->SubItems())[0], "");

    // In the report view, the list shows the list style while it is loaded, then the report view.
    form->lstCondition->ViewStyle = TViewStyle::vsReport;
    std::vector<TViewStyle> styleDuringLoad;
    // The replacement LoadTable records the view style at the moment of the call and checks the
    // owner the form sends; it returns an empty Variant, and the load is still expected to
    // succeed.
    fakes_.ReportServer().Method("LoadTable", 1, [&, form](std::vector<Variant>& args) -> Variant {
        styleDuringLoad.push_back(form->lstCondition->ViewStyle);
        const protocol::SchemeOwner owner = protocol::SchemeOwner::FromVariant(args[0]);
        EXPECT_EQ(owner.UserId, "U01");
        EXPECT_EQ(owner.ProgramId, "KVTR42");
        return Variant();
    });
    ASSERT_TRUE(form->LoadSchemeList());
    // Exactly one LoadTable call was made, and the list was in vsList during it; vsReport comes
    // back afterwards.
    EXPECT_EQ(styleDuringLoad, std::vector<TViewStyle>{TViewStyle::vsList});
    EXPECT_EQ(form->lstCondition->ViewStyle, TViewStyle::vsReport);
}

// Showing the form alone builds two columns, right-justifies the first, and fills the list, with
// no explicit LoadSchemeList call.
TEST_F(Schemes, ShowingTheFormBuildsTheColumnsAndLoadsTheList) {
    AddScheme("月报");
    auto* form = CreateSetUp();
    form->Show();
    ASSERT_EQ(form->lstCondition->ColumnCount(), 2);
    EXPECT_EQ(form->lstCondition->Columns(0)->Caption, "方案名称");
    EXPECT_EQ(form->lstCondition->Columns(0)->Alignment, TAlignment::taRightJustify);
    EXPECT_EQ(form->lstCondition->Columns(1)->Caption, "创建时间");
    EXPECT_EQ(Captions(*form->lstCondition), std::vector<std::string>{"月报"});
    // Hiding and showing again runs the same code a second time, and the column count must stay
    // two.
    form->Hide();
    form->Show();
    EXPECT_EQ(form->lstCondition->ColumnCount(), 2) << "rebuilt, not added to";
}

TEST_F(Schemes, ALoadThatFailsIsRaisedWithItsTextAndLeavesTheListUsable) {
    AddScheme("月报");
    auto* form = CreateSetUp();
    ASSERT_TRUE(form->LoadSchemeList());
    form->lstCondition->ViewStyle = TViewStyle::vsSmallIcon;

    // A table without the value column is no scheme table.
    Variant table = protocol::SchemeTable{{{"x", "U01", "KVTR42", "k", "v", "20240101"}}}.ToVariant();
    // Overwriting element (0, 4) of the encoded table makes it unreadable as a scheme table; the
    // raised text is expected to name VCONDITION.
    table.At(0, 4) = "OTHER";
    fakes_.ReportServer().TableAnswer = table;
    try {
        form->LoadSchemeList();
        ADD_FAILURE() << "a table of the wrong shape was read";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("VCONDITION"), std::string::npos) << e.what();
    }
    // The failed read leaves the view style the user set, so the list style used during loading is
    // undone on the error path as well.
    EXPECT_EQ(form->lstCondition->ViewStyle, TViewStyle::vsSmallIcon);

    // Clearing TableAnswer makes the fake answer from its own scheme list again; FailOn then makes
    // LoadTable raise with the given text.
    fakes_.ReportServer().TableAnswer.reset();
    fakes_.ReportServer().FailOn("LoadTable", "server gone");
    EXPECT_THROW(form->LoadSchemeList(), Exception);
    // Shown, the form reports it instead of failing to show.
    form->Show();
    // The failure text is the last box shown, and Show itself does not raise.
    EXPECT_EQ(Shown().back(), "server gone");

    // After StopFailing the same form loads again and lists the scheme, so the earlier failures
    // leave nothing behind that blocks a later load.
    fakes_.ReportServer().StopFailing("LoadTable");
    EXPECT_TRUE(form->LoadSchemeList());
    EXPECT_EQ(Captions(*form->lstCondition), std::vector<std::string>{"月报"});

    // A form created without Setup has no server to ask, and LoadSchemeList returns false instead
    // of raising.
    auto* noServer = CreateForm();
    EXPECT_FALSE(noServer->LoadSchemeList());
}

TEST_F(Schemes, SavingSendsTheSchemeAndOpeningRestoresIt) {
    // FixedClock pins the current time for the scope of the test, so the creation date sent with
    // the scheme is known in advance.
    FixedClock clock(45413.5);  // 2024/05/01 12:00
    auto* form = CreateSetUp();
    form->lblCondition->SetCaption("before");
    form->edPrintDate->SetText("2024/05/01");
    // Keys are component.property pairs separated by semicolons; the stored value holds one line
    // per key in the same order, each ending in CR LF.
    const std::string keys = "lblCondition.caption;edPrintDate.text";
    ASSERT_TRUE(form->SaveScheme(keys, "月报", false));
    const RecordedCall* call = fakes_.Log().Last("ReportServer", "InsertConTable");
    ASSERT_NE(call, nullptr);
    const protocol::SchemeInsert sent = protocol::SchemeInsert::FromVariant(call->Args[0]);
    EXPECT_EQ(sent.Record.Name, "月报");
    EXPECT_EQ(sent.Record.Creator, "U01");
    EXPECT_EQ(sent.Record.Programme, "KVTR42");
    EXPECT_EQ(sent.Record.CreateDate, "20240501");
    EXPECT_EQ(sent.Record.Keys, keys);
    // The label's caption is stored unchanged, while the date edit's slashed text is stored as
    // eight digits without separators.
    EXPECT_EQ(sent.Record.Value, "before\r\n20240501\r\n");
    // The third argument of SaveScheme, false here, is sent as Overwrite.
    EXPECT_FALSE(sent.Overwrite);

    // A second save of the name is refused by the server: false, nothing shown.
    EXPECT_FALSE(form->SaveScheme(keys, "月报", false));
    EXPECT_TRUE(Shown().empty());
    // With overwrite set to true, the same name is accepted by the server.
    EXPECT_TRUE(form->SaveScheme(keys, "月报", true));

    // The list is reloaded so the saved scheme can be selected, and both controls are changed
    // first so the restore can be seen.
    ASSERT_TRUE(form->LoadSchemeList());
    form->lblCondition->SetCaption("after");
    form->edPrintDate->SetText("");
    ASSERT_NE(Select(*form, "月报"), nullptr);
    // Opening writes each stored line back through its key, and the date's eight digits come back
    // in slashed form.
    form->btnOpenClick(form);
    EXPECT_EQ(form->lblCondition->Caption(), "before");
    EXPECT_EQ(form->edPrintDate->Text(), "2024/05/01");
    EXPECT_TRUE(Shown().empty());
}

TEST_F(Schemes, OpeningASchemeThatCannotBeRestoredStopsThereAndSaysSo) {
    // The second line is no number for an integer property: the restore stops there.
    AddScheme("坏方案", "lblCondition.caption;Panel1.Height;edPrintDate.text", "restored\r\nabc\r\n20240501\r\n");
    auto* form = CreateSetUp();
    ASSERT_TRUE(form->LoadSchemeList());
    // The panel's height is kept so the test can show the bad line changed nothing.
    const int height = form->Panel1->Height();
    ASSERT_NE(Select(*form, "坏方案"), nullptr);
    form->btnOpenClick(form);
    // Lines before the bad one are applied; the bad one and every line after it are not. The
    // caption is restored, the height is unchanged and the date edit never receives the date.
    EXPECT_EQ(form->lblCondition->Caption(), "restored");
    EXPECT_EQ(form->Panel1->Height(), height);
    EXPECT_EQ(form->edPrintDate->Text().find("2024"), std::string::npos);
    // Exactly one dialog reports the failure. Its text is fetched from the Manager by message id,
    // and the id log holds R;200235.
    ASSERT_EQ(dialogs_->Records().size(), 1u);
    EXPECT_NE(fakes_.Log().Count("Manager", "GetMessage"), 0);
    EXPECT_NE(form->Messages.IdLog().find("R;200235"), std::string::npos) << form->Messages.IdLog();

    // Nothing selected: nothing happens.
    form->lstCondition->SetSelected(nullptr);
    // The dialog from the failed open is cleared first, so only a dialog caused by this click
    // could be counted.
    dialogs_->Clear();
    form->btnOpenClick(form);
    EXPECT_TRUE(dialogs_->Records().empty());
}

TEST_F(Schemes, DeleteAsksFirstAndReloadsOnlyAfterTheServerDeleted) {
    AddScheme("月报");
    AddScheme("周报");
    auto* form = CreateSetUp();
    ASSERT_TRUE(form->LoadSchemeList());

    Select(*form, "月报");
    // Answering No to the confirmation leaves the server's list and the call log untouched; the
    // box text is the question followed by the scheme name.
    dialogs_->AnswerNextBox(mrNo);
    form->btnDeleteClick(form);
    EXPECT_EQ(Shown(), std::vector<std::string>{"确实要删除此方案吗？月报"});
    EXPECT_EQ(fakes_.Log().Count("ReportServer", "DeleteConTable"), 0);
    EXPECT_EQ(fakes_.ReportServer().Schemes.size(), 2u);

    // DeleteRefusal makes the fake decline the delete with this reason, and the form shows it as
    // the last box.
    fakes_.ReportServer().DeleteRefusal = "locked by another user";
    dialogs_->AnswerNextBox(mrYes);
    form->btnDeleteClick(form);
    EXPECT_EQ(Shown().back(), "locked by another user");
    EXPECT_EQ(Captions(*form->lstCondition).size(), 2u);
    // CreateSetUp cleared the log, so the single LoadTable is the load asserted above; a refused
    // delete adds no reload.
    EXPECT_EQ(fakes_.Log().Count("ReportServer", "LoadTable"), 1) << "no reload after a refusal";

    // A delete call that raises is a refusal with its reason.
    fakes_.ReportServer().DeleteRefusal.clear();
    fakes_.ReportServer().FailOn("DeleteConTable", "connection lost");
    dialogs_->AnswerNextBox(mrYes);
    form->btnDeleteClick(form);
    EXPECT_EQ(Shown().back(), "connection lost");
    EXPECT_EQ(Captions(*form->lstCondition).size(), 2u);
    EXPECT_EQ(fakes_.Log().Count("ReportServer", "LoadTable"), 1);

    // With both failures removed the delete goes through. The key sent carries the name and the
    // user, and the reload leaves only the other scheme.
    fakes_.ReportServer().StopFailing("DeleteConTable");
    dialogs_->AnswerNextBox(mrYes);
    form->btnDeleteClick(form);
    const protocol::SchemeKey key =
        protocol::SchemeKey::FromVariant(fakes_.Log().Last("ReportServer", "DeleteConTable")->Args[0]);
    EXPECT_EQ(key.Name, "月报");
    EXPECT_EQ(key.UserId, "U01");
    EXPECT_EQ(Captions(*form->lstCondition), std::vector<std::string>{"周报"});
}

TEST_F(Schemes, RenameChecksTheNameBeforeAskingTheServer) {
    AddScheme("月报");
    AddScheme("Week");
    auto* form = CreateSetUp();
    ASSERT_TRUE(form->LoadSchemeList());
    const std::string ten = "一二三四五六七八九十";  // ten double-byte characters: 20 bytes
    // Each case renames from into to by editing the caption; caption is what the item shows
    // afterwards.
    struct Case {
        const char* name;
        std::string from, to;
        std::string box;  // "" when accepted
        std::string caption;
    };
    // The cases run in order on one form and depend on each other. The 20-byte rename turns 月报
    // into ten, and "Week" becomes "week" and then "  week". A blank name, more than 20 bytes, a
    // broken byte sequence and another scheme's name are refused. A change of letter case only and
    // leading blanks are accepted.
    const Case cases[] = {
        {"blank", "月报", "   ", "方案名不可空白!", "月报"},
        {"21 bytes", "月报", ten + "x", "方案名长度不可大于20!", "月报"},
        {"broken character", "月报", "ab\xD4", "方案名含有无效字符!", "月报"},
        {"another scheme's name", "月报", "Week", "此方案名称已经存在！", "月报"},
        {"20 bytes", "月报", ten, "", ten},
        {"letter case only", "Week", "week", "", "week"},
        {"leading blanks kept", "week", "  week", "", "  week"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs_->Clear();
        fakes_.Log().Clear();
        TListItem* item = form->lstCondition->FindCaption(0, c.from);
        ASSERT_NE(item, nullptr);
        // EditCaption passes the new text to the list's edit handling; when the name is refused,
        // the item keeps its old caption.
        form->lstCondition->EditCaption(item, c.to);
        EXPECT_EQ(item->Caption(), c.caption);
        if (c.box.empty()) {
            EXPECT_TRUE(Shown().empty());
            ASSERT_EQ(fakes_.Log().Count("ReportServer", "ChangeConName"), 1);
            const RecordedCall* call = fakes_.Log().Last("ReportServer", "ChangeConName");
            // ChangeConName receives the old key first and the new key second.
            EXPECT_EQ(protocol::SchemeKey::FromVariant(call->Args[0]).Name, c.from);
            EXPECT_EQ(protocol::SchemeKey::FromVariant(call->Args[1]).Name, c.to);
        } else {
            EXPECT_EQ(Shown(), std::vector<std::string>{c.box});
            EXPECT_EQ(fakes_.Log().Count("ReportServer", "ChangeConName"), 0);
        }
    }
    // The data set follows the server: the renamed scheme opens under its new name.
    form->lstCondition->SetSelected(form->lstCondition->FindCaption(0, ten));
    dialogs_->Clear();
    form->btnOpenClick(form);
    // FindKey on name, user and program finds the record under its new name, so the data set was
    // updated together with the server.
    EXPECT_TRUE(form->ClientDataSet1->FindKey({Variant(ten), Variant("U01"), Variant("KVTR42")}));

    // The same name again asks nobody.
    fakes_.Log().Clear();
    form->lstCondition->EditCaption(form->lstCondition->FindCaption(0, ten), ten);
    EXPECT_EQ(fakes_.Log().Count("ReportServer", "ChangeConName"), 0);
}

TEST_F(Schemes, ARenameTheServerRefusesKeepsTheOldNameEverywhere) {
    AddScheme("月报");
    auto* form = CreateSetUp();
    ASSERT_TRUE(form->LoadSchemeList());
    // The first pass refuses through a reason text, the second through a raised call;
    // RenameRefusal is not cleared before the second pass.
    for (bool raises : {false, true}) {
        SCOPED_TRACE(raises);
        dialogs_->Clear();
        if (raises)
            fakes_.ReportServer().FailOn("ChangeConName", "connection lost");
        else
            fakes_.ReportServer().RenameRefusal = "no rights";
        TListItem* item = form->lstCondition->FindCaption(0, "月报");
        form->lstCondition->EditCaption(item, "季报");
        EXPECT_EQ(item->Caption(), "月报");
        // Two boxes are shown in order: a fixed failure text, then the server's reason or the
        // raised text.
        EXPECT_EQ(Shown(), (std::vector<std::string>{"更改方案名失败!", raises ? "connection lost" : "no rights"}));
        // The server's record, the list item and the data set all keep the old name.
        EXPECT_EQ(fakes_.ReportServer().Schemes[0].Name, "月报");
        EXPECT_TRUE(form->ClientDataSet1->FindKey({Variant("月报"), Variant("U01"), Variant("KVTR42")}));
    }
}

}  // namespace
}  // namespace znp::test
