// The window of a model form: builds a Qt widget per control through the adapters, follows the
// controls' change notifications, and sends user actions (clicks, typing, focus moves, keys,
// page changes) to the model through the entry points the tests use, so every rule of the model
// holds in the window.
//
// A model change told while a Qt event is being handled is applied after the event (the widget
// whose event it is stays untouched until its handler returned); changes told outside Qt events
// are applied at once.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "view/qt/ControlAdapter.h"

namespace znp::view {

struct ViewOptions {
    // The code page of the model's texts: "936" (GBK), "950" (Big5) or "437".
    std::string CodePage = "936";
};

class FormView : public QObject, public IControlObserver {
    Q_OBJECT

public:
    explicit FormView(TCustomForm& form, ViewOptions options = {});
    ~FormView() override;

    TCustomForm* Form() const { return destroyed_ ? nullptr : form_; }
    // The form was freed: the window is gone and the view follows nothing any more.
    bool Destroyed() const { return destroyed_; }
    QWidget* Window() const { return window_; }
    const std::string& CodePage() const { return options_.CodePage; }

    QWidget* WidgetOf(const TControl* control) const;
    ControlAdapter* AdapterOf(const TControl* control) const;
    TControl* ControlOf(const QWidget* widget) const;
    // The classes drawn as placeholders (no adapter), in the order met.
    const std::vector<std::string>& Placeholders() const { return placeholders_; }

    // Runs a user action on the model; the changes it causes are applied when it returns.
    void Dispatch(const std::function<void()>& action);
    bool Dispatching() const { return dispatchDepth_ > 0; }
    // Applies the changes held back so far (also before a modal box is shown over the window).
    void Flush();
    static void FlushAll();
    // The views alive in the process.
    static const std::vector<FormView*>& LiveViews();

    // User actions.
    void UserFocus(TControl& control);
    void UserClick(TControl& control);
    void UserKey(std::uint16_t key, TShiftState shift);
    // A key struck: pressed, then its character (0 for none) typed unless the key was taken.
    void UserKeystroke(std::uint16_t key, TShiftState shift, char ch);
    void UserType(const std::string& bytes);
    void UserResize(int width, int height);

    // The model's focus shown in the window.
    void SyncFocus();
    // Lays out the children with Align inside Parent, as the platform's windows do; the bounds
    // go to the model.
    void Realign(TWinControl& parent);

    // IControlObserver
    void ControlChanged(TControl& control, TViewAspect aspect) override;
    void ControlDestroying(TControl& control) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildTree(TControl& control, QWidget* parentHost, ControlAdapter* parentAdapter);
    void SyncChildren(TWinControl& parent);
    void Forget(TControl& control);
    void ApplyChange(TControl& control, TViewAspect aspect);
    void OnFocusChanged(QWidget* old, QWidget* now);

    TCustomForm* form_;
    ViewOptions options_;
    QPointer<QWidget> window_;
    std::map<const TControl*, std::unique_ptr<ControlAdapter>> adapters_;
    std::map<const QWidget*, TControl*> controlsByWidget_;
    std::vector<std::pair<TControl*, TViewAspect>> pending_;
    std::vector<std::string> placeholders_;
    int dispatchDepth_ = 0;
    bool syncingFocus_ = false;
    int realigning_ = 0;
    bool destroyed_ = false;
    TControl* entering_ = nullptr;  // the control a mouse press is giving the focus to
    bool activating_ = false;       // Qt focuses a window's first widget as it becomes active
};

}  // namespace znp::view
