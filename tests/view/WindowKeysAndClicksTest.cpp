// The window driven as a person drives it: real key and mouse events sent to the widgets (Qt
// Test), not the model's entry points. Each case compares what the window did with what the
// model does for the same input typed straight, so a key the window drops shows as a difference.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTreeView>
#include <QToolButton>
#include <functional>
#include <string>

#include "controls/ExtPageControl.h"
#include "controls/SelectPnl.h"
#include "platform/Buttons.h"
#include "forms/options/ZnNotify.h"
#include "forms/options/ZnPortalUser.h"
#include "platform/AlignGrid.h"
#include "platform/ClassInfo.h"
#include "platform/ComCtrls.h"
#include "platform/ListView.h"
#include "platform/Mask.h"
#include "platform/Menus.h"
#include "platform/Spin.h"
#include "platform/StdButtons.h"
#include "platform/StdCtrls.h"
#include "platform/Application.h"
#include "view/ViewFixture.h"
#include "platform/ShellVerbs.h"
#include "view/qt/PopupMenus.h"
#include "view/qt/QtDesktop.h"
#include "view/qt/QtDialogs.h"
#include "view/qt/ViewText.h"

using namespace znp;
using namespace znp::test;
using znp::view::ToQt;

namespace {

class WindowKeys : public ViewTest {
protected:
    // The line edit that shows Control, given the focus by a click as the user gives it.
    QLineEdit* ClickInto(TControl* control, Qt::Alignment where = Qt::AlignLeft) {
        QWidget* w = view_->WidgetOf(control);
        auto* line = qobject_cast<QLineEdit*>(w);
        if (!line && w) line = w->findChild<QLineEdit*>();
        if (!line) return nullptr;
        const QPoint at(where == Qt::AlignRight ? line->width() - 3 : 3, line->height() / 2);
        QTest::mouseClick(line, Qt::LeftButton, {}, at);
        return line;
    }
};

// Every editing key, in the kinds of edit the form has; each sequence must leave the text the
// model holds after the plain keys of Same typed straight.
TEST_F(WindowKeys, EditingKeysReachTheEditsAsTyped) {
    struct Step {
        const char* type = nullptr;                  // characters typed
        Qt::Key key = Qt::Key_unknown;               // or one key
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    };
    struct Case {
        const char* what;
        std::function<TCustomEdit*(TfrmKvtr42*)> edit;
        std::vector<Step> steps;
        const char* same;  // the text the steps amount to, typed into the empty edit
    };
    auto orderBegin = [](TfrmKvtr42* f) -> TCustomEdit* { return f->sp01->BeginEdit; };
    auto printDate = [](TfrmKvtr42* f) -> TCustomEdit* { return dynamic_cast<TCustomEdit*>(f->FindComponent("edPrintDate")); };
    auto footerLine = [](TfrmKvtr42* f) -> TCustomEdit* { return dynamic_cast<TCustomEdit*>(f->FindComponent("edNote1")); };
    const Case cases[] = {
        {"Backspace in the masked order number", orderBegin, {{"C0009"}, {nullptr, Qt::Key_Backspace}, {"1"}}, "C0001"},
        {"Backspace in the date mask", printDate, {{"20240228"}, {nullptr, Qt::Key_Backspace}, {"9"}}, "20240229"},
        {"Backspace in a plain edit", footerLine, {{"abc"}, {nullptr, Qt::Key_Backspace}, {"d"}}, "abd"},
        {"Delete at the start of a plain edit", footerLine, {{"xabc"}, {nullptr, Qt::Key_Home}, {nullptr, Qt::Key_Delete}}, "abc"},
        {"Ctrl+A then typing replaces everything", footerLine,
         {{"old"}, {nullptr, Qt::Key_A, Qt::ControlModifier}, {"new"}}, "new"},
        {"Ctrl+A and Backspace clear a masked order number", orderBegin,
         {{"C0009"}, {nullptr, Qt::Key_A, Qt::ControlModifier}, {nullptr, Qt::Key_Backspace}, {"B1"}}, "B1"},
        {"Ctrl+A and Delete clear a date", printDate,
         {{"20240228"}, {nullptr, Qt::Key_A, Qt::ControlModifier}, {nullptr, Qt::Key_Delete}, {"2025"}}, "2025"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TfrmKvtr42* form = OpenWindow();
        TCustomEdit* edit = c.edit(form);
        ASSERT_NE(edit, nullptr);
        // The page of the edit comes forward the way the user brings it: by its tab.
        for (TWinControl* p = edit->Parent(); p; p = p->Parent())
            if (auto* sheet = dynamic_cast<TTabSheet*>(p)) view_->Dispatch([&] { form->pgOption->SetActivePage(sheet); });
        view_->Flush();
        edit->SetText("");
        QLineEdit* line = ClickInto(edit);
        ASSERT_NE(line, nullptr);
        ASSERT_EQ(form->ActiveControl(), edit);
        for (const Step& s : c.steps) {
            if (s.type) QTest::keyClicks(QApplication::focusWidget(), s.type);
            else QTest::keyClick(QApplication::focusWidget(), s.key, s.modifiers);
        }
        const std::string windowText = edit->Text();
        EXPECT_EQ(line->text(), ToQt(dynamic_cast<TMaskEdit*>(edit) ? dynamic_cast<TMaskEdit*>(edit)->EditText() : windowText, "936"))
            << "the window shows the model's text";
        // The same edit typed straight through the model.
        edit->SetText("");
        form->FocusControl(edit);
        edit->SelectAll();
        for (const char* p = c.same; *p; ++p) form->TypeChar(*p);
        EXPECT_EQ(windowText, edit->Text());
        view_.reset();
    }
}

// Enter moves on to the next control; the two ends of the order range are typed one after the
// other with Enter between them.
TEST_F(WindowKeys, EnterMovesToTheNextControl) {
    TfrmKvtr42* form = OpenWindow();
    ASSERT_NE(ClickInto(form->sp01->BeginEdit), nullptr);
    QTest::keyClicks(QApplication::focusWidget(), "C0001");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(form->ActiveControl(), form->sp01->FinalEdit);
    EXPECT_EQ(QApplication::focusWidget(), view_->WidgetOf(form->sp01->FinalEdit)) << "the window's focus followed";
    QTest::keyClicks(QApplication::focusWidget(), "C0050");
    EXPECT_EQ(form->sp01->BeginEdit->Text(), "C0001");
    EXPECT_EQ(form->sp01->FinalEdit->Text(), "C0050");
}

// A click into an empty date edit lands behind the mask's separators; typing must still fill the
// date from its first place.
TEST_F(WindowKeys, AClickIntoAnEmptyDateTypesFromTheStart) {
    TfrmKvtr42* form = OpenWindow();
    view_->Dispatch([&] { form->pgOption->SetActivePage(form->tsOption2); });
    auto* date = dynamic_cast<TMaskEdit*>(form->FindComponent("edPrintDate"));
    ASSERT_NE(date, nullptr);
    date->SetText("");
    QLineEdit* line = ClickInto(date, Qt::AlignRight);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(date->SelStart(), 0);
    QTest::keyClicks(line, "20240229");
    EXPECT_EQ(line->text(), QStringLiteral("2024/02/29"));
}

// A spin edit whose range goes below zero takes a typed minus sign: the click that enters it
// keeps the number selected, so "-5" replaces it.
TEST(WindowSpinEdit, AMinusSignTypedIntoANegativeRange) {
    auto* form = Construct<TForm>(nullptr);
    form->SetBounds(0, 0, 200, 80);
    form->KeyPreview = true;
    auto* spin = Construct<TSpinEdit>(form);
    spin->SetParent(form);
    spin->SetBounds(10, 10, 60, 21);
    spin->MinValue = -99;
    spin->MaxValue = 99;
    spin->SetValue(0);
    auto* other = Construct<TEdit>(form);
    other->SetParent(form);
    other->SetBounds(10, 40, 60, 21);
    {
        view::FormView view(*form);
        form->Show();
        view.Flush();
        QApplication::setActiveWindow(view.Window());
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.Window()));
        form->FocusControl(other);
        view.Flush();
        auto* line = view.WidgetOf(spin)->findChild<QLineEdit*>();
        ASSERT_NE(line, nullptr);
        QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(line->width() - 2, line->height() / 2));
        ASSERT_EQ(form->ActiveControl(), spin);
        QTest::keyClicks(line, "-5");
        EXPECT_EQ(spin->Text(), "-5");
        // A second click puts the caret where it lands, as in any edit.
        QTest::mouseClick(line, Qt::LeftButton, {}, QPoint(1, line->height() / 2));
        EXPECT_EQ(spin->SelStart(), 0);
        EXPECT_EQ(spin->SelLength(), 0);
    }
    TObject::Free(form);
}

