// MainWindowPort: what the engines, the connection and the globals ask of the
// main window. The main window (TForm1) implements it; tests use a fake that
// records the calls. Texts are bytes in the ANSI code page.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class MainWindowPort {
public:
    // Window messages posted to the main window; each is handled after the
    // event that posted it has finished.
    enum Message : int {
        WM_CAPSON = 0x40A,         // the host wants caps lock on
        WM_CAPSOFF = 0x40B,        // the host wants caps lock off
        WM_INSTANCELIMIT = 0x40C,  // instance limit exceeded
        WM_SCREENSIZE = 0x40D,     // screen geometry changed: resize the window
        WM_RECONNECT = 0x40E,      // reconnect now
    };

    virtual ~MainWindowPort() = default;

    virtual void postMessage(Message message) = 0;

    // Externalised text by string identifier; "not found" when missing.
    virtual std::string loadStr(int id) = 0;

    // Normal and error status messages: traced (AddLn) and shown in the
    // message area.
    virtual void showStatus(const std::string& text) = 0;
    virtual void showError(const std::string& text) = 0;

    // The one-line message area: info (navy on button face) or error (red).
    virtual void showMessage(const std::string& text, bool error) = 0;
    // Status bar panels 1 to 6 (0 is covered by the message area).
    virtual void setPanelText(int panel, const std::string& text) = 0;

    virtual void setCaption(const std::string& text) = 0;           // window caption
    virtual void setApplicationTitle(const std::string& text) = 0;  // task bar title
    virtual void setConnectCaption(const std::string& text) = 0;    // File > Connect item
    virtual void setMenuCaptions() = 0;                             // relabel every menu

    // A block of host data is waiting in the connection's received buffer.
    virtual void dataArrived() = 0;

    // Keystrokes posted to the focused control (IPC keyin posting).
    virtual void postCharacter(uint8_t ch) = 0;
    virtual void postKeyDown(uint32_t virtualKey, bool shift, bool ctrl) = 0;

    // True while a control of the window (the smart keyin field's edit box)
    // has the keyboard focus rather than the terminal area itself.
    virtual bool controlHasFocus() const { return false; }

    // Window state asked for by the host or an IPC client.
    virtual void minimizeWindow() = 0;
    virtual void restoreWindow() = 0;
    virtual void bringToFront() = 0;
    virtual void hideWindow() = 0;

    // Runs the protocol configuration dialog modally.
    virtual void runProtocolConfig() = 0;

    // Loads the language texts of a locale (the host's setlocale command);
    // on success the window reloads its texts and those of the connection
    // and the IPC link. False, with the texts in use kept, when the
    // locale's language file cannot be opened.
    virtual bool reloadLanguage(const std::string& locale) {
        (void)locale;
        return false;
    }

    // Runs task later from the event loop, after the events waiting now (a
    // posted continuation: a long macro replay goes on in slices this way,
    // so that the window paints and takes input in between). False when
    // the window cannot post one; the task is then not run, and the caller
    // does its work at once. The Qt window: QTimer::singleShot(0, this, task).
    virtual bool postTask(std::function<void()> task) {
        (void)task;
        return false;
    }
};
