// VX+ framing: lead-ins of both modes, commands split across blocks,
// parameter clamping, macro recording and unknown codes.
#include <gtest/gtest.h>

#include "Harness.h"
#include "macros/Macros.h"

TEST(Framing, SetCursorInLmrAndItcModes) {
    Harness h;
    h.feed(B{0xFC, 0x21, 0x05, 0x0A});
    EXPECT_EQ(h.cursor(), std::make_pair(4, 9));

    Harness itc;
    itc.feed(B{0x1E, 0x01});  // newprotocol
    itc.feed(B{0x1B, 0x21, 0x05, 0x0A});
    EXPECT_EQ(itc.cursor(), std::make_pair(4, 9));
    // In ITC mode 0xFC is text: three characters and a line feed.
    itc.feed(B{0xFC, 0x21, 0x05, 0x0A});
    EXPECT_EQ(itc.row(4).substr(9, 3), std::string("\xFC!\x05", 3));
    EXPECT_EQ(itc.cursor(), std::make_pair(5, 12));
}

TEST(Framing, TheOtherModesLeadInIsText) {
    Harness h;
    h.feed(B{0x1B, 'x'});
    EXPECT_EQ(h.row(0).substr(0, 2), "\x1Bx");
    EXPECT_EQ(h.sent(), "");
}

TEST(Framing, CursorReportInBothModes) {
    Harness h;
    h.feed(B{0xFC, 0x21, 0x05, 0x0A, 0xFC, 0x22});
    EXPECT_EQ(hex(h.sent()), "FC 00 05 0A 14");
    h.feed(B{0x1E, 0x01, 0x1B, 0x22});
    EXPECT_EQ(hex(h.sent()), "1B 00 05 0A 14");
}

TEST(Framing, LeadInAtTheEndOfABlockWaitsForTheRest) {
    Harness h;
    h.feed(B{'a', 0xFC});
    EXPECT_EQ(h.engine.commandBuffer().remaining(), 1);
    h.feed(B{0x22});
    EXPECT_EQ(hex(h.sent()), "FC 00 01 02 14");  // the command ran once
    EXPECT_EQ(h.engine.commandBuffer().length(), 0);  // emptied once nothing is left
}

TEST(Framing, StringWhoseNulArrivesLaterRunsOnce) {
    Harness h;
    h.feed(B{0xFC, 0x33, 0x1E, 0x0A} + "Hel");
    EXPECT_EQ(h.text(0), "");
    h.feed("lo");
    EXPECT_EQ(h.text(0), "");
    h.feed(B{0} + "!");
    EXPECT_EQ(h.text(0), " Hello !");  // tag cell, text, closing tag cell, text
    EXPECT_EQ(h.screen().tagAt(0, 0, 0), 0x1E);
}

TEST(Framing, ExtendedCommandSplitAfterItsLeadIn) {
    Harness h;
    h.feed(B{0x1E});
    EXPECT_EQ(h.engine.mode(), TDIVuze::LMR);
    h.feed(B{0x01});
    EXPECT_EQ(h.engine.mode(), TDIVuze::ITC);
    EXPECT_EQ(h.globals.replyLeadIn, 0x1B);
}

TEST(Framing, ControlCharacters) {
    Harness h;
    h.feed(B{'a', 'b', 8, 'c', 13, 10, 'd', 7, 0x14, 0, 'e'});
    EXPECT_EQ(h.text(0), "ac");
    EXPECT_EQ(h.text(1), "de");
    EXPECT_EQ(h.beeps, 1);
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

TEST(Framing, CodesWithoutACommandConsumeTwoBytes) {
    for (int code : {0x43, 0x5A, 0x60, 0x7F, 0xFF, 0x00, 0x1F}) {
        Harness h;
        h.feed(B{'a', 0xFC, code, 'b'});
        EXPECT_EQ(h.text(0), "ab") << code;
        EXPECT_EQ(h.sent(), "") << code;
    }
}

TEST(Framing, UnknownExtendedSubCodesAreConsumed) {
    for (int code : {3, 5, 6, 7, 9, 0x80, 255}) {
        Harness h;
        h.feed(B{'a', 0x1E, code, 'b'});
        EXPECT_EQ(h.text(0), "ab") << code;
        EXPECT_EQ(h.engine.mode(), TDIVuze::LMR);
    }
}

TEST(Framing, RowAndColumnClamping) {
    struct Case { int row, column, expectRow, expectColumn; };
    const Case cases[] = {
        {0, 0, 0, 0},     {1, 1, 0, 0},     {25, 80, 24, 79}, {26, 81, 23, 78},
        {200, 200, 23, 78}, {2, 3, 1, 2},
    };
    for (const auto& c : cases) {
        Harness h;
        h.feed(B{0xFC, 0x21, c.row, c.column});
        EXPECT_EQ(h.cursor(), std::make_pair(c.expectRow, c.expectColumn)) << c.row << "," << c.column;
    }
}

TEST(Framing, RowAndColumn255ReachTheScreenUnchanged) {
    Harness h;
    h.feed(B{0xFC, 0x21, 3, 4});
    h.feed(B{0xFC, 0x21, 255, 255});  // out of range: the cursor stays
    EXPECT_EQ(h.cursor(), std::make_pair(2, 3));
}

TEST(Framing, PageClamping) {
    struct Case { int page, displayed; };
    const Case cases[] = {{0, 0}, {1, 1}, {3, 3}, {4, 3}, {200, 3}};
    for (const auto& c : cases) {
        Harness h;
        h.feed(B{0xFC, 0x20, c.page, 1});
        EXPECT_EQ(h.screen().getDisplayedPage(), c.displayed) << c.page;
    }
    Harness h;
    h.feed(B{0xFC, 0x20, 2, 0});   // page 2 current, not shown
    h.feed(B{0xFC, 0x20, 255, 1}); // 255: the current page, now shown
    EXPECT_EQ(h.screen().getCurrentPage(), 2);
    EXPECT_EQ(h.screen().getDisplayedPage(), 2);
}

TEST(Framing, CursorIsCopiedToTheGlobalsAfterEveryCommand) {
    Harness h;
    h.feed(B{0xFC, 0x21, 3, 7} + "ab" + B{0xFC, 0x43});
    EXPECT_EQ(h.globals.cursorRow, 2);
    EXPECT_EQ(h.globals.cursorColumn, 8);
    EXPECT_EQ(h.window.panels[1], "2,6");  // shown by setcurspos itself
}

TEST(Framing, MacroDefinitionRecordsTextAndCompleteCommandsOnly) {
    Harness h;
    h.feed(B{0xFC, 0x3E} + "m" + B{0});        // definenamedmacro
    h.feed(B{'a', 0xFC, 0x21, 2});              // text, then a command cut short
    h.feed(B{3, 0x1E, 0x01});                   // ... completed; an extended command
    h.feed(B{0x1B, 0x35, 0x1A, 0x1B, 0x3F});    // a tag, then endmacro (ITC now)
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
