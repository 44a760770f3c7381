// The desktop of the Qt window (Desktop.h): dialogs as Qt windows (QtDialogs.h), the shell's
// verbs with the desktop's opener (DesktopVerbs.h), a window for every form the model shows by
// itself (FormWindows.h) and pop-up menus as Qt menus (PopupMenus.h). A shell sets it once:
// Application().SetDesktop(std::make_shared<QtDesktop>(dialogs, codePage)).
#pragma once

#include <memory>
#include <string>

#include "platform/Desktop.h"
#include "view/qt/QtDialogs.h"

namespace znp::view {

class QtDesktop : public TDesktop {
public:
    QtDesktop(std::shared_ptr<QtDialogs> dialogs, std::string codePage);

    bool ShellVerb(const std::string& verb, const std::string& path) override;
    void FormShown(TCustomForm& form) override;
    void PopupShown(TPopupMenu& menu) override;

private:
    std::shared_ptr<QtDialogs> dialogs_;
    std::string codePage_;
};

}  // namespace znp::view
