// Qt keys to the Windows virtual-key numbers the engines use (0x14 Caps
// Lock, 0x70 F1, 0x25 left arrow, ...). 0 when the key has no number.
#pragma once

#include <cstdint>

uint32_t virtualKeyOf(int qtKey, bool ctrl, bool keypad = false);
