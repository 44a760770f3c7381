// The dialog service with Qt windows, and controls the view has no adapter for.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QTableWidget>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <string>
#include <vector>

#include "platform/Application.h"
#include "platform/ClassInfo.h"
#include "platform/ComCtrls.h"
#include "platform/Forms.h"
#include "platform/Menus.h"
#include "platform/StdButtons.h"
#include "platform/StdCtrls.h"
#include "platform/SystemLog.h"
#include "view/qt/FormView.h"
#include "view/qt/FormWindows.h"
#include "view/qt/PopupMenus.h"
#include "view/qt/QtDesktop.h"
#include "view/qt/QtDialogs.h"
#include "view/qt/ViewText.h"

using namespace znp;

namespace {

// A windowed control class of no adapter.
class TGizmo : public TWinControl {
public:
    // A windowed control class with no view adapter, so FormView has to stand in a placeholder for
    // it.
    ZNP_DECLARE_CLASS()
    using TWinControl::TWinControl;
};

// The class info is built once, on first call, with TWinControl as parent and a creator for
// TGizmo, so the class system can construct it like any other control.
const ClassInfo& TGizmo::StaticClass() {
    static const ClassInfo info = [] {
        ClassInfo c("TGizmo", &TWinControl::StaticClass());
        c.Creatable<TGizmo>();
        return c;
    }();
    return info;
}

class ScopedLog {
public:
    ScopedLog() {
        // Every system log line goes to Lines while this object lives; the destructor puts the
        // previous handler back, because the handler captures this and must not outlive it.
        previous_ = SetSystemLogHandler([this](const std::string& m) { Lines.push_back(m); });
    }
    ~ScopedLog() { SetSystemLogHandler(previous_); }
    std::vector<std::string> Lines;

private:
    SystemLogHandler previous_;
};

TEST(Placeholders, AControlWithoutAnAdapterIsALabelledPlaceholderAndLogged) {
    ScopedLog log;
    auto* form = Construct<TForm>(nullptr);
    form->SetBounds(0, 0, 300, 200);
    auto* gizmo = Construct<TGizmo>(form);
    gizmo->SetName("gizmo1");
    gizmo->SetParent(form);
    gizmo->SetBounds(10, 20, 100, 40);
    auto* inside = Construct<TButton>(form);
    inside->SetParent(gizmo);
    inside->SetCaption("OK");
    {
        // The view lives in an inner block so it is gone before TObject::Free destroys the form it
        // shows.
        view::FormView view(*form);
        // Only TGizmo lacks an adapter; the button inside it gets a real widget, and exactly one
        // log line names the placeholder's class.
        ASSERT_EQ(view.Placeholders(), std::vector<std::string>{"TGizmo"});
        auto* label = qobject_cast<QLabel*>(view.WidgetOf(gizmo));
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->text().contains("TGizmo"));
        EXPECT_TRUE(label->text().contains("gizmo1"));
        EXPECT_EQ(label->geometry(), QRect(10, 20, 100, 40)) << "placed like the control";
        ASSERT_EQ(log.Lines.size(), 1u);
        EXPECT_NE(log.Lines[0].find("TGizmo"), std::string::npos);
        // What lies inside it is still drawn, and the placeholder follows the model too.
        auto* button = qobject_cast<QPushButton*>(view.WidgetOf(inside));
        ASSERT_NE(button, nullptr);
        // The placeholder is a QLabel naming class and control, so the button inside the control
        // is parented to that label.
        EXPECT_EQ(button->parentWidget(), label);
        gizmo->SetVisible(false);
        EXPECT_TRUE(label->isHidden());
    }
    TObject::Free(form);
}

TEST(QtDialogsBoxes, TheButtonTheUserPressesIsTheAnswer) {
    struct Case {
        TMsgDlgButtons buttons;
        int press;  // index of the button pressed
        TModalResult expected;
        const char* caption;
    };
    const Case cases[] = {
        {mbYesNo, 1, mrNo, "否(&N)"},
        {mbOKCancel, 0, mrOk, "确定"},
        {mbYesNoCancel, 2, mrCancel, "取消"},
    };
    for (const Case& c : cases) {
        // Code page "936" selects the button captions and decodes the request's text for the
        // window.
        view::QtDialogs dialogs("936");
        QString pressed;
        dialogs.OnShown = [&](QWidget& window) {
            auto* box = qobject_cast<QMessageBox*>(&window);
            ASSERT_NE(box, nullptr);
            QList<QAbstractButton*> buttons = box->buttons();
            std::sort(buttons.begin(), buttons.end(),
                      [](QAbstractButton* a, QAbstractButton* b) { return a->x() < b->x(); });
            QAbstractButton* target = nullptr;
            // Picks the button by its caption in that language, accelerator mark included as in
            // "否(&N)", so the case checks caption and result together.
            for (QAbstractButton* b : buttons)
                if (b->text() == QString::fromUtf8(c.caption)) target = b;
            ASSERT_NE(target, nullptr) << c.caption;
            pressed = target->text();
            target->click();
        };
        MessageBoxRequest request;
        request.Text = WideToBytes(u"保存吗?", "936");
        request.Buttons = c.buttons;
        request.Type = TMsgDlgType::mtConfirmation;
        // The answer is the modal result of the button clicked, and Boxes records the request with
        // its text still in code page bytes.
        EXPECT_EQ(dialogs.ShowMessageBox(request), c.expected) << c.caption;
        EXPECT_EQ(pressed, QString::fromUtf8(c.caption));
        ASSERT_EQ(dialogs.Boxes().size(), 1u);
        EXPECT_EQ(dialogs.Boxes()[0].Text, WideToBytes(u"保存吗?", "936"));
    }
}

