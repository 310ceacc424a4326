// VX+ screen and window commands: what each does to the screen model and
// what it answers.
#include <gtest/gtest.h>

#include "Harness.h"

namespace {
// Every command below starts with this byte; the ITC cases switch to 0x1B after sending 0x1E 1.
constexpr int L = 0xFC;  // LMR lead-in
}

TEST(ScreenCommands, SetCursorToTheFirstCellShowsZeroZero) {
    Harness h;
    // The cursor is moved to 5,5 first, so the 1,1 move is a real change; positions are 1-based on
    // the wire and 0-based in the model, so 1,1 reads back as 0,0.
    h.feed(B{L, 0x21, 5, 5, L, 0x21, 1, 1});
    EXPECT_EQ(h.cursor(), std::make_pair(0, 0));
    EXPECT_EQ(h.window.panels[1], "0,0");
    EXPECT_EQ(h.globals.keyinFieldLength, 0);
}

TEST(ScreenCommands, CursorReportEscapesInTheModesWay) {
    struct Case { bool itc; int row, column; const char* reply; };
    // Each reply is the lead-in, the page byte, row, column and 0x14, with rows and columns echoed
    // 1-based; a value equal to the terminator goes out as the mode's escape byte (0xFB in LMR,
    // 0x1E in ITC) followed by 0x30.
    const Case cases[] = {
        {false, 20, 5, "FC 00 FB 30 05 14"},   // row 20 is 0x14
        {true, 20, 5, "1B 00 1E 30 05 14"},
        {false, 5, 20, "FC 00 05 FB 30 14"},
        {false, 1, 1, "FC 00 01 01 14"},
    };
    for (const auto& c : cases) {
        Harness h;
        if (c.itc) h.feed(B{0x1E, 1});
        const int lead = c.itc ? 0x1B : L;
        h.feed(B{lead, 0x21, c.row, c.column, lead, 0x22});
        EXPECT_EQ(hex(h.sent()), c.reply) << c.row << "," << c.column << (c.itc ? " ITC" : " LMR");
    }
    Harness h;
    // After 0x20 selects page 2, the report's second byte is 02 and the cursor reads 1,1.
    h.feed(B{L, 0x20, 2, 0, L, 0x22});  // the page of the report is the current page
    EXPECT_EQ(hex(h.sent()), "FC 02 01 01 14");
}

TEST(ScreenCommands, ReadScreenLineSendsLeadInCellsAndTerminator) {
    Harness h;
    h.feed(B{L, 0x21, 3, 1} + "Line three" + B{L, 0x36, 3});
    const std::string reply = h.sent();
    // 82 bytes: one lead-in, the 80 cells of row 3 (10 of text and 70 blanks) and one 0x14.
    ASSERT_EQ(reply.size(), 82u);
    EXPECT_EQ(static_cast<uint8_t>(reply[0]), 0xFC);
    EXPECT_EQ(reply.substr(1, 10), "Line three");
    EXPECT_EQ(reply.substr(11, 70), std::string(70, ' '));
    EXPECT_EQ(static_cast<uint8_t>(reply[81]), 0x14);
}

TEST(ScreenCommands, ReadScreenPageAndPageImageSizes) {
    Harness h;
    h.feed(B{L, 0x37, 0});
    // 2002 bytes: lead-in and terminator around the 2000 cells of a 25 by 80 page.
    EXPECT_EQ(h.sent().size(), 2u + 25 * 80);
    h.feed(B{L, 0x4F, 255});
    const std::string image = h.sent();
    // LMR mode: every tag 255 (no tag) goes as the escape byte and 0x2F.
    EXPECT_EQ(image.size(), 2u + 25 * 80 * 3);
    EXPECT_EQ(static_cast<uint8_t>(image.back()), 0x14);
}

