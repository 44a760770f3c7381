/*
 * Bridges the model's desktop hooks to the Qt view: shell verbs go through the shared dialog
 * service, shown forms open windows in the stored code page, and pop-ups become Qt menus.
 */
#include "view/qt/QtDesktop.h"

#include "view/qt/DesktopVerbs.h"
#include "view/qt/FormWindows.h"
#include "view/qt/PopupMenus.h"

namespace znp::view {

QtDesktop::QtDesktop(std::shared_ptr<QtDialogs> dialogs, std::string codePage)
    : TDesktop(dialogs), dialogs_(std::move(dialogs)), codePage_(std::move(codePage)) {}

bool QtDesktop::ShellVerb(const std::string& verb, const std::string& path) {
    return PerformShellVerb(*dialogs_, verb, path);
}

void QtDesktop::FormShown(TCustomForm& form) { OpenFormWindow(form, codePage_); }

void QtDesktop::PopupShown(TPopupMenu& menu) { ShowPopupMenu(menu); }

}  // namespace znp::view
