// Adapters of buttons (with their pictures and disabled images), check boxes and radio controls.
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "platform/Buttons.h"
#include "platform/ClassInfo.h"
#include "platform/ComCtrls.h"
#include "platform/ExtCtrls.h"
#include "platform/ImgList.h"
#include "platform/StdButtons.h"
#include "view/qt/ControlAdapter.h"
#include "view/qt/FormView.h"
#include "view/qt/ViewText.h"
#include "view/qt/Widgets.h"

namespace znp::view {

namespace {

// A font's size in points at 96 dots per inch, as the platform rounds it.
int PointsOf(const TFont& font) {
    // A height of zero or less counts as 12 pixels. Adding 48 before dividing by 96 rounds to the
    // nearest point. For example, 12 px gives (864 + 48) / 96 = 9, and 16 px gives 1200 / 96 = 12.
    const int px = font.PixelHeight() > 0 ? font.PixelHeight() : 12;
    return (px * 72 + 48) / 96;
}

// Registers a factory under the class name that builds adapter A over the view and the model
// control; each adapter class of this file is registered through it.
template <class A>
void Register(const char* className) {
    RegisterAdapter(className, [](FormView& v, TControl& c) { return std::make_unique<A>(v, c); });
}

// Kit controls live in the plug-in; the view reaches their state by published property.
Variant ReadProperty(const TObject& object, const char* name) {
    // A class without such a property, or a property without a getter, yields an empty Variant,
    // which callers read as "not published".
    const PropInfo* prop = object.ClassType().FindProperty(name);
    return prop && prop->Get ? prop->Get(object) : Variant();
}

// The kit radio button's caption indent for its font size in points.
int RadioIndent(int points) {
    struct Step {
        int upTo, indent;
    };
    // Each step covers the sizes above the previous bound up to its own. For example, 10 points
    // passes 8, stops at 15 and gives 19, while 8 points gives 17.
    static const Step steps[] = {{8, 17}, {15, 19}, {17, 20}, {23, 21}, {29, 23}, {35, 25},
                                 {41, 27}, {43, 29}, {60, 31}, {80, 39}};
    // Sizes below 1 and sizes above the last bound (80) both fall to the same widest indent.
    if (points < 1) return 44;
    for (const Step& s : steps)
        if (points <= s.upTo) return s.indent;
    return 44;
}

// The caption sits left of the indicator when the control is aligned left.
bool CaptionLeftOf(const TControl& control) {
    const Variant alignment = ReadProperty(control, "Alignment");
    // A control that publishes no Alignment keeps its caption right of the indicator.
    return !alignment.IsEmpty() && alignment.AsInteger() == static_cast<int>(TLeftRight::taLeftJustify);
}

// The picture of a glyph button: the first image, and the second one (when there is one) while
// the button is disabled. Pictures are compared with what is shown, so that a glyph the model
// changed in place shows at the next update.
class GlyphCache {
public:
    // Returns true when the icon was rebuilt and must be handed to the widget, and false when
    // glyph and glyph count match what is shown; callers set icon and size only on true.
    bool Update(const TBitmap& glyph, int numGlyphs, QIcon& icon) {
        // first_ forces a build on the first call even when the glyph equals the still empty
        // shown_ bitmap, so an empty glyph clears the widget's icon once.
        if (shown_.SamePixels(glyph) && numGlyphs == numGlyphs_ && !first_) return false;
        first_ = false;
        shown_.Assign(glyph);
        numGlyphs_ = numGlyphs;
        icon = QIcon();
        // An empty glyph leaves the icon null, which removes any earlier picture from the button.
        if (glyph.Empty()) return true;
        // The strip is cut into equal parts side by side, and a count of 0 is read as 1. For
        // example, a 64-pixel strip with two glyphs gives the parts 0..32 and 32..64.
        const int w = glyph.Width() / std::max(1, numGlyphs);
        auto image = [&](int i) {
            TBitmap part = glyph.Section(TRect{i * w, 0, (i + 1) * w, glyph.Height()});
            part.Transparent = true;
            return ToQPixmap(part);
        };
        icon.addPixmap(image(0), QIcon::Normal);
        // Parts past the second are never shown.
        if (numGlyphs >= 2) icon.addPixmap(image(1), QIcon::Disabled);
        return true;
    }
    QSize Size() const {
        // Uses the count stored with the shown glyph, so the size matches the parts the icon was
        // cut from.
        return QSize(shown_.Width() / std::max(1, numGlyphs_), shown_.Height());
    }

private:
    // Copy of the glyph last turned into an icon, compared pixel by pixel on each update.
    TBitmap shown_;
    int numGlyphs_ = 1;
    bool first_ = true;
};

class ButtonAdapter : public ControlAdapter {
public:
    using ControlAdapter::ControlAdapter;
    QWidget* Build(QWidget* parent) override {
        auto* button = Adopt(new QPushButton(parent));
        // Keeps Qt from making a focused push button the default; only the model's Default
        // property marks one, written in ApplyState.
        button->setAutoDefault(false);
        // The click goes to the view for the model control; the widget's state is rewritten from
        // the model afterwards.
        QObject::connect(button, &QPushButton::clicked, button, [this] { view_.UserClick(control_); });
        return button;
    }
    void ApplyState() override {
        auto* button = static_cast<QPushButton*>(widget_.data());
        button->setDefault(static_cast<TButton&>(control_).Default);
        // Only bit buttons carry a glyph; plain buttons never get an icon here.
        if (auto* bit = dynamic_cast<TBitBtn*>(&control_)) {
            QIcon icon;
            // The icon and its size are set only when the cache rebuilt the picture, so repeated
            // state updates leave the widget alone.
            if (glyph_.Update(*bit->Glyph(), bit->NumGlyphs(), icon)) {
                button->setIcon(icon);
                button->setIconSize(glyph_.Size());
            }
        }
    }

protected:
    void ApplyText() override { static_cast<QPushButton*>(widget_.data())->setText(Caption()); }
    GlyphCache glyph_;
};

class SpeedButtonAdapter : public ControlAdapter {
public:
    using ControlAdapter::ControlAdapter;
    QWidget* Build(QWidget* parent) override {
        auto* button = Adopt(new QToolButton(parent));
        button->setFocusPolicy(Qt::NoFocus);  // speed buttons never take the focus
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        QObject::connect(button, &QToolButton::clicked, button, [this] { view_.UserClick(control_); });
        return button;
    }
    void ApplyState() override {
        auto& s = static_cast<TSpeedButton&>(control_);
        auto* button = static_cast<QToolButton*>(widget_.data());
        // A flat speed button is drawn raised only under the mouse.
        button->setAutoRaise(s.Flat);
        QIcon icon;
        if (glyph_.Update(*s.Glyph(), s.NumGlyphs(), icon)) {
            button->setIcon(icon);
            button->setIconSize(glyph_.Size());
        }
        // With no caption the picture shows alone, and with no picture the caption shows alone.
        // When both exist they sit side by side.
        button->setToolButtonStyle(control_.Caption().empty() ? Qt::ToolButtonIconOnly
                                   : s.Glyph()->Empty()       ? Qt::ToolButtonTextOnly
                                                              : Qt::ToolButtonTextBesideIcon);
    }

protected:
    void ApplyText() override { static_cast<QToolButton*>(widget_.data())->setText(Caption()); }
    void ApplyChecked() override {
        auto& s = static_cast<TSpeedButton&>(control_);
        auto* button = static_cast<QToolButton*>(widget_.data());
        // Only grouped buttons (group index not 0) are checkable, and Qt ignores setChecked on a
        // button that isn't, so Down shows only on grouped buttons.
        button->setCheckable(s.GroupIndex() != 0);
        button->setChecked(s.Down());
    }
    GlyphCache glyph_;
};

class ToolBarAdapter : public ControlAdapter {
public:
    using ControlAdapter::ControlAdapter;
    QWidget* Build(QWidget* parent) override {
        // A plain widget that fills its own background; the tool buttons inside it are placed by
        // their own adapters.
        Adopt(new QWidget(parent));
        widget_->setAutoFillBackground(true);
        return widget_;
    }
};

class ToolButtonAdapter : public ControlAdapter {
public:
    using ControlAdapter::ControlAdapter;
    QWidget* Build(QWidget* parent) override {
        auto* button = Adopt(new QToolButton(parent));
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRaise(true);
        QObject::connect(button, &QToolButton::clicked, button, [this] { view_.UserClick(control_); });
        return button;
    }
    void ApplyState() override {
        auto& b = static_cast<TToolButton&>(control_);
        auto* button = static_cast<QToolButton*>(widget_.data());
        TToolBar* bar = b.ToolBar();
        // Tool buttons are as large as their bar says.
        if (bar && (control_.Width() == 0 || control_.Height() == 0))
            button->setGeometry(control_.Left(), control_.Top(), bar->ButtonWidth, bar->ButtonHeight);
        // Separators and dividers are disabled, so they never take a click.
        const bool separator = b.Style == TToolButtonStyle::tbsSeparator || b.Style == TToolButtonStyle::tbsDivider;
        button->setEnabled(!separator && control_.Enabled());
        // The disabled image list is used only while the button is disabled and the bar has one;
        // otherwise the bar's Images. A button without a bar looks up no picture.
        TImageList* images = bar ? (control_.Enabled() || !bar->DisabledImages ? bar->Images : bar->DisabledImages) : nullptr;
        TBitmap image;
        if (images && b.ImageIndex >= 0 && images->GetBitmap(b.ImageIndex, image)) {
            // The icon is rebuilt only when the pixels differ from the last shown picture, since
            // ApplyState also runs on every bounds change.
            if (!shown_.SamePixels(image)) {
                shown_.Assign(image);
                image.Transparent = true;
                button->setIcon(QIcon(ToQPixmap(image)));
                button->setIconSize(QSize(image.Width(), image.Height()));
            }
        }
        const bool captions = bar && bar->ShowCaptions;
        button->setToolButtonStyle(captions ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
        // Only check-style buttons are checkable; for the others Qt ignores setChecked.
        button->setCheckable(b.Style == TToolButtonStyle::tbsCheck);
        button->setChecked(b.Down());
    }

protected:
    void ApplyBounds() override {
        // The base bounds are applied first and the state after them, so a zero model size is
        // replaced again with the bar's button size.
        ControlAdapter::ApplyBounds();
        ApplyState();
    }
    void ApplyText() override {
        auto* button = static_cast<QToolButton*>(widget_.data());
        button->setText(PlainCaption());
        // With no hint of its own, the button shows its caption as its tooltip.
        if (control_.Hint.empty()) button->setToolTip(PlainCaption());
    }
    TBitmap shown_;
};

// Check boxes of the platform and of the kit: the state is the published "State" (or "Checked").
class CheckBoxAdapter : public ControlAdapter {
public:
    using ControlAdapter::ControlAdapter;
    QWidget* Build(QWidget* parent) override {
        auto* box = Adopt(new ModelCheckBox(parent));
        // Three states, so the model's partial state can be shown; the next state after a click is
        // still decided by the model.
        box->setTristate(true);
        QObject::connect(box, &QCheckBox::clicked, box, [this] { view_.UserClick(control_); });
        return box;
    }
    void ApplyState() override {
        auto* box = static_cast<ModelCheckBox*>(widget_.data());
        const bool left = CaptionLeftOf(control_);
        // Repaints only when the side changes, since the drawing reads look.
        if (box->look.CaptionLeft != left) {
            box->look.CaptionLeft = left;
            box->update();
        }
    }

protected:
    void ApplyText() override { static_cast<QCheckBox*>(widget_.data())->setText(Caption()); }
    void ApplyChecked() override {
        const Variant state = ReadProperty(control_, "State");
        Qt::CheckState shown = Qt::Unchecked;
        if (!state.IsEmpty()) {
            const int s = state.AsInteger();
            // State 1 shows checked and 2 partly checked; 0 and any other value show unchecked.
            shown = s == 1 ? Qt::Checked : s == 2 ? Qt::PartiallyChecked : Qt::Unchecked;
        } else if (ReadProperty(control_, "Checked").AsBoolean()) {
            shown = Qt::Checked;
        }
        static_cast<QCheckBox*>(widget_.data())->setCheckState(shown);
    }
};

class RadioButtonAdapter : public ControlAdapter {
public:
    using ControlAdapter::ControlAdapter;
    QWidget* Build(QWidget* parent) override {
        auto* button = Adopt(new ModelRadioButton(parent));
        button->setAutoExclusive(false);  // the model unchecks the others
        QObject::connect(button, &QRadioButton::clicked, button, [this] { view_.UserClick(control_); });
        return button;
    }
    void ApplyState() override {
        auto* button = static_cast<ModelRadioButton*>(widget_.data());
        // A fresh look on each call, so classes other than TZnRadioButton keep the default indent.
        IndicatorLook look;
        look.CaptionLeft = CaptionLeftOf(control_);
        // The kit's radio button writes its caption from an indent that grows with its font.
        if (control_.ClassType().InheritsFrom("TZnRadioButton")) look.Indent = RadioIndent(PointsOf(*control_.Font()));
        // Assigns and repaints only when a field differs.
        if (button->look.CaptionLeft != look.CaptionLeft || button->look.Indent != look.Indent) {
            button->look = look;
            button->update();
        }
    }

protected:
    void ApplyText() override { static_cast<QRadioButton*>(widget_.data())->setText(Caption()); }
    void ApplyChecked() override {
        static_cast<QRadioButton*>(widget_.data())->setChecked(ReadProperty(control_, "Checked").AsBoolean());
    }
};

// The platform's radio group draws one button per item itself.
class RadioGroupAdapter : public ControlAdapter {
public:
    using ControlAdapter::ControlAdapter;
    QWidget* Build(QWidget* parent) override {
        auto* box = Adopt(new GroupFrame(parent));
        box->setAutoFillBackground(true);
        return box;
    }

protected:
    void ApplyText() override { static_cast<GroupFrame*>(widget_.data())->setTitle(PlainCaption()); }
    void ApplyBounds() override {
        ControlAdapter::ApplyBounds();
        // Item buttons are placed from the control's size, so every bounds change arranges them
        // again.
        Arrange();
    }
    void ApplyItems() override {
        auto& group = static_cast<TRadioGroup&>(control_);
        // Every change of the items rebuilds all item buttons; the old ones are deleted first so
        // none stay in the frame.
        for (QRadioButton* b : buttons_) delete b;
        buttons_.clear();
        for (int i = 0; i < group.Items()->Count(); ++i) {
            auto* b = new ModelRadioButton(widget_);
            b->setAutoExclusive(false);
            b->setText(ToQt((*group.Items())[i], view_.CodePage()));
            // i is captured by value, so each button reports its own item index; focus moves to
            // the group before the model handles the click.
            QObject::connect(b, &QRadioButton::clicked, b, [this, i] {
                auto& g = static_cast<TRadioGroup&>(control_);
                view_.UserFocus(control_);
                view_.Dispatch([&] { g.ClickItem(i); });
            });
            // Children created after the frame is shown stay hidden unless shown explicitly.
            b->show();
            buttons_.push_back(b);
        }
        Arrange();
        ApplySelection();
    }
    void ApplySelection() override {
        const int index = static_cast<TRadioGroup&>(control_).ItemIndex();
        // The buttons aren't auto-exclusive, so this loop alone decides which one is checked; an
        // index of -1 leaves all unchecked.
        for (size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->setChecked(static_cast<int>(i) == index);
    }
    void Arrange() {
        auto& group = static_cast<TRadioGroup&>(control_);
        const int count = static_cast<int>(buttons_.size());
        if (!count) return;
        const int columns = group.Columns();
        // Items fill columns top to bottom. For example, 5 items in 2 columns give 3 rows: items 0
        // to 2 go in the first column and items 3 and 4 in the second.
        const int rows = (count + columns - 1) / columns;
        // The font height is taken as the title's height at the top of the frame.
        const int t = control_.Font()->PixelHeight();
        const int bw = (control_.Width() - 10) / columns;
        const int avail = control_.Height() - t - 5;
        const int bh = std::max(1, avail / rows);
        // Rows share the height under the title, and half the remainder goes above them. For
        // example, a 100-pixel group with a 13-pixel font has 82 pixels, giving rows of 27 with
        // the first row at 0 + 13 + 1 = 14.
        const int top = (avail % rows) / 2 + t + 1;
        // Columns are bw wide and start 8 pixels in. For example, a width of 210 with 2 columns
        // puts them at x 8 and 108.
        for (int i = 0; i < count; ++i) buttons_[i]->setGeometry((i / rows) * bw + 8, (i % rows) * bh + top, bw, bh);
    }
    // Children of the frame, deleted by this adapter in ApplyItems.
    std::vector<QRadioButton*> buttons_;
};

}  // namespace

void RegisterButtonAdapters() {
    // Each class name maps to one adapter. Plain and kit check boxes share one adapter, and so do
    // plain and kit radio buttons, which RadioButtonAdapter tells apart by class.
    Register<ButtonAdapter>("TButton");
    Register<SpeedButtonAdapter>("TSpeedButton");
    Register<ToolBarAdapter>("TToolBar");
    Register<ToolButtonAdapter>("TToolButton");
    Register<CheckBoxAdapter>("TCheckBox");
    Register<CheckBoxAdapter>("TBitCheckBox");
    Register<RadioButtonAdapter>("TRadioButton");
    Register<RadioButtonAdapter>("TZnRadioButton");
    Register<RadioGroupAdapter>("TRadioGroup");
}

}  // namespace znp::view