TEST(ScreenCommands, PageImageRoundTrip) {
    Harness h;
    // One tagged cell and one line-graphic cell give the image something beyond plain text to
    // carry.
    h.feed(B{L, 0x21, 2, 2, L, 0x35, 0x1C} + "form" + B{0xB3, L, 0x4F, 0});
    const std::string image = h.sent();
    const std::string before = stateDump(h.screen());
    // Load it into page 1 and compare the characters and tags.
    Harness other;
    // The image's own lead-in byte is dropped because 0x50 1 supplies the command; the image's
    // closing 0x14 ends the load.
    other.feed(B{L, 0x50, 1} + image.substr(1));
    // Rows 0 to 23 are compared; row 24 is where the USL tests read the status line.
    for (int r = 0; r < 24; ++r) {
        EXPECT_EQ(other.row(r, 1), h.row(r, 0)) << r;
        for (int c = 0; c < 80; ++c) EXPECT_EQ(other.screen().tagAt(1, r, c), h.screen().tagAt(0, r, c));
    }
    // Loading an image sends nothing back.
    EXPECT_EQ(other.sent(), "");
    EXPECT_EQ(stateDump(h.screen()), before);  // sending does not change the screen
}

TEST(ScreenCommands, PageImageWaitsForItsTerminator) {
    Harness h;
    // Nothing is drawn until the 0x14 arrives in the next feed; then 'z' at column 3 shows normal
    // interpretation has resumed right after the image.
    h.feed(B{L, 0x50, 0, 'A', 0x0A, 'B'});
    EXPECT_EQ(h.text(0), "");
    h.feed(B{0x0A, 0x14});
    EXPECT_EQ(h.text(0), "AB");
    h.feed(B{L, 0x21, 1, 3, 'z'});
    EXPECT_EQ(h.text(0), "ABz");
}

TEST(ScreenCommands, DisplayBoxStyles) {
    struct Case { int style; bool shadow; bool frame; };
    const Case cases[] = {{0, false, false}, {4, true, false}, {5, true, true}, {1, false, true}};
    for (const auto& c : cases) {
        Harness h;
        // Box from row 5 column 10 to row 10 column 30 (1-based), tag 0x1E; the bottom-right
        // corner is checked at 0-based row 9, column 28, one column in from column 29.
        h.feed(B{L, 0x2B, 5, 10, 10, 30, 0x1E, 0x0A, c.style});
        TEScreen& s = h.screen();
        EXPECT_EQ(s.tagAt(0, 4, 9), 0x1E) << c.style;  // the box tag at its left column
        // Frame of line set 0 inset by one column: top-left corner at column 10.
        EXPECT_EQ(s.graphicAt(0, 4, 10), c.frame ? 0xDA : 0x20) << c.style;
        EXPECT_EQ(s.graphicAt(0, 9, 28), c.frame ? 0xD9 : 0x20) << c.style;
        // A shadow colours the row below the box.
        EXPECT_EQ(s.tagAt(0, 10, 12) != 255, c.shadow) << c.style;
    }
    Harness h;
    // Same box with style 2; 0xD5 is the top-left corner this line set draws.
    h.feed(B{L, 0x2B, 5, 10, 10, 30, 0x1E, 0x0A, 2});  // style 2 selects line set 1
    EXPECT_EQ(h.screen().graphicAt(0, 4, 10), 0xD5);
}

TEST(ScreenCommands, WindowOpenAnswersOnlyInSql20) {
    Harness h;
    // getWindowCount reads 0 with one window open and -1 with none, as the closing test shows; so
    // this window does open, and the default SQL mode answers F0 14.
    h.feed(B{L, 0x2C, 3, 3, 8, 20, 0x1E, 1});
    EXPECT_EQ(hex(h.sent()), "F0 14");
    EXPECT_EQ(h.screen().getWindowCount(), 0);
    // With 0x57 1 set, a second window opens (count 1) and no reply is sent.
    h.feed(B{L, 0x57, 1, L, 0x2C, 4, 4, 9, 21, 0x1E, 1});
    EXPECT_EQ(h.sent(), "");
    EXPECT_EQ(h.screen().getWindowCount(), 1);
}

