// Widgets drawn as the platform draws them where Qt's own look would misplace the forms'
// contents: labels, group boxes and panels.
#pragma once

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QString>
#include <QWidget>

namespace znp::view {

// A label draws its text from the top of the character cell, as the platform's labels do: the
// line height of the CJK fonts is larger than the character height the forms lay out with, and
// the text would otherwise be cut off at the bottom.
class ModelLabel : public QLabel {
public:
    using QLabel::QLabel;
    // The font the text is drawn in: a text up to 8 % wider than the label is drawn condensed
    // (the Song faces' Latin signs are a pixel or two wider than the layout counted).
    QFont DrawnFont() const;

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

// Check boxes and radio buttons with the platform's metrics: a 13-pixel indicator at the edge
// (the left one, or the right one with the caption on the left) and the caption from a fixed
// indent, on the character cell the forms lay out with. Neither changes its own state: a click
// asks the model, which tells the new state back.
struct IndicatorLook {
    // Where the caption starts: 17 pixels, or the kit radio button's indent for its font size.
    int Indent = 17;
    bool CaptionLeft = false;
};

class ModelCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;
    IndicatorLook look;
    // The width the caption needs to be drawn whole.
    int NeededWidth() const;

protected:
    void nextCheckState() override {}
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    void paintEvent(QPaintEvent* event) override;
};

class ModelRadioButton : public QRadioButton {
public:
    using QRadioButton::QRadioButton;
    IndicatorLook look;
    int NeededWidth() const;

protected:
    void nextCheckState() override {}
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    void paintEvent(QPaintEvent* event) override;
};

// Combo boxes with the platform's metrics: a 2-pixel frame and a 16-pixel arrow button, the rest
// is the text's (Qt's own styles leave a third less room for the text).
QStyle* CompactComboStyle();

// The text of a caption as drawn (accelerator marks taken out, "&&" kept as "&").
QString DrawnCaption(const QString& caption);
// The indicator's side and the gap between caption and edge the platform leaves.
constexpr int kIndicatorSize = 13;

}  // namespace znp::view
