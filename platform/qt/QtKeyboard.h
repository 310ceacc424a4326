// QtKeyboard: the keyboard on X11 through XKB (lock states) and XTest
// (synthetic Caps Lock), opened at run time when the program runs on X11.
// On other window systems the locks read off and nothing is generated.
// The hook part counts the program's own Caps Lock presses, so that a
// Caps Lock key event is the operator's unless one of them is pending.
#pragma once

#include "platform/Keyboard.h"

class QWidget;

class QtKeyboard : public Keyboard {
public:
    // The window whose activation counts as "in front"; null: any window
    // of this program.
    explicit QtKeyboard(QWidget* window = nullptr);
    ~QtKeyboard() override;

    void setWindow(QWidget* window) { window_ = window; }
    bool hasX11() const { return display_ != nullptr; }

    bool capsLockOn() const override;
    bool numLockOn() const override;
    void toggleCapsLock() override;
    bool isForeground() const override;
    void beep() override;
    int installHooks() override;
    void uninstallHooks() override;
    int capsLockUserState() override;

private:
    unsigned lockedModifiers() const;

    QWidget* window_;
    void* display_ = nullptr;  // Display*
    bool hooked_ = false;
    int pendingSynthetic_ = 0;
};
