// What a client window adds for a person's requests: the "My requests" entry (Ctrl+Shift+J and
// the window's context menu) and the message center's pop-ups on a timer.
#pragma once

#include <string>

#include "Kvtr42C/Variant.h"

class QWidget;

namespace znp::view {

// Server: the report server object; User: whose requests. The message center follows the client
// settings ("TaskMessageCenter Setting"); it lives as long as Window.
void AttachRequests(QWidget& window, Variant server, const std::string& user, const std::string& codePage);

}  // namespace znp::view
