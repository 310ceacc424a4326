// WindowMessages: messages posted to the main window, each handled after the
// event that posted it has finished. The main window (TForm1) implements it;
// the VX+ engine posts the caps-lock and screen-size messages, the connection
// the reconnect.
#pragma once

class WindowMessages {
public:
    enum Message : int {
        WM_CAPSON = 0x40A,         // the host wants caps lock on
        WM_CAPSOFF = 0x40B,        // the host wants caps lock off
        WM_INSTANCELIMIT = 0x40C,  // instance limit exceeded
        WM_SCREENSIZE = 0x40D,     // screen geometry changed: resize the window
        WM_RECONNECT = 0x40E,      // reconnect now
    };

    virtual ~WindowMessages() = default;

    virtual void postMessage(Message message) = 0;
};
