// Qt keys to the Windows virtual-key numbers the engines use (0x14 Caps
// Lock, 0x70 F1, 0x25 left arrow, ...). 0 when the key has no number.
// nativeKey is the system's own key number, looked at for keys that Qt
// leaves without one: Ctrl+Break, which X11 reports as the keysym Break.
#pragma once

#include <cstdint>

uint32_t virtualKeyOf(int qtKey, bool ctrl, bool keypad = false, uint32_t nativeKey = 0);
