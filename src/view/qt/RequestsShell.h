// What a client window adds for a person's requests: the "My requests" entry (a button at the
// window's top right corner and Ctrl+Shift+J) and the message center: its checks at start and
// on the timer the settings give ("TaskMessageCenter Setting"), and at once when the report
// server says a notice was written (a waiting call on a thread of its own, NoticePush).
#pragma once

#include <functional>
#include <string>

#include "Kvtr42C/Variant.h"

class QAction;
class QMessageBox;
class QString;
class QWidget;

namespace znp::view {

class MyRequestsWindow;

struct RequestsOptions {
    // A connection of its own for the waiting call, which blocks its connection while it waits;
    // made on the window's thread. Default: a new report server object.
    std::function<Variant()> NewServer;
    // How long one waiting call waits, and the pause after a failed or unwaited one.
    double PushWaitSeconds = 25;
    double PushBackoffSeconds = 5;
    // The button at the window's top right corner (the shortcut is always there).
    bool Button = true;
    // English interface whatever the code page (language type "ENG").
    bool English = false;
    // Check for notices at once (the person opened their requests), whatever LoginCheck says.
    bool CheckAtStart = false;
};

// Server: the report server object; User: whose requests. Everything lives as long as Window.
// Answers the action that opens "My requests", for menus of the caller.
QAction* AttachRequests(QWidget& window, Variant server, const std::string& user, const std::string& codePage,
                        RequestsOptions options = {});

// Opens "My requests" as a window of its own over Parent (none: a top-level window).
MyRequestsWindow* OpenMyRequests(QWidget* parent, Variant server, const std::string& user, const std::string& codePage,
                                 bool english = false);

// The box after a background request: Summary, OK, and "My requests", which closes the box and
// opens the person's requests as a window of its own with the message center (its pop-up says
// when the report is ready). The caller owns the box.
QMessageBox* SubmittedBox(const QString& summary, Variant server, const std::string& user, const std::string& codePage,
                          bool english = false);

}  // namespace znp::view
