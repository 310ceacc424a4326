// KeyinEvents: what the smart keyin side tells the IPC link, so that a
// program connected to the emulator learns when the host starts a field and
// what was sent back for it. The IPC link implements it; until one is
// attached, TNullKeyinEvents stands in and tells nobody.
#pragma once

#include <cstdint>

class KeyinEvents {
public:
    virtual ~KeyinEvents() = default;
    // The host has started a smart keyin field.
    virtual void fireKeyinEvent() = 0;
    // A field's reply has been sent to the host: the bytes as sent
    // (lead-in, terminator code, data, 0x14).
    virtual void fireKeyinResponseEvent(const uint8_t* reply, int count) = 0;
};

class TNullKeyinEvents : public KeyinEvents {
public:
    void fireKeyinEvent() override {}
    void fireKeyinResponseEvent(const uint8_t*, int) override {}
};
