// FakeKeyboard: a keyboard whose lock states, foreground answer and hook
// answers the test sets; a synthetic Caps Lock toggle flips capsLock and
// is counted, so the test sees what the program did to the light.
#pragma once

#include "platform/Keyboard.h"

class FakeKeyboard : public Keyboard {
public:
    bool capsLock = false;
    bool numLock = false;
    bool foreground = true;
    int hookResult = 0;      // what installHooks answers
    int userState = 1;       // what capsLockUserState answers
    int toggles = 0;
    int beeps = 0;
    bool hooked = false;

    bool capsLockOn() const override { return capsLock; }
    bool numLockOn() const override { return numLock; }
    void toggleCapsLock() override {
        capsLock = !capsLock;
        ++toggles;
    }
    bool isForeground() const override { return foreground; }
    void beep() override { ++beeps; }
    int installHooks() override {
        hooked = hookResult != -1;
        return hookResult;
    }
    void uninstallHooks() override { hooked = false; }
    int capsLockUserState() override { return userState; }
};
