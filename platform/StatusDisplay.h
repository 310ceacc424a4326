// StatusDisplay: the status bar, its message area and the captions of the
// main window. The main window (TForm1) implements it; the globals and the
// connection write to it. Texts are bytes in the ANSI code page.
#pragma once

#include <string>

class StatusDisplay {
public:
    virtual ~StatusDisplay() = default;

    // Normal and error status messages: traced (AddLn) and shown in the
    // message area.
    virtual void showStatus(const std::string& text) = 0;
    virtual void showError(const std::string& text) = 0;

    // The one-line message area: info (navy on button face) or error (red).
    virtual void showMessage(const std::string& text, bool error) = 0;
    // Status bar panels 1 to 7 (0 is covered by the message area; 7 is the
    // insert-mode indicator).
    virtual void setPanelText(int panel, const std::string& text) = 0;

    virtual void setCaption(const std::string& text) = 0;           // window caption
    virtual void setApplicationTitle(const std::string& text) = 0;  // task bar title
    virtual void setConnectCaption(const std::string& text) = 0;    // File > Connect item
};
