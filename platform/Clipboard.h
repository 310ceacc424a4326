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
    // The clipboard's text, empty when it holds none.
    virtual std::string text() const = 0;
};
