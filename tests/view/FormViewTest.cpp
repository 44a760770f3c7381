// The window of the report form: its widgets follow the model, and what the user does in the
// window reaches the model through the same entry points, so the model's rules hold there.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QElapsedTimer>
#include <cstdio>
#include <functional>
#include <string>

#include "controls/BitCheckBox.h"
#include "controls/ExtPageControl.h"
#include "controls/SelectPnl.h"
#include "platform/Application.h"
#include "platform/Buttons.h"
#include "platform/ComCtrls.h"
#include "platform/ComboBox.h"
#include "platform/Mask.h"
#include "platform/StdCtrls.h"
#include "platform/SystemLog.h"
#include "view/ViewFixture.h"
#include "view/qt/ViewText.h"
#include "view/qt/Widgets.h"

using namespace znp;
using namespace znp::test;
using znp::view::ToQt;

namespace {

// Reads model text as code page 936 bytes into the QString a widget holds, so expectations compare
// like with like against widget texts.
QString Gbk(const std::string& bytes) { return ToQt(bytes, "936"); }

// Visits a control first and then, depth first, every control beneath it; only a TWinControl has
// children, so any other control ends the recursion there.
void ForEachControl(TControl& control, const std::function<void(TControl&)>& visit) {
    visit(control);
    if (auto* w = dynamic_cast<TWinControl*>(&control))
        for (TControl* child : w->ChildControls()) ForEachControl(*child, visit);
}

// --- The window follows the model -------------------------------------------------------------

class WindowFollowsModel : public ViewTest {};

TEST_F(WindowFollowsModel, EveryControlHasAWidgetAtItsBoundsWithItsCaption) {
    TfrmKvtr42* form = OpenWindow();
    EXPECT_TRUE(view_->Placeholders().empty()) << "every class of the report form has an adapter";
    EXPECT_EQ(view_->Window()->size(), QSize(form->Width(), form->Height()));
    EXPECT_EQ(view_->Window()->windowTitle(), Gbk(form->Caption()));
    int checked = 0;
    ForEachControl(*form, [&](TControl& c) {
        // The form itself is the window, already compared above by size and title, so only its
        // descendants are checked here.
        if (&c == form) return;
        view::ControlAdapter* adapter = view_->AdapterOf(&c);
        // An ASSERT inside the lambda returns from the lambda only, so a missing adapter ends the
        // checks for that control and the walk goes on with the next one.
        ASSERT_NE(adapter, nullptr) << c.Name();
        QWidget* w = adapter->Widget();
        ASSERT_NE(w, nullptr) << c.Name();
        // Widgets placed by their parent and tool buttons get no geometry check; every other
        // widget must sit exactly at the model's Left, Top, Width and Height.
        if (!adapter->PlacedByParent() && !dynamic_cast<TToolButton*>(&c)) {
            EXPECT_EQ(w->geometry(), QRect(c.Left(), c.Top(), c.Width(), c.Height())) << c.Name();
            ++checked;
        }
        // Each caption in two forms: raw, with accelerator marks as the model holds them, and
        // stripped, so "Save(&S)" becomes "Save(S)" as the ViewText test shows.
        const QString caption = Gbk(c.Caption());
        const QString plain = Gbk(view::StripAccelerator(c.Caption()));
        const auto* modelLabel = dynamic_cast<TLabel*>(&c);
        if (auto* label = qobject_cast<QLabel*>(w)) {
            // A label shows the stripped caption unless its model turns ShowAccelChar off; then
            // the ampersands are plain text and the raw caption is shown.
            EXPECT_EQ(label->text(), modelLabel && !modelLabel->ShowAccelChar ? caption : plain) << c.Name();
        }
        if (auto* button = qobject_cast<QPushButton*>(w)) {
            EXPECT_EQ(button->text(), caption) << c.Name();
        }
        if (auto* box = qobject_cast<QCheckBox*>(w)) {
            EXPECT_EQ(box->text(), caption) << c.Name();
        }
        if (auto* radio = qobject_cast<QRadioButton*>(w)) {
            EXPECT_EQ(radio->text(), caption) << c.Name();
        }
        // Group frames show the stripped title like labels, while buttons, check boxes and radio
        // buttons above keep the raw caption.
        if (auto* group = dynamic_cast<view::GroupFrame*>(w)) {
            EXPECT_EQ(group->title(), plain) << c.Name();
        }
        // Mask edits are left out because their shown text is not compared with the caption.
        if (auto* edit = qobject_cast<QLineEdit*>(w); edit && !dynamic_cast<TMaskEdit*>(&c)) {
            EXPECT_EQ(edit->text(), caption) << c.Name();
        }
        // WA_ForceDisabled is set only when the widget itself was disabled, unlike isEnabled,
        // which also turns false under a disabled parent; so this compares each widget with its
        // own control's Enabled.
        if (!dynamic_cast<TToolButton*>(&c)) {
            EXPECT_EQ(!w->testAttribute(Qt::WA_ForceDisabled), c.Enabled()) << c.Name();
        }
    });
    // A floor on the number of geometry checks, so the test cannot pass by matching almost no
    // controls.
    EXPECT_GT(checked, 100);

    // Aligned controls fill their parent as the platform lays them out.
    EXPECT_EQ(form->pgOption->Left() + form->pgOption->Width(), form->Width());
    EXPECT_EQ(form->Panel1->Top() + form->Panel1->Height(), form->Height());

    auto* tabs = WidgetOf<QTabWidget>("pgOption");
    ASSERT_NE(tabs, nullptr);
    // One tab per model page; a differing count stops the test before the loop below reads tabs
    // that are not there.
    ASSERT_EQ(tabs->count(), form->pgOption->PageCount());
    // Each tab is found through its page's widget, not by position, so the caption must match
    // whatever the tab order is.
    for (int i = 0; i < form->pgOption->PageCount(); ++i)
        EXPECT_EQ(tabs->tabText(tabs->indexOf(view_->WidgetOf(form->pgOption->Pages(i)))),
                  Gbk(form->pgOption->Pages(i)->Caption()));
    // The selected tab must be the model's active page.
    EXPECT_EQ(tabs->currentWidget(), view_->WidgetOf(form->pgOption->ActivePage()));
}

// Each case changes the model and reads the widget at once, with no event processing or flush
// between, so every change has to reach its widget synchronously.
TEST_F(WindowFollowsModel, ChangesOfTheModelShowAtOnce) {
    TfrmKvtr42* form = OpenWindow();
    struct Case {
        const char* what;
        std::function<void()> change;
        std::function<bool()> shown;
    };
    auto* btnOk = WidgetOf<QPushButton>(form->btnOk);
    auto* chk10 = WidgetOf<QCheckBox>("chk10");
    auto* cbo08 = WidgetOf<QComboBox>("cbo08");
    auto* pages = WidgetOf<QTabWidget>("pgOption");
    auto* chk10Model = dynamic_cast<TBitCheckBox*>(form->FindComponent("chk10"));
    auto* cbo08Model = dynamic_cast<TComboBox*>(form->FindComponent("cbo08"));
    // One assert covers all six lookups, so no case below touches a null pointer.
    ASSERT_TRUE(btnOk && chk10 && cbo08 && pages && chk10Model && cbo08Model);
    const Case cases[] = {
        {"bounds", [&] { form->btnOk->SetBounds(10, 4, 120, 30); },
         [&] { return btnOk->geometry() == QRect(10, 4, 120, 30); }},
        {"caption", [&] { form->btnOk->SetCaption(Gb("提交")); }, [&] { return btnOk->text() == QString::fromUtf8("提交"); }},
        {"disabled", [&] { form->btnOk->SetEnabled(false); }, [&] { return !btnOk->isEnabled(); }},
        {"hidden", [&] { form->btnOk->SetVisible(false); }, [&] { return btnOk->isHidden(); }},
        {"colour", [&] { form->btnOk->SetColor(clYellow); },
         [&] { return btnOk->palette().color(QPalette::Button) == QColor(255, 255, 0); }},
        {"font", [&] { form->btnOk->Font()->SetStyle(fsBold); }, [&] { return btnOk->font().bold(); }},
        {"kit check box", [&] { chk10Model->SetState(TCheckBoxState::cbChecked); },
         [&] { return chk10->checkState() == Qt::Checked; }},
        {"combo items", [&] { cbo08Model->Items()->SetText(Gb("甲\r\n乙\r\n")); },
         [&] { return cbo08->count() == 2 && cbo08->itemText(1) == QString::fromUtf8("乙"); }},
        {"combo choice", [&] { cbo08Model->SetItemIndex(1); }, [&] { return cbo08->currentIndex() == 1; }},
        {"active page", [&] { form->pgOption->SetActivePage(form->tsOption2); },
         [&] { return pages->currentWidget() == view_->WidgetOf(form->tsOption2); }},
        {"page caption", [&] { form->tsOption2->SetCaption(Gb("其他")); },
         [&] { return pages->tabText(pages->indexOf(view_->WidgetOf(form->tsOption2))) == QString::fromUtf8("其他"); }},
    };
    // All cases share one form and run in array order, so later ones act on the state left by
    // earlier ones: the colour and font change a button that is already disabled and hidden.
    for (const Case& c : cases) {
        c.change();
        EXPECT_TRUE(c.shown()) << c.what;
    }
}

// Changes made while the view dispatches a user action are held back and applied once the action
// returns.
TEST_F(WindowFollowsModel, AChangeDuringAUserActionWaitsUntilTheActionIsOver) {
    TfrmKvtr42* form = OpenWindow();
    auto* button = WidgetOf<QPushButton>(form->btnOk);
    const QString before = button->text();
    view_->Dispatch([&] {
        form->btnOk->SetCaption(Gb("稍候"));
        form->btnOk->SetBounds(1, 2, 50, 20);
        EXPECT_EQ(button->text(), before) << "the widget is left alone while the event runs";
        // Dispatching() reports true while the callback runs.
        EXPECT_TRUE(view_->Dispatching());
    });
    // Right after Dispatch returns, both held changes are in the widget, caption and bounds alike,
    // with no Flush called.
    EXPECT_EQ(button->text(), QString::fromUtf8("稍候"));
    EXPECT_EQ(button->geometry(), QRect(1, 2, 50, 20));
}

TEST_F(WindowFollowsModel, AControlFreedWhileItsChangeWaitsIsForgotten) {
    TfrmKvtr42* form = OpenWindow();
    // A label added to the open form at run time; the Flush gives it its widget before the
    // dispatched action starts.
    auto* label = Construct<TLabel>(form);
    label->SetParent(form->tsOption1);
    view_->Flush();
    ASSERT_NE(view_->WidgetOf(label), nullptr) << "a control added later gets its widget";
    // The caption change is held during the dispatch, then the label is freed before the dispatch
    // ends.
    view_->Dispatch([&] {
        label->SetCaption("gone");
        TObject::Free(label);
    });
    // Once the held changes are applied, the view keeps no adapter for the freed label.
    EXPECT_EQ(view_->AdapterOf(label), nullptr);
}

// Building the window of the set-up report form and showing it, as the graphical host does.
TEST_F(WindowFollowsModel, OpeningTheReportFormInAWindowIsQuick) {
    // Setup runs before the clock starts, so only building the view, showing the form and the
    // first event pass are timed.
    form_ = CreateForm<TfrmKvtr42>();
    ASSERT_TRUE(form_->Setup(HostParams()));
    {
        // Qt's one-time start (fonts, style) belongs to the application, not to the form.
        QLabel warm(QString::fromUtf8("叫修单"));
        // The label goes out of scope and is destroyed before timing, leaving only Qt's start-up
        // behind.
        warm.show();
        QCoreApplication::processEvents();
    }
    QElapsedTimer clock;
    clock.start();
    // The view is built here rather than through OpenWindow, so its construction falls inside the
    // timed span.
    view_ = std::make_unique<view::FormView>(*form_, view::ViewOptions{"936"});
    form_->Show();
    view_->Flush();
    QCoreApplication::processEvents();
    const qint64 elapsed = clock.elapsed();
    // RecordProperty also stores the time in the test report gtest writes.
    RecordProperty("milliseconds", static_cast<int>(elapsed));
    std::printf("report form opened in a window in %lld ms\n", static_cast<long long>(elapsed));
    EXPECT_TRUE(view_->Window()->isVisible());
    // The limit is 1000 ms, ten times the 100 ms target, so only a gross slowdown fails.
    EXPECT_LT(elapsed, 1000) << "far beyond the 100 ms the window is meant to take";
}

// Packs relabel the form through the captions of its controls; the window follows whatever
// language the texts are in, read in the interface's code page.
TEST_F(WindowFollowsModel, RelabellingTheFormRelabelsTheWindow) {
    TfrmKvtr42* form = OpenWindow();
    struct Relabel {
        const char* name;
        const char* caption;
    };
    // These captions are plain ASCII, which reads the same in code page 936, so each widget must
    // show exactly these words.
    const Relabel english[] = {{"btnOk", "Background"}, {"btnCancel", "Cancel"}, {"tsOption1", "Basic"},
                               {"chk10", "Print line details"}, {"grpNote", "Footer"}};
    for (const Relabel& r : english) {
        // FindComponent returns a component; the cast picks out controls, which carry a caption.
        auto* control = dynamic_cast<TControl*>(form->FindComponent(r.name));
        ASSERT_NE(control, nullptr) << r.name;
        // Each SetCaption reaches its widget at once, so the checks below need no flush.
        control->SetCaption(r.caption);
    }
    EXPECT_EQ(WidgetOf<QPushButton>("btnOk")->text(), "Background");
    EXPECT_EQ(WidgetOf<QPushButton>("btnCancel")->text(), "Cancel");
    EXPECT_EQ(WidgetOf<QCheckBox>("chk10")->text(), "Print line details");
    EXPECT_EQ(dynamic_cast<view::GroupFrame*>(WidgetOf("grpNote"))->title(), "Footer");
    auto* tabs = WidgetOf<QTabWidget>("pgOption");
    // The page's tab is found through its widget, as in the first test, and shows the new text.
    EXPECT_EQ(tabs->tabText(tabs->indexOf(view_->WidgetOf(form->tsOption1))), "Basic");
}

TEST(ViewText, TextsReadInTheInterfacesCodePage) {
    struct Case {
        const char* codePage;
        std::string bytes;
        const char* shown;
    };
    // The same text in two code pages gives different bytes, and each must turn into the text in
    // the shown column.
    const Case cases[] = {
        {"936", "\xBD\xD0\xD0\xDE\xB5\xA5", "叫修单"},   // GBK
        {"950", "\xA5\x73\xAD\xD7\xB3\xE6", "叫修單"},   // Big5
        {"437", "Print", "Print"},
        {"936", "", ""},
    };
    for (const Case& c : cases) {
        // Both directions: ToQt decodes the bytes in the named code page and FromQt must give back
        // exactly the same bytes.
        EXPECT_EQ(view::ToQt(c.bytes, c.codePage), QString::fromUtf8(c.shown)) << c.codePage;
        EXPECT_EQ(view::FromQt(QString::fromUtf8(c.shown), c.codePage), c.bytes) << c.codePage;
    }
    // A single & is removed, a doubled && stands for one literal &, and a trailing & with nothing
    // after it is dropped.
    EXPECT_EQ(view::StripAccelerator("Save(&S)"), "Save(S)");
    EXPECT_EQ(view::StripAccelerator("A&&B"), "A&B");
    EXPECT_EQ(view::StripAccelerator("end&"), "end");
}

TEST_F(WindowFollowsModel, ABig5InterfaceShowsItsTextsAsBig5) {
    // The window opens with 950 as the interface's code page, so raw caption bytes are decoded as
    // Big5 rather than GBK.
    TfrmKvtr42* form = OpenWindow("950");
    form->btnOk->SetCaption("\xAB\xE1\xA5\x78\xB3\x42\xB2\x7A");  // 後台處理 in Big5
    EXPECT_EQ(WidgetOf<QPushButton>(form->btnOk)->text(), QString::fromUtf8("後台處理"));
}

// --- What the user does reaches the model -----------------------------------------------------

class UserActions : public ViewTest {};

TEST_F(UserActions, ABadDateShowsTheErrorAndKeepsTheFocusHoweverTheFieldIsLeft) {
    struct Case {
        const char* how;
        std::function<void()> leave;
    };
    // Two ways of leaving the field, by keyboard and by a focus change with a mouse reason, and
    // each must give the same error and focus result.
    const Case cases[] = {
        {"Tab", [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); }},
        {"click into another field", [&] { WidgetOf("cboDateType")->setFocus(Qt::MouseFocusReason); }},
    };
    for (const Case& c : cases) {
        // Each case opens a fresh window and resets view_ at its end, so neither case starts with
        // the other's focus.
        TfrmKvtr42* form = OpenWindow();
        auto* tabs = WidgetOf<QTabWidget>("pgOption");
        // Choosing the tab in Qt must update the model's active page, which the assert right after
        // checks.
        tabs->setCurrentWidget(view_->WidgetOf(form->tsOption2));  // the user picks the page
        ASSERT_EQ(form->pgOption->ActivePage(), form->tsOption2) << c.how;
        auto* date = WidgetOf<QLineEdit>("edPrintDate");
        ASSERT_NE(date, nullptr);
        date->setFocus(Qt::MouseFocusReason);
        // Focus given to the widget must become the model's ActiveControl before any typing.
        ASSERT_EQ(form->ActiveControl(), form->FindComponent("edPrintDate")) << c.how;
        // The date edit's text after these keys is 2024/02/30: the eight digits go in and the
        // slashes come from the model's mask. A February 30th is the bad date.
        QTest::keyClicks(date, "20240230");
        EXPECT_EQ(date->text(), "2024/02/30") << "typed through the model's mask: " << c.how;
        c.leave();
        // Lets the focus change and the model's reaction to it run before the checks.
        QCoreApplication::processEvents();
        ASSERT_EQ(Boxes().size(), 1u) << c.how;
        // rfind(text, 0) == 0 is a starts-with test: the only box must begin with the error text.
        EXPECT_EQ(Boxes()[0].rfind(Gb("日期不对"), 0), 0u) << c.how;
        EXPECT_EQ(form->ActiveControl(), form->FindComponent("edPrintDate")) << c.how;
        EXPECT_EQ(QApplication::focusWidget(), date) << "the window keeps the focus where the model does: " << c.how;
        // Destroys this case's window before the next case opens another.
        view_.reset();
    }
}

