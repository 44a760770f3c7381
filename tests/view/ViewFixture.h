// The report form set up as the host sets it up, with its window built by the view and shown
// and active on the offscreen platform.
#pragma once

#include <QApplication>
#include <QTest>
#include <memory>

#include "fixture/FormFixture.h"
#include "forms/report/Kvtr42CF.h"
#include "view/qt/FormView.h"

namespace znp::test {

// The view's tests are compiled with UTF-8 literals (Qt needs it); model texts are GBK bytes.
inline std::string Gb(const char* utf8) { return WideToBytes(BytesToWide(utf8, "65001"), "936"); }

class ViewTest : public FormTest {
protected:
    ViewTest() {
        fakes_.Manager().SetMessage("E", "000005", Gb("日期不对"));
        fakes_.Manager().SetMessage("E", "000037", Gb("必须输入"));
        fakes_.Manager().SetMessage("I", "000004", Gb("作业 %s 已登记"));
    }
    ~ViewTest() override {
        view_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The form set up, its view built, then shown as the controller shows it.
    TfrmKvtr42* OpenWindow(const std::string& codePage = "936") {
        form_ = CreateForm<TfrmKvtr42>();
        EXPECT_TRUE(form_->Setup(HostParams()));
        view_ = std::make_unique<view::FormView>(*form_, view::ViewOptions{codePage});
        form_->Show();
        view_->Flush();
        QWidget* window = view_->Window();
        window->activateWindow();
        QApplication::setActiveWindow(window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        view_->SyncFocus();
        QCoreApplication::processEvents();
        dialogs_->Clear();
        fakes_.Log().Clear();
        return form_;
    }

    template <class W = QWidget>
    W* WidgetOf(const char* name) const {
        auto* control = dynamic_cast<TControl*>(form_->FindComponent(name));
        return control ? qobject_cast<W*>(view_->WidgetOf(control)) : nullptr;
    }
    template <class W = QWidget>
    W* WidgetOf(const TControl* control) const {
        return qobject_cast<W*>(view_->WidgetOf(control));
    }

    TfrmKvtr42* form_ = nullptr;
    std::unique_ptr<view::FormView> view_;
};

}  // namespace znp::test