// --- Clicks ------------------------------------------------------------------------------------

class WindowClicks : public ViewTest {};

// With "周期性" down the model disables the direct query and the two report buttons: the window
// draws them disabled, its caption in grey, not in the black of an enabled button.
TEST_F(WindowClicks, DisabledButtonsLookDisabled) {
    TfrmKvtr42* form = OpenWindow();
    auto* period = qobject_cast<QToolButton*>(view_->WidgetOf(form->btnPeriod));
    ASSERT_NE(period, nullptr);
    QTest::mouseClick(period, Qt::LeftButton);
    ASSERT_TRUE(form->btnPeriod->Down());
    auto darkest = [](QWidget* w) {
        const QImage image = w->grab().toImage();
        int least = 255 * 3;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // The caption's pixels, not the frame's corners: the middle band only.
                if (x > 4 && x < image.width() - 4 && y > 4 && y < image.height() - 4) least = std::min(least, c.red() + c.green() + c.blue());
            }
        return least;
    };
    for (TControl* c : {static_cast<TControl*>(form->btnQuery), static_cast<TControl*>(form->btnDesign),
                        static_cast<TControl*>(form->btnWebDesign)}) {
        SCOPED_TRACE(c->Name());
        ASSERT_FALSE(c->Enabled()) << "the model disabled it";
        auto* button = qobject_cast<QPushButton*>(view_->WidgetOf(c));
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->isEnabled());
        EXPECT_GT(darkest(button), 3 * 64) << "no caption pixel is near black";
        // A click on it does nothing.
        const size_t boxes = Boxes().size();
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(Boxes().size(), boxes);
    }
    auto* ok = qobject_cast<QPushButton*>(view_->WidgetOf(form->btnOk));
    ASSERT_TRUE(ok->isEnabled());
    EXPECT_LT(darkest(ok), 3 * 64) << "an enabled button's caption is dark";
}

