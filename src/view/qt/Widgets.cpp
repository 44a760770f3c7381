/*
 * Paints labels, group frames, panels, check boxes and radio buttons by hand so each text sits on
 * the em square the forms lay out with, not on Qt's taller line box. It also supplies a combo-box
 * style that gives the edit field all the room except a 2-pixel frame and a 16-pixel arrow.
 * ModelLabel picks a possibly condensed font through DrawnFont before painting. Check boxes and
 * radio buttons share PaintIndicator and NeededWidthOf, which both measure the caption through
 * DrawnCaption, so the width they report matches the text that is drawn. Each hand-drawn baseline
 * lies 0.88 em below the top of its text.
 */
#include "view/qt/Widgets.h"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

namespace znp::view {

namespace {

// The character height the forms lay out with.
int EmOf(const QFont& font) { return font.pixelSize() > 0 ? font.pixelSize() : QFontMetrics(font).height(); }

}  // namespace

// Stretch is tried downward from the proportional guess, and the loop stops at the first value
// that fits. Example: width 100 and advance 105 pass the 8 % test (105*92 = 9660 ≤ 10000), so the
// first try is stretch 100*100/105 = 95, then 94, and so on. If even 92 does not fit, the font is
// left at stretch 92.
QFont ModelLabel::DrawnFont() const {
    QFont f = font();
    const int advance = QFontMetrics(f).horizontalAdvance(text());
    // The unchanged font is returned when the text already fits, has no width, or overflows by
    // more than 8 %.
    if (advance <= width() || advance <= 0 || advance * 92 > width() * 100) return f;
    int stretch = width() * 100 / advance;
    for (; stretch >= 92; --stretch) {
        f.setStretch(stretch);
        if (QFontMetrics(f).horizontalAdvance(text()) <= width()) break;
    }
    return f;
}

void ModelLabel::paintEvent(QPaintEvent* event) {
    // Word-wrapped and picture labels keep QLabel's own painting; only single-line text is drawn
    // here.
    if (wordWrap() || !pixmap().isNull()) return QLabel::paintEvent(event);
    QPainter p(this);
    const QFont drawn = DrawnFont();
    p.setFont(drawn);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    const QFontMetrics m(drawn);
    // The em comes from the label's own font, because stretch changes only the widths.
    const int em = EmOf(font());
    const int textWidth = m.horizontalAdvance(text());
    int x = 0;
    // The position uses the condensed width. A text still wider than the label gets a negative x:
    // width 80 and text 84, centred, gives x = -2.
    if (alignment() & Qt::AlignRight) x = width() - textWidth;
    else if (alignment() & Qt::AlignHCenter) x = (width() - textWidth) / 2;
    int top = 0;
    // The em square is centred, not the font's line height. Example: height 21 and em 12 give top
    // 4.
    if (alignment() & Qt::AlignVCenter) top = (height() - em) / 2;
    else if (alignment() & Qt::AlignBottom) top = height() - em;
    // Ideographs fill the em square above a baseline at about seven eighths of it.
    p.drawText(QPointF(x, top + em * 0.88), text());
}

void GroupFrame::setTitle(const QString& title) {
    // An unchanged title causes no repaint.
    if (title_ == title) return;
    title_ = title;
    update();
}

void GroupFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int em = EmOf(font());
    // The frame begins half an em down, so the title band straddles its top edge. The right and
    // bottom are pulled in by 2 to leave room for the light copy drawn one pixel down and right.
    const QRect frame(0, em / 2, width() - 2, height() - em / 2 - 2);
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(frame);
    p.setPen(palette().color(QPalette::Light));
    p.drawRect(frame.adjusted(1, 1, 1, 1));
    if (title_.isEmpty()) return;
    const QFontMetrics m(font());
    // The band starts 8 pixels in and is the title's width plus 4 wide and em+2 high. Filling it
    // with the window colour erases the frame lines behind the title.
    const QRect band(8, 0, m.horizontalAdvance(title_) + 4, em + 2);
    p.fillRect(band, palette().color(QPalette::Window));
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(QPointF(band.left() + 2, em * 0.88), title_);
}

void PanelWidget::paintEvent(QPaintEvent* event) {
    // The bevel is drawn first so the caption lands on top of it.
    QFrame::paintEvent(event);
    if (caption.trimmed().isEmpty()) return;
    QPainter p(this);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    // Vertical centring is always added to whatever horizontal alignment is set.
    p.drawText(contentsRect(), (alignment | Qt::AlignVCenter).toInt(), caption);
}

