// TGlobals: translation tables, sending with its log lines, status panels
// and the key name table.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "core/Globals.h"
#include "fakes/FakeStatusDisplay.h"
#include "fakes/FakeTexts.h"
#include "protocol/Recorders.h"

namespace {

// Binary mode keeps every CR LF as the logger wrote it, so the exact string comparisons below see
// the real bytes.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Each test gets a TGlobals whose logger writes to a file of its own with tracing on; log() reads
// that file back at the moment of the check, so it sees every line written so far.
class GlobalsLog : public ::testing::Test {
protected:
    void SetUp() override {
        // One file per test: ctest runs the tests of this fixture side by side.
        path = ::testing::TempDir() + "globals_test_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
        globals.logger().Open(path);
        globals.logger().traceOn(true);
    }
    // The logger is closed before the file is removed, so it no longer holds the file when it
    // goes.
    void TearDown() override {
        globals.logger().Close();
        std::remove(path.c_str());
    }
    std::string log() { return readFile(path); }

    TGlobals globals;
    std::string path;
};

}  // namespace

// Texts 12001 and 12002 pair by position: direction 0 maps 'a' to 'x' and 'b' to 'y', and
// direction 1 maps them back. A byte found only in the other table, such as 'x' going to the host,
// passes unchanged.
TEST(GlobalsTranslate, TablesFromTheLanguageTextsWorkBothWays) {
    FakeTexts language;
    language.texts[12001] = "ab";
    language.texts[12002] = "xy";
    TGlobals globals(nullptr, &language);
    struct Case {
        uint8_t in;
        int direction;
        uint8_t out;
    };
    const Case cases[] = {
        {'a', 0, 'x'}, {'b', 0, 'y'}, {'c', 0, 'c'},  // keystrokes to the host
        {'y', 1, 'b'}, {'x', 1, 'a'}, {'c', 1, 'c'},  // host bytes to the screen
        {'x', 0, 'x'}, {'a', 1, 'a'},
    };
    for (const auto& c : cases)
        EXPECT_EQ(globals.translate(c.in, c.direction), c.out) << c.in << " dir " << c.direction;
}

// A first byte of 0 in fromTable marks an empty table; translate then returns every byte as it
// came in, in both directions.
TEST(GlobalsTranslate, MissingTextsLeaveNoTable) {
    FakeTexts language;  // every text reads "not found"
    TGlobals globals(nullptr, &language);
    EXPECT_EQ(globals.fromTable[0], 0);
    EXPECT_EQ(globals.translate('n', 0), 'n');
    EXPECT_EQ(globals.translate('o', 1), 'o');
}

// Only 'a' has a partner in "x". 'b' and 'c' lie past the end of the shorter table, so they keep
// their own value instead of mapping to the terminator.
TEST(GlobalsTranslate, ShorterToTableLeavesUnmatchedPositionsAlone) {
    TGlobals globals;
    globals.loadTranslationTables("abc", "x");
    EXPECT_EQ(globals.translate('a', 0), 'x');
    EXPECT_EQ(globals.translate('c', 0), 'c');  // no replacement: never a NUL
}

// Without language texts there is no table. The remaining checks pin the constructor's defaults: a
// 0xFC reply lead-in, 25 rows by 80 columns, and tracing off.
TEST(GlobalsTranslate, NoMainWindowMeansNoTable) {
    TGlobals globals;
    EXPECT_EQ(globals.translate(0xE9, 0), 0xE9);
    EXPECT_EQ(globals.replyLeadIn, 0xFC);
    EXPECT_EQ(globals.rows, 25);
    EXPECT_EQ(globals.columns, 80);
    EXPECT_FALSE(globals.logger().isTraceOn());
}

TEST_F(GlobalsLog, SendingWithoutConnectionOnlyLogs) {
    const uint8_t bytes[] = {1, 2};
    globals.send(bytes, 2);
    // Log lines begin and end with CR LF, so one message alone fills the whole file.
    EXPECT_EQ(log(), "\r\nprotocol attempted to send without connection\r\n");
}

TEST_F(GlobalsLog, SendingOnADisconnectedLinkSendsNothing) {
    RecordingLink link;
    link.connected = false;
    globals.connection = &link;
    const uint8_t bytes[] = {1, 2};
    globals.send(bytes, 2);
    EXPECT_TRUE(link.sent.empty());
    EXPECT_NE(log().find("protocol attempted to send without connection"), std::string::npos);
}

// Level 0 does not suppress the dump of sent bytes. The dump writes each byte as two hex digits
// followed by a space, and rfind at position 0 checks only the start of the log.
TEST_F(GlobalsLog, SentBytesAreLoggedWhateverTheLevel) {
    RecordingLink link;
    globals.connection = &link;
    globals.logger().settraceLevel(0);
    const uint8_t bytes[] = {0xFC, 0x41, 0x14};
    globals.send(bytes, 3);
    EXPECT_EQ(link.sent, std::vector<uint8_t>(bytes, bytes + 3));
    std::string text = log();
    // The header is a line of its own; the dump starts on the next one.
    EXPECT_EQ(text.rfind("\r\nSent 3 bytes\r\nFC 41 14 ", 0), 0u) << text;
}

