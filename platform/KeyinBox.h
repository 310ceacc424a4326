// KeyinBox: the edit box laid over a smart keyin field while the operator
// fills it in. The smart keyin engine owns everything about the field: it
// receives every key of the box through the two notifications, decides what
// each key does, and tells the box what to show. The box never edits its
// text by itself. Text is bytes in the ANSI code page; positions and sizes
// are pixels of the terminal area.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/Canvas.h"

class KeyinBox {
public:
    virtual ~KeyinBox() = default;

    // A typed character (Enter is 0x0D, Backspace 0x08). The box never
    // inserts it itself.
    std::function<void(uint8_t ch)> onKeyPress;
    // A key going down, as a Windows virtual key with the modifiers held.
    // Raised before the key's character, if it types one.
    std::function<void(uint32_t virtualKey, bool shift, bool ctrl, bool alt)> onKeyDown;

    // Font and colours (0x00BBGGRR) of the box; no border.
    virtual void setStyle(const CanvasFont& font, uint32_t textColor, uint32_t backColor) = 0;
    // Places the box over the cells of the field.
    virtual void place(int left, int top, int width, int height) = 0;
    // The longest text the field can hold.
    virtual void setMaxLength(int length) = 0;
    // A quiet field: what the box shows is already masked; the box keeps it
    // away from input methods, the clipboard and drag and drop.
    virtual void setQuiet(bool quiet) = 0;
    // What the box shows, and the text cursor within it.
    virtual void setText(const std::string& text, int cursor) = 0;
    virtual std::string text() const = 0;

    virtual void show() = 0;
    virtual void hide() = 0;
    // Takes the keyboard focus; releaseFocus hands it back to the terminal.
    virtual void takeFocus() = 0;
    virtual void releaseFocus() = 0;
};
