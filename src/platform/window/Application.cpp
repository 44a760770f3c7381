/*
 * Keeps the one TApplication of the process, reached through Application(), with a map from
 * handles to window controls and a queue of posted messages. PostMessage only queues, and
 * ProcessMessages later delivers each message to the control's WndProc. SendMessage calls WndProc
 * at once and answers the message's Result, or 0 for an unknown handle. A queued message whose
 * handle was unregistered in the meantime is dropped.
 */
#include "platform/Application.h"

#include <utility>

#include "platform/Controls.h"

namespace znp {

TApplication::TApplication() : desktop_(std::make_shared<TDesktop>()) {}

TApplication& Application() {
    static TApplication application;
    return application;
}

HWND TApplication::RegisterWindow(TWinControl* control) {
    HWND handle = nextHandle_;
    // Handles count up by four, so a handle is never handed out twice while the counter does not
    // wrap.
    nextHandle_ += 4;
    windows_[handle] = control;
    return handle;
}

void TApplication::UnregisterWindow(HWND handle) { windows_.erase(handle); }

TWinControl* TApplication::FindControl(HWND handle) const {
    auto it = windows_.find(handle);
    return it == windows_.end() ? nullptr : it->second;
}

bool TApplication::PostMessage(HWND handle, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
    if (!IsWindow(handle)) return false;
    queue_.push_back({handle, TMessage{msg, wParam, lParam, 0}});
    return true;
}

std::intptr_t TApplication::SendMessage(HWND handle, std::uint32_t msg, std::uintptr_t wParam, std::intptr_t lParam) {
    TWinControl* control = FindControl(handle);
    if (!control) return 0;
    TMessage message{msg, wParam, lParam, 0};
    control->WndProc(message);
    return message.Result;
}

void TApplication::ProcessMessages() {
    while (!queue_.empty()) {
        // Copied before it is popped, so a WndProc that posts further messages extends this same
        // loop.
        Posted posted = queue_.front();
        queue_.pop_front();
        if (TWinControl* control = FindControl(posted.Window)) control->WndProc(posted.Message);
    }
}

std::shared_ptr<TDesktop> TApplication::SetDesktop(std::shared_ptr<TDesktop> desktop) {
    // An empty argument installs a fresh TDesktop rather than null. The previous desktop is
    // returned.
    return std::exchange(desktop_, desktop ? std::move(desktop) : std::make_shared<TDesktop>());
}

int TApplication::RepaintCount(HWND handle) const {
    auto it = repaints_.find(handle);
    return it == repaints_.end() ? 0 : it->second;
}

}  // namespace znp
