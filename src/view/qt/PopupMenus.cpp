#include "view/qt/PopupMenus.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QPointer>

#include "platform/Controls.h"
#include "platform/Menus.h"
#include "view/qt/FormView.h"
#include "view/qt/ViewText.h"

namespace znp::view {

namespace {

FormView* ViewOfMenu(TPopupMenu& menu) {
    for (TComponent* owner = menu.Owner(); owner; owner = owner->Owner())
        if (auto* form = dynamic_cast<TCustomForm*>(owner))
            for (FormView* view : FormView::LiveViews())
                if (view->Form() == form) return view;
    return nullptr;
}

void AddItems(QMenu& qmenu, TMenuItem& item, FormView& view) {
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
            AddItems(*sub, *child, view);
            continue;
        }
        QAction* action = qmenu.addAction(caption);
        action->setEnabled(child->Enabled);
        action->setCheckable(child->Checked() || child->AutoCheck || child->RadioItem);
        action->setChecked(child->Checked());
        QObject::connect(action, &QAction::triggered, action, [child, &view] { view.Dispatch([&] { child->Click(); }); });
    }
}

}  // namespace

void InstallPopupMenus() {
    SetPopupHandler([](TPopupMenu& menu) {
        FormView* view = ViewOfMenu(menu);
        if (!view) return;
        FormView::FlushAll();
        QMenu qmenu(view->Window());
        AddItems(qmenu, *menu.Items(), *view);
        QPoint at = QCursor::pos();
        if (auto* control = dynamic_cast<TControl*>(menu.PopupComponent))
            if (QWidget* w = view->WidgetOf(control)) at = w->mapToGlobal(QPoint(0, w->height()));
        qmenu.exec(at);
    });
}

}  // namespace znp::view
