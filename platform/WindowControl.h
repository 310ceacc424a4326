// WindowControl: the state of the main window as a host or an IPC client
// asks for it. The main window (TForm1) implements it; the IPC link uses it.
#pragma once

class WindowControl {
public:
    virtual ~WindowControl() = default;

    virtual void minimizeWindow() = 0;
    virtual void restoreWindow() = 0;
    virtual void bringToFront() = 0;
    virtual void hideWindow() = 0;
};
