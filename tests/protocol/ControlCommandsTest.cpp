// VX+ keyin, macro, aux, mode and locale commands, and the engine
// operations the main window calls.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "Harness.h"
#include "macros/Macros.h"

namespace {
constexpr int L = 0xFC;
}

TEST(MacroCommands, ExecuteAcknowledgesBeforeTheMacrosOwnOutput) {
    Harness h;
    h.feed(B{L, 0x3E} + "pos" + B{0} + B{L, 0x21, 3, 4, L, 0x22, L, 0x3F});
    EXPECT_EQ(hex(h.sent()), "FC 00 03 04 14");  // the definition runs as well
    h.feed(B{L, 0x21, 1, 1, L, 0x3C} + "POS" + B{0});
    EXPECT_EQ(hex(h.sent()), "F0 14 FC 00 03 04 14");
    EXPECT_EQ(h.cursor(), std::make_pair(2, 3));
    h.feed(B{L, 0x3C} + "nothing" + B{0});
    EXPECT_EQ(hex(h.sent()), "F1 14");
    EXPECT_EQ(h.engine.macros().state(), TMacros::IDLE);
}

TEST(MacroCommands, ReplayGivesTheSameScreenAsTheDirectStream) {
    const std::string body = B{L, 0x24, 0, 0x1E, L, 0x2B, 3, 3, 10, 40, 0x2E, 0x0A, 5, L, 0x21, 4, 5} +
                             "Title" + B{L, 0x33, 0x4F, 0x1E} + "menu" + B{0, L, 0x59, 0xC4, 0xC4, 0x14} +
                             B{13, 10} + "done" + B{L, 0x3A} + "usl" + B{0};
    Harness direct;
    direct.feed(body);
    Harness recorded;
    recorded.feed(B{L, 0x3E} + "screen" + B{0} + body + B{L, 0x3F});
    recorded.feed(B{L, 0x25, L, 0x38});  // wipe what the definition drew
    recorded.sent();
    recorded.feed(B{L, 0x3C} + "screen" + B{0});
    EXPECT_EQ(hex(recorded.sent()), "F0 14");
    EXPECT_EQ(stateDump(recorded.screen()), stateDump(direct.screen()));
}

TEST(MacroCommands, SqlModesAddressMacrosByNameOrNumber) {
    Harness h;
    h.feed(B{L, 0x57, 1});  // SQL 2.5
    h.feed(B{L, 0x3D} + "a" + B{L, 0x3F, L, 0x3D} + "b" + B{L, 0x3F});
    h.sent();
    h.feed(B{L, 0x3C, 1, L, 0x3C, 0, L, 0x3C, 2});
    EXPECT_EQ(h.text(0), "abba");  // recorded, then replayed: no acknowledgements
    EXPECT_EQ(h.sent(), "");
}

TEST(MacroCommands, ChangingTheSqlModeFlushesTheMacros) {
    Harness h;
    h.feed(B{L, 0x3E} + "m" + B{0, 'x', L, 0x3F});
    h.feed(B{L, 0x57, 0});
    EXPECT_EQ(h.engine.macros().count(), 1);  // same mode: kept
    h.feed(B{L, 0x57, 1});
    EXPECT_EQ(h.engine.macros().count(), 0);
    EXPECT_EQ(h.window.panels[6], "SQLver 2.5");
    EXPECT_TRUE(h.engine.macros().addressedByNumber());
    h.feed(B{L, 0x57, 7});  // any non-zero value is 2.5
    EXPECT_EQ(h.engine.sqlMode(), 1);
    h.feed(B{L, 0x57, 0});
    EXPECT_EQ(h.window.panels[6], "SQLver 2.0");
    EXPECT_FALSE(h.engine.macros().addressedByNumber());
}

TEST(MacroCommands, MissedNameIsDefinedByTheNextUnnamedDefinition) {
    Harness h;
    h.feed(B{L, 0x3C} + "late" + B{0});
    EXPECT_EQ(hex(h.sent()), "F1 14");
    h.feed(B{L, 0x3D} + "L" + B{L, 0x3F, L, 0x3C} + "late" + B{0});
    EXPECT_EQ(hex(h.sent()), "F0 14");
    EXPECT_EQ(h.text(0), "LL");
}

TEST(MacroCommands, EmptyMacroReplaysNothingAndLeavesTheTableIdle) {
    Harness h;
    h.feed(B{L, 0x3E} + "e" + B{0, L, 0x3F, L, 0x3C} + "e" + B{0});
    EXPECT_EQ(hex(h.sent()), "F0 14");
    EXPECT_EQ(h.engine.macros().state(), TMacros::IDLE);
}

