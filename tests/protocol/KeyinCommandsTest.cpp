// The VX+ keyin commands: parameters handed to the smart keyin engine, the
// keyin options, the field-to-field times, and the keys the main window
// routes to an open field. Where a field is placed is in cases/keyin.case.
#include <gtest/gtest.h>

#include <cstdio>

#include "Harness.h"
#include "fakes/FakeClock.h"
#include "fakes/FakeKeyinBox.h"
#include "fakes/FakeTimer.h"
#include "keyin/Keyin.h"
#include "keyin/KeyinEvents.h"
#include "platform/Clock.h"

namespace {

// The lead-in byte that opens every command fed here; TypedFieldReachesTheHostInBothModes shows it
// also opens a field's reply in the default mode.
const int L = 0xFC;

// Counts how often a field was started and keeps each reply handed to the response event, so a
// test can compare it with what the link received.
class CountingEvents : public KeyinEvents {
public:
    void fireKeyinEvent() override { ++started; }
    void fireKeyinResponseEvent(const uint8_t* reply, int count) override {
        // The reply is copied by its count, so it need not end in a NUL.
        responses.emplace_back(reinterpret_cast<const char*>(reply), static_cast<size_t>(count));
    }
    int started = 0;
    std::vector<std::string> responses;
};

// A VX+ engine whose keyin engine has an edit box, a timer and a clock.
class KeyinHarness : public Harness {
public:
    KeyinHarness() {
        TKeyin& k = engine.keyin();
        // Replaces the path attach() set, so these tests read an ini file of their own name under
        // the test temp folder rather than the shared harness file.
        globals.iniPath = ::testing::TempDir() + "keyin_commands_no_such.ini";
        k.setBox(&box);
        k.setTimerFactory(&timers);
        k.setClock(&clock);
        engine.setKeyinEvents(&events);
    }
    void type(const std::string& keys) {
        // The cast keeps bytes above 0x7F from turning negative before they reach the engine.
        for (char c : keys) engine.handleKeyPress(static_cast<uint8_t>(c));
    }
    TKeyin& keyin() { return engine.keyin(); }
    FakeKeyinBox box;
    FakeTimerFactory timers;
    FakeClock clock;
    CountingEvents events;
};

// smartkeyin with row, column, length, the attribute bytes, the timeout and a mask.
B smartkeyin(int row, int column, int length, int a2, int a1, int a0, int seconds, const std::string& mask) {
    // One byte per parameter, then the mask and its NUL terminator; for example, seconds 30
    // becomes a 30000 ms timer.
    return B{L, 0x41, row, column, length, a2, a1, a0, seconds} + mask + B{0};
}

}  // namespace

TEST(KeyinCommands, SmartkeyinStartsAFieldWithTheHostsParameters) {
    KeyinHarness h;
    h.feed(smartkeyin(5, 10, 8, 0x02, 0x00, 0x20, 30, "XXXX"));
    TKeyin& k = h.keyin();
    EXPECT_TRUE(h.engine.keyinActive());
    // The host counts rows and columns from 1: row 5 and column 10 become 4 and 9.
    EXPECT_EQ(k.fieldRow(), 4);
    EXPECT_EQ(k.fieldColumn(), 9);
    EXPECT_EQ(k.fieldLength(), 4);  // the mask decides the length
    // The three attribute bytes are packed high to low: 0x02, 0x00, 0x20 give 0x020020.
    EXPECT_EQ(k.attributes(), 0x020020u);
    EXPECT_EQ(h.timers.created.at(0)->interval, 30000);
    // The globals keep the host's length, 8, although the field itself is 4 long.
    EXPECT_EQ(h.globals.keyinFieldLength, 8);
    EXPECT_EQ(h.events.started, 1);
    EXPECT_EQ(h.screen().getCursorVisible(), 0);
    EXPECT_TRUE(h.box.visible);
    EXPECT_EQ(h.box.left, 9 * h.globals.cellWidth);
    EXPECT_EQ(h.box.top, 4 * h.globals.cellHeight);
    EXPECT_EQ(h.window.panels[4], "Smart");
    EXPECT_EQ(h.sent(), "");
}

