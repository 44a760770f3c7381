#include "view/qt/Widgets.h"

#include <QPainter>

namespace znp::view {

namespace {

// The character height the forms lay out with.
int EmOf(const QFont& font) { return font.pixelSize() > 0 ? font.pixelSize() : QFontMetrics(font).height(); }

}  // namespace

void ModelLabel::paintEvent(QPaintEvent* event) {
    if (wordWrap() || !pixmap().isNull()) return QLabel::paintEvent(event);
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    const QFontMetrics m(font());
    const int em = EmOf(font());
    const int textWidth = m.horizontalAdvance(text());
    int x = 0;
    if (alignment() & Qt::AlignRight) x = width() - textWidth;
    else if (alignment() & Qt::AlignHCenter) x = (width() - textWidth) / 2;
    int top = 0;
    if (alignment() & Qt::AlignVCenter) top = (height() - em) / 2;
    else if (alignment() & Qt::AlignBottom) top = height() - em;
    // Ideographs fill the em square above a baseline at about seven eighths of it.
    p.drawText(QPointF(x, top + em * 0.88), text());
}

void GroupFrame::setTitle(const QString& title) {
    if (title_ == title) return;
    title_ = title;
    update();
}

void GroupFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int em = EmOf(font());
    const QRect frame(0, em / 2, width() - 2, height() - em / 2 - 2);
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(frame);
    p.setPen(palette().color(QPalette::Light));
    p.drawRect(frame.adjusted(1, 1, 1, 1));
    if (title_.isEmpty()) return;
    const QFontMetrics m(font());
    const QRect band(8, 0, m.horizontalAdvance(title_) + 4, em + 2);
    p.fillRect(band, palette().color(QPalette::Window));
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(QPointF(band.left() + 2, em * 0.88), title_);
}

void PanelWidget::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    if (caption.trimmed().isEmpty()) return;
    QPainter p(this);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(contentsRect(), (alignment | Qt::AlignVCenter).toInt(), caption);
}

}  // namespace znp::view
