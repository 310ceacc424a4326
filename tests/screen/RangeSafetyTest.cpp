// No position, however wrong, reads or writes outside the cell arrays:
// every operation is fed the values a confused or hostile host could send,
// and the page must come through unharmed where the call was refused.
#include <climits>
#include <random>

#include "ScreenFixture.h"

namespace {

// The values sit on both sides of each limit a position can meet: rows 24/25 and columns 79/80/81
// of the default 25 by 80 page, 131/132 for the widest geometry setSize is given below, 255/256
// for byte range, and the int extremes, where adding or subtracting one would overflow.
const std::vector<int> kWild = {INT_MIN, -100000, -2, -1,  0,   1,   23,  24,     25,
                                79,      80,      81, 131, 132, 255, 256, 100000, INT_MAX};

class RangeSafety : public ScreenTest {};

TEST_F(RangeSafety, CellOperationsIgnoreCellsOutsideThePage) {
    for (int r : kWild)
        for (int c : kWild) {
            // Only positions that validCell refuses on page 0 are fed in, so any change in the
            // dump can only come from a call that should have been refused.
            if (screen->validCell(0, r, c)) continue;
            // The dump is taken again for every pair, and the ASSERT below stops at the first pair
            // that altered the page, naming its row and column.
            const std::string before = dump();
            screen->setchar(r, c, 'x');
            screen->setgraphic(0xC4, r, c);
            screen->setcolortag(0x1E, r, c);
            screen->clearcharunprotected(r, c);
            screen->invalidateToNextColorTag(r, c);
            // Reads outside the page still answer: the default colour 0x0A, no half intensity,
            // empty text and nothing copied.
            EXPECT_EQ(screen->colortagAt(0, r, c), 0x0A);
            EXPECT_EQ(screen->halfAt(0, r, c), 0);
            EXPECT_EQ(screen->getText(r, c, 5), "");
            uint8_t buffer[8];
            EXPECT_EQ(screen->copyText(0, c, r, 8, buffer), 0);
            std::vector<uint8_t> reply;
            // readLine checks only the row, so an in-range row with a wild column still returns
            // its full 80 cells, and the expectation depends on r alone.
            EXPECT_EQ(screen->readLine(r, reply), r >= 0 && r < 25 ? 80 : 0);
            ASSERT_EQ(dump(), before) << r << "," << c;
        }
    // At least one of the refused setchar calls must have left this trace.
    EXPECT_TRUE(logged("TEScreen::setchar Error - position out of range"));
}

TEST_F(RangeSafety, AreaOperationsKeepToThePage) {
    globals.logger().settraceLevel(3);
    for (int a : kWild)
        for (int b : kWild) {
            // Each area call gets the pair as (a,b,b,a) and as (a,a,b,b), so inverted, empty and
            // overflowing rectangles all reach the model; nothing is checked per call, only that
            // the loop survives and the geometry is unchanged at the end.
            screen->cleararea(a, b, b, a);
            screen->cleararea(a, a, b, b);
            screen->scrollAreaUp(a, b, b, a, a);
            screen->scrollAreaDown(a, a, b, b, b);
            // With a fixed rectangle the line count is the only wild argument.
            screen->scrollAreaUp(0, 0, 23, 80, a);
            screen->scrollAreaDown(0, 0, 23, 80, b);
            screen->scrollup(a, b);
            screen->scrolldown(b, a);
            screen->addLine(a);
            screen->delLine(b);
            screen->clearline(a);
            screen->clearforwardline(b);
            screen->Box(a, b, a, b, 0x1E, 255, 1);
            screen->Box(a, a, b, b, 0x1E, 255, 1);
            screen->frameArea(a, b, b, a, a);
            screen->invalidateArea(a, b, a, b);
            screen->invalidateRow(a);
        }
    // Still 25 rows shows that no area call altered the geometry.
    EXPECT_EQ(screen->getRows(), 25);
}

// Whatever windows the wild corners let open, a single closeWin(1) after the loop must bring back
// exactly the page as it stood with "kept" written.
TEST_F(RangeSafety, WildWindowsCloseBackToThePage) {
    screen->writestring("kept");
    const std::string before = dump();
    for (int a : kWild)
        for (int b : kWild) {
            screen->openWin(a, b, a, b, 0x1E, 7);
            screen->openWin(a, a, b, b, 0x1E, 5);
        }
    screen->closeWin(1);
    EXPECT_EQ(dump(), before);
}

TEST_F(RangeSafety, CursorAndUSLOperationsStayOnThePage) {
    for (int v : kWild) {
        screen->moveCursor(v, v);
        // Each wild value is both column and row; the cursor must land on a valid cell of page 0,
        // and again after the repeats below move it.
        EXPECT_TRUE(screen->validCell(0, screen->getCursorRow(), screen->getCursorColumn()));
        screen->setUSLcurs(v);
        // The USL cursor ends within 0..79 whatever v was.
        EXPECT_GE(screen->getUSLCursor(), 0);
        EXPECT_LT(screen->getUSLCursor(), 80);
        screen->writeUSLstr("abc");
        screen->repeatHoriz('r', v);
        screen->repeatVert(0xB3, v);
        EXPECT_TRUE(screen->validCell(0, screen->getCursorRow(), screen->getCursorColumn()));
        screen->setpage(v, 1);
        screen->clearPageColor(v, 0x1E);
        screen->clearpage(v);
        screen->clearpageunprot(v);
        screen->restorewind(v);
        std::vector<uint8_t> reply;
        screen->readPage(v, reply);
        screen->pageImage(v, reply);
        screen->loadPageImage(v, reply.data(), reply.size());
        screen->copyText(v, 0, 0, v, nullptr);
        screen->walkRows(v, v, v, [](const TCellRun&) {});
        // The full int range of rows goes to walkRows; the empty callback means only staying
        // inside the page is tested.
        screen->walkRows(v, INT_MIN, INT_MAX, [](const TCellRun&) {});
        // 255 is the no-tag marker tagAt returns, so colourBeforeRow must resolve to a real colour
        // even for a wild page and row.
        EXPECT_NE(screen->colourBeforeRow(v, v), 255);  // a colour, never "no tag"
        EXPECT_GE(screen->getCurrentPage(), 0);
        EXPECT_LT(screen->getCurrentPage(), 4);
    }
}

// Random operations with random arguments, geometry changes among them:
// nothing may crash, and the cursor and pages stay valid throughout.
TEST_F(RangeSafety, RandomOperationSoup) {
    globals.logger().settraceLevel(3);
    // A fixed seed makes a failure reproducible from the step number printed below.
    std::mt19937 random(12345);
    // pick draws an edge value; small(n) returns random() % (n + 4) - 2, i.e. -2 .. n + 1, so
    // small(45) spans -2 .. 46, just past the largest geometry.
    auto pick = [&] { return kWild[random() % kWild.size()]; };
    auto small = [&](int n) { return static_cast<int>(random() % (n + 4)) - 2; };
    for (int step = 0; step < 20000; ++step) {
        // Half of the positions are edge values and half lie near the page.
        const int r = random() % 2 ? pick() : small(45);
        const int c = random() % 2 ? pick() : small(132);
        const auto b = static_cast<uint8_t>(random());
        switch (random() % 16) {
        case 0: screen->setchar(r, c, b); break;
        case 1: screen->setgraphic(b, r, c); break;
        case 2: screen->setcolortag(b, r, c); break;
        case 3: screen->setchar(b); break;
        case 4: screen->openWin(small(45), small(132), small(45), small(132), b, b & 7); break;
        case 5: screen->closeWin(b & 1); break;
        case 6: screen->scrollAreaUp(r, c, small(45), small(132), small(5)); break;
        case 7: screen->scrollAreaDown(r, c, small(45), small(132), small(5)); break;
        // moveCursor takes the column first, then the row.
        case 8: screen->moveCursor(c, r); break;
        case 9: screen->setpage(small(4), b & 1); break;
        case 10: screen->repeatVert(b, small(50)); break;
        case 11: screen->Box(small(45), small(132), small(45), small(132), b, 255, b & 1); break;
        case 12:
            screen->setprotection(b & 1);
            screen->clearforwardpage();
            break;
        case 13: {
            static const int sizes[][2] = {{25, 80}, {30, 90}, {40, 100}, {45, 132}};
            // The geometry changes only on one pick in 50 of this case, so most steps run on a
            // settled size; b % 4 chooses it.
            if (random() % 50 == 0) screen->setSize(sizes[b % 4][0], sizes[b % 4][1]);
            break;
        }
        case 14:
            screen->halfintensity(b & 1);
            screen->setUSLchar(b);
            break;
        case 15: {
            // small(9000) + 2 gives image lengths 0 .. 9003, so empty, short, long and odd-sized
            // images all reach loadPageImage.
            std::vector<uint8_t> image(static_cast<std::size_t>(small(9000) + 2));
            for (auto& x : image) x = static_cast<uint8_t>(random());
            screen->loadPageImage(small(4), image.data(), image.size());
            break;
        }
        }
        // Checked on the current page after every step, since setpage may have switched it.
        ASSERT_TRUE(
            screen->validCell(screen->getCurrentPage(), screen->getCursorRow(), screen->getCursorColumn()))
            << "step " << step;
    }
}

}  // namespace
