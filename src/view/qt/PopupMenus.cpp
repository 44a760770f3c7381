/*
 * Shows a model popup menu as a Qt menu over the window of the form that owns it: ViewOfMenu finds
 * that view, AddItems mirrors the item tree into actions, and a chosen action runs the item's
 * Click through the view's Dispatch. SetContextPoint stores a process-wide screen point that
 * ShowPopupMenu prefers over its own placement.
 */
#include "view/qt/PopupMenus.h"

#include <QAction>
#include <QIcon>
#include <QCursor>
#include <QMenu>
#include <QPointer>

#include "platform/Controls.h"
#include "platform/Menus.h"
#include "view/qt/FormView.h"
#include "view/qt/ViewText.h"

namespace znp::view {

namespace {

struct ContextPoint {
    bool set = false;
    QPoint at;
};
ContextPoint& PendingContextPoint() {
    static ContextPoint point;
    return point;
}

// Walks up the owner chain; a form with no live view does not stop the walk, so an outer form's
// view can be used.
FormView* ViewOfMenu(TPopupMenu& menu) {
    for (TComponent* owner = menu.Owner(); owner; owner = owner->Owner())
        if (auto* form = dynamic_cast<TCustomForm*>(owner))
            for (FormView* view : FormView::LiveViews())
                if (view->Form() == form) return view;
    return nullptr;
}

void AddItems(QMenu& qmenu, TMenuItem& item, FormView& view, TImageList* images) {
    for (int i = 0; i < item.Count(); ++i) {
        TMenuItem* child = item.Items(i);
        if (!child->Visible) continue;
        if (child->Caption == "-") {
            qmenu.addSeparator();
            continue;
        }
        const QString caption = ToQt(child->Caption, view.CodePage());
        if (child->Count() > 0) {
            QMenu* sub = qmenu.addMenu(caption);
            AddItems(*sub, *child, view, images);
            continue;
        }
        QAction* action = qmenu.addAction(caption);
        action->setEnabled(child->Enabled);
        // Checkable when checked now or able to become checked, so an unchecked AutoCheck or radio
        // item still shows a check box.
        action->setCheckable(child->Checked() || child->AutoCheck || child->RadioItem);
        action->setChecked(child->Checked());
        TBitmap image;
        if (images && child->ImageIndex >= 0 && images->GetBitmap(child->ImageIndex, image)) {
            image.Transparent = true;
            action->setIcon(QIcon(ToQPixmap(image)));
        }
        // Click runs inside Dispatch so the model's changes are applied after it returns; with the
        // action as context the connection goes with the menu.
        QObject::connect(action, &QAction::triggered, action, [child, &view] { view.Dispatch([&] { child->Click(); }); });
    }
}

}  // namespace

void ShowPopupMenu(TPopupMenu& menu) {
    FormView* view = ViewOfMenu(menu);
    if (!view) return;
    // exec runs its own event loop, so every view's held-back changes are applied first and the
    // windows under the menu are current.
    FormView::FlushAll();
    QMenu qmenu(view->Window());
    AddItems(qmenu, *menu.Items(), *view, menu.Images);
    QPoint at = QCursor::pos();
    // Placement order: a stored context point, else just below the popup component's widget, else
    // the cursor.
    if (PendingContextPoint().set) at = PendingContextPoint().at;
    else if (auto* control = dynamic_cast<TControl*>(menu.PopupComponent))
        if (QWidget* w = view->WidgetOf(control)) at = w->mapToGlobal(QPoint(0, w->height()));
    qmenu.exec(at);
}

void SetContextPoint(int x, int y, bool set) { PendingContextPoint() = ContextPoint{set, QPoint(x, y)}; }

}  // namespace znp::view
