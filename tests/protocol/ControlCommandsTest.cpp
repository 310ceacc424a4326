// VX+ keyin, macro, aux, mode and locale commands where a test needs more
// than bytes in and replies and a page out (the fakes set up, the macro
// table or the shell looked at, a configuration file), and the engine
// operations the main window calls. The rest are cases in
// cases/control.case.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "Harness.h"
#include "macros/Macros.h"

namespace {
// The byte that starts every command in the streams below, as in B{L, 0x3E}; the locale commands
// use 0x1E instead.
constexpr int L = 0xFC;
}

TEST(MacroCommands, ReplayGivesTheSameScreenAsTheDirectStream) {
    // The body mixes commands, text and a CR LF, so replaying it exercises drawing, cursor moves
    // and the recorded terminator bytes together.
    const std::string body = B{L, 0x24, 0, 0x1E, L, 0x2B, 3, 3, 10, 40, 0x2E, 0x0A, 5, L, 0x21, 4, 5} +
                             "Title" + B{L, 0x33, 0x4F, 0x1E} + "menu" + B{0, L, 0x59, 0xC4, 0xC4, 0x14} +
                             B{13, 10} + "done" + B{L, 0x3A} + "usl" + B{0};
    Harness direct;
    direct.feed(body);
    Harness recorded;
    // FC 3E with a zero-ended name opens a definition and FC 3F closes it; the body is both drawn
    // and recorded while defining.
    recorded.feed(B{L, 0x3E} + "screen" + B{0} + body + B{L, 0x3F});
    recorded.feed(B{L, 0x25, L, 0x38});  // wipe what the definition drew
    // Reads and drops the replies so far, because each sent() returns only what went out since the
    // last call. The next check then sees just the execute's reply.
    recorded.sent();
    // FC 3C executes the named macro, which must redraw exactly what the direct harness drew.
    recorded.feed(B{L, 0x3C} + "screen" + B{0});
    EXPECT_EQ(hex(recorded.sent()), "F0 14");
    // Compares whole screen-state dumps rather than one page, so cursor, window and attribute
    // state must match as well.
    EXPECT_EQ(stateDump(recorded.screen()), stateDump(direct.screen()));
}

TEST(MacroCommands, ExecuteDuringADefinitionIsRefusedAndNotRecorded) {
    Harness h;
    // Defines macro "a" holding the single byte 'x'.
    h.feed(B{L, 0x3E} + "a" + B{0, 'x', L, 0x3F});
    h.feed(B{L, 0x3E} + "b" + B{0, L, 0x3C} + "a" + B{0, 'y', L, 0x3F});
    // The only reply is F1 14, from the refused execute; the two definitions themselves send
    // nothing.
    EXPECT_EQ(hex(h.sent()), "F1 14");
    const TMacro* b = h.engine.macros().macroAt(1);
    // Macro data is not zero-ended, so the text is built from data() and length(). Only 'y' was
    // stored: the refused execute left no trace in the body.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b->data()), static_cast<size_t>(b->length())), "y");
}

// The default mode comes from the configuration file when the engine is
// built, whatever the globals' copy says.
TEST(ModeCommands, DefprotocolTakesTheDefaultFromTheConfigurationFile) {
    const std::string ini = ::testing::TempDir() + "itc_default.ini";
    // The file sets LMRisDefaultProtocol=0, so its default is ITC.
    std::ofstream(ini, std::ios::binary) << "[Protocol]\nLMRisDefaultProtocol=0\n";
    EngineWindow window;
    TGlobals globals(&window, &window);
    globals.iniPath = ini;
    TDIVuze itcDefault(window.ports(), globals, harnessAuxFiles());
    // The file can go once the engine is built, since the default is read at construction.
    std::remove(ini.c_str());
    EXPECT_EQ(itcDefault.mode(), TDIVuze::LMR);  // the engine starts in LMR anyway
    const uint8_t def[] = {0x1E, 2};
    // The command 1E 02 switches to the configured default: the mode becomes ITC and the reply
    // lead-in becomes 0x1B.
    itcDefault.dataAvailable(def, 2);
    EXPECT_EQ(itcDefault.mode(), TDIVuze::ITC);
    EXPECT_EQ(globals.replyLeadIn, 0x1B);
}

TEST(ModeCommands, ReturnLocaleAlwaysStartsWithEsc) {
    Harness h;
    h.globals.oemCodePage = 850;
    h.feed(B{L, 0x5C});
    // The reply is ESC, the locale, a space, the OEM code page and 14.
    EXPECT_EQ(h.sent(), std::string("\x1B"
                                    "EN_US 850\x14"));
}