TEST(KeyinCommands, TypedFieldReachesTheHostInBothModes) {
    struct Case {
        B mode;
        std::string reply;
    };
    // The reply is '0', the field padded with blanks to its length of 5, then 0x14; the lead-in
    // changes from 0xFC to 0x1B once mode 0x1E 1 is fed.
    const Case cases[] = {
        {B{},
         "\xFC"
         "0ab   \x14"},
        {B{0x1E, 1},
         "\x1B"
         "0ab   \x14"},
    };
    for (const auto& c : cases) {
        KeyinHarness h;
        h.feed(c.mode);
        // Read from the engine so that the command uses whichever lead-in the mode selected.
        const int lead = h.engine.leadIn();
        h.feed(B{lead, 0x41, 1, 1, 5, 0, 0, 0, 0} + "" + B{0});
        h.type("ab\r");
        EXPECT_EQ(h.sent(), c.reply);
        EXPECT_FALSE(h.engine.keyinActive());
        EXPECT_EQ(h.text(0), "ab");
        ASSERT_EQ(h.events.responses.size(), 1u);
        EXPECT_EQ(h.events.responses[0], c.reply);
    }
}

TEST(KeyinCommands, ExtendedKeyinReadsTheMaximumLengthForOneField) {
    KeyinHarness h;
    // After the display length 4 comes the maximum length 12: the box is 4 cells wide but takes 12
    // characters, so the reply pads "abcdefgh" with 4 blanks.
    h.feed(B{L, 0x5B, 1, 1, 4, 12, 0, 0, 0, 0} + "" + B{0});
    // Already false once the command has run, so the maximum length byte is read for this field
    // only.
    EXPECT_FALSE(h.engine.extendedKeyin());
    EXPECT_EQ(h.keyin().fieldLength(), 12);
    EXPECT_EQ(h.box.maxLength, 12);
    EXPECT_EQ(h.box.width, 4 * h.globals.cellWidth);
    h.type("abcdefgh\r");
    EXPECT_EQ(h.sent(),
              "\xFC"
              "0abcdefgh    \x14");
    // The next plain smartkeyin has no maximum length byte.
    h.feed(B{L, 0x41, 1, 1, 4, 0, 0, 0, 0} + "" + B{0} + "z");
    EXPECT_EQ(h.keyin().fieldLength(), 4);
    EXPECT_TRUE(h.engine.keyinActive());
}

TEST(KeyinCommands, FunctionKeysThroughTheMaskAndTheWindow) {
    KeyinHarness h;
    h.feed(B{L, 0x44, 0x40, 0x00, 0x80, 0x00});  // F5 (1) and Ctrl+P (16)
    // The four mask bytes are read high to low: 0x40, 0x00, 0x80, 0x00 give 0x40008000.
    EXPECT_EQ(h.keyin().functionKeyMask(), 0x40008000u);
    h.feed(smartkeyin(1, 1, 5, 0, 0, 0, 0, ""));
    uint32_t key = 0x75;  // F6: not enabled, refused, consumed
    h.engine.handleDumbKeyin(key, {});
    // A zeroed key means the engine consumed it.
    EXPECT_EQ(key, 0u);
    EXPECT_EQ(h.sent(), "");
    EXPECT_TRUE(h.engine.keyinActive());
    key = 0x50;
    h.engine.handleDumbKeyin(key, {false, false, true});
    EXPECT_EQ(hex(h.sent()), "FC 74 14");  // 100 + 16
    EXPECT_FALSE(h.engine.keyinActive());
    // With no field open the keys are the window's again.
    key = 36;
    h.engine.handleDumbKeyin(key, {});
    // With no field open, the key is rewritten rather than zeroed.
    EXPECT_EQ(key, 122u);
    EXPECT_FALSE(h.engine.handleKeyPress('a'));
}