TEST_F(UserActions, BackgroundProcessingWithARequiredFieldEmpty) {
    TfrmKvtr42* form = OpenWindow();
    // The print date is made required and is still empty, so the click below must stop before
    // anything is submitted.
    form->SetRequiredFields("edPrintDate");
    auto* ok = WidgetOf<QPushButton>(form->btnOk);
    ASSERT_EQ(ok->text(), QString::fromUtf8("后台处理"));
    QTest::mouseClick(ok, Qt::LeftButton);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].rfind(Gb("必须输入"), 0), 0u);
    // Last returns null here because no Request call to the report server was logged.
    EXPECT_EQ(fakes_.Log().Last("ReportServer", "Request"), nullptr) << "nothing was submitted";
    auto* tabs = WidgetOf<QTabWidget>("pgOption");
    // The tab now showing is the page that holds the required field.
    EXPECT_EQ(tabs->currentWidget(), view_->WidgetOf(form->tsOption2)) << "the field's page came forward";
    auto* date = WidgetOf<QLineEdit>("edPrintDate");
    EXPECT_EQ(QApplication::focusWidget(), date);
    // The empty required field is painted with a pale yellow base.
    EXPECT_EQ(date->palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0xAF)) << "marked as required";

    // Filled in, the same click submits.
    QTest::keyClicks(date, "20240229");
    // Clears what was shown so far, so the boxes checked below come from the second click.
    dialogs_->Clear();
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_NE(fakes_.Log().Last("ReportServer", "Request"), nullptr);
    ASSERT_FALSE(Boxes().empty());
    // The last box of the second click carries the registration text, meaning the request went
    // through.
    EXPECT_NE(Boxes().back().find(Gb("已登记")), std::string::npos);
}

