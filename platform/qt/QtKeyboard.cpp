/*
 * Reads the X11 keyboard's lock states through XKB and presses Caps Lock through XTest, on a
 * display the constructor opens only under the xcb platform with DISPLAY set. Without that display
 * every lock reads off and toggling does nothing. Each synthetic press adds to pendingSynthetic_,
 * and capsLockUserState takes one back per Caps Lock event, so events the program caused are told
 * apart from the operator's.
 */
#include "platform/qt/QtKeyboard.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>

#include <cstdlib>

#ifdef KORVID_HAVE_X11
// X11 headers after Qt's: they define macros (None, Bool, KeyPress) that
// collide with Qt names.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {
Display* dpy(void* d) { return static_cast<Display*>(d); }
}  // namespace
#endif

QtKeyboard::QtKeyboard(QWidget* window) : window_(window) {
#ifdef KORVID_HAVE_X11
    // When the display fails to open, display_ stays null and every query below answers as if no
    // X11 were present.
    if (QGuiApplication::platformName() == QLatin1String("xcb") && std::getenv("DISPLAY")) {
        int major = XkbMajorVersion, minor = XkbMinorVersion, reason = 0, ev = 0, err = 0;
        display_ = XkbOpenDisplay(nullptr, &ev, &err, &major, &minor, &reason);
    }
#endif
}

#ifdef KORVID_HAVE_X11
QtKeyboard::~QtKeyboard() {
    if (display_) XCloseDisplay(dpy(display_));
}

unsigned QtKeyboard::lockedModifiers() const {
    if (!display_) return 0;
    XkbStateRec state{};
    if (XkbGetState(dpy(display_), XkbUseCoreKbd, &state) != Success) return 0;
    return state.locked_mods;
}

bool QtKeyboard::capsLockOn() const { return (lockedModifiers() & LockMask) != 0; }

bool QtKeyboard::numLockOn() const {
    if (!display_) return false;
    // The bit Num Lock sets depends on the keymap, so it is looked up rather than assumed; a zero
    // mask means no modifier carries Num Lock, and it reads off.
    unsigned mask = XkbKeysymToModifiers(dpy(display_), XK_Num_Lock);
    return mask != 0 && (lockedModifiers() & mask) != 0;
}

void QtKeyboard::toggleCapsLock() {
    if (!display_) return;
    int eventBase, errorBase, major, minor;
    if (!XTestQueryExtension(dpy(display_), &eventBase, &errorBase, &major, &minor)) return;
    KeyCode code = XKeysymToKeycode(dpy(display_), XK_Caps_Lock);
    if (code == 0) return;
    // Counted before the events are sent, so the Caps Lock event they bring back finds its pending
    // count; the press and the release together make one toggle, and XFlush sends them at once.
    ++pendingSynthetic_;
    XTestFakeKeyEvent(dpy(display_), code, True, CurrentTime);
    XTestFakeKeyEvent(dpy(display_), code, False, CurrentTime);
    XFlush(dpy(display_));
}
#else
// Without X11 the locks read off and nothing is generated.
QtKeyboard::~QtKeyboard() = default;
unsigned QtKeyboard::lockedModifiers() const { return 0; }
bool QtKeyboard::capsLockOn() const { return false; }
bool QtKeyboard::numLockOn() const { return false; }
void QtKeyboard::toggleCapsLock() {}
#endif

bool QtKeyboard::isForeground() const {
    if (window_) return window_->isActiveWindow();
    return QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void QtKeyboard::beep() { QApplication::beep(); }

int QtKeyboard::installHooks() {
    hooked_ = true;
    return 0;
}

void QtKeyboard::uninstallHooks() { hooked_ = false; }

// Answers 0 for a Caps Lock event the program caused, using up one pending press, and 1 for one
// the operator made.
int QtKeyboard::capsLockUserState() {
    if (pendingSynthetic_ > 0) {
        --pendingSynthetic_;
        return 0;
    }
    return 1;
}