TEST(KeyinCommands, CtrlBreakStillSendsABreakDuringAField) {
    KeyinHarness h;
    h.feed(smartkeyin(1, 1, 5, 0, 0, 0, 0, ""));
    uint32_t key = 3;
    // Key 3 with the third modifier set sends one break over the link while the field stays open.
    h.engine.handleDumbKeyin(key, {false, false, true});
    EXPECT_EQ(h.link.breaks.size(), 1u);
    EXPECT_TRUE(h.engine.keyinActive());
}

TEST(KeyinCommands, KeyinOptions) {
    KeyinHarness h;
    // Command 0x4C sets the key stretch to 3 and command 0x5E sets the security minutes to 2.
    h.feed(B{L, 0x4C, 3, L, 0x5E, 2});
    EXPECT_EQ(h.keyin().keyStretch(), 3);
    EXPECT_EQ(h.keyin().securityMinutes(), 2);
    h.feed(smartkeyin(1, 1, 5, 0, 0, 0, 0, ""));
    FakeTimer& timer = *h.timers.created.at(0);
    // The security minutes replace the field's timeout of 0: 2 × 60000 ms.
    EXPECT_EQ(timer.interval, 120000);
    timer.fire();
    EXPECT_EQ(hex(h.sent()), "FC 70 14");
}

TEST(KeyinCommands, FieldToFieldTimes) {
    KeyinHarness h;
    // The clock steps 0x1000 between enabling the timer, starting the field and pressing Enter, so
    // each of the three times that 0x54 reports reads 00001000 in hex digits.
    h.clock.now = 0x100;
    h.feed(B{L, 0x52, 0});  // zero: the timer is not started
    EXPECT_FALSE(h.keyin().f2fEnabled());
    h.clock.now = 0x200;
    h.feed(B{L, 0x52, 1});
    EXPECT_TRUE(h.keyin().f2fEnabled());
    h.clock.now = 0x1200;
    h.feed(smartkeyin(1, 1, 5, 0, 0, 0, 0, ""));
    h.clock.now = 0x2200;
    h.type("\r");
    h.sent();
    h.feed(B{L, 0x54});
    EXPECT_EQ(h.sent(),
              "\xF0"
              "00001000"
              "00001000"
              "00001000"
              "\x14");
    h.feed(B{L, 0x53});
    EXPECT_FALSE(h.keyin().f2fEnabled());
}

TEST(KeyinCommands, ResetKeyinAbandonsTheField) {
    KeyinHarness h;
    h.feed(smartkeyin(1, 1, 5, 0, 0, 0, 0, ""));
    // Abandoning the field hides and unfocuses the box and sends nothing, and keys go back to the
    // window.
    h.engine.resetKeyin();
    EXPECT_FALSE(h.engine.keyinActive());
    EXPECT_FALSE(h.box.visible);
    EXPECT_FALSE(h.box.focused);
    EXPECT_EQ(h.sent(), "");
    EXPECT_FALSE(h.engine.handleKeyPress('a'));
}

TEST(KeyinCommands, SplitSmartkeyinStartsOneField) {
    // Here the maximum length, 9, decides the field's length rather than the five-character mask.
    const std::string stream = std::string(B{L, 0x5B, 3, 4, 5, 9, 0x00, 0x00, 0x20, 7} + "XXXXX" + B{0}) +
                               "q";
    // The cut runs from 0 to the full size, so an empty first or second block is also tried; each
    // split must start exactly one field.
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        KeyinHarness h;
        h.feed(stream.substr(0, cut));
        h.feed(stream.substr(cut));
        EXPECT_EQ(h.events.started, 1) << cut;
        EXPECT_EQ(h.keyin().fieldLength(), 9) << cut;
        EXPECT_EQ(h.timers.created.at(0)->interval, 7000) << cut;
        EXPECT_EQ(h.text(0), "q") << cut;
    }
}
