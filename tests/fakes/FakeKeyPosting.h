// FakeKeyPosting: records the keys posted to the window's focused control;
// the test says whether a control (the keyin field's box) has the focus.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/KeyPosting.h"

class FakeKeyPosting : public KeyPosting {
public:
    // Posted keys in order: "char a" (printable), "char #13", "keydown 0x74"
    // with "+shift" or "+ctrl" when held; the characters also as one string.
    std::vector<std::string> keys;
    std::string postedChars;
    bool focusedControl = false;

    void postCharacter(uint8_t ch) override {
        postedChars.push_back(static_cast<char>(ch));
        keys.push_back(ch > 32 && ch < 127 ? "char " + std::string(1, static_cast<char>(ch))
                                           : "char #" + std::to_string(ch));
    }
    void postKeyDown(uint32_t virtualKey, bool shift, bool ctrl) override {
        char text[32];
        std::snprintf(text, sizeof text, "keydown 0x%02X%s%s", static_cast<unsigned>(virtualKey),
                      shift ? "+shift" : "", ctrl ? "+ctrl" : "");
        keys.push_back(text);
    }
    bool controlHasFocus() const override { return focusedControl; }
};