// Right-clicking the scheme list opens its pop-up menu ("开启", "删除") where the mouse is.
TEST_F(WindowClicks, RightClickOnTheSchemeListOpensItsMenu) {
    TfrmKvtr42* form = OpenWindow();
    // The window's menus over the fixture's scripted dialogs (the fixture sets the headless
    // desktop again when it ends).
    struct ViewMenus : TDesktop {
        using TDesktop::TDesktop;
        void PopupShown(TPopupMenu& menu) override { view::ShowPopupMenu(menu); }
    };
    Application().SetDesktop(std::make_shared<ViewMenus>(dialogs_));
    auto* list = qobject_cast<QStackedWidget*>(view_->WidgetOf(form->lstCondition));
    ASSERT_NE(list, nullptr);
    auto* shown = qobject_cast<QAbstractItemView*>(list->currentWidget());
    ASSERT_NE(shown, nullptr);
    QStringList items;
    QTimer::singleShot(0, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* a : menu->actions()) items << a->text();
            menu->close();
        }
    });
    QWidget* viewport = shown->viewport();
    const QPoint at(10, 10);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &event);
    ASSERT_EQ(items.size(), 2) << items.join(u'|').toStdString();
    EXPECT_TRUE(items[0].startsWith(QString::fromUtf8("开启")));
    EXPECT_TRUE(items[1].startsWith(QString::fromUtf8("删除")));
    EXPECT_EQ(form->muOperation->PopupComponent, form->lstCondition);
}

// The view button cycles the scheme list through its styles, and the window shows each one.
TEST_F(WindowClicks, TheViewButtonChangesTheListsLook) {
    TfrmKvtr42* form = OpenWindow();
    auto* button = qobject_cast<QToolButton*>(view_->WidgetOf(dynamic_cast<TControl*>(form->FindComponent("ToolButton1"))));
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->icon().isNull()) << "a picture, not a cut caption";
    auto* stack = qobject_cast<QStackedWidget*>(view_->WidgetOf(form->lstCondition));
    ASSERT_NE(stack, nullptr);
    struct Step {
        TViewStyle style;
        bool table;
        QListView::ViewMode mode;
    };
    const Step steps[] = {{TViewStyle::vsSmallIcon, false, QListView::ListMode},
                          {TViewStyle::vsList, false, QListView::ListMode},
                          {TViewStyle::vsReport, true, QListView::ListMode},
                          {TViewStyle::vsIcon, false, QListView::IconMode}};
    for (const Step& s : steps) {
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(3, button->height() / 2));
        ASSERT_EQ(form->lstCondition->ViewStyle, s.style);
        auto* list = qobject_cast<QListView*>(stack->currentWidget());
        EXPECT_EQ(list == nullptr || qobject_cast<QTreeView*>(stack->currentWidget()) != nullptr, s.table);
        if (!s.table) {
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->viewMode(), s.mode);
        }
    }
}