TEST(ModeCommands, SetLocale) {
    struct Case {
        const char* name;
        bool available;
        const char* locale;
        size_t loads;
    };
    // Each row gives the name sent, whether the fake reports a language file, the locale expected
    // after, and how many loads were asked for.
    const Case cases[] = {
        {"en_us", true, "EN_US", 0},   // the locale in use: nothing happens
        {"de_de", true, "DE_DE", 1},   // loaded in upper case
        {"fr_fr", false, "EN_US", 1},  // no language file: the old locale stays
        {"C", true, "EN_US", 0},
        {"X", true, "EN_US", 0},  // other one-letter names do nothing
        // Names that are not plain would become part of a file path: refused.
        {"../../X", true, "EN_US", 0},
        {"lang/DE_DE", true, "EN_US", 0},
        {"..\\DE_DE", true, "EN_US", 0},
        {"DE DE", true, "EN_US", 0},
        {"DE.DE", true, "EN_US", 0},
        {"\xC9T\xC9", true, "EN_US", 0},
    };
    for (const auto& c : cases) {
        // A fresh harness per row, so a load in one row cannot change the locale seen by the next.
        Harness h;
        h.window.languageAvailable = c.available;
        h.feed(B{0x1E, 8} + c.name + B{0});
        EXPECT_EQ(h.window.locale, c.locale) << c.name;
        EXPECT_EQ(h.window.languageLoads.size(), c.loads) << c.name;
    }
    Harness h;
    h.feed(B{0x1E, 8} + "de_de_with_a_long_name" + B{0});
    ASSERT_EQ(h.window.languageLoads.size(), 1u);
    // The name is upper-cased and cut to 19 characters before the load is asked for.
    EXPECT_EQ(h.window.languageLoads[0], "DE_DE_WITH_A_LONG_N");  // cut to 19
}

TEST(ModeCommands, SetLocaleCRestoresTheDefault) {
    Harness h;
    h.window.locale = "FR_FR";
    // "C" resets to EN_US directly, with no language file load even though the locale was FR_FR.
    h.feed(B{0x1E, 8} + "C" + B{0});
    EXPECT_EQ(h.window.locale, "EN_US");
    EXPECT_TRUE(h.window.languageLoads.empty());
}

TEST(EnvironmentCommands, ExeprogSplitsAtTheFirstSpace) {
    Harness h;
    // FC 4B takes a zero-ended command line; the first space separates program from arguments.
    h.feed(B{L, 0x4B} + "report.exe first second" + B{0});
    ASSERT_EQ(h.shell.calls.size(), 1u);
    EXPECT_EQ(h.shell.calls[0].program, "report.exe");
    EXPECT_EQ(h.shell.calls[0].arguments, "first second");
    EXPECT_EQ(hex(h.sent()), "F0 14");
}

TEST(EnvironmentCommands, ExeprogPassesShellTextAsAnArgumentOnly) {
    Harness h;
    h.feed(B{L, 0x4B} + "viewer ; rm -rf / && echo $(id)" + B{0});
    ASSERT_EQ(h.shell.calls.size(), 1u);
    EXPECT_EQ(h.shell.calls[0].program, "viewer");
    // Shell syntax is passed through verbatim as the argument string and never splits the program
    // name.
    EXPECT_EQ(h.shell.calls[0].arguments, "; rm -rf / && echo $(id)");
}

TEST(EnvironmentCommands, ExeprogFailuresMapToMessagesAndReplies) {
    struct Case {
        int result;
        int message;
        const char* reply;
    };
    // Each row maps the shell's result code to the message id shown and the reply. Only result 11
    // replies F3 14; every other row shown here replies F0 14.
    const Case cases[] = {
        {0, 2000, "F0 14"},  {8, 2000, "F0 14"},  {2, 2001, "F0 14"},  {3, 2002, "F0 14"},
        {11, 2003, "F3 14"}, {5, 2004, "F0 14"},  {27, 2005, "F0 14"}, {28, 2006, "F0 14"},
        {29, 2006, "F0 14"}, {30, 2006, "F0 14"}, {32, 2007, "F0 14"}, {31, 2008, "F0 14"},
        {26, 2009, "F0 14"}, {1, 2010, "F0 14"},  {17, 2010, "F0 14"},
    };
    for (const auto& c : cases) {
        Harness h;
        // Gives each message id a text ending in ": ", so the expected line shows that the program
        // name alone, not its arguments, is appended.
        h.window.texts[c.message] = "message " + std::to_string(c.message) + ": ";
        h.shell.result = c.result;
        h.feed(B{L, 0x4B} + "prog arg" + B{0});
        EXPECT_EQ(hex(h.sent()), c.reply) << c.result;
        ASSERT_EQ(h.window.messages.size(), 1u) << c.result;
        EXPECT_EQ(h.window.messages[0], "E:message " + std::to_string(c.message) + ": prog") << c.result;
    }
}