TEST(MacroCommands, NamedDefinitionRefusesLongNames) {
    Harness h;
    h.feed(B{L, 0x3E} + std::string(21, 'n') + B{0} + "t");
    EXPECT_EQ(h.engine.macros().count(), 0);
    EXPECT_EQ(h.engine.macros().state(), TMacros::IDLE);
    EXPECT_EQ(h.text(0), "t");
    h.feed(B{L, 0x3E} + std::string(20, 'n') + B{0});
    EXPECT_EQ(h.engine.macros().count(), 1);
}

TEST(MacroCommands, ExecuteDuringADefinitionIsRefusedAndNotRecorded) {
    Harness h;
    h.feed(B{L, 0x3E} + "a" + B{0, 'x', L, 0x3F});
    h.feed(B{L, 0x3E} + "b" + B{0, L, 0x3C} + "a" + B{0, 'y', L, 0x3F});
    EXPECT_EQ(hex(h.sent()), "F1 14");
    const TMacro* b = h.engine.macros().macroAt(1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b->data()), static_cast<size_t>(b->length())), "y");
}

TEST(MacroCommands, FlushDuringADefinitionEndsIt) {
    Harness h;
    h.feed(B{L, 0x3E} + "a" + B{0, 'x', L, 0x51, 'y'});
    EXPECT_EQ(h.engine.macros().state(), TMacros::IDLE);
    EXPECT_EQ(h.engine.macros().count(), 0);
    EXPECT_EQ(h.text(0), "xy");
}

TEST(ModeCommands, ProtocolModes) {
    Harness h;
    h.feed(B{0x1E, 4});
    EXPECT_EQ(hex(h.sent()), "1E 00 14");
    h.feed(B{0x1E, 1, 0x1E, 4});
    EXPECT_EQ(hex(h.sent()), "1E 01 14");
    EXPECT_EQ(h.globals.replyLeadIn, 0x1B);
    h.feed(B{0x1E, 0});
    EXPECT_EQ(h.globals.replyLeadIn, 0xFC);
    h.feed(B{0x1E, 1, 0x1E, 2});  // defprotocol: LMR by default
    EXPECT_EQ(h.engine.mode(), TDIVuze::LMR);

    // The default mode comes from the configuration file when the engine is
    // built, whatever the globals' copy says.
    const std::string ini = ::testing::TempDir() + "itc_default.ini";
    std::ofstream(ini, std::ios::binary) << "[Protocol]\nLMRisDefaultProtocol=0\n";
    EngineWindow window;
    TGlobals globals(&window, &window);
    globals.iniPath = ini;
    TDIVuze itcDefault(window.ports(), globals, harnessAuxFiles());
    std::remove(ini.c_str());
    EXPECT_EQ(itcDefault.mode(), TDIVuze::LMR);  // the engine starts in LMR anyway
    const uint8_t def[] = {0x1E, 2};
    itcDefault.dataAvailable(def, 2);
    EXPECT_EQ(itcDefault.mode(), TDIVuze::ITC);
    EXPECT_EQ(globals.replyLeadIn, 0x1B);
}

TEST(ModeCommands, TerminalIdentification) {
    Harness h;
    h.feed(B{L, 0x40});
    EXPECT_EQ(hex(h.sent()), hex(B{0xFC, 0x06, 0x00} + "6.10" + B{0x14}));
    EXPECT_EQ(h.window.panels[6], "SQLver 2.0");
    h.feed(B{L, 0x57, 1, 0x1E, 1, 0x1B, 0x40});
    EXPECT_EQ(hex(h.sent()), hex(B{0x1B, 0x06, 0x00} + "6.10" + B{0xFF, 0xFF, 0xFF, 0xFF, 0x14}));
    EXPECT_EQ(h.window.panels[6], "SQLver 2.5");
}

TEST(ModeCommands, ReturnLocaleAlwaysStartsWithEsc) {
    Harness h;
    h.globals.oemCodePage = 850;
    h.feed(B{L, 0x5C});
    EXPECT_EQ(h.sent(), std::string("\x1B" "EN_US 850\x14"));
}

TEST(ModeCommands, SetLocale) {
    struct Case { const char* name; bool available; const char* locale; size_t loads; };
    const Case cases[] = {
        {"en_us", true, "EN_US", 0},   // the locale in use: nothing happens
        {"de_de", true, "DE_DE", 1},   // loaded in upper case
        {"fr_fr", false, "EN_US", 1},  // no language file: the old locale stays
        {"C", true, "EN_US", 0},
        {"X", true, "EN_US", 0},       // other one-letter names do nothing
        // Names that are not plain would become part of a file path: refused.
        {"../../X", true, "EN_US", 0},
        {"lang/DE_DE", true, "EN_US", 0},
        {"..\\DE_DE", true, "EN_US", 0},
        {"DE DE", true, "EN_US", 0},
        {"DE.DE", true, "EN_US", 0},
        {"\xC9T\xC9", true, "EN_US", 0},
    };
    for (const auto& c : cases) {
        Harness h;
        h.window.languageAvailable = c.available;
        h.feed(B{0x1E, 8} + c.name + B{0});
        EXPECT_EQ(h.globals.currentLocale, c.locale) << c.name;
        EXPECT_EQ(h.window.languageLoads.size(), c.loads) << c.name;
    }
    Harness h;
    h.feed(B{0x1E, 8} + "de_de_with_a_long_name" + B{0});
    ASSERT_EQ(h.window.languageLoads.size(), 1u);
    EXPECT_EQ(h.window.languageLoads[0], "DE_DE_WITH_A_LONG_N");  // cut to 19
}

