// Qt keys as the platform's virtual keys and shift states.
#pragma once

#include <Qt>
#include <cstdint>

#include "platform/Events.h"

namespace znp::view {

// The virtual key of a key the model handles itself (Tab, Enter, Esc, F1–F12, arrows, paging,
// Home/End, Insert/Delete, Backspace); 0 for keys that type a character or that it ignores.
std::uint16_t VirtualKey(int qtKey);
// The character the system types for such a key: Backspace 0x08, Enter CR, Esc 0x1B, Tab HT;
// 0 for the others.
char CharOfKey(int qtKey);
TShiftState ShiftOf(Qt::KeyboardModifiers modifiers);

}  // namespace znp::view