TEST(EnvironmentCommands, ExeprogSuccessAndEmptyProgram) {
    Harness h;
    // Result 33 counts as success: the reply is F0 14 and no message is shown.
    h.shell.result = 33;
    h.feed(B{L, 0x4B} + "prog" + B{0});
    EXPECT_EQ(hex(h.sent()), "F0 14");
    EXPECT_TRUE(h.window.messages.empty());
    EXPECT_EQ(h.shell.calls[0].arguments, "");
    // An empty command line and one starting with a space both reply F0 14 without calling the
    // shell, so the call count stays 1.
    h.feed(B{L, 0x4B, 0, L, 0x4B} + " args only" + B{0});
    EXPECT_EQ(hex(h.sent()), "F0 14 F0 14");
    EXPECT_EQ(h.shell.calls.size(), 1u);
}

TEST(EnvironmentCommands, ExeprogCutsProgramAndArguments) {
    Harness h;
    h.feed(B{L, 0x4B} + std::string(200, 'p') + " " + std::string(200, 'a') + B{0});
    ASSERT_EQ(h.shell.calls.size(), 1u);
    // 200 characters on each side are cut to 127 each.
    EXPECT_EQ(h.shell.calls[0].program.size(), 127u);
    EXPECT_EQ(h.shell.calls[0].arguments.size(), 127u);
}

TEST(EnvironmentCommands, ExeprogWithoutAShellFails) {
    Harness h;
    // With no shell the command still replies F0 14 and shows one error message.
    h.engine.setShell(nullptr);
    h.feed(B{L, 0x4B} + "prog" + B{0});
    EXPECT_EQ(hex(h.sent()), "F0 14");
    EXPECT_EQ(h.window.messages.size(), 1u);
}

TEST(EnvironmentCommands, CapsLock) {
    Harness h;
    h.globals.lmrIsDefaultProtocol = false;
    // With ITC as the default and caps not on, FC 55 posts nothing and leaves panel 2 empty.
    h.feed(B{L, 0x55});
    EXPECT_TRUE(h.window.posted.empty());
    EXPECT_EQ(h.window.panels[2], "");
    h.globals.capsLockOn = true;
    h.globals.keyboardCapsLock = true;
    // FC 55 posts CAPSON and FC 56 posts CAPSOFF; panel 2 then reads CAPS.
    h.feed(B{L, 0x55, L, 0x56});
    EXPECT_EQ(h.window.posted,
              (std::vector<WindowMessages::Message>{WindowMessages::WM_CAPSON, WindowMessages::WM_CAPSOFF}));
    EXPECT_EQ(h.window.panels[2], "CAPS");
    Harness lmrDefault;  // the configuration's LMR default also asks for caps
    lmrDefault.feed(B{L, 0x55});
    EXPECT_EQ(lmrDefault.window.posted.size(), 1u);
}

TEST(EngineOperations, DumbKeyin) {
    Harness h;
    struct Case {
        uint32_t key;
        TShiftState shift;
        uint32_t after;
        bool breakSent;
    };
    const Case cases[] = {
        {3, {false, false, true}, 0, true},     // Ctrl+Break
        {36, {}, 122, false},                   // Home is handed back as F11
        {36, {false, true, false}, 36, false},  // with Alt: unchanged
        {36, {false, false, true}, 36, false},  // with Ctrl: unchanged
        {65, {}, 65, false},
    };
    for (const auto& c : cases) {
        // Breaks are cleared per row so each row counts only its own.
        h.link.breaks.clear();
        uint32_t key = c.key;
        // The key is passed by reference and may be rewritten; an unchanged value means the key is
        // left to the caller.
        h.engine.handleDumbKeyin(key, c.shift);
        EXPECT_EQ(key, c.after) << c.key;
        EXPECT_EQ(h.link.breaks.size(), c.breakSent ? 1u : 0u) << c.key;
    }
    // Only the Ctrl+Break row sends a break, and that leaves the "I:Sent break" status.
    EXPECT_EQ(h.window.messages.back(), "I:Sent break");
    // The break goes through the link's break call, not as bytes to the host.
    EXPECT_EQ(h.sent(), "");
    // Without a connection nothing goes out, and the status says so.
    h.link.connected = false;
    h.window.texts[11008] = "Not connected: the key was not sent";
    uint32_t key = 3;
    h.engine.handleDumbKeyin(key, {false, false, true});
    // Disconnected, the key is zeroed so it is consumed, and no break is attempted.
    EXPECT_EQ(key, 0u);
    EXPECT_TRUE(h.link.breaks.empty());
    EXPECT_EQ(h.window.messages.back(), "E:Not connected: the key was not sent");
}

TEST(EngineOperations, IdentityAndConfiguration) {
    Harness h;
    EXPECT_EQ(h.engine.protocolID(), "VX+");
    // configure() hands off to the window's configuration run exactly once.
    h.engine.configure();
    EXPECT_EQ(h.window.configRuns, 1);
}
