// Adapters of the containers, labels, edits and the animation.
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/ComCtrls.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Mask.h"
#include "platform/Spin.h"
#include "platform/StdCtrls.h"
#include "view/qt/ControlAdapter.h"
#include "view/qt/FormView.h"
#include "view/qt/ViewText.h"
#include "view/qt/Widgets.h"

namespace znp::view {

namespace {

template <class A>
void Register(const char* className) {
    // The factory makes a new adapter of type A for each control of that class name in a view.
    // RegisterBasicAdapters calls this once per class.
    RegisterAdapter(className, [](FormView& v, TControl& c) { return std::make_unique<A>(v, c); });
}

// The characters of the first Bytes bytes of Text, for caret positions given in bytes.
int CharsOfBytes(const std::string& text, int bytes, const std::string& codePage) {
    // The byte count is clamped to 0 through the text's size, and the prefix is converted in the
    // given code page. For example, in "936" the text "ab" followed by one two-byte character is 4
    // bytes; a caret at byte 4 becomes character 3.
    bytes = std::clamp(bytes, 0, static_cast<int>(text.size()));
    return static_cast<int>(ToQt(text.substr(0, static_cast<size_t>(bytes)), codePage).size());
}

class FormAdapter : public ControlAdapter {
public:
    using ControlAdapter::ControlAdapter;
    QWidget* Build(QWidget* parent) override {
        // A form gets a plain widget with its own background. It has no parent widget when it is a
        // top-level window.
        Adopt(new QWidget(parent));
        widget_->setAutoFillBackground(true);
        return widget_;
    }
    void Apply(TViewAspect aspect) override {
        // Visibility is handled here for forms instead of by the base class. Place runs only on
        // the first showing of a top-level form, and every showing raises and activates the
        // window.
        if (aspect == TViewAspect::Visible) {
            // A top-level window shows and hides with its form; the one inside another widget
            // (never the case for forms) would follow its parent.
            if (control_.Visible() && !placed_ && !widget_->parentWidget()) Place();
            widget_->setVisible(control_.Visible());
            if (control_.Visible()) {
                widget_->raise();
                widget_->activateWindow();
            }
            return;
        }
        ControlAdapter::Apply(aspect);
    }

protected:
    void ApplyText() override { widget_->setWindowTitle(Caption()); }
    void ApplyBounds() override {
        // The stored size is the client area the controls are laid out in.
        if (!widget_->parentWidget()) {
            // For a top-level window, the widget is resized to the stored size. It is moved only
            // for poDesigned; otherwise it keeps where Place put it. It is kept on screen only
            // while it is visible.
            widget_->resize(control_.Width(), control_.Height());
            auto& form = static_cast<TCustomForm&>(control_);
            if (form.Position == TPosition::poDesigned) widget_->move(control_.Left(), control_.Top());
            if (widget_->isVisible()) KeepOnScreen();
        } else {
            ControlAdapter::ApplyBounds();
        }
    }
private:
    // Where the window first shows: at its stored place when designed so; a window shown while
    // another of the program's windows is active (a dialog) over that window; otherwise in the
    // middle of the screen.
    void Place() {
        // placed_ is set first, so Place runs at most once per adapter, even when it returns
        // early.
        placed_ = true;
        auto& form = static_cast<TCustomForm&>(control_);
        if (form.Position == TPosition::poDesigned) {
            widget_->move(control_.Left(), control_.Top());
            KeepOnScreen();
            return;
        }
        QWidget* owner = nullptr;
        // The owner chain is walked upward, and the first owning form that has a visible window in
        // a live view becomes the anchor.
        for (TComponent* o = form.Owner(); o && !owner; o = o->Owner())
            if (auto* f = dynamic_cast<TCustomForm*>(o))
                for (FormView* v : FormView::LiveViews())
                    if (v->Form() == f && v->Window() && v->Window()->isVisible()) owner = v->Window();
        // Without an owning form, the active window is used, unless that is this widget itself.
        if (!owner && QApplication::activeWindow() && QApplication::activeWindow() != widget_) owner = QApplication::activeWindow();
        const QSize size(control_.Width(), control_.Height());
        QRect area;
        if (owner) area = owner->frameGeometry();
        else if (QScreen* screen = QGuiApplication::primaryScreen()) area = screen->availableGeometry();
        // The window is centred on the anchor. For example, an owner frame centred at (500,400)
        // and a size of 300x200 give the top left (350,300). If there is neither an owner nor a
        // screen, the area is invalid and nothing moves.
        if (area.isValid()) widget_->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
        KeepOnScreen();
    }
    // A window larger than the screen's free area starts at its top left corner.
    void KeepOnScreen() {
        QScreen* screen = widget_->screen() ? widget_->screen() : QGuiApplication::primaryScreen();
        if (!screen) return;
        const QRect free = screen->availableGeometry();
        QPoint at = widget_->pos();
        // The min is applied before the max, so when the window is wider or taller than the free
        // area, the left or top edge wins. For example, a free area starting at 0 and a width
        // larger than it give x = 0.
        at.setX(std::max(free.left(), std::min(at.x(), free.right() - widget_->width())));
        at.setY(std::max(free.top(), std::min(at.y(), free.bottom() - widget_->height())));
        if (at != widget_->pos()) widget_->move(at);
    }
    // Set by Place so later showings keep the user's position.
    bool placed_ = false;
};


class PanelAdapter : public ControlAdapter {
public:
    using ControlAdapter::ControlAdapter;
    QWidget* Build(QWidget* parent) override {
        panel_ = Adopt(new PanelWidget(parent));
        panel_->setAutoFillBackground(true);
        return panel_;
    }
    void ApplyState() override {
        auto& p = static_cast<TPanel&>(control_);
        int shape = QFrame::NoFrame;
        int shadow = QFrame::Plain;
        // Only a raised or lowered outer bevel draws a panel frame. A single border then replaces
        // the shape with a box but keeps the chosen shadow.
        if (p.BevelOuter == TPanelBevel::bvRaised || p.BevelOuter == TPanelBevel::bvLowered) {
            shape = QFrame::Panel;
            shadow = p.BevelOuter == TPanelBevel::bvRaised ? QFrame::Raised : QFrame::Sunken;
        }
        if (p.BorderStyle == TBorderStyle::bsSingle) shape = QFrame::Box;
        panel_->setFrameStyle(shape | shadow);
        // A taCenter alignment, or any alignment not listed, centres the caption horizontally.
        panel_->setLineWidth(p.BevelWidth);
        panel_->alignment = p.Alignment == TAlignment::taLeftJustify    ? Qt::AlignLeft
                            : p.Alignment == TAlignment::taRightJustify ? Qt::AlignRight
                                                                        : Qt::AlignHCenter;
    }

protected:
    void ApplyText() override {
        panel_->caption = PlainCaption();
        // The panel widget draws the caption itself, so update() is needed for the new text to
        // appear.
        panel_->update();
    }
    PanelWidget* panel_ = nullptr;
};

class GroupBoxAdapter : public ControlAdapter {
public:
    using ControlAdapter::ControlAdapter;
    QWidget* Build(QWidget* parent) override {
        auto* box = Adopt(new GroupFrame(parent));
        box->setAutoFillBackground(true);
        return box;
    }

protected:
    void ApplyText() override { static_cast<GroupFrame*>(widget_.data())->setTitle(PlainCaption()); }
};

class LabelAdapter : public ControlAdapter {
public:
    using ControlAdapter::ControlAdapter;
    QWidget* Build(QWidget* parent) override {
        auto* label = Adopt(new ModelLabel(parent));
        return label;
    }
    void ApplyState() override {
        auto& l = static_cast<TLabel&>(control_);
        auto* label = static_cast<QLabel*>(widget_.data());
        // Horizontal and vertical alignments are combined. Each setter below runs only when the
        // value differs, which avoids needless relayout of the label.
        Qt::Alignment a = l.Alignment == TAlignment::taRightJustify ? Qt::AlignRight
                          : l.Alignment == TAlignment::taCenter     ? Qt::AlignHCenter
                                                                    : Qt::AlignLeft;
        a |= l.Layout == TTextLayout::tlCenter ? Qt::AlignVCenter : l.Layout == TTextLayout::tlBottom ? Qt::AlignBottom : Qt::AlignTop;
        if (label->alignment() != a) label->setAlignment(a);
        if (label->wordWrap() != l.WordWrap) label->setWordWrap(l.WordWrap);
        // Transparent is the inverse of auto-fill, so the setter runs when the two are currently
        // equal.
        if (label->autoFillBackground() == l.Transparent) label->setAutoFillBackground(!l.Transparent);
        // The text is re-applied because ShowAccelChar, a state setting, selects which caption
        // form is shown.
        ApplyText();
    }

protected:
    void ApplyText() override {
        auto& l = static_cast<TLabel&>(control_);
        // ShowAccelChar chooses PlainCaption; otherwise Caption is shown.
        const QString text = l.ShowAccelChar ? PlainCaption() : Caption();
        auto* label = static_cast<QLabel*>(widget_.data());
        if (label->text() != text) label->setText(text);
    }
};

// Edits: the model does the typing (masks, case, length), the line edit shows its text and caret.
class EditAdapter : public ControlAdapter {
public:
    using ControlAdapter::ControlAdapter;
    QWidget* Build(QWidget* parent) override {
        auto* edit = Adopt(new QLineEdit(parent));
        edit->setFrame(true);
        return edit;
    }
    void ApplyState() override {
        auto& e = static_cast<TCustomEdit&>(control_);
        auto* edit = static_cast<QLineEdit*>(widget_.data());
        if (edit->isReadOnly() != e.ReadOnly) edit->setReadOnly(e.ReadOnly);
        // Any non-zero PasswordChar switches to password echo; the character itself is not passed
        // on.
        const auto echo = e.PasswordChar ? QLineEdit::Password : QLineEdit::Normal;
        if (edit->echoMode() != echo) edit->setEchoMode(echo);
        ApplyText();
    }

protected:
    std::string Shown() const {
        // A mask edit shows its EditText, and any other edit shows Text.
        if (auto* m = dynamic_cast<TMaskEdit*>(&control_)) return m->EditText();
        return control_.Text();
    }
    void ApplyText() override {
        auto& e = static_cast<TCustomEdit&>(control_);
        auto* edit = static_cast<QLineEdit*>(widget_.data());
        const std::string shown = Shown();
        const QString text = ToQt(shown, view_.CodePage());
        if (edit->text() != text) edit->setText(text);
        const int start = CharsOfBytes(shown, e.SelStart(), view_.CodePage());
        const int end = CharsOfBytes(shown, e.SelStart() + e.SelLength(), view_.CodePage());
        // The model's byte positions are converted to characters. For example, "abc" with SelStart
        // 1 and SelLength 2 selects characters 1 and 2. An empty selection moves the caret only
        // when it differs or a selection must be cleared.
        if (end > start) edit->setSelection(start, end - start);
        else if (edit->cursorPosition() != start || edit->hasSelectedText()) edit->setCursorPosition(start);
    }
};

class MemoAdapter : public ControlAdapter {
public:
    using ControlAdapter::ControlAdapter;
    QWidget* Build(QWidget* parent) override {
        auto* edit = Adopt(new QPlainTextEdit(parent));
        return edit;
    }
    QList<QWidget*> FocusWidgets() const override {
        // The viewport is listed because clicks in the text area land on it, not on the editor
        // itself.
        return {widget_.data(), static_cast<QPlainTextEdit*>(widget_.data())->viewport()};
    }
    void ApplyState() override {
        auto& m = static_cast<TMemo&>(control_);
        auto* edit = static_cast<QPlainTextEdit*>(widget_.data());
        // These setters run on every state change without comparing.
        edit->setReadOnly(m.ReadOnly);
        edit->setLineWrapMode(m.WordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    }

protected:
    void ApplyText() override { Show(); }
    void ApplyItems() override { Show(); }
    void Show() {
        auto& m = static_cast<TMemo&>(control_);
        auto* edit = static_cast<QPlainTextEdit*>(widget_.data());
        std::string text = m.Lines()->Text();
        std::string plain;
        // All carriage returns are dropped, and then one trailing line feed is dropped, so
        // "a\r\nb\r\n" shows as "a\nb".
        for (char c : text)
            if (c != '\r') plain += c;
        if (!plain.empty() && plain.back() == '\n') plain.pop_back();
        const QString shown = ToQt(plain, view_.CodePage());
        // setPlainText replaces the whole document, so identical text is left alone to keep the
        // caret and scroll position.
        if (edit->toPlainText() != shown) edit->setPlainText(shown);
    }
};

// A spin edit as the platform draws it: an edit with a narrow pair of arrow buttons inside its
// right edge; the arrows ask the model, the text is the model's.
class SpinWidget : public QFrame {
public:
    SpinWidget(QWidget* parent, std::function<void(int)> step) : QFrame(parent), step_(std::move(step)) {
        setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        setLineWidth(1);
        edit_ = new QLineEdit(this);
        edit_->setFrame(false);
        edit_->setTextMargins(0, 0, 0, 0);
        // Focus goes to the inner edit. The buttons take no focus, so clicking an arrow keeps the
        // caret in the text.
        setFocusProxy(edit_);
        for (int i = 0; i < 2; ++i) {
            auto* b = new QToolButton(this);
            b->setArrowType(i == 0 ? Qt::UpArrow : Qt::DownArrow);
            b->setFocusPolicy(Qt::NoFocus);
            b->setAutoRepeat(true);
            b->setIconSize(QSize(7, 4));
            // The up button steps +1 and the down button steps -1. Auto-repeat fires clicked again
            // while a button is held.
            QObject::connect(b, &QToolButton::clicked, this, [this, i] { step_(i == 0 ? 1 : -1); });
            (i == 0 ? up_ : down_) = b;
        }
    }
    QLineEdit* Editor() const { return edit_; }
    QToolButton* UpButton() const { return up_; }
    QToolButton* DownButton() const { return down_; }
    void SetArrowsEnabled(bool enabled) {
        up_->setEnabled(enabled);
        down_->setEnabled(enabled);
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        const int frame = 2;
        // The button width is a third of the width, bounded to 8 through 15. For example, width 60
        // and height 21 give bw 15 and inner 17: the edit is 41 wide, the up button is 8 high and
        // the down button 9, so the odd pixel goes to the lower button.
        const int bw = std::min(15, std::max(8, width() / 3));
        const int inner = height() - 2 * frame;
        edit_->setGeometry(frame, frame, std::max(0, width() - 2 * frame - bw), inner);
        up_->setGeometry(width() - frame - bw, frame, bw, inner / 2);
        down_->setGeometry(width() - frame - bw, frame + inner / 2, bw, inner - inner / 2);
    }

private:
    std::function<void(int)> step_;
    QLineEdit* edit_ = nullptr;
    QToolButton* up_ = nullptr;
    QToolButton* down_ = nullptr;
};

class SpinAdapter : public ControlAdapter {
public:
    using ControlAdapter::ControlAdapter;
    QWidget* Build(QWidget* parent) override {
        spin_ = new SpinWidget(parent, [this](int steps) {
            auto& s = static_cast<TSpinEdit&>(control_);
            // The control takes focus in the model first, so the clicks act on the focused
            // control.
            view_.UserFocus(control_);
            view_.Dispatch([&] {
                // Each unit step is one model click, so a step of -2 would run DownClick twice.
                for (int i = 0; i < std::abs(steps); ++i) steps > 0 ? s.UpClick() : s.DownClick();
            });
        });
        Adopt(spin_);
        return spin_;
    }
    // The inner editor is listed first, ahead of the frame.
    QList<QWidget*> FocusWidgets() const override { return {spin_->Editor(), widget_.data()}; }
    void ApplyState() override {
        auto& s = static_cast<TSpinEdit&>(control_);
        QLineEdit* edit = spin_->Editor();
        if (edit->isReadOnly() != s.ReadOnly) edit->setReadOnly(s.ReadOnly);
        // The arrows are disabled when the control is read-only or disabled; typing is governed by
        // read-only alone.
        spin_->SetArrowsEnabled(!s.ReadOnly && control_.Enabled());
        ApplyText();
    }
    void ApplyColor() override {
        ControlAdapter::ApplyColor();
        // The editor has its own palette, so it is copied from the frame after the base class has
        // coloured the frame.
        spin_->Editor()->setPalette(spin_->palette());
    }

protected:
    void ApplyText() override {
        auto& s = static_cast<TSpinEdit&>(control_);
        const QString text = ToQt(s.Text(), view_.CodePage());
        QLineEdit* edit = spin_->Editor();
        if (edit->text() != text) edit->setText(text);
        const int start = CharsOfBytes(s.Text(), s.SelStart(), view_.CodePage());
        const int end = CharsOfBytes(s.Text(), s.SelStart() + s.SelLength(), view_.CodePage());
        // Unlike the line edit adapter, an empty selection always sets the caret position.
        if (end > start) edit->setSelection(start, end - start);
        else edit->setCursorPosition(start);
    }
    SpinWidget* spin_ = nullptr;
};

class ImageAdapter : public ControlAdapter {
public:
    using ControlAdapter::ControlAdapter;
    QWidget* Build(QWidget* parent) override {
        auto* label = Adopt(new QLabel(parent));
        return label;
    }
    void ApplyState() override {
        auto& image = static_cast<TImage&>(control_);
        // shown_ is a copy of the last picture displayed. When the pixels are unchanged, nothing
        // below runs, so Stretch and Center take effect only together with a new picture.
        if (shown_.SamePixels(*image.Picture())) return;
        shown_.Assign(*image.Picture());
        auto* label = static_cast<QLabel*>(widget_.data());
        label->setScaledContents(image.Stretch);
        label->setAlignment(image.Center ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignTop);
        label->setPixmap(ToQPixmap(shown_));
    }

private:
    TBitmap shown_;
};

class FrameAdapter : public ControlAdapter {
public:
    using ControlAdapter::ControlAdapter;
    QWidget* Build(QWidget* parent) override {
        auto* frame = Adopt(new QFrame(parent));
        // A bevel gets a sunken box. A splitter keeps QFrame's default of no frame and only gets a
        // split cursor. Any other control, such as a shape, gets a plain box.
        if (dynamic_cast<TBevel*>(&control_)) frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
        else if (dynamic_cast<TSplitter*>(&control_)) frame->setCursor(Qt::SplitHCursor);
        else frame->setFrameStyle(QFrame::Box | QFrame::Plain);
        return frame;
    }
};

// The waiting window's animation: pages flying from one folder to another while it is active.
class AnimationWidget : public QWidget {
public:
    explicit AnimationWidget(QWidget* parent) : QWidget(parent) {
        // With 80 ms per frame and 16 frames, one flight takes 1.28 s and then starts over.
        timer_.setInterval(80);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            frame_ = (frame_ + 1) % 16;
            update();
        });
    }
    void SetActive(bool active) { active ? timer_.start() : timer_.stop(); }
    bool Active() const { return timer_.isActive(); }
    int Frame() const { return frame_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int w = width(), h = height();
        const QRectF from(w * 0.05, h * 0.45, w * 0.22, h * 0.35), to(w * 0.73, h * 0.45, w * 0.22, h * 0.35);
        p.setBrush(QColor(240, 200, 80));
        p.setPen(QColor(120, 90, 20));
        p.drawRect(from);
        p.drawRect(to);
        // t runs from 0 at frame 0 to 1 at frame 15, so the page moves in a straight line across
        // the folder centres.
        const double t = frame_ / 15.0;
        const double x = from.center().x() + (to.center().x() - from.center().x()) * t;
        // The page lifts along a sine arc, up to 0.3 of the height above the folders' top edge
        // halfway through.
        const double y = from.top() - h * 0.3 * std::sin(t * 3.14159);
        p.setBrush(Qt::white);
        p.setPen(Qt::black);
        // The page is 0.12 of the width by 0.2 of the height, centred on (x, y).
        p.drawRect(QRectF(x - w * 0.06, y - h * 0.1, w * 0.12, h * 0.2));
    }

private:
    QTimer timer_;
    int frame_ = 0;
};

class AnimateAdapter : public ControlAdapter {
public:
    using ControlAdapter::ControlAdapter;
    QWidget* Build(QWidget* parent) override {
        anim_ = Adopt(new AnimationWidget(parent));
        return anim_;
    }
    void ApplyState() override {
        const bool active = static_cast<TAnimate&>(control_).Active();
        // The timer is switched only on a change, so a running timer is not restarted; the frame
        // count is kept across stops.
        if (anim_->Active() != active) anim_->SetActive(active);
    }

private:
    AnimationWidget* anim_ = nullptr;
};

class TabSheetAdapter : public ControlAdapter {
public:
    using ControlAdapter::ControlAdapter;
    QWidget* Build(QWidget* parent) override {
        Adopt(new QWidget(parent));
        widget_->setAutoFillBackground(true);
        return widget_;
    }
    // The page control positions its sheets, so the base placement is left to the parent.
    bool PlacedByParent() const override { return true; }
    // The caption is the tab's: the page control shows it.
    void ApplyText() override {
        // The parent's adapter re-applies its state to pick up the new tab caption. If the parent
        // has no adapter, nothing happens.
        if (ControlAdapter* pages = view_.AdapterOf(control_.Parent())) pages->ApplyState();
    }
    void Apply(TViewAspect aspect) override {
        // The tab widget shows the active sheet; the sheet's own visibility follows it.
        if (aspect == TViewAspect::Visible) return;
        ControlAdapter::Apply(aspect);
    }
};

}  // namespace

void RegisterBasicAdapters() {
    // TBevel, TShape and TSplitter all share FrameAdapter, which tells them apart in Build.
    Register<FormAdapter>("TCustomForm");
    Register<PanelAdapter>("TPanel");
    Register<GroupBoxAdapter>("TGroupBox");
    Register<LabelAdapter>("TLabel");
    Register<EditAdapter>("TCustomEdit");
    Register<MemoAdapter>("TMemo");
    Register<SpinAdapter>("TSpinEdit");
    Register<ImageAdapter>("TImage");
    Register<FrameAdapter>("TBevel");
    Register<FrameAdapter>("TShape");
    Register<FrameAdapter>("TSplitter");
    Register<AnimateAdapter>("TAnimate");
    Register<TabSheetAdapter>("TTabSheet");
}

}  // namespace znp::view
