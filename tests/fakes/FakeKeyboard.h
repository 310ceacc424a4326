// FakeKeyboard: a keyboard whose lock states, foreground answer and hook
// answers the test sets; a synthetic Caps Lock toggle flips capsLock and
// is counted, so the test sees what the program did to the light. With
// countingHook set, the hook answers as a real one does: a Caps Lock event
// is the program's own while one of its toggles made in front is pending.
#pragma once

#include "platform/Keyboard.h"

class FakeKeyboard : public Keyboard {
public:
    bool capsLock = false;
    bool numLock = false;
    bool foreground = true;
    int hookResult = 0;  // what installHooks answers
    int userState = 1;   // what capsLockUserState answers
    bool countingHook = false;
    int pendingSynthetic = 0;  // toggles made in front, not yet seen as events
    int toggles = 0;
    int beeps = 0;
    bool hooked = false;

    bool capsLockOn() const override { return capsLock; }
    bool numLockOn() const override { return numLock; }
    void toggleCapsLock() override {
        capsLock = !capsLock;
        ++toggles;
        if (foreground) ++pendingSynthetic;
    }
    bool isForeground() const override { return foreground; }
    void beep() override { ++beeps; }
    int installHooks() override {
        hooked = hookResult != -1;
        return hookResult;
    }
    void uninstallHooks() override { hooked = false; }
    int capsLockUserState() override {
        if (!countingHook) return userState;
        if (pendingSynthetic > 0) {
            --pendingSynthetic;
            return 0;
        }
        return 1;
    }
};