namespace {

class CompactCombo : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override {
        // Only combo-box sub-controls are reshaped; every other control goes to the base style.
        if (control != CC_ComboBox) return QProxyStyle::subControlRect(control, option, sub, widget);
        const QRect r = option->rect;
        constexpr int frame = 2, arrow = 16;
        switch (sub) {
            // For a rect from x 0 to 99, the arrow spans 82..97, which leaves the 2-pixel frame at
            // 98..99.
            case SC_ComboBoxArrow: return QRect(r.right() - frame - arrow + 1, r.top() + frame, arrow, r.height() - 2 * frame);
            case SC_ComboBoxEditField:
                // For the same width of 100, the field spans 3..80, with one pixel left free
                // before the arrow.
                return QRect(r.left() + frame + 1, r.top() + frame, r.width() - 2 * frame - arrow - 2, r.height() - 2 * frame);
            case SC_ComboBoxFrame: return r;
            default: return QProxyStyle::subControlRect(control, option, sub, widget);
        }
    }
};

}  // namespace

// One style instance is shared by every caller. It is built on the first call from a new copy of
// the application's current style, so a QApplication must exist by then. It is parented to qApp,
// so it goes away with the application.
QStyle* CompactComboStyle() {
    static QStyle* style = [] {
        auto* s = new CompactCombo(QStyleFactory::create(QApplication::style()->name()));
        s->setParent(qApp);
        return s;
    }();
    return style;
}

// Each '&' is dropped and the character after it is kept as it is, so "&&" becomes "&" and "&S"
// becomes "S". A lone '&' at the end is dropped.
QString DrawnCaption(const QString& caption) {
    QString out;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&') {
            if (i + 1 < caption.size()) out += caption[++i];
            continue;
        }
        out += caption[i];
    }
    return out;
}

namespace {

// Draws an indicator button (check box or radio) the platform's way.
void PaintIndicator(QAbstractButton& button, const IndicatorLook& look, QStyle::PrimitiveElement element,
                    QStyle::State checkState) {
    QPainter p(&button);
    const int h = button.height();
    const int indicatorLeft = look.CaptionLeft ? button.width() - kIndicatorSize : 0;
    QStyleOptionButton option;
    option.initFrom(&button);
    option.rect = QRect(indicatorLeft, (h - kIndicatorSize) / 2, kIndicatorSize, kIndicatorSize);
    // Only the check bits taken by initFrom are replaced with the caller's state; all other state
    // flags stay.
    option.state = (option.state & ~(QStyle::State_On | QStyle::State_Off | QStyle::State_NoChange)) | checkState;
    if (button.isDown()) option.state |= QStyle::State_Sunken;
    button.style()->drawPrimitive(element, &option, &p, &button);
    const QString text = button.text();
    if (text.isEmpty()) return;
    const QFont font = button.font();
    p.setFont(font);
    const int em = EmOf(font);
    // The em square is centred: height 17 and em 12 give top 2.
    const int top = (h - em) / 2;
    const QFontMetrics m(font);
    const int width = m.horizontalAdvance(DrawnCaption(text));
    // A caption on the left starts 1 pixel in; otherwise it starts at the indent, 17 by default.
    const int x = look.CaptionLeft ? 1 : look.Indent;
    const QRect band(x, top, width + 1, em);
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic | Qt::TextSingleLine;
    // The glyphs sit on the em square: the line's extra height would push them down and cut them.
    const QRect textRect(x, top + static_cast<int>(em * 0.88) - m.ascent(), width + 2, m.height());
    // A disabled caption first gets a light copy one pixel down and right, then the disabled text
    // on top of it.
    if (!button.isEnabled()) {
        p.setPen(button.palette().color(QPalette::Disabled, QPalette::Light));
        p.drawText(textRect.translated(1, 1), flags, text);
    }
    p.setPen(button.palette().color(button.isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(textRect, flags, text);
    if (button.hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(&button);
        // The focus rectangle surrounds the caption band by one pixel and is clipped to the
        // button.
        focus.rect = band.adjusted(-1, -1, 1, 1) & button.rect();
        button.style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, &button);
    }
}

int NeededWidthOf(const QAbstractButton& button, const IndicatorLook& look) {
    const int text = QFontMetrics(button.font()).horizontalAdvance(DrawnCaption(button.text()));
    // Example: a text 40 wide gives 17+40 = 57 with the default indent, or 1+40+4+13 = 58 with the
    // caption on the left.
    return look.CaptionLeft ? 1 + text + 4 + kIndicatorSize : look.Indent + text;
}

}  // namespace

int ModelCheckBox::NeededWidth() const { return NeededWidthOf(*this, look); }
int ModelRadioButton::NeededWidth() const { return NeededWidthOf(*this, look); }

void ModelCheckBox::paintEvent(QPaintEvent*) {
    // A partial check is drawn as the no-change state.
    const QStyle::State state = checkState() == Qt::Checked            ? QStyle::State_On
                                : checkState() == Qt::PartiallyChecked ? QStyle::State_NoChange
                                                                       : QStyle::State_Off;
    PaintIndicator(*this, look, QStyle::PE_IndicatorCheckBox, state);
}

void ModelRadioButton::paintEvent(QPaintEvent*) {
    PaintIndicator(*this, look, QStyle::PE_IndicatorRadioButton, isChecked() ? QStyle::State_On : QStyle::State_Off);
}

}  // namespace znp::view
