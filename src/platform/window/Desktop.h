// The desktop: what the process's window layer (or the host shell, or a test) does for the class
// library beyond the controls' own notifications. One object, held by the application object
// (TApplication::SetDesktop), answers for all of it:
//
//   Dialogs     message boxes, modal forms, lookups and the date picker (Dialogs.h)
//   ShellVerb   the shell's verbs on files ("open", "properties"): the operating system's way of
//               asking the desktop to act on a file
//   FormShown   a form became visible through Show (not ShowModal, which runs through Dialogs),
//               so that a window layer can open a window for it
//   PopupShown  a pop-up menu was opened (after its OnPopup), so that a window layer can show it
//
// The base class is the headless desktop: scripted dialogs (or the service it is given), no verb
// carried out, nothing shown. A window layer derives from it and overrides what it does.
#pragma once

#include <memory>
#include <string>

#include "platform/Dialogs.h"

namespace znp {

class TCustomForm;
class TPopupMenu;

class TDesktop {
public:
    // Dialogs: the desktop's dialog service; none gives the headless ScriptedDialogs.
    explicit TDesktop(std::shared_ptr<DialogService> dialogs = nullptr);
    virtual ~TDesktop();
    TDesktop(const TDesktop&) = delete;
    TDesktop& operator=(const TDesktop&) = delete;

    virtual DialogService& Dialogs() { return *dialogs_; }
    // Performs Verb on the file or address at Path; true when it was carried out. Headless: false.
    virtual bool ShellVerb(const std::string& verb, const std::string& path);
    virtual void FormShown(TCustomForm& form);
    virtual void PopupShown(TPopupMenu& menu);

private:
    std::shared_ptr<DialogService> dialogs_;
};

}  // namespace znp