TEST(QtDialogsBoxes, ButtonCaptionsFollowTheInterfacesLanguage) {
    // ButtonCaption answers in the given code page: 936 gives the simplified caption, 950 the
    // traditional one, and 437 plain English bytes that need no conversion.
    EXPECT_EQ(view::ToQt(view::QtDialogs::ButtonCaption(mbOK, "936"), "936"), QString::fromUtf8("确定"));
    EXPECT_EQ(view::ToQt(view::QtDialogs::ButtonCaption(mbOK, "950"), "950"), QString::fromUtf8("確定"));
    EXPECT_EQ(view::QtDialogs::ButtonCaption(mbCancel, "437"), "Cancel");
}

// A modal form runs in a window of its own until the model has a result.
TEST(QtDialogsModal, AModalFormEndsWithTheResultOfTheButtonPressed) {
    auto dialogs = std::make_shared<view::QtDialogs>("936");
    // The desktop routes the form's ShowModal to these dialogs, which show the form in a modal Qt
    // window and call OnShown once it is up.
    Application().SetDesktop(std::make_shared<TDesktop>(dialogs));
    auto* form = Construct<TForm>(nullptr);
    form->SetBounds(0, 0, 200, 100);
    auto* ok = Construct<TButton>(form);
    ok->SetParent(form);
    ok->SetBounds(10, 10, 80, 25);
    ok->SetCaption(WideToBytes(u"确定", "936"));
    // Clicking the button sets the form's result to mrOk, which ends the modal run; afterwards the
    // form is hidden.
    ok->ModalResult = mrOk;
    bool windowShown = false;
    dialogs->OnShown = [&](QWidget& window) {
        windowShown = window.isVisible() && window.isModal();
        auto* button = window.findChild<QPushButton*>();
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    };
    EXPECT_EQ(form->ShowModal(), mrOk);
    EXPECT_TRUE(windowShown);
    EXPECT_FALSE(form->Visible());
    TObject::Free(form);
    Application().SetDesktop(nullptr);
}

// A form the model shows by itself, like the waiting window with its animation, gets a window
// of its own that goes with the form.
TEST(FormWindows, AFormShownByTheModelGetsAWindowUntilItGoes) {
    // With a QtDesktop a form the model shows gets a window, found again through ViewOfForm;
    // TAnimate has an adapter, so no placeholder appears.
    Application().SetDesktop(std::make_shared<view::QtDesktop>(std::make_shared<view::QtDialogs>("936"), "936"));
    auto* form = Construct<TForm>(nullptr);
    form->SetBounds(0, 0, 158, 51);
    auto* animate = Construct<TAnimate>(form);
    animate->SetParent(form);
    animate->SetBounds(68, 8, 16, 16);
    form->Show();
    view::FormView* view = view::ViewOfForm(form);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->Window()->isVisible());
    EXPECT_NE(view->WidgetOf(animate), nullptr);
    EXPECT_TRUE(view->Placeholders().empty());
    form->Hide();
    form->Show();
    // Hiding and showing again keeps the same view, and freeing the form must leave the view
    // destroyed.
    EXPECT_EQ(view::ViewOfForm(form), view) << "one window per form";
    TObject::Free(form);
    EXPECT_TRUE(view->Destroyed());
    Application().SetDesktop(nullptr);  // windows already open stay until their forms go

    // After the desktop is dropped, showing a form opens no window and ViewOfForm finds nothing.
    auto* later = Construct<TForm>(nullptr);
    later->Show();
    EXPECT_EQ(view::ViewOfForm(later), nullptr) << "headless, nothing opens";
    TObject::Free(later);
}