// The failing link's error code and text go into a single log line after "Error in send".
TEST_F(GlobalsLog, FailedSendLogsTheErrorText) {
    RecordingLink link;
    link.failSends = true;
    globals.connection = &link;
    const uint8_t byte = 'x';
    globals.send(&byte, 1);
    EXPECT_EQ(log(), "\r\nError in send 10054 connection reset\r\n");
}

// The first call, made with no connection, is only logged. Each later call appends its kind flag
// to link.breaks, and the logged length follows the same switch: 2 bytes under 0xFC, 1 byte under
// 0x1B.
TEST_F(GlobalsLog, BreakKindFollowsTheReplyLeadIn) {
    globals.sendBreak();
    EXPECT_EQ(log(), "\r\nprotocol attempted to send break without connection\r\n");
    RecordingLink link;
    globals.connection = &link;
    globals.sendBreak();  // LMR: first kind
    globals.replyLeadIn = 0x1B;
    globals.sendBreak();  // ITC: second kind
    EXPECT_EQ(link.breaks, (std::vector<bool>{false, true}));
    EXPECT_NE(log().find("\r\nSent break of 2 bytes\r\n"), std::string::npos);
    EXPECT_NE(log().find("\r\nSent break of 1 bytes\r\n"), std::string::npos);
}

TEST_F(GlobalsLog, BreakOnADisconnectedLinkIsNotHandedToTheSocket) {
    RecordingLink link;
    link.connected = false;
    globals.connection = &link;
    globals.sendBreak();
    EXPECT_TRUE(link.breaks.empty());
    EXPECT_EQ(log(), "\r\nprotocol attempted to send break without connection\r\n");
}

// Panel 0 is never set here; panels 1 to 6 carry position, CAPS, NUM, mode and the two free texts.
// An indicator switched off leaves an empty panel, and messages keep their order with an I: or E:
// prefix.
TEST(GlobalsStatus, PanelsAndMessageArea) {
    FakeStatusDisplay statusBar;
    TGlobals globals(&statusBar);
    globals.showCursorPosition(9, 4);
    globals.setCapsIndicator(true);
    globals.setNumIndicator(true);
    globals.setModeIndicator("Smart");
    globals.setPanel5("IPC 5555");
    globals.setPanel6("SQLver 2.0");
    EXPECT_EQ(statusBar.panels[1], "4,9");  // row first, then column
    EXPECT_EQ(statusBar.panels[2], "CAPS");
    EXPECT_EQ(statusBar.panels[3], "NUM");
    EXPECT_EQ(statusBar.panels[4], "Smart");
    EXPECT_EQ(statusBar.panels[5], "IPC 5555");
    EXPECT_EQ(statusBar.panels[6], "SQLver 2.0");
    globals.setCapsIndicator(false);
    globals.setNumIndicator(false);
    EXPECT_EQ(statusBar.panels[2], "");
    EXPECT_EQ(statusBar.panels[3], "");
    globals.showInfoMessage("ready");
    globals.showErrorMessage("failed");
    EXPECT_EQ(statusBar.messages, (std::vector<std::string>{"I:ready", "E:failed"}));
}

// Names match exactly: "sf3" fails where "SF3" succeeds. A shift or ctrl state of 0x8000 marks the
// modifier held, and vk is the platform key code, so SF3 and F3 share 0x72. Index 13 holding SF1
// puts CR and F1 to F12 in slots 0 to 12.
TEST(KeyNames, TableOrderAndLookups) {
    struct Case {
        const char* name;
        uint16_t shift;
        uint16_t ctrl;
        uint32_t vk;
    };
    const Case cases[] = {
        {"CR", 0, 0, 0x0D},        {"F1", 0, 0, 0x70},     {"F12", 0, 0, 0x7B},  {"SF3", 0x8000, 0, 0x72},
        {"SF12", 0x8000, 0, 0x7B}, {"P", 0, 0x8000, 0x50}, {"HOME", 0, 0, 0x24}, {"END", 0, 0, 0x23},
        {"RA", 0, 0, 0x27},        {"LA", 0, 0, 0x25},     {"UA", 0, 0, 0x26},   {"DA", 0, 0, 0x28},
        {"PU", 0, 0, 0x21},        {"PD", 0, 0, 0x22},
    };
    for (const auto& c : cases) {
        const TKeyName* entry = findKeyName(c.name);
        ASSERT_NE(entry, nullptr) << c.name;
        EXPECT_EQ(entry->shiftState, c.shift) << c.name;
        EXPECT_EQ(entry->ctrlState, c.ctrl) << c.name;
        EXPECT_EQ(entry->virtualKey, c.vk) << c.name;
    }
    EXPECT_EQ(findKeyName("F13"), nullptr);
    EXPECT_EQ(findKeyName("sf3"), nullptr);
    EXPECT_STREQ(keyNames[0].name, "CR");
    EXPECT_STREQ(keyNames[13].name, "SF1");
    EXPECT_STREQ(keyNames[33].name, "PD");
}
