// Clipboard: the system clipboard's text. Text is bytes in the ANSI code
// page with lines ending in LF; the implementation converts to the system's
// character set and line ends.
#pragma once

#include <string>

class Clipboard {
public:
    virtual ~Clipboard() = default;

    // Replaces the clipboard's text.
    virtual void setText(const std::string& text) = 0;
    // Replaces the clipboard's text with text already in UTF-8 (the screen
    // as the operator sees it, line graphics included), lines ending in LF.
    virtual void setUnicodeText(const std::string& utf8) = 0;
    // The clipboard's text, empty when it holds none.
    virtual std::string text() const = 0;

    // The selection: where the system keeps the text the operator selected
    // last apart from the clipboard (X11's primary selection), a middle
    // click pastes it. False where there is none; the two below then do
    // nothing and read empty.
    virtual bool supportsSelection() const = 0;
    // Replaces the selection's text with text in UTF-8, lines ending in LF.
    virtual void setSelectionText(const std::string& utf8) = 0;
    // The selection's text as bytes in the ANSI code page, as text() reads.
    virtual std::string selectionText() const = 0;
};
