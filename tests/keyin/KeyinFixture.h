// A smart keyin engine on a real Zizede screen with a recording host link,
// main window, edit box, timer and clock: the test starts fields, types
// into the box and reads what reached the host, the screen and the window.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/IniFile.h"
#include "fakes/FakeClock.h"
#include "fakes/FakeKeyinBox.h"
#include "fakes/FakeStatusDisplay.h"
#include "fakes/FakeTexts.h"
#include "fakes/FakeTimer.h"
#include "fakes/LeadByteCodePage.h"
#include "keyin/Keyin.h"
#include "keyin/KeyinEvents.h"
#include "platform/Clock.h"
#include "platform/CodePage.h"
#include "protocol/Recorders.h"
#include "screen/EScreen.h"

class RecordingEvents : public KeyinEvents {
public:
    void fireKeyinEvent() override { ++started; }
    void fireKeyinResponseEvent(const uint8_t* reply, int count) override {
        responses.emplace_back(reinterpret_cast<const char*>(reply), static_cast<size_t>(count));
    }
    int started = 0;
    std::vector<std::string> responses;
};

class KeyinTest : public ::testing::Test {
protected:
    KeyinTest() {
        iniPath = ::testing::TempDir() + "keyin_test_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".ini";
        std::remove(iniPath.c_str());
        globals.connection = &link;
        screen.setSize(25, 80);
        globals.iniPath = iniPath;
        keyin.setBox(&box);
        keyin.setTimerFactory(&timers);
        keyin.setClock(&clock);
        keyin.setEvents(&events);
        keyin.beep = [this] { ++beeps; };
        for (int n = 5001; n <= 5009; ++n) language.texts[n] = "E" + std::to_string(n);
    }
    ~KeyinTest() override { std::remove(iniPath.c_str()); }

    // Writes text on the screen at a row and column (0-based).
    void onScreen(int row, int column, const std::string& text) {
        screen.moveCursor(column, row);
        screen.writestring(text);
    }
    void start(uint32_t attributes, const std::string& mask, int length = 5, int seconds = 0,
               int maxLength = 0) {
        keyin.smartKeyin(kColumn, kRow, length, maxLength, attributes, seconds, mask);
    }
    // What went to the host since the last call.
    std::string sent() {
        std::string out(link.sent.begin(), link.sent.end());
        link.sent.clear();
        return out;
    }
    // The key errors shown, as their numbers, since the last call.
    std::string errors() {
        std::string out;
        for (const auto& m : statusBar.messages) {
            if (m.rfind("E:E", 0) != 0) continue;
            if (!out.empty()) out += ',';
            out += m.substr(3);
        }
        statusBar.messages.clear();
        return out;
    }
    std::string fieldOnScreen(int length = 5) { return screen.getText(kRow, kColumn, length); }
    FakeTimer& timer() { return *timers.created.at(0); }

    static constexpr int kColumn = 10, kRow = 5;
    std::string iniPath;
    FakeTexts language;
    FakeStatusDisplay statusBar;
    RecordingLink link;
    TGlobals globals{&statusBar, &language};
    TEScreen screen{globals};
    FakeKeyinBox box;
    FakeTimerFactory timers;
    FakeClock clock;
    RecordingEvents events;
    TKeyin keyin{globals, screen, &language};
    int beeps = 0;
};

// A reply as the host receives it in LMR mode: lead-in, terminator, data, 0x14.
inline std::string lmr(const std::string& terminatorAndData) { return "\xFC" + terminatorAndData + "\x14"; }
