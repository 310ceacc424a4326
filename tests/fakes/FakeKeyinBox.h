// FakeKeyinBox: a KeyinBox that records what the smart keyin engine asked
// of it; the test types into it with press() and down(), as the operator
// types into the real box.
#pragma once

#include <string>

#include "platform/KeyinBox.h"

class FakeKeyinBox : public KeyinBox {
public:
    void setStyle(const CanvasFont& f, uint32_t text, uint32_t back) override {
        font = f;
        textColor = text;
        backColor = back;
    }
    void place(int l, int t, int w, int h) override {
        left = l;
        top = t;
        width = w;
        height = h;
    }
    void setMaxLength(int length) override { maxLength = length; }
    void setQuiet(bool q) override { quiet = q; }
    void setText(const std::string& t, int c) override {
        shown = t;
        cursor = c;
    }
    std::string text() const override { return shown; }
    void show() override { visible = true; }
    void hide() override { visible = false; }
    void takeFocus() override { focused = true; }
    void releaseFocus() override { focused = false; }

    // Types the characters one by one.
    void press(const std::string& keys) {
        for (char c : keys)
            if (onKeyPress) onKeyPress(static_cast<uint8_t>(c));
    }
    void down(uint32_t virtualKey, bool shift = false, bool ctrl = false, bool alt = false) {
        if (onKeyDown) onKeyDown(virtualKey, shift, ctrl, alt);
    }

    CanvasFont font;
    uint32_t textColor = 0xFFFFFFFF, backColor = 0xFFFFFFFF;
    int left = -1, top = -1, width = -1, height = -1;
    int maxLength = -1;
    bool quiet = false;
    std::string shown;
    int cursor = -1;
    bool visible = false;
    bool focused = false;
};
