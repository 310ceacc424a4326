// Windows, boxes, shadows and frames: what they draw, and that closing
// restores the page byte for byte.
#include "ScreenFixture.h"

namespace {

// fillBusyPage() puts a differing character in every cell of rows 0 .. 24, sets half intensity on
// every third row, and places one tag and one graphic per row at shifting columns. Any cell a
// restore gets wrong therefore shows in the dump.
class WindowTest : public ScreenTest {
protected:
    // A busy page: text in every row, tags, graphics and half intensity,
    // so that a wrong restore shows in the dump.
    void fillBusyPage() {
        for (int r = 0; r < 25; ++r) {
            // Half intensity applies to the characters set after it, which is why it is turned off
            // again once filling ends.
            screen->halfintensity(r % 3 == 0);
            for (int c = 0; c < 80; ++c) screen->setchar(r, c, static_cast<uint8_t>('!' + (r * 7 + c) % 90));
            screen->setcolortag(static_cast<uint8_t>(0x10 + (r % 7) * 0x10 + 0x0E), r, (r * 5) % 80);
            screen->setgraphic(static_cast<uint8_t>(0xB3 + r % 20), r, (r * 11 + 3) % 80);
        }
        screen->halfintensity(0);
        surface.clear();
    }
};

// Style 5 with tag 0x1E: column 4 carries the tag on rows 2 .. 5, and column 13, one past the
// right edge, gets 0x0A back. The shadow (0x02) covers columns 2 .. 3 on rows 3 .. 5, plus row 6
// from column 2 to 9. The frame sits one column inside, in columns 5 .. 11.
TEST_F(WindowTest, OpenWinDrawsTagsShadowAndFrame) {
    screen->openWin(2, 4, 5, 12, 0x1E, 5);
    EXPECT_EQ(dump(),
              "page 0 25x80\n"
              "tags\n"
              "02: 4=1E 13=0A\n"
              "03: 2-3=02 4=1E 13=0A\n"
              "04: 2-3=02 4=1E 13=0A\n"
              "05: 2-3=02 4=1E 13=0A\n"
              "06: 2-9=02 10=0A\n"
              "graphics\n"
              "02: 5=DA 6-10=C4 11=BF\n"
              "03: 5=B3 11=B3\n"
              "04: 5=B3 11=B3\n"
              "05: 5=C0 6-10=C4 11=D9\n");
    // The window count is the index of the top window: 0 with one window open, -1 with none.
    EXPECT_EQ(screen->getWindowCount(), 0);
    EXPECT_TRUE(surface.invalidatedAll());
    EXPECT_TRUE(logged("TEScreen::openWin - 2 4 5 12 0x1E, 0x05"));
    EXPECT_TRUE(logged("TEScreen::openWin - ewcount = 0"));
}

// Style 0 draws no frame: every area cell becomes a space with graphic 0x20. Column 31, which
// receives the end tag, keeps its character.
TEST_F(WindowTest, OpenWinBlanksTheInteriorAndKeepsTheCharacterUnderItsEndTag) {
    fillBusyPage();
    // Column 31 is read before the open because its characters come from the busy fill and differ
    // per row.
    const std::string column31 = [&] {
        std::string s;
        for (int r = 3; r <= 8; ++r) s += static_cast<char>(screen->charAt(0, r, 31));
        return s;
    }();
    screen->openWin(3, 10, 8, 30, 0x4F, 0);
    for (int r = 3; r <= 8; ++r) {
        EXPECT_EQ(screen->charAt(0, r, 31), column31[r - 3]);
        for (int c = 10; c <= 30; ++c) {
            EXPECT_EQ(screen->charAt(0, r, c), ' ') << r << "," << c;
            EXPECT_EQ(screen->graphicAt(0, r, c), 0x20) << r << "," << c;
        }
        EXPECT_EQ(screen->tagAt(0, r, 10), 0x4F);
        EXPECT_EQ(screen->colortagAt(0, r, 30), 0x4F);
    }
}

// The same area is opened and closed once for each style 0 .. 7. Each close must bring the dump
// back exactly and leave no window open.
TEST_F(WindowTest, ClosingRestoresThePageByteForByte) {
    fillBusyPage();
    const std::string before = dump();
    for (uint8_t style : {0, 1, 2, 3, 4, 5, 6, 7}) {
        screen->openWin(4, 6, 12, 40, 0x1F, style);
        EXPECT_NE(dump(), before);
        screen->closeWin(0);
        EXPECT_EQ(dump(), before) << "style " << int(style);
    }
    EXPECT_EQ(screen->getWindowCount(), -1);
}

struct NestCase {
    int top, left, bottom, right;
    uint8_t style;
};

// pages[k] is the dump taken before window k opens, so closing in reverse must reproduce each
// earlier dump in turn. The cases push shadow and frame against the left, right and bottom edges,
// and include a one-row window.
TEST_F(WindowTest, NestedWindowsWithShadowsCloseBackToEachEarlierPage) {
    fillBusyPage();
    const std::vector<NestCase> windows = {
        {1, 0, 20, 60, 7},    // shadow at column 0: nothing to its left
        {2, 1, 10, 30, 6},    // shadow at column 1: one column to its left
        {5, 2, 23, 79, 5},    // down to the last screen row, to the last column
        {0, 0, 23, 79, 4},    // the whole screen proper
        {6, 70, 6, 79, 1},    // one row high
        {10, 40, 12, 41, 7},  // narrower than its frame
    };
    std::vector<std::string> pages{dump()};
    for (const auto& w : windows) {
        screen->openWin(w.top, w.left, w.bottom, w.right, 0x3E, w.style);
        pages.push_back(dump());
    }
    EXPECT_EQ(screen->getWindowCount(), static_cast<int>(windows.size()) - 1);
    for (std::size_t i = windows.size(); i > 0; --i) {
        screen->closeWin(0);
        EXPECT_EQ(dump(), pages[i - 1]) << "after closing window " << i - 1;
    }
}

// closeWin(1) closes all ten windows at once and logs that it did so.
TEST_F(WindowTest, CloseAllRestoresTheFirstPage) {
    fillBusyPage();
    const std::string before = dump();
    for (int i = 0; i < 10; ++i) screen->openWin(i, i, i + 5, i + 20, 0x5E, 7);
    screen->closeWin(1);
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(screen->getWindowCount(), -1);
    EXPECT_TRUE(logged("closing all windows.."));
}

// The window is opened while page 1 is written and page 0 shown. closeWin restores page 1 even
// after page 2 has become the written page, and page 2 stays empty.
TEST_F(WindowTest, AWindowRestoresOntoThePageItWasOpenedOn) {
    screen->setpage(1, 0);
    fillBusyPage();
    const std::string page1 = dump(1);
    screen->openWin(3, 3, 9, 50, 0x1E, 5);
    screen->setpage(2, 1);
    screen->closeWin(0);
    EXPECT_EQ(dump(1), page1);
    EXPECT_EQ(dump(2), "page 2 25x80\n");
}

// With no window open, neither closeWin nor restorewind changes the page, whatever index
// restorewind is given.
TEST_F(WindowTest, ClosingWithNoWindowOpenChangesNothing) {
    fillBusyPage();
    const std::string before = dump();
    screen->closeWin(0);
    screen->restorewind(5);
    screen->restorewind(-1);
    screen->restorewind(100);
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(screen->getWindowCount(), -1);
    EXPECT_TRUE(logged("TEScreen::restorewind - Error ew invalid pointer"));
}

// Windows 0 .. 99 fill the limit. The 101st open is logged and refused, and closeWin(1) still
// unwinds all 100 back to the busy page.
TEST_F(WindowTest, The101stWindowIsRefused) {
    fillBusyPage();
    const std::string before = dump();
    for (int i = 0; i < 100; ++i) screen->openWin(i % 20, i % 50, i % 20 + 3, i % 50 + 10, 0x1E, 5);
    EXPECT_EQ(screen->getWindowCount(), 99);
    EXPECT_FALSE(logged("Zizede Window count exceeds limit!!!"));
    const std::string full = dump();
    screen->openWin(0, 0, 23, 79, 0x4E, 7);
    EXPECT_TRUE(logged("Zizede Window count exceeds limit!!!"));
    EXPECT_EQ(screen->getWindowCount(), 99);
    EXPECT_EQ(dump(), full);  // nothing saved or drawn
    screen->closeWin(1);
    EXPECT_EQ(dump(), before);
}

// Each open refused beyond the limit still takes one later closeWin(0) without touching a window,
// and the count stays 99. Only the third close removes the 100th window.
TEST_F(WindowTest, TheCloseMeantForTheWindowBeyondTheLimitTakesNoOther) {
    for (int i = 0; i < 100; ++i) screen->openWin(1, 1, 3, 10, 0x1E, 0);
    const std::string full = dump();
    screen->openWin(5, 5, 9, 20, 0x4E, 0);  // refused: the 101st
    screen->openWin(5, 5, 9, 20, 0x4E, 0);  // refused: the 102nd
    screen->closeWin(0);
    screen->closeWin(0);
    EXPECT_EQ(screen->getWindowCount(), 99);
    EXPECT_EQ(dump(), full);
    screen->closeWin(0);  // now the 100th
    EXPECT_EQ(screen->getWindowCount(), 98);
}

// An open whose area does not fit the page draws nothing, but the host's
// next close is meant for it: it must not take the window below.
TEST_F(WindowTest, ARefusedOpenIsMatchedByTheNextClose) {
    fillBusyPage();
    const std::string page = dump();
    screen->openWin(2, 2, 10, 30, 0x1E, 5);
    const std::string withWindow = dump();
    // Each of these areas is refused. Even so, the open raises the count from 0 to 1, and the
    // following closeWin(0) drops it back without restoring the window below.
    const struct {
        int top, left, bottom, right;
    } refused[] = {
        {2, 254, 10, 260},  // a column of 255, 1-based
        {10, 2, 2, 30},     // upside down
        {2, 30, 10, 2},     // right to left
        {20, 2, 25, 30},    // below the last row
        {-1, 2, 3, 30},
    };
    for (const auto& r : refused) {
        screen->openWin(r.top, r.left, r.bottom, r.right, 0x4E, 7);
        EXPECT_EQ(dump(), withWindow) << r.top << " " << r.left;
        EXPECT_EQ(screen->getWindowCount(), 1);
        screen->closeWin(0);
        EXPECT_EQ(dump(), withWindow) << "the close took the window below";
        EXPECT_EQ(screen->getWindowCount(), 0);
    }
    // Refused opens between real ones: each close takes what its open made.
    screen->openWin(2, 254, 10, 260, 0x4E, 7);
    screen->openWin(4, 4, 8, 20, 0x2E, 1);
    screen->closeWin(0);
    EXPECT_EQ(dump(), withWindow);
    screen->closeWin(0);
    EXPECT_EQ(dump(), withWindow);
    screen->closeWin(0);
    EXPECT_EQ(dump(), page);
    EXPECT_EQ(screen->getWindowCount(), -1);
}

// The window and the box reach row 23, the last row of the screen proper. Every tag of row 24
// still stays 255, both before and after the close.
TEST_F(WindowTest, NoShadowFallsOnTheUSL) {
    screen->writeUSLstr("status line");
    const std::string usl = rowText(24);
    screen->openWin(20, 10, 23, 40, 0x1E, 4);
    EXPECT_EQ(rowText(24), usl);
    for (int c = 0; c < 80; ++c) EXPECT_EQ(screen->tagAt(0, 24, c), 255) << c;
    screen->Box(10, 10, 23, 40, 0x2E, 255, 1);
    for (int c = 0; c < 80; ++c) EXPECT_EQ(screen->tagAt(0, 24, c), 255) << c;
    screen->closeWin(0);
    for (int c = 0; c < 80; ++c) EXPECT_EQ(screen->tagAt(0, 24, c), 255) << c;
}

// The box covers rows 0 .. 23 and columns 0 .. 79, so 'gone' disappears. Each row holds only the
// tag in column 0, with no end tag, since column 80 lies off the page.
TEST_F(WindowTest, BoxOverTheWholeScreenProperClearsThePageFirst) {
    screen->writestring("gone");
    screen->Box(0, 0, 23, 79, 0x1E, 255, 0);
    std::string expected = "page 0 25x80\ntags\n";
    for (int r = 0; r <= 23; ++r) expected += (r < 10 ? "0" : "") + std::to_string(r) + ": 0=1E\n";
    EXPECT_EQ(dump(), expected);
}

// colortagAt gives the colour in effect at a cell. It reads 0x1F inside the box, and 0x4E again
// from column 21, one past the right edge, to the end of each box row.
TEST_F(WindowTest, BoxEndTagRestoresTheColourAfterTheBox) {
    screen->setcolortag(0x4E, 0, 0);
    screen->Box(3, 10, 4, 20, 0x1F, 255, 0);
    EXPECT_EQ(screen->colortagAt(0, 3, 15), 0x1F);
    EXPECT_EQ(screen->colortagAt(0, 3, 21), 0x4E);
    EXPECT_EQ(screen->colortagAt(0, 4, 79), 0x4E);
}

// The pairs are checked one by one. The pair 0x0A to 0x02 is the shadow tag that appears in
// OpenWinDrawsTagsShadowAndFrame.
TEST_F(WindowTest, ShadowColorDarkensTheTag) {
    const std::vector<std::pair<uint8_t, uint8_t>> cases = {
        {0x1E, 0x06}, {0x0A, 0x02}, {0x17, 0x08}, {0x00, 0x08}, {0x9E, 0x16},
        {0xF7, 0x78}, {0xFF, 0x77}, {0x7F, 0x07}, {0x80, 0x08},
    };
    for (auto [tag, shadow] : cases) EXPECT_EQ(TEScreen::shadowColor(tag), shadow) << int(tag);
}

// frameArea draws on the given bounds themselves, rows 2 .. 4 and columns 1 .. 4. Style 1 gives
// double horizontals with single verticals, style 2 gives all double lines, and 3 and -1 fall back
// to the style 0 set.
TEST_F(WindowTest, FrameAreaCodeSets) {
    const std::vector<std::pair<int, std::string>> sets = {
        {0, "02: 1=DA 2-3=C4 4=BF\n03: 1=B3 4=B3\n04: 1=C0 2-3=C4 4=D9\n"},
        {1, "02: 1=D5 2-3=CD 4=B8\n03: 1=B3 4=B3\n04: 1=D4 2-3=CD 4=BE\n"},
        {2, "02: 1=C9 2-3=CD 4=BB\n03: 1=BA 4=BA\n04: 1=C8 2-3=CD 4=BC\n"},
        {3, "02: 1=DA 2-3=C4 4=BF\n03: 1=B3 4=B3\n04: 1=C0 2-3=C4 4=D9\n"},
        {-1, "02: 1=DA 2-3=C4 4=BF\n03: 1=B3 4=B3\n04: 1=C0 2-3=C4 4=D9\n"},
    };
    for (const auto& [style, graphics] : sets) {
        screen->clearallpages();
        screen->frameArea(2, 1, 4, 4, style);
        EXPECT_EQ(dump(), "page 0 25x80\ngraphics\n" + graphics) << style;
    }
}

}  // namespace
