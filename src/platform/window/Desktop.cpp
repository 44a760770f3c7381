/*
 * Implements the headless desktop: no dialog service becomes ScriptedDialogs, no shell verb is
 * carried out, and shown forms and menus are ignored.
 */
#include "platform/Desktop.h"

namespace znp {

TDesktop::TDesktop(std::shared_ptr<DialogService> dialogs)
    : dialogs_(dialogs ? std::move(dialogs) : std::make_shared<ScriptedDialogs>()) {}

TDesktop::~TDesktop() = default;

bool TDesktop::ShellVerb(const std::string&, const std::string&) { return false; }

void TDesktop::FormShown(TCustomForm&) {}

void TDesktop::PopupShown(TPopupMenu&) {}

}  // namespace znp
