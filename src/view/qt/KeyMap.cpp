/*
 * Translates Qt key codes and modifier flags into the platform's virtual keys, typed control
 * characters and shift states, so a Qt key event reaches the model as the platform would report
 * it; each function is a plain lookup with no state.
 */
#include "view/qt/KeyMap.h"

#include "platform/Messages.h"

namespace znp::view {

std::uint16_t VirtualKey(int qtKey) {
    switch (qtKey) {
        case Qt::Key_Tab:
        // Backtab (Shift+Tab) folds into VK_TAB; the shift itself reaches the model separately,
        // through ShiftOf.
        case Qt::Key_Backtab: return VK_TAB;
        case Qt::Key_Return:
        case Qt::Key_Enter: return VK_RETURN;
        case Qt::Key_Escape: return VK_ESCAPE;
        case Qt::Key_Backspace: return VK_BACK;
        case Qt::Key_Delete: return VK_DELETE;
        case Qt::Key_Insert: return 0x2D;
        case Qt::Key_Home: return VK_HOME;
        case Qt::Key_End: return VK_END;
        case Qt::Key_PageUp: return VK_PRIOR;
        case Qt::Key_PageDown: return VK_NEXT;
        case Qt::Key_Left: return VK_LEFT;
        case Qt::Key_Right: return VK_RIGHT;
        case Qt::Key_Up: return VK_UP;
        case Qt::Key_Down: return VK_DOWN;
        default: break;
    }
    // Both ranges run in step, so Key_F5 gives VK_F1 + 4, that is VK_F5.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return static_cast<std::uint16_t>(VK_F1 + (qtKey - Qt::Key_F1));
    return 0;
}

char CharOfKey(int qtKey) {
    switch (qtKey) {
        case Qt::Key_Backspace: return '\x08';
        case Qt::Key_Return:
        case Qt::Key_Enter: return '\r';
        case Qt::Key_Escape: return '\x1b';
        case Qt::Key_Tab:
        case Qt::Key_Backtab: return '\t';
        default: return '\0';
    }
}

TShiftState ShiftOf(Qt::KeyboardModifiers modifiers) {
    TShiftState s = 0;
    if (modifiers & Qt::ShiftModifier) s |= ssShift;
    if (modifiers & Qt::AltModifier) s |= ssAlt;
    if (modifiers & Qt::ControlModifier) s |= ssCtrl;
    return s;
}

}  // namespace znp::view