TEST(ScreenCommands, WindowsCloseOneOrAllAndRestoreTheScreen) {
    Harness h;
    h.feed(B{L, 0x21, 4, 4} + "under");
    const std::string before = stateDump(h.screen());
    h.feed(B{L, 0x57, 1});  // SQL 2.5: no acknowledgements
    // Two windows are open here, so getWindowCount reads 1 before the first close.
    h.feed(B{L, 0x2C, 3, 3, 8, 20, 0x1E, 5, L, 0x2C, 2, 2, 6, 10, 0x2E, 0});
    h.feed(B{L, 0x2D, 0});
    EXPECT_EQ(h.screen().getWindowCount(), 0);
    h.feed(B{L, 0x2D, 2});  // anything but 1 closes the last one only
    EXPECT_EQ(h.screen().getWindowCount(), -1);
    h.feed(B{L, 0x2C, 3, 3, 8, 20, 0x1E, 5, L, 0x2C, 2, 2, 6, 10, 0x2E, 0, L, 0x2D, 1});
    EXPECT_EQ(h.screen().getWindowCount(), -1);
    // The cursor moved with the writes; compare the cells.
    EXPECT_EQ(stateDump(h.screen()).substr(0, before.size() - 100), before.substr(0, before.size() - 100));
}

TEST(ScreenCommands, FrameAreaNeedsItsClosingZero) {
    Harness h;
    // Unlike the display box there is no inset: the corners sit exactly at the 0-based cells 1,1
    // and 4,9.
    h.feed(B{L, 0x2E, 2, 2, 5, 10, 1, 9, 9, 9, 9, 0});
    EXPECT_EQ(h.screen().graphicAt(0, 1, 1), 0xD5);
    EXPECT_EQ(h.screen().graphicAt(0, 4, 9), 0xBE);
    // A non-zero last byte: the command is consumed and ignored, and the
    // stream goes on.
    Harness bad;
    bad.feed(B{L, 0x2E, 2, 2, 5, 10, 1, 9, 9, 9, 9, 7} + "ok");
    EXPECT_EQ(bad.screen().graphicAt(0, 1, 1), 0x20);
    EXPECT_EQ(bad.text(0), "ok");
}

TEST(ScreenCommands, ClearingCommands) {
    Harness h;
    // Each 80-character run fills a whole row, so rows 2, 3 and 4 (1-based) hold a, b and c.
    const std::string fill = B{L, 0x21, 2, 1} + std::string(80, 'a') + std::string(80, 'b') + std::string(80, 'c');
    // cleararea rows 2..3, columns 5..9 (1-based) blanks columns 4 .. 8.
    h.feed(fill + B{L, 0x26, 2, 5, 3, 10});
    EXPECT_EQ(h.row(1).substr(0, 10), "aaaa     a");
    EXPECT_EQ(h.row(2).substr(0, 10), "bbbb     b");
    EXPECT_EQ(h.row(3).substr(0, 10), "cccccccccc");
    // clear forward line and page from row 3 column 41.
    h.feed(B{L, 0x21, 3, 41, L, 0x28});
    // 9 + 31 = 40 cells kept: 0x28 clears from column 41 (1-based) to the end of the page, which
    // also empties row 4.
    EXPECT_EQ(h.text(2), "bbbb     " + std::string(31, 'b'));
    h.feed(B{L, 0x21, 2, 71, L, 0x27});
    // 9 + 61 = 70 cells kept; 0x27 clears only the rest of row 2, from column 71.
    EXPECT_EQ(h.text(1), "aaaa     " + std::string(61, 'a'));
    EXPECT_EQ(h.text(3), "");
    // pageclear with a colour: every row starts with the tag.
    h.feed(B{L, 0x24, 0, 0x1E});
    EXPECT_EQ(h.text(1), "");
    EXPECT_EQ(h.screen().tagAt(0, 10, 0), 0x1E);
    EXPECT_EQ(h.cursor(), std::make_pair(0, 0));
}

TEST(ScreenCommands, ClearAllPagesAndUsl) {
    Harness h;
    h.feed(B{L, 0x20, 1, 1} + "p1" + B{L, 0x3A} + "status" + B{0});
    EXPECT_EQ(h.screen().getText(24, 0, 6), "status");
    h.feed(B{L, 0x25});
    EXPECT_EQ(h.screen().getDisplayedPage(), 0);
    // Clearing all pages also shows page 0 again and empties page 1.
    EXPECT_EQ(h.text(0, 1), "");
    h.feed(B{L, 0x38});
    EXPECT_EQ(h.screen().getText(24, 0, 6), "      ");
}

TEST(ScreenCommands, ClearAllPagesThenUslClearInItcMode) {
    Harness h;
    h.feed(B{L, 0x3A} + "status" + B{0} + "text");
    // 0x1E 1 enters ITC mode, where '%' and '8' are the codes 0x25 and 0x38 used in LMR above.
    h.feed(B{0x1E, 1, 0x1B, '%', 0x1B, '8'} + "x");
    EXPECT_EQ(h.text(0), "    x");  // the cursor stays where the text left it
    EXPECT_EQ(h.screen().getText(24, 0, 6), "      ");
}

