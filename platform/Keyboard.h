// Keyboard: the keyboard state the main window keeps in step with the host,
// and the keyboard hook. The implementation reads the lock keys of the real
// keyboard and makes synthetic Caps Lock presses where the system allows
// it; elsewhere it reports the locks off and does nothing.
#pragma once

class Keyboard {
public:
    virtual ~Keyboard() = default;

    virtual bool capsLockOn() const = 0;
    virtual bool numLockOn() const = 0;
    // A synthetic Caps Lock press and release (virtual key 0x14, scan code
    // 0x45, extended), which toggles the Caps Lock state.
    virtual void toggleCapsLock() = 0;
    // True when the emulator's main window is the foreground window.
    virtual bool isForeground() const = 0;
    // The default system beep.
    virtual void beep() = 0;

    // The keyboard hook: installHooks returns -1 when it cannot be
    // installed. capsLockUserState is non-zero when the Caps Lock key event
    // now being handled was pressed by the operator, zero when it is one of
    // the program's own synthetic presses.
    virtual int installHooks() = 0;
    virtual void uninstallHooks() = 0;
    virtual int capsLockUserState() = 0;
};
