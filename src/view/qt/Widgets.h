// Widgets drawn as the platform draws them where Qt's own look would misplace the forms'
// contents: labels, group boxes and panels.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QString>
#include <QWidget>

namespace znp::view {

// A label draws its text from the top of the character cell, as the platform's labels do: the
// line height of the CJK fonts is larger than the character height the forms lay out with, and
// the text would otherwise be cut off at the bottom.
class ModelLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A group box as the platform draws it: the frame starts half a line down, the caption sits on
// the frame's top edge, and the children are placed from the box's own top-left corner.
class GroupFrame : public QWidget {
public:
    using QWidget::QWidget;
    void setTitle(const QString& title);
    const QString& title() const { return title_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
};

// Panels draw their bevel and their caption in the middle.
class PanelWidget : public QFrame {
public:
    using QFrame::QFrame;
    QString caption;
    Qt::Alignment alignment = Qt::AlignCenter;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace znp::view
