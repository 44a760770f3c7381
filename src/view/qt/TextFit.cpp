/*
 * Finds text that does not fit in a form's widgets. It walks the model's control tree depth-first,
 * maps each shown control to its widget through the view's adapters, and measures texts with font
 * metrics against the room the widget gives them. Each shortfall becomes a TextCut that holds the
 * form name, the control name, the text, the width or height needed, the room available, and its
 * kind: "parent", "text", "height" or "covered". Widget kinds are tested in a fixed order, and the
 * first match decides how a control is measured.
 */
#include "view/qt/TextFit.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <algorithm>
#include <functional>

#include "platform/ComCtrls.h"
#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Grids.h"
#include "platform/StdCtrls.h"
#include "view/qt/ControlAdapter.h"
#include "view/qt/FormView.h"
#include "view/qt/Widgets.h"

namespace znp::view {

namespace {

// Measures the caption in the form DrawnCaption gives it, with the widget's font.
int Advance(const QWidget& w, const QString& text) { return QFontMetrics(w.font()).horizontalAdvance(DrawnCaption(text)); }
// Em is the height one line of text needs: the font's pixel size when it is set, otherwise the
// font metrics height.
int Em(const QWidget& w) { return w.font().pixelSize() > 0 ? w.font().pixelSize() : QFontMetrics(w.font()).height(); }

// Whether the model shows the control: it and its parents up to the form are visible (a tab sheet
// counts as shown, as the user can bring every page forward).
bool Shown(const TControl& control) {
    // The walk goes up to the top of the parent chain, including the form, so one hidden ancestor
    // hides the control.
    for (const TControl* c = &control; c; c = c->Parent()) {
        if (dynamic_cast<const TTabSheet*>(c)) continue;
        if (!c->Visible()) return false;
    }
    return true;
}

}  // namespace

std::vector<TextCut> FindTextCuts(const FormView& view) {
    std::vector<TextCut> cuts;
    TCustomForm* form = view.Form();
    if (!form) return cuts;
    // A case is recorded only when needed is strictly greater than available, so an exact fit
    // passes.
    auto cut = [&](const TControl& c, const QString& text, int needed, int available, const char* what) {
        if (needed <= available) return;
        // Inner parts of a control (a selection panel's words) are named by their owner.
        std::string name = c.Name();
        // An unnamed control is recorded as its parent's name, a slash and its class name, or just
        // the slash and class name when it has no parent.
        if (name.empty()) name = (c.Parent() ? c.Parent()->Name() : std::string()) + "/" + c.ClassName();
        cuts.push_back({form->Name(), name, text, needed, available, what});
    };
    // Children are visited before the checks on the control itself, so the form's own controls are
    // reached even though the form is never measured.
    std::function<void(TControl&)> visit = [&](TControl& c) {
        if (auto* win = dynamic_cast<TWinControl*>(&c))
            for (TControl* child : win->ChildControls()) visit(*child);
        if (&c == form || !Shown(c)) return;
        ControlAdapter* adapter = view.AdapterOf(&c);
        QWidget* w = adapter ? adapter->Widget() : nullptr;
        if (!w) return;
        // Sticking out of the parent that clips it (tab sheets are sized by their page control).
        if (!adapter->PlacedByParent() && w->parentWidget() && c.Parent() && c.Parent() != form) {
            // A page not in front has not been laid out: it is as large as the one in front.
            QSize parent = w->parentWidget()->size();
            if (dynamic_cast<const TTabSheet*>(c.Parent()))
                if (auto* tabs = qobject_cast<QTabWidget*>(view.WidgetOf(c.Parent()->Parent())); tabs && tabs->currentWidget())
                    parent = tabs->currentWidget()->size();
            // The right edge is compared with the parent's width. For example, x 100 and width 80
            // need 180, and a parent 160 wide records needed 180 and available 160.
            cut(c, QString(), w->x() + w->width(), parent.width(), "parent");
            cut(c, QString(), w->y() + w->height(), parent.height(), "parent");
        }
        // The room of the text inside the control.
        int room = w->width();
        QString text;
        int extra = 0;
        if (auto* box = dynamic_cast<ModelCheckBox*>(w)) {
            text = box->text();
            // Check boxes and radio buttons report their own needed width. Their height is checked
            // only when they have text.
            cut(c, text, box->NeededWidth(), room, "text");
            if (!text.isEmpty()) cut(c, text, Em(*w), w->height(), "height");
            return;
        }
        if (auto* radio = dynamic_cast<ModelRadioButton*>(w)) {
            text = radio->text();
            cut(c, text, radio->NeededWidth(), room, "text");
            if (!text.isEmpty()) cut(c, text, Em(*w), w->height(), "height");
            return;
        }
        if (auto* label = dynamic_cast<ModelLabel*>(w)) {
            // Word-wrapped labels are skipped. The width uses DrawnFont, which may differ from the
            // widget's font.
            if (label->wordWrap() || label->text().isEmpty()) return;
            const int advance = QFontMetrics(label->DrawnFont()).horizontalAdvance(label->text());
            cut(c, label->text(), advance, room, "text");
            cut(c, label->text(), Em(*w), w->height(), "height");
            // A control beside the label that covers the end of its text.
            const bool right = label->alignment() & Qt::AlignRight;
            // The drawn text starts at the left edge, or ends at the right edge for a
            // right-aligned label. Its width is capped at the widget's width.
            const QRect drawn(right ? w->x() + w->width() - advance : w->x(), w->y(), std::min(advance, w->width()), w->height());
            for (TControl* sibling : c.Parent()->ChildControls()) {
                if (sibling == &c || !sibling->Visible() || dynamic_cast<TLabel*>(sibling)) continue;
                QWidget* other = view.WidgetOf(sibling);
                if (!other || !other->geometry().intersects(drawn)) continue;
                // The free room runs from the text's start to the sibling's left edge, or for
                // right alignment from the sibling's right edge to the text's end, and never goes
                // below 0. For example, a label at x 10 with an advance of 90 and a sibling at x
                // 60 record needed 90 and available 50.
                const int free = right ? drawn.right() + 1 - (other->x() + other->width()) : other->x() - drawn.x();
                cut(c, label->text(), advance, std::max(0, free), "covered");
            }
            return;
        }
        if (auto* group = dynamic_cast<GroupFrame*>(w)) {
            if (group->title().isEmpty()) return;
            // The 14 pixels added to the title's width are room on top of the text itself.
            cut(c, group->title(), Advance(*w, group->title()) + 14, room, "text");
            return;
        }
        if (auto* panel = dynamic_cast<PanelWidget*>(w)) {
            if (panel->caption.trimmed().isEmpty()) return;
            // A panel's caption is measured against its contents rectangle, inside its frame.
            cut(c, panel->caption, Advance(*w, panel->caption), panel->contentsRect().width(), "text");
            return;
        }
        if (auto* button = qobject_cast<QPushButton*>(w)) {
            text = button->text();
            // An icon adds its width plus 4. Every button adds 6 to the text, and its height must
            // be at least one Em plus 4.
            if (!button->icon().isNull()) extra = button->iconSize().width() + 4;
            if (!text.isEmpty()) {
                cut(c, text, Advance(*w, text) + extra + 6, room, "text");
                cut(c, text, Em(*w) + 4, w->height(), "height");
            }
            return;
        }
        if (auto* tool = qobject_cast<QToolButton*>(w)) {
            if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly || tool->text().isEmpty()) return;
            if (!tool->icon().isNull()) extra = tool->iconSize().width() + 4;
            cut(c, tool->text(), Advance(*w, tool->text()) + extra + 6, room, "text");
            return;
        }
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.editable = combo->isEditable();
            // The room is the style's edit field of the combo box. Every item is checked, not only
            // the current one.
            const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
            // Every item is to be readable when chosen.
            for (int i = 0; i < combo->count(); ++i)
                cut(c, combo->itemText(i), Advance(*w, combo->itemText(i)), field.width(), "text");
            return;
        }
        if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            int total = 0;
            // Only visible tabs count, and their total width is compared with the width of the
            // whole tab widget.
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->isTabVisible(i)) total += tabs->tabBar()->tabRect(i).width();
            cut(c, QString(), total, tabs->width(), "text");
            return;
        }
        if (auto* table = qobject_cast<QTableWidget*>(w)) {
            // Only string grids are checked, and only the captions of their fixed rows, each with
            // 6 added against its column's width.
            auto* grid = dynamic_cast<TStringGrid*>(&c);
            if (!grid) return;
            // The captions of the fixed rows fit their columns.
            for (int r = 0; r < grid->FixedRows() && r < table->rowCount(); ++r)
                for (int col = 0; col < table->columnCount(); ++col)
                    if (auto* item = table->item(r, col))
                        cut(c, item->text(), Advance(*w, item->text()) + 6, table->columnWidth(col), "text");
            return;
        }
        // Edits (and the spin edit's inner edit): the text the control holds when shown.
        QLineEdit* edit = qobject_cast<QLineEdit*>(w);
        // For a composite widget, only a direct child line edit is measured.
        if (!edit) edit = w->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
        // Empty edits and edits that do not show their text plainly are skipped.
        if (edit && !edit->text().isEmpty() && edit->echoMode() == QLineEdit::Normal) {
            const int frame = edit->hasFrame() ? 2 * edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit) : 0;
            const QMargins margins = edit->textMargins();
            // The room is the edit's width minus the frame on both sides, 4 more pixels and the
            // left and right text margins.
            const int available = edit->width() - frame - 4 - margins.left() - margins.right();
            cut(c, edit->text(), Advance(*edit, edit->text()), available, "text");
        }
    };
    visit(*form);
    return cuts;
}

}  // namespace znp::view
