// KeyPosting: keystrokes posted to the focused control of the main window,
// as if the operator had typed them. The main window (TForm1) implements it;
// the IPC link posts the keys a client sends, the aux ports those of a
// serial device in keyin mode.
#pragma once

#include <cstdint>

class KeyPosting {
public:
    virtual ~KeyPosting() = default;

    virtual void postCharacter(uint8_t ch) = 0;
    virtual void postKeyDown(uint32_t virtualKey, bool shift, bool ctrl) = 0;

    // True while a control of the window (the smart keyin field's edit box)
    // has the keyboard focus rather than the terminal area itself.
    virtual bool controlHasFocus() const = 0;
};
