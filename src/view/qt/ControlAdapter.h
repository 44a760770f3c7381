// One adapter per platform control class: it builds the Qt widget of a model control and keeps
// the widget in step with the model's notifications. User actions go back to the model through
// the view (FormView::Dispatch), never straight into the widget's own state.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "platform/Controls.h"

namespace znp::view {

class FormView;

class ControlAdapter {
public:
    ControlAdapter(FormView& view, TControl& control) : view_(view), control_(control) {}
    // The widgets may outlive the adapter (they are deleted later, by their parent or the event
    // loop); their signals are silenced here, as the handlers connected to them use the adapter.
    virtual ~ControlAdapter();
    ControlAdapter(const ControlAdapter&) = delete;
    ControlAdapter& operator=(const ControlAdapter&) = delete;

    // Creates the widget inside Parent (the host of the parent control's children).
    virtual QWidget* Build(QWidget* parent) = 0;
    // Shows one aspect of the model; ApplyAll shows every aspect (after building).
    virtual void Apply(TViewAspect aspect);
    void ApplyAll();
    // What has no notification of its own (read-only state, pictures, menus) is read again
    // whenever the control tells anything.
    virtual void ApplyState() {}
    // The hint has no notification either: its short part ("short|long") is the tool tip.
    void ApplyHint();

    // Where the widgets of the control's children go.
    virtual QWidget* ChildHost() const { return widget_; }
    // Tab sheets are laid out by their page control, not by their bounds.
    virtual bool PlacedByParent() const { return false; }
    // A child's widget was built (page controls add their sheets as tabs here).
    virtual void ChildBuilt(ControlAdapter& child) { (void)child; }

    QWidget* Widget() const { return widget_; }
    TControl& Control() const { return control_; }
    FormView& View() const { return view_; }
    // The widgets that take keys and focus for this control (a spin box's inner edit too).
    virtual QList<QWidget*> FocusWidgets() const { return {widget_.data()}; }

protected:
    virtual void ApplyText() {}
    virtual void ApplyItems() {}
    virtual void ApplySelection() {}
    virtual void ApplyChecked() {}
    virtual void ApplyBounds();
    virtual void ApplyColor();
    QString Caption() const;       // the control's text in Qt
    QString PlainCaption() const;  // without accelerator marks
    // Takes a new widget as the control's own: named after the control and kept as its widget.
    template <class W>
    W* Adopt(W* widget) {
        widget->setObjectName(QString::fromStdString(control_.Name()));
        widget_ = widget;
        return widget;
    }

    FormView& view_;
    TControl& control_;
    QPointer<QWidget> widget_;
};

using AdapterFactory = std::function<std::unique_ptr<ControlAdapter>(FormView&, TControl&)>;

// The adapter of a control: the factory registered for its class or the nearest class it
// derives from; null when there is none.
std::unique_ptr<ControlAdapter> CreateAdapter(FormView& view, TControl& control);
// Registers (or replaces) the adapter of a class by name.
void RegisterAdapter(const std::string& className, AdapterFactory factory);
// A labelled placeholder for a control class that has no adapter.
std::unique_ptr<ControlAdapter> CreatePlaceholder(FormView& view, TControl& control);

// The adapter sets of the units (called once, in order, by the registry).
void RegisterBasicAdapters();
void RegisterButtonAdapters();
void RegisterListAdapters();

}  // namespace znp::view
