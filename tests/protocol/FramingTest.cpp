// VX+ framing where a test looks past the page and the replies: the command
// buffer across blocks, the translation table, macro recording, the cap on
// incomplete commands. Lead-ins, clamping and unknown codes are cases in
// cases/framing.case.
#include <gtest/gtest.h>

#include "Harness.h"
#include "macros/Macros.h"

TEST(Framing, LeadInAtTheEndOfABlockWaitsForTheRest) {
    Harness h;
    h.feed(B{'a', 0xFC});
    EXPECT_EQ(h.engine.commandBuffer().remaining(), 1);
    h.feed(B{0x22});
    EXPECT_EQ(hex(h.sent()), "FC 00 01 02 14");       // the command ran once
    EXPECT_EQ(h.engine.commandBuffer().length(), 0);  // emptied once nothing is left
}

TEST(Framing, TextPassesTheTranslationTable) {
    EngineWindow window;
    window.texts[12001] = "ab";
    window.texts[12002] = "xy";
    TGlobals globals(&window, &window);
    TDIVuze engine(window.ports(), globals, harnessAuxFiles());
    const uint8_t bytes[] = {'y', 'x', 'c', 0x1B};
    engine.dataAvailable(bytes, 4);
    const uint8_t* row = engine.escreen().rowChars(0, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(row), 4), "bac\x1B");
}

TEST(Framing, MacroDefinitionRecordsTextAndCompleteCommandsOnly) {
    Harness h;
    h.feed(B{0xFC, 0x3E} + "m" + B{0});       // definenamedmacro
    h.feed(B{'a', 0xFC, 0x21, 2});            // text, then a command cut short
    h.feed(B{3, 0x1E, 0x01});                 // ... completed; an extended command
    h.feed(B{0x1B, 0x35, 0x1A, 0x1B, 0x3F});  // a tag, then endmacro (ITC now)
    ASSERT_EQ(h.engine.macros().count(), 1);
    const TMacro* m = h.engine.macros().macroAt(0);
    const std::string recorded(reinterpret_cast<const char*>(m->data()), static_cast<size_t>(m->length()));
    EXPECT_EQ(hex(recorded), hex(B{'a', 0xFC, 0x21, 2, 3, 0x1B, 0x35, 0x1A}));
    EXPECT_EQ(h.engine.macros().state(), TMacros::IDLE);
}

TEST(Framing, IncompleteCommandPastTheCapIsDropped) {
    Harness h;
    std::string big = B{0xFC, 0x3A};  // uslstring that never ends
    big += std::string(70000, 'x');
    h.feed(big);
    EXPECT_EQ(h.engine.commandBuffer().length(), 0);
    h.feed(B{0} + "after");
    EXPECT_EQ(h.text(0), "after");
}

TEST(Framing, IncompleteCommandUnderTheCapIsKept) {
    Harness h;
    std::string big = B{0xFC, 0x3A};
    big += std::string(60000, 'x');
    for (size_t i = 0; i < big.size(); i += 2048) h.feed(big.substr(i, 2048));
    EXPECT_EQ(h.engine.commandBuffer().remaining(), 60002);
    h.feed(B{0});
    EXPECT_EQ(h.engine.commandBuffer().length(), 0);
    EXPECT_EQ(h.screen().getText(24, 0, 5), "xxxxx");
}

TEST(Framing, BlocksCutMidCommandDoNotPileUp) {
    // Each block ends inside a command: the finished part before the waiting
    // command must not stay in the buffer for ever.
    Harness h;
    const std::string unit = B{0xFC, 0x3A} + std::string(100, 'x') + B{0};  // uslstring
    std::string stream;
    for (int i = 0; i < 2000; ++i) stream += unit;
    size_t pos = 0;
    while (pos < stream.size()) {
        const size_t cut = std::min(stream.size() - pos, size_t(2047));
        h.feed(stream.substr(pos, cut));
        pos += cut;
        EXPECT_LT(h.engine.commandBuffer().length(), 2 * TCustomProtocol::CompactThreshold + 4096);
    }
}

TEST(Framing, BlockArrivingWhileACommandRunsWaitsForIt) {
    // A window's message loop running inside a command delivers the next
    // block: it is interpreted after the block in progress, not inside it.
    Harness h;
    h.shell.whileOpening = [&h] {
        h.shell.whileOpening = nullptr;
        h.feed(B{'B', 0xFC, 0x22});
    };
    h.feed(B{0xFC, 0x4B} + "prog" + B{0, 'A', 0xFC, 0x22});
    EXPECT_EQ(hex(h.sent()), "F0 14 FC 00 01 02 14 FC 00 01 03 14");
    EXPECT_EQ(h.text(0), "AB");
    EXPECT_EQ(h.engine.commandBuffer().length(), 0);
}

TEST(Framing, BlockArrivingWhileAMacroReplaysWaitsForIt) {
    Harness h;
    h.feed(B{0xFC, 0x3E} + "m" + B{0, 0xFC, 0x4B} + "prog" + B{0} + "m1" + B{0xFC, 0x3F});
    h.feed(B{0xFC, 0x21, 2, 1});
    h.shell.whileOpening = [&h] {
        h.shell.whileOpening = nullptr;
        h.feed("N");
    };
    h.feed(B{0xFC, 0x3C} + "m" + B{0} + "a");
    EXPECT_EQ(h.text(1), "m1aN");
    EXPECT_EQ(h.engine.macros().state(), TMacros::IDLE);
    EXPECT_EQ(h.engine.commandBuffer().length(), 0);
}
