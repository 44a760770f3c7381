/*
 * Connects model controls to Qt widgets through a table of adapter factories. The table is keyed
 * by upper-cased class name and is filled by the three registration sets on the first lookup.
 * CreateAdapter walks the control's class chain from its own class towards the root, so a derived
 * class uses the nearest registered ancestor; a control with no match can be drawn as a dashed
 * placeholder label. The base adapter's Apply sends each model aspect to a hook, and ApplyAll
 * replays every aspect in a fixed order, then the hint and the state.
 */
#include "view/qt/ControlAdapter.h"

#include <QLabel>
#include <map>

#include "platform/ClassInfo.h"
#include "platform/SysUtils.h"
#include "view/qt/FormView.h"
#include "view/qt/ViewText.h"

namespace znp::view {

// QPointer turns widget_ null once Qt has deleted the widget, so the early return covers that
// case. Every descendant object is silenced as well as the widget, because inner widgets can carry
// connections to the adapter too.
ControlAdapter::~ControlAdapter() {
    if (!widget_) return;
    widget_->blockSignals(true);
    for (QObject* child : widget_->findChildren<QObject*>()) child->blockSignals(true);
}


namespace {

// A function-local static is constructed on first use, so RegisterAdapter works whatever order the
// translation units are initialised in.
std::map<std::string, AdapterFactory>& Factories() {
    static std::map<std::string, AdapterFactory> factories = [] {
        std::map<std::string, AdapterFactory> empty;
        return empty;
    }();
    return factories;
}

// Upper-casing makes the lookup ignore case: "tbutton" and "TButton" share one slot, and a later
// registration replaces the earlier one.
std::string Key(const std::string& name) { return UpperCase(name); }

// The static's initialiser runs the three sets once, on the first CreateAdapter. A registration
// made before that call is replaced if a set registers the same name; a registration made after it
// wins.
void RegisterAllOnce() {
    static const bool done = [] {
        RegisterBasicAdapters();
        RegisterButtonAdapters();
        RegisterListAdapters();
        return true;
    }();
    (void)done;
}

// A control class without an adapter: its class and name in a dashed frame, so the window still
// opens and the gap is visible.
class PlaceholderAdapter : public ControlAdapter {
public:
    using ControlAdapter::ControlAdapter;
    QWidget* Build(QWidget* parent) override {
        // Adopt makes the label the adapter's widget and gives it the control's name, so the view
        // can map it back to the control.
        auto* label = Adopt(new QLabel(parent));
        label->setText(QString::fromStdString(control_.ClassName() + " " + control_.Name()));
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(QStringLiteral("QLabel { border: 1px dashed #808080; color: #606060; }"));
        return label;
    }
};

}  // namespace

void RegisterAdapter(const std::string& className, AdapterFactory factory) {
    Factories()[Key(className)] = std::move(factory);
}

std::unique_ptr<ControlAdapter> CreateAdapter(FormView& view, TControl& control) {
    RegisterAllOnce();
    // For a class C derived from B derived from A, where only A is registered, C and B miss and
    // A's factory builds the adapter. The first hit returns whatever its factory gives, without
    // trying further ancestors.
    for (const ClassInfo* c = &control.ClassType(); c; c = c->Parent()) {
        auto it = Factories().find(Key(c->Name()));
        if (it != Factories().end()) return it->second(view, control);
    }
    return nullptr;
}

std::unique_ptr<ControlAdapter> CreatePlaceholder(FormView& view, TControl& control) {
    return std::make_unique<PlaceholderAdapter>(view, control);
}

QString ControlAdapter::Caption() const { return ToQt(control_.Caption(), view_.CodePage()); }
QString ControlAdapter::PlainCaption() const { return ToQt(StripAccelerator(control_.Caption()), view_.CodePage()); }

void ControlAdapter::Apply(TViewAspect aspect) {
    // With no widget (before Build adopts one, or after Qt deleted it), nothing is shown.
    if (!widget_) return;
    switch (aspect) {
        case TViewAspect::Bounds: ApplyBounds(); break;
        case TViewAspect::Text: ApplyText(); break;
        case TViewAspect::Visible: widget_->setVisible(control_.Visible()); break;
        case TViewAspect::Enabled: widget_->setEnabled(control_.Enabled()); break;
        case TViewAspect::Color: ApplyColor(); break;
        // ApplyColor takes the text colour from the font, so a new font must also repaint the text
        // colour.
        case TViewAspect::Font:
            widget_->setFont(ToQFont(*control_.Font(), view_.CodePage()));
            ApplyColor();
            break;
        case TViewAspect::Items: ApplyItems(); break;
        case TViewAspect::Selection: ApplySelection(); break;
        case TViewAspect::Checked: ApplyChecked(); break;
        // A change of parent is handled by the view, which rebuilds the subtree; the adapter has
        // nothing to do.
        case TViewAspect::Parent: break;
    }
}

void ControlAdapter::ApplyAll() {
    // Visible comes last, so a widget appears only once its font, colours, bounds, text and items
    // are set.
    for (TViewAspect a : {TViewAspect::Font, TViewAspect::Color, TViewAspect::Bounds, TViewAspect::Text,
                          TViewAspect::Items, TViewAspect::Selection, TViewAspect::Checked, TViewAspect::Enabled,
                          TViewAspect::Visible})
        Apply(a);
    ApplyHint();
    ApplyState();
}

void ControlAdapter::ApplyHint() {
    if (!widget_) return;
    const std::string& hint = control_.Hint;
    // "Save|Writes the file" gives "Save". Without '|', find returns npos and substr keeps the
    // whole hint; an empty hint gives an empty tip. The comparison avoids resetting a tip that is
    // unchanged.
    const QString tip = ToQt(hint.substr(0, hint.find('|')), view_.CodePage());
    if (widget_->toolTip() != tip) widget_->setToolTip(tip);
}

void ControlAdapter::ApplyBounds() {
    if (PlacedByParent()) return;
    widget_->setGeometry(control_.Left(), control_.Top(), control_.Width(), control_.Height());
}

void ControlAdapter::ApplyColor() {
    // The model's colours are those of an enabled control; a disabled one is drawn in the
    // platform's grey text (Qt's own disabled colours would be overwritten by setting a role for
    // every group, and a disabled button would look enabled).
    QPalette palette = widget_->palette();
    const QColor back = ToQColor(control_.Color());
    const QColor text = ToQColor(control_.Font()->Color());
    const QColor grey = ToQColor(clGrayText);
    // All three groups get the same background; only the Disabled group gets grey text instead of
    // the font's colour.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, back);
        palette.setColor(group, QPalette::Base, back);
        palette.setColor(group, QPalette::Button, back);
        const QColor shown = group == QPalette::Disabled ? grey : text;
        palette.setColor(group, QPalette::WindowText, shown);
        palette.setColor(group, QPalette::Text, shown);
        palette.setColor(group, QPalette::ButtonText, shown);
    }
    palette.setColor(QPalette::Disabled, QPalette::Light, ToQColor(clBtnHighlight));
    widget_->setPalette(palette);
}

}  // namespace znp::view