TEST(ScreenCommands, AddAndDeleteLines) {
    Harness h;
    // CR LF moves to the start of the next row, so the three words sit on rows 0, 1 and 2.
    h.feed(B{L, 0x21, 1, 1} + "one" + B{13, 10} + "two" + B{13, 10} + "three");
    h.feed(B{L, 0x29, 2});
    EXPECT_EQ(h.text(0), "one");
    EXPECT_EQ(h.text(1), "");
    EXPECT_EQ(h.text(2), "two");
    h.feed(B{L, 0x2A, 2});
    EXPECT_EQ(h.text(1), "two");
    EXPECT_EQ(h.text(2), "three");
}

TEST(ScreenCommands, ScrollAreas) {
    Harness h;
    for (int r = 1; r <= 5; ++r) h.feed(B{L, 0x21, r, 1} + std::string(1, static_cast<char>('0' + r)));
    // Rows 2 to 5, all 80 columns, scrolled by one: "2" is lost and the bottom row of the area
    // goes blank.
    h.feed(B{L, 0x30, 2, 1, 5, 80, 1});  // scroll rows 2..5 up by one
    EXPECT_EQ(h.text(0), "1");
    EXPECT_EQ(h.text(1), "3");
    EXPECT_EQ(h.text(3), "5");
    EXPECT_EQ(h.text(4), "");
    h.feed(B{L, 0x2F, 2, 1, 5, 80, 1});  // and back down
    EXPECT_EQ(h.text(1), "");
    EXPECT_EQ(h.text(2), "3");
}

TEST(ScreenCommands, RepeatsColourTagsAndHalfIntensity) {
    Harness h;
    // The graphic repeat goes to the graphic layer, so text(0) stays "-----" while column 5 holds
    // 0xC4.
    h.feed(B{L, 0x21, 1, 1, L, 0x31, '-', 5, L, 0x31, 0xC4, 2});
    EXPECT_EQ(h.text(0), "-----");
    EXPECT_EQ(h.screen().graphicAt(0, 0, 5), 0xC4);
    h.feed(B{L, 0x21, 3, 1, L, 0x32, '|', 3});
    EXPECT_EQ(h.text(2), "|");
    EXPECT_EQ(h.text(4), "|");
    // The colour tag takes column 0, so "h" lands at column 1 with half intensity on and "n" at
    // column 2 with it off.
    h.feed(B{L, 0x21, 10, 1, L, 0x35, 0x4E, L, 0x34, 1} + "h" + B{L, 0x34, 0} + "n");
    EXPECT_EQ(h.screen().tagAt(0, 9, 0), 0x4E);
    EXPECT_EQ(h.screen().halfAt(0, 9, 1), 1);
    EXPECT_EQ(h.screen().halfAt(0, 9, 2), 0);
    h.feed(B{L, 0x23, 0});
    EXPECT_FALSE(h.screen().getCursorVisible());
    h.feed(B{L, 0x23, 1});
    EXPECT_TRUE(h.screen().getCursorVisible());
}

TEST(ScreenCommands, ColourStringsAreCutToTheirLimit) {
    Harness h;
    h.feed(B{L, 0x33, 0x1E, 0x0A} + std::string(100, 'x') + B{0} + "after");
    // tag, 79 characters, closing tag, then the text that follows
    EXPECT_EQ(h.row(0).substr(0, 80), " " + std::string(79, 'x'));
    EXPECT_EQ(h.text(1), " after");
}

TEST(ScreenCommands, UslCommands) {
    Harness h;
    // USL cursor 5 (1-based) puts "abc" at columns 4 to 6.
    h.feed(B{L, 0x39, 5, L, 0x3A} + "abc" + B{0});
    EXPECT_EQ(h.screen().getText(24, 0, 7), "    abc");
    h.feed(B{L, 0x3B, 0x22, 0x0A} + "x" + B{0});
    EXPECT_EQ(h.screen().tagAt(0, 24, 7), 0x22);  // equal colours stay on the USL
    h.feed(B{L, 0x42, 0x1E});
    EXPECT_EQ(h.screen().getUSLCursor(), 11);
    // A 120-character USL string is consumed in full without reaching the page: "next" is still
    // drawn at row 0.
    h.feed(B{L, 0x3A} + std::string(120, 'u') + B{0} + "next");
    EXPECT_EQ(h.text(0), "next");
}

