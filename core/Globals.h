// TGlobals: the one object every engine is given. It owns the session trace
// logger, holds the settings and state that several engines share, sends
// bytes and breaks to the host through the connection (with a log of what
// was sent), and updates the main window's status bar and message area.
// Knows the connection and the window only through their interfaces
// (HostLink, StatusDisplay, Texts).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/Logger.h"
#include "platform/Canvas.h"

class CodePage;
class HostLink;
class StatusDisplay;
class Texts;

class TGlobals {
public:
    // status: where the status bar texts go; null (tests, headless tools):
    // nowhere. texts: texts 12001 and 12002 fill the translation tables;
    // null: the tables are empty.
    explicit TGlobals(StatusDisplay* status = nullptr, Texts* texts = nullptr);
    ~TGlobals();
    TGlobals(const TGlobals&) = delete;
    TGlobals& operator=(const TGlobals&) = delete;

    TLogger& logger() { return *logger_; }
    TLogger* loggerPtr() { return logger_.get(); }

    // Status bar and message area.
    void setCapsIndicator(bool on);                // panel 2 "CAPS"
    void setNumIndicator(bool on);                 // panel 3 "NUM"
    void showCursorPosition(int column, int row);  // panel 1 "row,column"
    void showInfoMessage(const std::string& text);
    void showErrorMessage(const std::string& text);
    void setModeIndicator(const std::string& text);  // panel 4
    void setPanel5(const std::string& text);
    void setPanel6(const std::string& text);
    // panel 7 "INS": the open smart keyin field types in insert mode.
    void setInsertIndicator(bool on);

    // Sending to the host through the connection, logged whatever the level.
    void send(const uint8_t* bytes, int count);
    // True when the break went out on a connected link.
    bool sendBreak();

    // direction 0: keystroke to host; 1: host byte to screen.
    uint8_t translate(uint8_t ch, int direction) const;
    void loadTranslationTables(const std::string& from, const std::string& to);
    // Equal without regard to case, the letters folded as the ANSI code
    // page spells them (ASCII letters only when there is no code page).
    bool sameAnsiText(const std::string& a, const std::string& b) const;

    // ---- written by the main window (TForm1), at start-up and as the operator
    // and the keyboard act; the engines only read them ----------------------
    HostLink* connection = nullptr;
    // The system's code pages; null in headless tools and most tests, where
    // names fold ASCII letters only.
    const CodePage* codePage = nullptr;
    // The code page the screen font shows host bytes in.
    int screenCodePage = 437;
    // The system's OEM code page, reported to the host with the locale.
    int oemCodePage = 437;
    bool doubleByteInput = false;
    // Korvid.ini, read at each use; empty when there is none (headless
    // tools, tests), and every read then gives its default.
    std::string iniPath;
    bool loggingRequested = false;
    int instanceNumber = 0;
    bool lmrIsDefaultProtocol = true;
    int cellWidth = 8, cellHeight = 16;
    // The terminal area's font; the smart keyin edit box uses it.
    CanvasFont terminalFont;
    bool capsLockOn = false;        // the host wants caps lock on (its posted messages)
    bool keyboardCapsLock = false;  // the keyboard's caps-lock toggle as last seen
    bool numLockOn = false;

    // ---- written by the VX+ engine (TDIVuze) after its commands ----------------
    // The screen size (its screen-size command and its reset); the window
    // sizes the terminal area by it.
    int rows = 25, columns = 80;
    uint8_t replyLeadIn = 0xFC;  // 0xFC LMR mode, 0x1B ITC mode
    int cursorColumn = 0, cursorRow = 0;
    int keyinFieldLength = 0;

    // ---- written by the IPC link (TIPC); the keyin engine reads it -------------
    bool ipcFlag = false;  // a program is connected

    // ---- written by these globals at construction (texts 12001 and 12002) -------
    // Translation tables, zero-terminated.
    std::array<uint8_t, 256> fromTable{};
    std::array<uint8_t, 256> toTable{};

private:
    void setPanel(int panel, const std::string& text);
    StatusDisplay* status_;
    std::unique_ptr<TLogger> logger_;
};

// The key name table used by the IPC keyin posting, searched in order.
struct TKeyName {
    const char* name;
    uint16_t shiftState;  // 0x8000 when Shift is held
    uint16_t ctrlState;   // 0x8000 when Ctrl is held
    uint32_t virtualKey;
};
extern const TKeyName keyNames[34];
// The entry whose name matches exactly, or null.
const TKeyName* findKeyName(const std::string& name);
