// The screen base and the VT100 screen: cursor, line feed, scrolling,
// pages, caret and repaint areas.
#include <gtest/gtest.h>

#include "fakes/FakeWindowSurface.h"
#include "screen/PageDump.h"
#include "screen/VT100Screen.h"

namespace {

// Each test gets a fresh TCustomScreen bound in SetUp to a FakeWindowSurface, which records
// invalidated rectangles and caret calls, so expectations can read back what the screen asked of
// its window.
class BaseScreen : public ::testing::Test {
protected:
    void SetUp() override { screen.setOwnerWindow(&surface); }
    std::string text(int row) const { return screen.rowText(row); }
    FakeWindowSurface surface;
    TCustomScreen screen;
};

TEST_F(BaseScreen, MoveCursorChecksEachCoordinateOnItsOwn) {
    screen.moveCursor(10, 5);
    // Each coordinate is checked against 80 columns and 25 rows on its own: in {80, 7} the column
    // is rejected and stays 10 while row 7 is taken, and {12, 25} takes column 12 but keeps row 8.
    const std::vector<std::pair<int, int>> moves = {{80, 7}, {-1, 8}, {12, 25}, {13, -1}, {79, 24}};
    const std::vector<std::pair<int, int>> expected = {{10, 7}, {10, 8}, {12, 8}, {13, 8}, {79, 24}};
    for (std::size_t i = 0; i < moves.size(); ++i) {
        screen.moveCursor(moves[i].first, moves[i].second);
        // Seeded with -5 so that a getCursor that writes nothing fails the check.
        int column = -5, row = -5;
        screen.getCursor(column, row);
        EXPECT_EQ(column, expected[i].first) << i;
        EXPECT_EQ(row, expected[i].second) << i;
    }
    // The caret sits at x = column * 8 and y = (row + 1) * 16, so cursor (79, 24) gives 632,400.
    EXPECT_EQ(surface.caretCalls.back(), "pos " + std::to_string(79 * 8) + "," + std::to_string(25 * 16));
}

TEST_F(BaseScreen, LineFeedNeverReachesTheLastRow) {
    screen.moveCursor(0, 22);
    screen.putChar('a');
    screen.lineFeed();
    EXPECT_EQ(screen.getCursorRow(), 23);
    screen.moveCursor(79, 23);
    screen.putChar('L');  // wraps: a line feed on row 23 scrolls
    EXPECT_EQ(screen.getCursorRow(), 23);
    screen.moveCursor(0, 23);
    screen.putChar('b');
    screen.lineFeed();  // scrolls again
    EXPECT_EQ(screen.getCursorRow(), 23);
    // 'a' went up from row 22 by both scrolls and 'b' by the second only; the L stays on row 23
    // because scrolling leaves column 79 in place, as the next test shows with scrollup(0, 79).
    EXPECT_EQ(text(20)[0], 'a');
    EXPECT_EQ(text(22)[0], 'b');
    EXPECT_EQ(text(23)[79], 'L');
    EXPECT_EQ(text(22)[79], ' ');
}

TEST_F(BaseScreen, ScrollupToColumnsMinusOneKeepsTheLastColumn) {
    // A character in the last column wraps with a line feed, which scrolls
    // from row 23 on; rows 0 .. 22 are filled without scrolling.
    for (int r = 0; r <= 22; ++r) {
        screen.moveCursor(0, r);
        screen.putChar(static_cast<uint8_t>('A' + r));
        screen.moveCursor(79, r);
        screen.putChar(static_cast<uint8_t>('a' + r));
    }
    // Columns 0 through 78 move up one row and column 79 stays, so row 0 now starts with 'B' but
    // still ends with 'a'.
    screen.scrollup(0, 79);
    for (int r = 0; r < 22; ++r) {
        EXPECT_EQ(text(r)[0], 'B' + r);
        EXPECT_EQ(text(r)[79], 'a' + r);
    }
    EXPECT_EQ(text(24)[0], ' ');
    // scrolldown(0, 79) reverses it: row 0 is blank again and 'B' is back on row 1.
    screen.scrolldown(0, 79);
    EXPECT_EQ(text(0)[0], ' ');
    EXPECT_EQ(text(1)[0], 'B');
}

TEST_F(BaseScreen, PutCharWrapsAfterTheLastColumnAndBackSpaceBlanks) {
    screen.moveCursor(78, 3);
    screen.putChar('y');
    screen.putChar('z');
    EXPECT_EQ(screen.getCursorRow(), 4);
    EXPECT_EQ(screen.getCursorColumn(), 0);
    // The wrap out of column 79 repaints the whole window.
    EXPECT_TRUE(surface.invalidatedAll());
    screen.moveCursor(5, 6);
    screen.putChar('q');
    // backSpace moves left one column and blanks the cell it lands on, here column 5 where 'q'
    // was.
    screen.backSpace();
    EXPECT_EQ(text(6)[5], ' ');
    EXPECT_EQ(screen.getCursorColumn(), 5);
    screen.carriageReturn();
    EXPECT_EQ(screen.getCursorColumn(), 0);
    // At column 0 cursorLeft does not move.
    screen.cursorLeft();
    EXPECT_EQ(screen.getCursorColumn(), 0);
}

TEST_F(BaseScreen, ClearallpagesKeepsThePageAndMinusOneChangesNothing) {
    screen.setPageNumber(2);
    screen.putChar('p');
    screen.clearallpages();
    EXPECT_EQ(screen.getPageNumber(), 2);
    EXPECT_EQ(text(0)[0], ' ');
    // Out-of-range page numbers, -1 as well as 4, leave the page unchanged.
    screen.setPageNumber(-1);
    EXPECT_EQ(screen.getPageNumber(), 2);
    screen.setPageNumber(4);
    EXPECT_EQ(screen.getPageNumber(), 2);
}

TEST_F(BaseScreen, ClearForwardLineAndPage) {
    for (int r = 0; r < 25; ++r) {
        screen.moveCursor(0, r);
        for (int c = 0; c < 10; ++c) screen.putChar('x');
    }
    screen.moveCursor(4, 10);
    // Blanks from the cursor column to the end of the row, columns 4 to 9 of row 10.
    screen.clearforwardline();
    EXPECT_EQ(text(10).substr(0, 10), "xxxx      ");
    screen.moveCursor(6, 12);
    // Rows above the cursor keep everything; the cursor row is blanked from column 6 and every
    // later row entirely.
    screen.clearforwardpage();
    EXPECT_EQ(text(11).substr(0, 10), "xxxxxxxxxx");
    EXPECT_EQ(text(12).substr(0, 10), "xxxxxx    ");
    EXPECT_EQ(text(24).substr(0, 10), "          ");
}

TEST_F(BaseScreen, InvalidationRectanglesInPixels) {
    surface.clear();
    screen.invalidateRow(3);
    screen.invalidateArea(2, 4, 5, 9);
    screen.invalidateAll();
    // With 8 by 16 pixel cells, rectangles are left, top, right, bottom: row 3 spans 48 to 64, and
    // rows 2 to 5 by columns 4 to 9 give 32,32 to 80,96, right and bottom exclusive.
    const std::vector<FakeWindowSurface::Rect> expected = {
        {0, 48, 640, 64}, {32, 32, 80, 96}, {0, 0, 640, 400}};
    EXPECT_EQ(surface.invalidated, expected);
}

TEST_F(BaseScreen, ShowCaretCreatesOneCellWideAndTwoPixelsHigh) {
    screen.moveCursor(2, 1);
    surface.clear();
    screen.showCaret(true);
    screen.showCaret(false);
    // The caret is one cell (8 pixels) wide and 2 high, placed at 2 * 8, (1 + 1) * 16; hiding it
    // also destroys it.
    const std::vector<std::string> expected = {"create 8x2", "pos 16,32", "show", "hide", "destroy"};
    EXPECT_EQ(surface.caretCalls, expected);
}

TEST_F(BaseScreen, WithoutAWindowNothingIsAskedOfIt) {
    // A screen never given an owner window must still store characters and accept the caret,
    // invalidation and paint calls.
    TCustomScreen alone;
    alone.putChar('a');
    alone.showCaret(true);
    alone.invalidateAll();
    alone.paint(TPaintMessage{});
    EXPECT_EQ(alone.rowText(0)[0], 'a');
}

TEST_F(BaseScreen, PaintGoesToTheBoundPainter) {
    struct RecordingPainter : TScreenPainter {
        void paint(TCustomScreen& s, const TPaintMessage& m) override {
            screen = &s;
            bottom = m.bottom;
        }
        TCustomScreen* screen = nullptr;
        int bottom = 0;
    } painter;
    // paint hands the screen itself and the unchanged message to the painter set here.
    screen.setPainter(&painter);
    TPaintMessage message;
    message.bottom = 123;
    screen.paint(message);
    EXPECT_EQ(painter.screen, &screen);
    EXPECT_EQ(painter.bottom, 123);
}

TEST(VT100Screen, OnePageOf100By130ClearedAtConstruction) {
    TVT100Screen screen;
    EXPECT_EQ(screen.getRows(), 100);
    EXPECT_EQ(screen.getColumns(), 130);
    EXPECT_EQ(screen.getPages(), 1);
    EXPECT_EQ(dumpPage(screen, 0), "page 0 100x130\n");
    // Characters cycle '0' to '9': columns 128 and 129 get '8' and '9', and i = 130 gives '0',
    // which wraps to row 1, column 0, leaving the cursor at column 1.
    for (int i = 0; i < 131; ++i) screen.putChar(static_cast<uint8_t>('0' + i % 10));
    EXPECT_EQ(screen.rowText(0).substr(128), "89");
    EXPECT_EQ(screen.rowText(1)[0], '0');  // the 131st character starts row 1
    EXPECT_EQ(screen.getCursorRow(), 1);
    EXPECT_EQ(screen.getCursorColumn(), 1);
    // Line feeds stop at row 98, the second-last of 100, as row 23 of 25 does on the base screen.
    for (int i = 0; i < 200; ++i) screen.lineFeed();
    EXPECT_EQ(screen.getCursorRow(), 98);
    // Page 1 is refused because this screen has one page.
    screen.setPageNumber(1);
    EXPECT_EQ(screen.getPageNumber(), 0);
}

}  // namespace