// The recipient grid: typing edits the cell under the editor, columns 5-7 offer "Y" and "N",
// the ID column has its lookup button.
TEST_F(WindowClicks, TheRecipientGridsEditors) {
    TfrmKvtr42* form = OpenWindow();
    auto* dialog = dynamic_cast<TfrmNotify*>(FindClass("TfrmNotify")->Create(form));
    ASSERT_NE(dialog, nullptr);
    dialog->LoadRecipients("");
    view::FormView view(*dialog);
    dialog->Show();
    view.Flush();
    QApplication::setActiveWindow(view.Window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.Window()));
    TStringAlignGrid* grid = dialog->grReceive;
    auto* table = qobject_cast<QTableWidget*>(view.WidgetOf(grid));
    ASSERT_NE(table, nullptr);
    auto cellCentre = [&](int row, int col) { return table->visualRect(table->model()->index(row, col)).center(); };

    // A name typed into column 1.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cellCentre(1, 1));
    ASSERT_EQ(grid->Col(), 1);
    ASSERT_EQ(grid->Row(), 1);
    QTest::keyClicks(QApplication::focusWidget(), "Li Na");
    EXPECT_EQ(grid->Cells(1, 1), "Li Na");
    EXPECT_EQ(table->item(1, 1)->text(), QStringLiteral("Li Na"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    EXPECT_EQ(grid->Cells(1, 1), "Li N");

    // The switches of columns 5 to 7: a drop-down list of "Y" and "N" in the current cell.
    for (int col = 5; col <= 7; ++col) {
        SCOPED_TRACE(col);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cellCentre(1, col));
        auto* combo = qobject_cast<QComboBox*>(table->cellWidget(1, col));
        ASSERT_NE(combo, nullptr);
        ASSERT_EQ(combo->count(), 2);
        EXPECT_EQ(combo->itemText(0), QStringLiteral("Y"));
        EXPECT_EQ(combo->itemText(1), QStringLiteral("N"));
        emit combo->activated(0);
        EXPECT_EQ(grid->Cells(col, 1), "Y");
    }

    // The ID column's lookup button asks the host's user list.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cellCentre(1, 0));
    QWidget* holder = table->cellWidget(1, 0);
    ASSERT_NE(holder, nullptr);
    auto* lookup = holder->findChild<QToolButton*>(QStringLiteral("cellButton"));
    ASSERT_NE(lookup, nullptr);
    fakes_.Log().Clear();
    QTest::mouseClick(lookup, Qt::LeftButton);
    EXPECT_NE(fakes_.Log().Last("F2Window", "F2GetData"), nullptr) << "the lookup of the system users ran";
}

}  // namespace

namespace {

// The portal's user list: its columns as wide as the dialog sets them, and a double click on a
// user picks that user.
TEST_F(WindowClicks, ADoubleClickPicksAPortalUser) {
    TfrmKvtr42* form = OpenWindow();
    bool shown = false;
    dialogs_->OnNextModal([&](TCustomForm& dialog) {
        view::FormView view(dialog);
        view.Flush();
        auto* grid = dynamic_cast<TfrmPortalUser&>(dialog).grUser;
        auto* table = qobject_cast<QTableWidget*>(view.WidgetOf(grid));
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->columnWidth(0), 154);
        EXPECT_EQ(table->columnWidth(1), 143);
        const QPoint second = table->visualRect(table->model()->index(2, 1)).center();
        // A double click: the first click lands on the row, the second one picks.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, second);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, second);
        EXPECT_EQ(dialog.ModalResult, mrOk);
        shown = true;
    });
    const auto picked = PickPortalUser(form, {{"P01", "Ann"}, {"P02", "Bo"}});
    EXPECT_TRUE(shown);
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->Id, "P02");
    EXPECT_EQ(picked->Name, "Bo");
}

}  // namespace

namespace {

// A shell verb the desktop cannot carry out is said in a box over the window, not only logged:
// "web报表" falls back to "open" when no browser object can show the page.
TEST(DesktopVerbs, WhatCannotBeDoneIsSaidInABox) {
    auto dialogs = std::make_shared<view::QtDialogs>("936");
    Application().SetDesktop(std::make_shared<view::QtDesktop>(dialogs, "936"));
    QString shown;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->close();
        }
    });
    poll.start(10);
    EXPECT_FALSE(ShellVerb("properties", "/no/such/folder/Kvtr42C.so"));
    EXPECT_TRUE(shown.contains(QString::fromUtf8("找不到文件"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("/no/such/folder/Kvtr42C.so")));
    Application().SetDesktop(nullptr);
}

}  // namespace