TEST(ModeCommands, SetLocaleCRestoresTheDefault) {
    Harness h;
    h.globals.currentLocale = "FR_FR";
    h.feed(B{0x1E, 8} + "C" + B{0});
    EXPECT_EQ(h.globals.currentLocale, "EN_US");
    EXPECT_TRUE(h.window.languageLoads.empty());
}

TEST(EnvironmentCommands, ExeprogSplitsAtTheFirstSpace) {
    Harness h;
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
    EXPECT_EQ(h.shell.calls[0].arguments, "; rm -rf / && echo $(id)");
}

TEST(EnvironmentCommands, ExeprogFailuresMapToMessagesAndReplies) {
    struct Case { int result; int message; const char* reply; };
    const Case cases[] = {
        {0, 2000, "F0 14"},  {8, 2000, "F0 14"},  {2, 2001, "F0 14"},  {3, 2002, "F0 14"},
        {11, 2003, "F3 14"}, {5, 2004, "F0 14"},  {27, 2005, "F0 14"}, {28, 2006, "F0 14"},
        {29, 2006, "F0 14"}, {30, 2006, "F0 14"}, {32, 2007, "F0 14"}, {31, 2008, "F0 14"},
        {26, 2009, "F0 14"}, {1, 2010, "F0 14"},  {17, 2010, "F0 14"},
    };
    for (const auto& c : cases) {
        Harness h;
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
    h.shell.result = 33;
    h.feed(B{L, 0x4B} + "prog" + B{0});
    EXPECT_EQ(hex(h.sent()), "F0 14");
    EXPECT_TRUE(h.window.messages.empty());
    EXPECT_EQ(h.shell.calls[0].arguments, "");
    h.feed(B{L, 0x4B, 0, L, 0x4B} + " args only" + B{0});
    EXPECT_EQ(hex(h.sent()), "F0 14 F0 14");
    EXPECT_EQ(h.shell.calls.size(), 1u);
}

TEST(EnvironmentCommands, ExeprogCutsProgramAndArguments) {
    Harness h;
    h.feed(B{L, 0x4B} + std::string(200, 'p') + " " + std::string(200, 'a') + B{0});
    ASSERT_EQ(h.shell.calls.size(), 1u);
    EXPECT_EQ(h.shell.calls[0].program.size(), 127u);
    EXPECT_EQ(h.shell.calls[0].arguments.size(), 127u);
}

TEST(EnvironmentCommands, ExeprogWithoutAShellFails) {
    Harness h;
    h.engine.setShell(nullptr);
    h.feed(B{L, 0x4B} + "prog" + B{0});
    EXPECT_EQ(hex(h.sent()), "F0 14");
    EXPECT_EQ(h.window.messages.size(), 1u);
}

TEST(EnvironmentCommands, CapsLock) {
    Harness h;
    h.globals.lmrIsDefaultProtocol = false;
    h.feed(B{L, 0x55});
    EXPECT_TRUE(h.window.posted.empty());
    EXPECT_EQ(h.window.panels[2], "");
    h.globals.capsLockOn = true;
    h.globals.keyboardCapsLock = true;
    h.feed(B{L, 0x55, L, 0x56});
    EXPECT_EQ(h.window.posted, (std::vector<WindowMessages::Message>{WindowMessages::WM_CAPSON,
                                                                     WindowMessages::WM_CAPSOFF}));
    EXPECT_EQ(h.window.panels[2], "CAPS");
    Harness lmrDefault;  // the configuration's LMR default also asks for caps
    lmrDefault.feed(B{L, 0x55});
    EXPECT_EQ(lmrDefault.window.posted.size(), 1u);
}

TEST(KeyinAndAuxCommands, AreReadWholeSoTheStreamStaysInStep) {
    // The harness's aux engine has no ports configured: opens are refused.
    struct Case { const char* name; B bytes; const char* reply; };
    const Case cases[] = {
        {"smartkeyin", B{L, 0x41, 5, 10, 8, 0, 0, 0, 30} + "XXXX" + B{0}, ""},
        {"extendedKeyin", B{L, 0x5B, 5, 10, 8, 20, 0, 0, 0, 30} + "" + B{0}, ""},
        {"fkeymask", B{L, 0x44, 1, 2, 3, 4}, ""},
        {"keystretch", B{L, 0x4C, 1}, ""},
        {"securitytimeout", B{L, 0x5E, 9}, ""},
        {"f2ftimerstart", B{L, 0x52, 1}, ""},
        {"f2ftimerstop", B{L, 0x53}, ""},
        // f2fdumptimes answers its three totals, all zero while the
        // field-to-field timer has never run.
        {"f2fdumptimes", B{L, 0x54}, "F0 30 30 30 30 30 30 30 30 30 30 30 30 30 30 30 30 30 30 30 30 30 30 30 30 14"},
        {"configauxport", B{L, 0x45, 1, 2, 3, 1, 4} + "PRN1", "F1 14"},
        {"configauxport 255", B{L, 0x45, 1, 2, 3, 1, 255}, "F1 14"},
        {"sendauxnames", B{L, 0x46}, "FC 14"},
        {"readauxport", B{L, 0x47, 1, 0, 10}, ""},
        {"writeauxport", B{L, 0x48, 1, 0, 5} + B{L, 0x21, 9, 9, 'q'}, "FC 00 00 05 14"},
        {"writeauxport 0", B{L, 0x48, 1, 0, 0}, "FC 00 00 00 14"},
        {"auxkeyin", B{L, 0x49, 'k'}, ""},
        {"resetaux", B{L, 0x4A, 1}, ""},
        {"nameValue", B{L, 0x5D} + "key=value" + B{0}, ""},
    };
    for (const auto& c : cases) {
        Harness h;
        const std::string stream = std::string(c.bytes) + "after";
        for (size_t cut = 0; cut <= stream.size(); ++cut) {
            Harness split;
            split.feed(stream.substr(0, cut));
            split.feed(stream.substr(cut));
            EXPECT_EQ(split.text(0), "after") << c.name << " cut at " << cut;
            EXPECT_EQ(hex(split.sent()), c.reply) << c.name << " cut at " << cut;
        }
        h.feed(stream);
        EXPECT_EQ(h.text(0), "after") << c.name;
        EXPECT_EQ(hex(h.sent()), c.reply) << c.name;
    }
}

TEST(KeyinAndAuxCommands, ConfigAuxPortRefusals) {
    Harness h;
    h.feed(B{L, 0x45, 1, 2, 3, 1, 0} + "x");  // no name
    EXPECT_EQ(hex(h.sent()), "F1 14");
    h.feed(B{L, 0x45, 17, 2, 3, 1, 2} + "ab");  // port above 16: the name is stream text
    EXPECT_EQ(hex(h.sent()), "F1 14");
    EXPECT_EQ(h.text(0), "xab");
}

TEST(KeyinAndAuxCommands, GetAuxStatus) {
    Harness h;
    h.feed(B{L, 0x58, 7});
    EXPECT_EQ(hex(h.sent()), "FC 31 14");
}

TEST(EngineOperations, DumbKeyin) {
    Harness h;
    struct Case { uint32_t key; TShiftState shift; uint32_t after; bool breakSent; };
    const Case cases[] = {
        {3, {false, false, true}, 0, true},     // Ctrl+Break
        {36, {}, 122, false},                    // Home is handed back as F11
        {36, {false, true, false}, 36, false},   // with Alt: unchanged
        {36, {false, false, true}, 36, false},   // with Ctrl: unchanged
        {65, {}, 65, false},
    };
    for (const auto& c : cases) {
        h.link.breaks.clear();
        uint32_t key = c.key;
        h.engine.handleDumbKeyin(key, c.shift);
        EXPECT_EQ(key, c.after) << c.key;
        EXPECT_EQ(h.link.breaks.size(), c.breakSent ? 1u : 0u) << c.key;
    }
    EXPECT_EQ(h.window.messages.back(), "I:Sent break");
    EXPECT_EQ(h.sent(), "");
    // Without a connection nothing goes out, and the status says so.
    h.link.connected = false;
    h.window.texts[11008] = "Not connected: the key was not sent";
    uint32_t key = 3;
    h.engine.handleDumbKeyin(key, {false, false, true});
    EXPECT_EQ(key, 0u);
    EXPECT_TRUE(h.link.breaks.empty());
    EXPECT_EQ(h.window.messages.back(), "E:Not connected: the key was not sent");
}

TEST(EngineOperations, IdentityAndConfiguration) {
    Harness h;
    EXPECT_EQ(h.engine.protocolID(), "VX+");
    h.engine.configure();
    EXPECT_EQ(h.window.configRuns, 1);
}
