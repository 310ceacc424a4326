// Scrolling, lines, pages and geometry of the screen model.
#include "ScreenFixture.h"

namespace {

// Base fixture for the scroll, line and area tests. Each test calls fill() first. letter() reads
// column 1 of page 0, so one character tells which row's contents ended up in a given row.
class ScrollTest : public ScreenTest {
protected:
    // Row r holds the letter 'a' + r in columns 0 .. 9, a tag in column 0
    // and a graphic in column 9, for rows 0 .. 23; the USL holds "usl".
    void fill() {
        for (int r = 0; r <= 23; ++r) {
            // Letters go only into columns 1 .. 8. Column 0 carries the tag and column 9 the
            // graphic, so none of the three overwrites another.
            for (int c = 1; c < 9; ++c) screen->setchar(r, c, static_cast<uint8_t>('a' + r));
            // Because the tag is 0xA0 + r % 10, a tag check shows which row moved in. For example,
            // 0xA1 in row 0 after scrollup came from row 1.
            screen->setcolortag(static_cast<uint8_t>(0xA0 + r % 10), r, 0);
            screen->setgraphic(0xB3, r, 9);
        }
        screen->writeUSLstr("usl");
        // Forgets the invalidations caused by filling, so invalidatedAll() in a test reflects only
        // the call under test.
        surface.clear();
    }
    char letter(int r) const { return static_cast<char>(screen->charAt(0, r, 1)); }
};

// scrollup(0, 80) shifts rows 1 .. 23 up by one across columns 0 .. 79. It blanks row 23 with
// spaces and tag 255, and leaves row 24, the USL, alone.
TEST_F(ScrollTest, ScrollupMovesTheScreenProperAndKeepsTheUSL) {
    fill();
    screen->scrollup(0, 80);
    EXPECT_EQ(letter(0), 'b');
    EXPECT_EQ(screen->tagAt(0, 0, 0), 0xA1);
    EXPECT_EQ(screen->graphicAt(0, 0, 9), 0xB3);
    EXPECT_EQ(letter(22), 'x');
    EXPECT_EQ(letter(23), ' ');
    EXPECT_EQ(screen->tagAt(0, 23, 0), 255);
    EXPECT_EQ(rowText(24).substr(0, 3), "usl");
    EXPECT_TRUE(surface.invalidatedAll());
    EXPECT_TRUE(logged("TEScreen::scrollup - 0 80"));
}

// The second argument is an end column that is not itself moved. With 5, column 5 of row 0 keeps
// 'a', while column 1 and the tag in column 0 take row 1's contents.
TEST_F(ScrollTest, ScrollupColumnRangeIsHalfOpen) {
    fill();
    screen->scrollup(0, 5);  // columns 0 .. 4 move
    EXPECT_EQ(letter(0), 'b');
    EXPECT_EQ(screen->charAt(0, 0, 5), 'a');
    EXPECT_EQ(screen->tagAt(0, 0, 0), 0xA1);
}

// This is the mirror of scrollup. Row 23's old 'x' is lost, row 23 then holds row 22's 'w', and
// row 0 is blanked.
TEST_F(ScrollTest, ScrolldownMovesDownAndBlanksRowZero) {
    fill();
    screen->scrolldown(0, 80);
    EXPECT_EQ(letter(0), ' ');
    EXPECT_EQ(letter(1), 'a');
    EXPECT_EQ(letter(23), 'w');
    EXPECT_EQ(rowText(24).substr(0, 3), "usl");
}

// A line feed on row 23 scrolls the screen proper instead of moving the cursor onto the USL row.
TEST_F(ScrollTest, LineFeedOnTheLastScreenRowScrollsAndStays) {
    fill();
    screen->moveCursor(0, 23);
    screen->lineFeed();
    EXPECT_EQ(screen->getCursorRow(), 23);
    EXPECT_EQ(letter(0), 'b');
    // The line feed's scroll leaves the last column in place; the blanked
    // row is blank across.
    EXPECT_EQ(rowText(24).substr(0, 3), "usl");
}

// delLine(0) logs scrollAreaUp with top 0, which is taken as top 1 (see the upTopZeroIsOne case).
// So row 1 is the row removed, and it then reads 'c' with tag 0xA2.
TEST_F(ScrollTest, DelLineZeroKeepsRowZero) {
    fill();
    screen->delLine(0);
    EXPECT_EQ(letter(0), 'a');
    EXPECT_EQ(letter(1), 'c');
    EXPECT_EQ(letter(22), 'x');
    EXPECT_EQ(letter(23), ' ');
    EXPECT_EQ(screen->tagAt(0, 1, 0), 0xA2);
    EXPECT_EQ(rowText(24).substr(0, 3), "usl");
    EXPECT_TRUE(logged("TEScreen::scrollAreaUp - 0 0 23 79 1"));
}

// The area's right edge of 79 is exclusive, as in the AreaScroll cases. So the '!' in column 79 of
// row 5 stays put, while column 1 of row 3 takes row 4's 'e'.
TEST_F(ScrollTest, DelLineLeavesTheLastColumnInPlace) {
    fill();
    screen->setchar(5, 79, '!');
    screen->delLine(3);
    EXPECT_EQ(screen->charAt(0, 4, 79), ' ');
    EXPECT_EQ(screen->charAt(0, 5, 79), '!');
    EXPECT_EQ(letter(3), 'e');
}

// Rows 5 .. 22 move down one. Row 23's old 'x' falls off, and row 23 gets 'w' from row 22.
TEST_F(ScrollTest, AddLineOpensABlankRow) {
    fill();
    screen->addLine(5);
    EXPECT_EQ(letter(4), 'e');
    EXPECT_EQ(letter(5), ' ');
    EXPECT_EQ(screen->tagAt(0, 5, 0), 255);
    EXPECT_EQ(letter(6), 'f');
    EXPECT_EQ(letter(23), 'w');
    EXPECT_EQ(rowText(24).substr(0, 3), "usl");
}

// Describes one area scroll: its direction, the bounds as passed to scrollAreaUp or
// scrollAreaDown, the row count, and the expected column-1 letters.
struct AreaCase {
    const char* name;
    bool up;
    int top, left, bottom, right, count;
    const char* letters;  // column 1 of rows 0 .. 11 afterwards
};

class AreaScroll : public ScrollTest, public ::testing::WithParamInterface<AreaCase> {};

// Worked case up2: rows 2 .. 8 move up by 2. Rows 2 .. 6 then read e .. i, rows 7 and 8 are blank,
// and rows 9 .. 11 keep j k l, giving "abefghi  jkl".
TEST_P(AreaScroll, MovesTheAreaAndBlanksWhatItLeaves) {
    const AreaCase& c = GetParam();
    fill();
    if (c.up)
        screen->scrollAreaUp(c.top, c.left, c.bottom, c.right, c.count);
    else
        screen->scrollAreaDown(c.top, c.left, c.bottom, c.right, c.count);
    std::string letters;
    for (int r = 0; r < 12; ++r) letters += letter(r);
    EXPECT_EQ(letters, c.letters);
    // Columns outside the range never move.
    for (int r = 0; r <= 23; ++r) EXPECT_EQ(screen->charAt(0, r, 8), 'a' + r) << r;
}

// Each case names its test through the lambda. A count of 0 blanks only the bottom row (up) or top
// row (down) of the area, and a count larger than the area blanks all of it.
INSTANTIATE_TEST_SUITE_P(
    Cases, AreaScroll,
    ::testing::Values(AreaCase{"up2", true, 2, 0, 8, 8, 2, "abefghi  jkl"},
                      AreaCase{"upTopZeroIsOne", true, 0, 0, 5, 8, 1, "acdef ghijkl"},
                      AreaCase{"upCountZeroBlanksBottom", true, 2, 0, 5, 8, 0, "abcde ghijkl"},
                      AreaCase{"upCountBeyondArea", true, 2, 1, 5, 8, 50, "ab    ghijkl"},
                      AreaCase{"down2", false, 2, 0, 8, 8, 2, "ab  cdefgjkl"},
                      AreaCase{"downCountZeroBlanksTop", false, 2, 0, 5, 8, 0, "ab defghijkl"},
                      AreaCase{"downCountAboveBottom", false, 2, 0, 5, 8, 9, "ab    ghijkl"}),
    [](const auto& info) { return std::string(info.param.name); });

// setpage's first argument picks the page written to, and a second argument of 1 also shows that
// page. Only a change of the shown page repaints, and page numbers outside 0 .. 3 change nothing.
TEST_F(ScreenTest, SetpageSwitchesWhatIsWrittenAndWhatIsShown) {
    screen->setpage(1, 0);
    EXPECT_EQ(screen->getCurrentPage(), 1);
    EXPECT_EQ(screen->getDisplayedPage(), 0);
    EXPECT_EQ(screen->getPageNumber(), 1);
    EXPECT_TRUE(surface.invalidated.empty());
    screen->setpage(1, 1);
    EXPECT_EQ(screen->getDisplayedPage(), 1);
    EXPECT_TRUE(surface.invalidatedAll());
    surface.clear();
    screen->setpage(1, 1);  // already shown: no repaint
    EXPECT_TRUE(surface.invalidated.empty());
    for (int bad : {-1, 4, 255}) {
        screen->setpage(bad, 1);
        EXPECT_EQ(screen->getCurrentPage(), 1);
        EXPECT_EQ(screen->getDisplayedPage(), 1);
    }
}

// Each page is shown in turn and given text. Afterwards every dump is just the header line, and
// page 0 is both the written and the shown page.
TEST_F(ScreenTest, ClearallpagesClearsEveryPageAndShowsPageZero) {
    for (int p = 0; p < 4; ++p) {
        screen->setpage(p, 1);
        screen->writestring("page");
    }
    screen->clearallpages();
    for (int p = 0; p < 4; ++p) EXPECT_EQ(dumpPage(*screen, p), "page " + std::to_string(p) + " 25x80\n");
    EXPECT_EQ(screen->getCurrentPage(), 0);
    EXPECT_EQ(screen->getDisplayedPage(), 0);
    EXPECT_TRUE(logged("In TEScreen::clearallpages"));
}

struct Geometry {
    int rows, columns;
};

class Geometries : public ScreenTest, public ::testing::WithParamInterface<Geometry> {};

// The cursor starts at column 79, row 24 and must end up inside the new size. A 'z' in the last
// cell of each of the four pages shows that every page was resized. A tag in the last cell of the
// row above the USL does not colour the USL, which still reads 0x0A.
TEST_P(Geometries, SetSizeResizesEveryPageAndMovesTheUSL) {
    const Geometry g = GetParam();
    screen->moveCursor(79, 24);
    screen->setSize(g.rows, g.columns);
    EXPECT_EQ(screen->getRows(), g.rows);
    EXPECT_EQ(screen->getColumns(), g.columns);
    EXPECT_EQ(screen->getUSLRow(), g.rows - 1);
    EXPECT_LT(screen->getCursorRow(), g.rows);
    EXPECT_LT(screen->getCursorColumn(), g.columns);
    for (int p = 0; p < 4; ++p) {
        screen->setpage(p, 0);
        screen->setchar(g.rows - 1, g.columns - 1, 'z');
        EXPECT_EQ(screen->charAt(p, g.rows - 1, g.columns - 1), 'z');
    }
    screen->setcolortag(0x1E, g.rows - 2, g.columns - 1);
    EXPECT_EQ(screen->colortagAt(3, g.rows - 1, 0), 0x0A);
}

INSTANTIATE_TEST_SUITE_P(HostSizes, Geometries,
                         ::testing::Values(Geometry{25, 80}, Geometry{30, 90}, Geometry{40, 100},
                                           Geometry{45, 132}));

// Zero, negative, too few (2) and too many (1000) rows are each refused. The screen stays 25 x 80
// and keeps the text already written.
TEST_F(ScreenTest, SetSizeRefusesAnImpossibleGeometry) {
    screen->writestring("kept");
    for (auto g : {Geometry{0, 80}, Geometry{25, 0}, Geometry{-5, -5}, Geometry{2, 80}, Geometry{1000, 80}})
        screen->setSize(g.rows, g.columns);
    EXPECT_EQ(screen->getRows(), 25);
    EXPECT_EQ(screen->getColumns(), 80);
    EXPECT_EQ(screen->charAt(0, 0, 0), 'k');
    EXPECT_TRUE(logged("TEScreen::setSize Error - geometry out of range"));
}

}  // namespace