TEST_F(UserActions, ClicksAndKeysGoThroughTheModel) {
    TfrmKvtr42* form = OpenWindow();
    auto* chk10Model = dynamic_cast<TBitCheckBox*>(form->FindComponent("chk10"));
    auto* chk10 = WidgetOf<QCheckBox>("chk10");
    ASSERT_TRUE(chk10Model && chk10);
    const bool before = chk10Model->Checked();
    // A real mouse click on the Qt box must toggle the model's TBitCheckBox.
    QTest::mouseClick(chk10, Qt::LeftButton);
    EXPECT_NE(chk10Model->Checked(), before) << "the kit's box toggled in the model";
    EXPECT_EQ(chk10->checkState() == Qt::Checked, chk10Model->Checked());

    // The user picks a choice of a list.
    auto* cbo08Model = dynamic_cast<TComboBox*>(form->FindComponent("cbo08"));
    auto* cbo08 = WidgetOf<QComboBox>("cbo08");
    ASSERT_GE(cbo08Model->Items()->Count(), 2);
    // Emits the signal a combo sends when the user picks an item, without opening its pop-up.
    emit cbo08->activated(1);
    EXPECT_EQ(cbo08Model->ItemIndex(), 1);

    // Tab moves the focus as the model's tab order says.
    auto* first = dynamic_cast<TWinControl*>(form->ActiveControl());
    ASSERT_NE(first, nullptr);
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClick(focused, Qt::Key_Tab);
    EXPECT_NE(form->ActiveControl(), first);
    // An adapter may own several focusable widgets, so the focused widget may be any of them, not
    // only the adapter's main widget.
    EXPECT_TRUE(view_->AdapterOf(form->ActiveControl())->FocusWidgets().contains(QApplication::focusWidget()))
        << form->ActiveControl()->Name() << " / " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none")
        << " from " << first->Name();
}

TEST_F(UserActions, ClosingTheWindowAsksTheModel) {
    TfrmKvtr42* form = OpenWindow();
    // An accepted close event sent straight to the window, as the window system sends one when the
    // user closes it.
    QCloseEvent close;
    close.setAccepted(true);
    QApplication::sendEvent(view_->Window(), &close);
    // Lets the model's close handling run, then applies the view changes it caused.
    Application().ProcessMessages();
    view_->Flush();
    // Depending on the form's close action it is either freed or only hidden, so both outcomes
    // pass.
    EXPECT_TRUE(!IsAlive(form) || !form->Visible()) << "the form closed as its close action says";
    EXPECT_TRUE(view_->Destroyed() || view_->Window()->isHidden());
}

}  // namespace