TEST(ScreenCommands, ProtectionKeepsTheForm) {
    Harness h;
    // Column 0 holds the tag, "data" columns 1 to 4 and the three 0xC4 cells columns 5 to 7.
    h.feed(B{L, 0x21, 1, 1, L, 0x35, 0x1E} + "data" + B{0xFC, 0x31, 0xC4, 3});
    // With protection on, clearing the line removes the text but keeps the tag and the line
    // graphics.
    h.feed(B{L, 0x4D, 1, L, 0x21, 1, 1, L, 0x27});
    EXPECT_EQ(h.screen().tagAt(0, 0, 0), 0x1E);
    EXPECT_EQ(h.screen().graphicAt(0, 0, 5), 0xC4);
    EXPECT_EQ(h.text(0), "");
    h.feed(B{L, 0x4D, 0, L, 0x21, 1, 1, L, 0x27});
    EXPECT_EQ(h.screen().tagAt(0, 0, 0), 255);
    h.feed(B{L, 0x21, 1, 1} + "abc" + B{L, 0x4E, 0});
    EXPECT_EQ(h.text(0), "");
}

TEST(ScreenCommands, GraphicStringDrawsLineGraphicsOnly) {
    Harness h;
    // Only 0xB0, 0xDF and 0xC4 are drawn, in consecutive columns; 'x', 0xE0 and 0xAF are skipped,
    // so 't' follows at column 3.
    h.feed(B{L, 0x59, 0xB0, 'x', 0xDF, 0xE0, 0xAF, 0xC4, 0x14} + "t");
    EXPECT_EQ(h.screen().graphicAt(0, 0, 0), 0xB0);
    EXPECT_EQ(h.screen().graphicAt(0, 0, 1), 0xDF);
    EXPECT_EQ(h.screen().graphicAt(0, 0, 2), 0xC4);
    EXPECT_EQ(h.row(0).substr(3, 1), "t");
}

TEST(ScreenCommands, GraphicStringSplitIsDrawnOnce) {
    Harness h;
    // The string is split across two blocks; 0xB2 at column 2 and 'e' at column 3 show no cell was
    // drawn twice.
    h.feed(B{L, 0x59, 0xB0, 0xB1});
    h.feed(B{0xB2, 0x14, 'e'});
    EXPECT_EQ(h.screen().graphicAt(0, 0, 2), 0xB2);
    EXPECT_EQ(h.row(0).substr(3, 1), "e");
}

TEST(ScreenCommands, ScreenSizeCodes) {
    struct Case { int code, rows, columns; };
    // Codes 0 to 3 pick the four sizes; 9 and 255 fall back to 25 by 80, and each change posts
    // exactly one WM_SCREENSIZE.
    const Case cases[] = {{0, 25, 80}, {1, 30, 90}, {2, 40, 100}, {3, 45, 132}, {9, 25, 80}, {255, 25, 80}};
    for (const auto& c : cases) {
        Harness h;
        h.feed(B{L, 0x5F, c.code});
        EXPECT_EQ(h.screen().getRows(), c.rows) << c.code;
        EXPECT_EQ(h.screen().getColumns(), c.columns) << c.code;
        EXPECT_EQ(h.globals.rows, c.rows);
        EXPECT_EQ(h.globals.columns, c.columns);
        ASSERT_EQ(h.window.posted.size(), 1u);
        EXPECT_EQ(h.window.posted[0], WindowMessages::WM_SCREENSIZE);
    }
    Harness h;
    // Row 45, column 132 is the last cell (1-based) of the largest size, so the cursor clamps
    // follow the new size.
    h.feed(B{L, 0x5F, 3, L, 0x21, 45, 132} + "x");
    EXPECT_EQ(h.screen().getText(44, 131, 1), "x");  // the clamps follow the new size
    h.engine.resetScreenSize();
    EXPECT_EQ(h.screen().getColumns(), 80);
    EXPECT_EQ(h.globals.columns, 80);
}
