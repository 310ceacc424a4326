// Cell writing, colour tags and the colour in effect, protection, clearing,
// the user status line, and the areas each write repaints.
#include <functional>

#include "ScreenFixture.h"

namespace {

using Rows = std::vector<FakeWindowSurface::RowSpan>;

// A fresh page has no text, the default colour 0x0A in effect everywhere, the user status line on
// row 24 and a window count of -1.
TEST_F(ScreenTest, FreshScreenIsBlankAndDefaultColoured) {
    EXPECT_EQ(dump(), "page 0 25x80\n");
    EXPECT_EQ(screen->colortagAt(0, 10, 40), 0x0A);
    EXPECT_EQ(screen->getUSLRow(), 24);
    EXPECT_EQ(screen->getWindowCount(), -1);
}

TEST_F(ScreenTest, SetcharStoresAndRepaintsItsRow) {
    // Half intensity set first applies to the cell written next, so the dump lists 3,5 under half.
    screen->halfintensity(1);
    screen->setchar(3, 5, 'A');
    EXPECT_EQ(dump(), "page 0 25x80\n03|     A\nhalf\n03: 5\n");
    EXPECT_EQ(surface.invalidatedRows(), (Rows{{3, 3}}));
    EXPECT_TRUE(logged("TEScreen::setchar A at 3 5"));
}

TEST_F(ScreenTest, AtCursorFormsAdvanceAndWrapAtTheLastColumn) {
    // 'x' and 'y' fill columns 78 and 79; 'z' wraps to row 3, column 0, and the cursor ends at
    // column 1.
    screen->moveCursor(78, 2);
    screen->setchar('x');
    screen->setchar('y');
    screen->setchar('z');
    EXPECT_EQ(rowText(2).substr(78), "xy");
    EXPECT_EQ(rowText(3)[0], 'z');
    EXPECT_EQ(screen->getCursorRow(), 3);
    EXPECT_EQ(screen->getCursorColumn(), 1);
}

TEST_F(ScreenTest, CharacterOverATagRemovesItAndRepaintsToTheNextTag) {
    screen->setcolortag(0x1E, 5, 10);
    screen->setcolortag(0x4F, 9, 3);
    surface.clear();
    // Writing over the tag at 5,10 removes it (tagAt gives 255), and the cells after it fall back
    // to 0x0A, so every row up to row 9, which holds the next tag, is repainted across the full
    // width.
    screen->setchar(5, 10, 'Q');
    EXPECT_EQ(screen->tagAt(0, 5, 10), 255);
    EXPECT_EQ(screen->colortagAt(0, 7, 0), 0x0A);
    // Rows 5 to 9, the row of the next tag, repainted in full width.
    EXPECT_EQ(surface.invalidatedRows(), (Rows{{5, 9}}));
    EXPECT_EQ(surface.invalidated[0].left, 0);
    EXPECT_EQ(surface.invalidated[0].right, 80 * surface.cell.width);
    EXPECT_TRUE(logged("TEScreen::setchar stepped on colortag at 5 10"));
}

TEST_F(ScreenTest, TagRemovedWithNoLaterTagRepaintsToTheLastRow) {
    screen->setcolortag(0x1E, 5, 10);
    surface.clear();
    // With no later tag the colour change runs to the last row, so rows 5 to 24 are repainted.
    screen->setchar(5, 10, 'Q');
    EXPECT_EQ(surface.invalidatedRows(), (Rows{{5, 24}}));
}

TEST_F(ScreenTest, TagLaterInTheSameRowRepaintsOnlyThatRow) {
    screen->setcolortag(0x1E, 5, 10);
    screen->setcolortag(0x2E, 5, 30);
    surface.clear();
    // The next tag, at column 30 of the same row, bounds the change, so only row 5 is repainted.
    screen->setchar(5, 10, 'Q');
    EXPECT_EQ(surface.invalidatedRows(), (Rows{{5, 5}}));
}

TEST_F(ScreenTest, SetcolortagKeepsTheCharacterOnlyForTheColourInEffect) {
    screen->setchar(4, 4, 'k');
    screen->setcolortag(0x0A, 4, 4);  // the default colour, already in effect
    EXPECT_EQ(screen->charAt(0, 4, 4), 'k');
    EXPECT_EQ(screen->tagAt(0, 4, 4), 0x0A);
    screen->setchar(4, 5, 'n');
    // 0x1E differs from the 0x0A in effect at 4,5, so the 'n' is blanked, and the new colour runs
    // on into row 6.
    screen->setcolortag(0x1E, 4, 5);  // a new colour blanks the cell
    EXPECT_EQ(screen->charAt(0, 4, 5), ' ');
    EXPECT_EQ(screen->colortagAt(0, 6, 0), 0x1E);
}

TEST_F(ScreenTest, Setcolortag255MakesTheColourInEffectExplicit) {
    screen->setcolortag(0x3C, 2, 0);
    screen->setchar(7, 7, 'm');
    surface.clear();
    // Tag 255 stores the colour in effect, here 0x3C from the tag on row 2, keeps the 'm', and
    // repaints nothing because no colour changes.
    screen->setcolortag(255, 7, 7);
    EXPECT_EQ(screen->tagAt(0, 7, 7), 0x3C);
    EXPECT_EQ(screen->charAt(0, 7, 7), 'm');
    EXPECT_TRUE(surface.invalidated.empty());
}

TEST_F(ScreenTest, SetcolortagOverAGraphicOrTagResolvesFromTheCellItself) {
    // The cell's own tag is part of the colour in effect before the change.
    screen->setcolortag(0x1E, 3, 3);
    // The second 0x1E meets the first, already at 3,3, as the colour in effect, so it is stored
    // unchanged.
    screen->setcolortag(0x1E, 3, 3);
    EXPECT_EQ(screen->tagAt(0, 3, 3), 0x1E);
    screen->setgraphic(0xC4, 3, 4);
    // 0x2F differs from the 0x1E running on from 3,3, so the graphic at 3,4 is blanked to 0x20.
    screen->setcolortag(0x2F, 3, 4);
    EXPECT_EQ(screen->graphicAt(0, 3, 4), 0x20);
}

// One case: the row and tag given to setcolortag, and the tag expected back at column 0.
struct SameColourCase {
    int row;
    uint8_t tag;
    uint8_t stored;
};

class SameColourTags : public ScreenTest, public ::testing::WithParamInterface<SameColourCase> {};

TEST_P(SameColourTags, ForegroundClearedOutsideTheUSL) {
    const auto& c = GetParam();
    screen->setcolortag(c.tag, c.row, 0);
    EXPECT_EQ(screen->tagAt(0, c.row, 0), c.stored);
}

// On rows 0 to 23 a tag with equal halves loses its low half (0x22 becomes 0x20, 0xEE becomes
// 0xE0); on row 24 it is kept; 0x00 and 0x23 are stored as given.
INSTANTIATE_TEST_SUITE_P(Rows, SameColourTags,
                         ::testing::Values(SameColourCase{0, 0x22, 0x20}, SameColourCase{23, 0xEE, 0xE0},
                                           SameColourCase{5, 0x00, 0x00}, SameColourCase{24, 0x22, 0x22},
                                           SameColourCase{24, 0x77, 0x77}, SameColourCase{5, 0x23, 0x23}));

TEST_F(ScreenTest, ColourRunsIntoFollowingRowsButNeverIntoOrOutOfTheUSL) {
    screen->setcolortag(0x1E, 3, 70);
    // A tag colours from its own column to the end of its row and on through row 23, so 3,69 is
    // before it and 23,79 still under it.
    EXPECT_EQ(screen->colortagAt(0, 3, 69), 0x0A);
    EXPECT_EQ(screen->colortagAt(0, 3, 79), 0x1E);
    EXPECT_EQ(screen->colortagAt(0, 23, 79), 0x1E);
    EXPECT_EQ(screen->colortagAt(0, 24, 5), 0x0A);  // USL with no tag before
    // The USL takes only its own tags: before column 2 it stays 0x0A, and its tag does not reach
    // back to row 23.
    screen->setcolortag(0x4E, 24, 2);
    EXPECT_EQ(screen->colortagAt(0, 24, 1), 0x0A);
    EXPECT_EQ(screen->colortagAt(0, 24, 79), 0x4E);
    EXPECT_EQ(screen->colortagAt(0, 23, 79), 0x1E);
}

TEST_F(ScreenTest, SetgraphicStoresACodeInPlaceOfTheCharacter) {
    screen->setchar(6, 6, 'g');
    screen->halfintensity(5);
    // The graphic replaces the 'g': the dump lists 6,6 under graphics with no text row, and the
    // half intensity set just before applies to it.
    screen->setgraphic(0xC4, 6, 6);
    EXPECT_EQ(dump(), "page 0 25x80\ngraphics\n06: 6=C4\nhalf\n06: 6\n");
    EXPECT_TRUE(logged("TEScreen::setgraphic c4 at 6 6"));
}

TEST_F(ScreenTest, SetgraphicOverATagRepaintsToTheNextTag) {
    screen->setcolortag(0x1E, 2, 2);
    surface.clear();
    // A graphic over a tag removes it as a character does, so with no later tag rows 2 to 24 are
    // repainted.
    screen->setgraphic(0xB3, 2, 2);
    EXPECT_EQ(surface.invalidatedRows(), (Rows{{2, 24}}));
}

TEST_F(ScreenTest, WritesToAHiddenPageRepaintNothing) {
    // Writes now go to page 2 while page 0 stays displayed, so none of the three writes reaches
    // the window and page 0 keeps its blank.
    screen->setpage(2, 0);
    surface.clear();
    screen->setchar(1, 1, 'h');
    screen->setcolortag(0x1E, 1, 2);
    screen->setgraphic(0xC4, 1, 3);
    EXPECT_TRUE(surface.invalidated.empty());
    EXPECT_EQ(screen->charAt(2, 1, 1), 'h');
    EXPECT_EQ(screen->charAt(0, 1, 1), ' ');
}

// The engines' backspace and plain text go through the screen base's
// putChar; on the model they must write the whole cell of the current page.
TEST_F(ScreenTest, BackSpaceAndPutCharWriteTheCellOfTheCurrentPage) {
    screen->setchar(3, 4, 'z');
    // From here writes go to page 2; page 0 keeps its 'z'.
    screen->setpage(2, 1);
    screen->setgraphic(0xC4, 3, 4);
    screen->setcolortag(0x1E, 7, 1);
    screen->setcolortag(0x4F, 9, 0);
    screen->moveCursor(5, 3);
    // backSpace from column 5 blanks cell 3,4 of page 2, graphic included, so page 2's dump shows
    // no graphics.
    screen->backSpace();
    EXPECT_EQ(screen->getCursorColumn(), 4);
    screen->moveCursor(1, 7);
    surface.clear();
    // 'p' lands on the tag at 7,1 and removes it, leaving only the 0x4F tag at 9,0, so rows 7 to 9
    // are repainted first.
    screen->putChar('p');
    EXPECT_EQ(dumpPage(*screen, 2), "page 2 25x80\n07| p\ntags\n09: 0=4F\n");
    EXPECT_EQ(surface.invalidatedRows().front(), (FakeWindowSurface::RowSpan{7, 9}));
    EXPECT_EQ(dumpPage(*screen, 0), "page 0 25x80\n03|    z\n");
}

TEST_F(ScreenTest, WritestringWritesAtTheCursorAndRepaintsAll) {
    screen->moveCursor(10, 4);
    // Writing starts at the cursor and leaves it after the last character, at 10 + 5 = 15, and the
    // whole window is repainted.
    screen->writestring("Name:");
    EXPECT_EQ(rowText(4).substr(10, 5), "Name:");
    EXPECT_EQ(screen->getCursorColumn(), 15);
    EXPECT_TRUE(surface.invalidatedAll());
}

TEST_F(ScreenTest, RepeatHorizSplitsCharactersAndGraphicsAt128) {
    screen->moveCursor(0, 1);
    // Codes above 128 become graphics (0xC4 in columns 3 and 4) while 128 itself is stored as a
    // character; counts of 0 and -4 write nothing, so the cursor ends at 3 + 2 + 1 = 6.
    screen->repeatHoriz('-', 3);
    screen->repeatHoriz(0xC4, 2);
    screen->repeatHoriz(128, 1);
    screen->repeatHoriz('x', 0);
    screen->repeatHoriz('x', -4);
    EXPECT_EQ(dump(), "page 0 25x80\n01|---  \\x80\ngraphics\n01: 3-4=C4\n");
    EXPECT_EQ(screen->getCursorColumn(), 6);
}

TEST_F(ScreenTest, RepeatVertGoesDownAndStopsOnTheLastRow) {
    screen->moveCursor(7, 20);
    surface.clear();
    // From row 20 a count of 10 writes only rows 20 to 24 and leaves the cursor on row 24; the
    // repaint is column 7 of those rows, 56,320 to 64,400.
    screen->repeatVert(0xB3, 10);
    for (int r = 20; r <= 24; ++r) EXPECT_EQ(screen->graphicAt(0, r, 7), 0xB3) << r;
    EXPECT_EQ(screen->getCursorRow(), 24);
    EXPECT_EQ(surface.invalidated.back(), (FakeWindowSurface::Rect{7 * 8, 20 * 16, 8 * 8, 25 * 16}));
    screen->moveCursor(2, 0);
    // Away from the bottom the cursor ends one row past the last cell written: rows 0 and 1 are
    // written and the cursor is on row 2.
    screen->repeatVert('|', 2);
    EXPECT_EQ(screen->charAt(0, 1, 2), '|');
    EXPECT_EQ(screen->getCursorRow(), 2);
}

TEST_F(ScreenTest, ClearcharunprotectedKeepsTheFormOnlyWithProtection) {
    screen->setcolortag(0x1E, 2, 0);
    screen->setgraphic(0xC4, 2, 1);
    screen->setgraphic(0x41, 2, 2);  // a code below 128 is not form
    screen->setchar(2, 3, 'd');
    // With protection on, tags and graphics from 128 up count as form and survive, while 'd' and
    // the graphic 0x41 are cleared; without protection everything goes.
    screen->setprotection(1);
    for (int c = 0; c < 4; ++c) screen->clearcharunprotected(2, c);
    EXPECT_EQ(dump(), "page 0 25x80\ntags\n02: 0=1E\ngraphics\n02: 1=C4\n");
    EXPECT_TRUE(logged("protection set - Ok to clear char"));
    screen->setprotection(0);
    for (int c = 0; c < 4; ++c) screen->clearcharunprotected(2, c);
    EXPECT_EQ(dump(), "page 0 25x80\n");
    EXPECT_TRUE(logged("protection not set - clearing char"));
}

TEST_F(ScreenTest, ClearforwardpageKeepsTagsAndFramesUnderProtection) {
    screen->frameArea(2, 2, 5, 20, 0);
    screen->setcolortag(0x1E, 3, 3);
    screen->moveCursor(4, 3);
    screen->writestring("data");
    screen->moveCursor(0, 10);
    screen->writestring("more");
    screen->setUSLchar('u');
    const std::string before = dump();
    screen->setprotection(1);
    screen->moveCursor(0, 3);
    // Under protection the clear from 3,0 removes only the two strings, keeping the frame, the tag
    // and the USL character.
    screen->clearforwardpage();
    std::string expected = before;
    for (const std::string line : {"03|    data\n", "10|more\n"}) {
        ASSERT_NE(expected.find(line), std::string::npos) << before;
        expected.erase(expected.find(line), line.size());
    }
    EXPECT_EQ(dump(), expected) << before;
    EXPECT_EQ(screen->charAt(0, 24, 0), 'u');

    screen->setprotection(0);
    screen->moveCursor(0, 0);
    // Without protection every row but the USL is cleared.
    screen->clearforwardpage();
    EXPECT_EQ(dump(), "page 0 25x80\n24|u\n");
}

TEST_F(ScreenTest, ClearforwardlineFromTheCursorOrForAWholeRow) {
    screen->moveCursor(0, 6);
    screen->writestring("abcdef");
    screen->moveCursor(3, 6);
    screen->clearforwardline();
    EXPECT_EQ(rowText(6).substr(0, 6), "abc   ");
    screen->moveCursor(0, 7);
    screen->writestring("xyz");
    screen->moveCursor(9, 9);
    // With a row argument the whole of row 7 is cleared and the cursor stays at 9,9.
    screen->clearforwardline(7);
    EXPECT_EQ(rowText(7).substr(0, 3), "   ");
    EXPECT_EQ(screen->getCursorRow(), 9);
    EXPECT_EQ(screen->getCursorColumn(), 9);
}

TEST_F(ScreenTest, ClearpageKeepsTheUSLAndClearpageunprotTakesIt) {
    screen->moveCursor(0, 1);
    screen->writestring("text");
    screen->writeUSLstr("status");
    // clearpage(-1) blanks the page but keeps the USL text, while clearpageunprot leaves the page
    // fully blank, USL included.
    screen->clearpage(-1);
    EXPECT_EQ(dump(), "page 0 25x80\n24|status\n");
    screen->moveCursor(0, 1);
    screen->writestring("text");
    screen->clearpageunprot(3);
    EXPECT_EQ(dump(), "page 0 25x80\n");
    EXPECT_TRUE(logged("TEScreen::clearpageunprot 3"));
}

TEST_F(ScreenTest, ClearareaBlanksTheHalfOpenColumnRange) {
    for (int r = 0; r < 3; ++r) {
        screen->moveCursor(0, r);
        screen->writestring("0123456789");
    }
    surface.clear();
    // Rows 0 and 1, columns 2 to 4, with column 5 left; the repaint rectangle is 16,0 to 48,32.
    screen->cleararea(0, 2, 1, 5);
    EXPECT_EQ(rowText(0).substr(0, 10), "01   56789");
    EXPECT_EQ(rowText(1).substr(0, 10), "01   56789");
    EXPECT_EQ(rowText(2).substr(0, 10), "0123456789");
    EXPECT_EQ(surface.invalidated.back(), (FakeWindowSurface::Rect{2 * 8, 0, 6 * 8, 2 * 16}));
    screen->cleararea(2, 5, 2, 5);  // right not above left: nothing
    EXPECT_EQ(rowText(2).substr(0, 10), "0123456789");
}

// Clearing a tag changes the colour of every cell after it up to the next
// tag; all of them must be repainted, not only the cleared cells.
TEST_F(ScreenTest, ClearingATagRepaintsUpToTheNextTag) {
    // A cell counts as repainted when its top-left pixel lies inside any invalidated rectangle,
    // right and bottom excluded.
    auto repainted = [&](int row, int column) {
        const int x = column * surface.cell.width, y = row * surface.cell.height;
        for (const auto& r : surface.invalidated)
            if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
        return false;
    };
    struct Case {
        const char* name;
        std::function<void(TEScreen&)> clear;
        int first, last;  // cells, as row * 80 + column, that must be repainted
    };
    // Tags sit at 5,10, 9,3 and 9,10; removing 5,10 recolours up to 9,2, just before the next tag,
    // and the third area also removes 9,10, so the colour of 9,3 now runs to 23,79, the last cell
    // before the USL.
    const std::vector<Case> cases = {
        {"clearline", [](TEScreen& s) { s.clearline(5); }, 5 * 80, 9 * 80 + 2},
        {"cleararea", [](TEScreen& s) { s.cleararea(4, 8, 5, 12); }, 5 * 80 + 8, 9 * 80 + 2},
        {"area over the next tag too", [](TEScreen& s) { s.cleararea(5, 10, 9, 11); }, 5 * 80 + 10,
         23 * 80 + 79},
    };
    // Each case starts from blank pages with the same three tags.
    for (const Case& c : cases) {
        screen->clearallpages();
        screen->setcolortag(0x1E, 5, 10);
        screen->setcolortag(0x4F, 9, 3);
        screen->setcolortag(0x2E, 9, 10);
        surface.clear();
        c.clear(*screen);
        for (int cell = c.first; cell <= c.last; ++cell)
            ASSERT_TRUE(repainted(cell / 80, cell % 80)) << c.name << " " << cell / 80 << "," << cell % 80;
    }
    // Without a tag in it, a cleared row repaints only itself.
    surface.clear();
    screen->clearline(7);
    EXPECT_EQ(surface.invalidatedRows(), (Rows{{7, 7}}));
}

TEST_F(ScreenTest, ClearPageColorTagsEveryRowAndHomesTheCursor) {
    screen->moveCursor(5, 5);
    screen->writestring("old");
    surface.clear();
    // Page 255 acts on the displayed page 0: text cleared, 0x1F tagged at column 0 of rows 0 to 23
    // but not the USL, cursor home and a full repaint.
    screen->clearPageColor(255, 0x1F);
    std::string expected = "page 0 25x80\ntags\n";
    for (int r = 0; r <= 23; ++r) expected += (r < 10 ? "0" : "") + std::to_string(r) + ": 0=1F\n";
    EXPECT_EQ(dump(), expected);
    EXPECT_EQ(screen->getCursorRow(), 0);
    EXPECT_EQ(screen->getCursorColumn(), 0);
    EXPECT_TRUE(surface.invalidatedAll());
}

TEST_F(ScreenTest, ClearscreenInTheDefaultColourStillRepaints) {
    screen->writestring("old");
    surface.clear();
    // Even with no colour change, clearscreen repaints the whole window.
    screen->clearscreen();
    EXPECT_EQ(screen->charAt(0, 0, 0), ' ');
    EXPECT_TRUE(surface.invalidatedAll());
    EXPECT_TRUE(logged("In TEScreen::clearscreen"));
}

TEST_F(ScreenTest, ClearPageColorRejectsAnUnknownPageAndKeepsTheCurrentPage) {
    screen->setpage(1, 0);
    screen->writestring("keep");
    // Page 7 is refused and logged, and page 1 keeps its text.
    screen->clearPageColor(7, 0x1F);
    EXPECT_TRUE(logged("TEScreen::clearPageColor Error - page param out of range"));
    EXPECT_EQ(screen->charAt(1, 0, 0), 'k');
    // Page 3 is coloured without becoming the current page, which stays 1.
    screen->clearPageColor(3, 0x1F);
    EXPECT_EQ(screen->getCurrentPage(), 1);
    EXPECT_EQ(screen->tagAt(3, 0, 0), 0x1F);
    EXPECT_EQ(screen->charAt(1, 0, 0), 'k');
}

TEST_F(ScreenTest, USLWritesAdvanceAndStopOnTheLastColumn) {
    screen->setUSLcurs(77);
    // From 77 the USL cursor advances to 79 and stops there, so 'd' overwrites 'c'.
    screen->writeUSLstr("abcd");
    EXPECT_EQ(rowText(24).substr(77), "abd");
    EXPECT_EQ(screen->getUSLCursor(), 79);
    screen->clearUSL();
    EXPECT_EQ(screen->getUSLCursor(), 0);
    // A USL tag goes at the USL cursor and advances it: 0x1E at 0, "ok" at 1 and 2, then 255 at 3
    // stores the colour in effect, 0x1E.
    screen->setUSLcolortag(0x1E);
    screen->writeUSLstr("ok");
    screen->setUSLcolortag(255);
    EXPECT_EQ(dump(), "page 0 25x80\n24| ok\ntags\n24: 0=1E 3=1E\n");
}

TEST_F(ScreenTest, USLWritesOnAHiddenPageShowOnTheDisplayedPage) {
    screen->setpage(2, 0);
    surface.clear();
    screen->setUSLcolortag(0x4E);
    // With page 2 current, the USL tag and text still go to row 24 of the displayed page 0, and
    // only that row is repainted.
    screen->writeUSLstr("hidden");
    EXPECT_EQ(screentest::row(*screen, 24, 0).substr(0, 7), " hidden");
    EXPECT_EQ(screen->tagAt(0, 24, 0), 0x4E);
    EXPECT_EQ(surface.invalidatedRows().back(), (FakeWindowSurface::RowSpan{24, 24}));
    // The rest of the displayed page is untouched.
    EXPECT_EQ(screen->charAt(0, 0, 0), ' ');
}

TEST_F(ScreenTest, CaretFollowsToggleCursorWithOneCaretAtATime) {
    // Hiding first leaves no caret, so the repeated calls below create and destroy it exactly once
    // each.
    screen->toggleCursor(0);
    surface.clear();
    screen->toggleCursor(1);
    screen->toggleCursor(1);
    screen->toggleCursor(0);
    screen->toggleCursor(0);
    int creates = 0, destroys = 0;
    for (const auto& call : surface.caretCalls) {
        creates += call.rfind("create", 0) == 0;
        destroys += call == "destroy";
    }
    EXPECT_EQ(creates, 1);
    EXPECT_EQ(destroys, 1);
    EXPECT_FALSE(screen->getCursorVisible());
    // moveCursor still positions the caret while hidden: 24 = 3 * 8, 48 = (2 + 1) * 16.
    screen->moveCursor(3, 2);
    EXPECT_EQ(surface.caretCalls.back(), "pos 24,48");
}

}  // namespace