// A pop-up menu the model opens shows its items as the model has them; the one chosen is clicked
// in the model.
TEST(PopupMenus, TheChosenItemIsClickedInTheModel) {
    Application().SetDesktop(std::make_shared<view::QtDesktop>(std::make_shared<view::QtDialogs>("936"), "936"));
    auto* form = Construct<TForm>(nullptr);
    form->SetBounds(0, 0, 200, 100);
    auto* button = Construct<TButton>(form);
    button->SetParent(form);
    auto* menu = Construct<TPopupMenu>(form);
    std::vector<std::string> clicked;
    const char* names[] = {"miFirst", "miOff", "miThird"};
    for (const char* name : names) {
        auto* item = Construct<TMenuItem>(form);
        item->SetName(name);
        item->Caption = name;
        item->OnClick = TNotifyEvent(&clicked, name, [&clicked, name](TObject*) { clicked.push_back(name); });
        menu->Items()->Add(item);
    }
    // The second item is disabled in the model, so its action must come up disabled too.
    menu->Items()->Items(1)->Enabled = false;
    {
        view::FormView view(*form);
        form->Show();
        QStringList shown;
        std::vector<bool> enabled;
        // The zero-delay timer fires from the event loop that runs while the menu is open, reads
        // the shown actions and triggers the third, which must reach that item's OnClick in the
        // model.
        QTimer::singleShot(0, [&] {
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(popup, nullptr);
            for (QAction* action : popup->actions()) {
                shown << action->text();
                enabled.push_back(action->isEnabled());
            }
            popup->actions().at(2)->trigger();
            popup->close();
        });
        menu->PopupComponent = button;
        view.Dispatch([&] { menu->Popup(10, 10); });
        EXPECT_EQ(shown, (QStringList{"miFirst", "miOff", "miThird"}));
        EXPECT_EQ(enabled, (std::vector<bool>{true, false, true}));
        EXPECT_EQ(clicked, std::vector<std::string>{"miThird"});
    }
    Application().SetDesktop(nullptr);
    TObject::Free(form);
}

// The host's lookup window and date picker as real dialogs.
TEST(QtDialogsHostWindows, TheLookupAnswersTheRowsTheUserPicked) {
    struct Case {
        bool multi;
        std::vector<int> select;  // rows selected before OK; empty: Cancel
        std::vector<int> expected;
    };
    const Case cases[] = {
        {false, {2}, {2}},
        {true, {0, 2}, {0, 2}},
        {false, {}, {}},
    };
    for (const Case& c : cases) {
        view::QtDialogs dialogs("936");
        LookupRequest request;
        request.MultiRow = c.multi;
        // Each row is a code and a name; the name is in code page 936 bytes and must appear
        // decoded in column 1 of the table.
        request.Rows = {{"C01", WideToBytes(u"甲公司", "936")}, {"C02", "B"}, {"C03", "C"}};
        QString shownName;
        dialogs.OnShown = [&](QWidget& window) {
            auto* dialog = qobject_cast<QDialog*>(&window);
            auto* table = window.findChild<QTableWidget*>();
            ASSERT_TRUE(dialog && table);
            ASSERT_EQ(table->rowCount(), 3);
            shownName = table->item(0, 1)->text();
            // An empty selection stands for Cancel: the dialog is rejected and ChooseRows answers
            // no rows.
            if (c.select.empty()) return dialog->reject();
            table->clearSelection();
            for (int row : c.select) table->selectionModel()->select(table->model()->index(row, 0),
                                                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
            dialog->accept();
        };
        EXPECT_EQ(dialogs.ChooseRows(request), c.expected);
        EXPECT_EQ(shownName, QString::fromUtf8("甲公司"));
    }
}

TEST(QtDialogsHostWindows, TheDatePickerOpensOnItsDateAndAnswersThePickedOne) {
    view::QtDialogs dialogs("936");
    QDate opened;
    dialogs.OnShown = [&](QWidget& window) {
        auto* calendar = window.findChild<QCalendarWidget*>();
        ASSERT_NE(calendar, nullptr);
        opened = calendar->selectedDate();
        // Dates go in and out as yyyymmdd: "20240105" opens the calendar on 2024-01-05, and
        // picking 2024-02-29 answers "20240229".
        calendar->setSelectedDate(QDate(2024, 2, 29));
        qobject_cast<QDialog*>(&window)->accept();
    };
    EXPECT_EQ(dialogs.PickDate("20240105"), "20240229");
    EXPECT_EQ(opened, QDate(2024, 1, 5));

    dialogs.OnShown = [](QWidget& window) { qobject_cast<QDialog*>(&window)->reject(); };
    EXPECT_EQ(dialogs.PickDate("20240105"), "") << "cancelled: no date";
}

}  // namespace
