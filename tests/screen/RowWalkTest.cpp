// The painter's row walk: the colour it carries must be the colour in
// effect at every cell, and its runs must follow the painter's rules.
#include <random>

#include "ScreenFixture.h"

namespace {

struct Walked {
    std::vector<TCellRun> runs;
};

// The callback is called once per run; each run is copied into the list in the order received.
Walked walk(const TEScreen& s, int page, int first, int last) {
    Walked w;
    s.walkRows(page, first, last, [&](const TCellRun& run) { w.runs.push_back(run); });
    return w;
}

class RowWalk : public ScreenTest {
protected:
    // About a third of the cells get a random write: one in eight a tag, one in eight a graphic
    // from 0xB0 .. 0xDF, the rest a letter; one write in five is at half intensity.
    void randomPage(int page, unsigned seed) {
        std::mt19937 random(seed);
        screen->setpage(page, 0);
        const int cells = screen->getRows() * screen->getColumns();
        for (int n = 0; n < cells / 3; ++n) {
            const int r = random() % screen->getRows();
            const int c = random() % screen->getColumns();
            screen->halfintensity(random() % 5 == 0);
            switch (random() % 8) {
            case 0: screen->setcolortag(static_cast<uint8_t>(random()), r, c); break;
            case 1: screen->setgraphic(static_cast<uint8_t>(0xB0 + random() % 48), r, c); break;
            default: screen->setchar(r, c, static_cast<uint8_t>('a' + random() % 26)); break;
            }
        }
        // Half intensity is switched off again for later writes.
        screen->halfintensity(0);
    }

    // Every cell of rows first .. last covered once, in order, with the
    // colour and half flag the model reports for it.
    void checkAgainstTheModel(int page, int first, int last) {
        const Walked w = walk(*screen, page, first, last);
        // Runs must follow on without gap or overlap: each must begin exactly where the previous
        // one ended, wrapping to column 0 of the next row.
        int row = first, column = 0;
        for (const TCellRun& run : w.runs) {
            ASSERT_EQ(run.row, row);
            ASSERT_EQ(run.column, column);
            ASSERT_GE(run.length, 1);
            // A run never crosses the end of its row.
            ASSERT_LE(run.column + run.length, screen->getColumns());
            // text must point into the model's own row at the run's column, not to a copy.
            EXPECT_EQ(run.text, screen->rowChars(page, row) + column);
            if (run.graphic != 0x20) {
                EXPECT_EQ(run.length, 1);
                EXPECT_EQ(run.graphic, screen->graphicAt(page, row, column));
            }
            for (int c = run.column; c < run.column + run.length; ++c) {
                ASSERT_EQ(run.colour, screen->colortagAt(page, row, c)) << row << "," << c;
                ASSERT_EQ(run.half, screen->halfAt(page, row, c)) << row << "," << c;
                // Past a run's first cell there may be no tag and no graphic, as either starts a
                // new run.
                if (c > run.column) {
                    ASSERT_EQ(screen->tagAt(page, row, c), 255) << "a tag must start a run";
                    ASSERT_EQ(screen->graphicAt(page, row, c), 0x20);
                }
            }
            // Runs are as long as the rules allow.
            const int next = run.column + run.length;
            // A text run ends only at the row's end or where the next cell has a tag, a graphic or
            // another half flag; graphic runs are exempt as they are always one cell.
            if (run.graphic == 0x20 && next < screen->getColumns()) {
                EXPECT_TRUE(screen->tagAt(page, row, next) != 255 ||
                            screen->graphicAt(page, row, next) != 0x20 ||
                            screen->halfAt(page, row, next) != run.half);
            }
            column = next;
            if (column == screen->getColumns()) {
                ++row;
                column = 0;
            }
        }
        // Ending on last + 1 shows every row of the range was walked.
        EXPECT_EQ(row, last + 1);
    }
};

// At each geometry every page is walked whole, through four middle rows and through its last row
// alone, so a walk starting mid-page must pick up the colour carried from earlier rows.
TEST_F(RowWalk, CarriesTheColourInEffectAtEveryGeometry) {
    const int sizes[][2] = {{25, 80}, {30, 90}, {40, 100}, {45, 132}};
    unsigned seed = 1;
    for (const auto& size : sizes) {
        screen->setSize(size[0], size[1]);
        for (int page = 0; page < 4; ++page) randomPage(page, seed++);
        for (int page = 0; page < 4; ++page) {
            checkAgainstTheModel(page, 0, size[0] - 1);
            checkAgainstTheModel(page, size[0] / 2, size[0] / 2 + 3);
            checkAgainstTheModel(page, size[0] - 1, size[0] - 1);
        }
    }
}

TEST_F(RowWalk, ATagInColumnTenSplitsTheRowInTwo) {
    // The tag at row 1, column 30 carries through rows 2..4 into row 5, giving 10 cells of 0x4E
    // before the tag at column 10 starts 70 cells of 0x1F.
    screen->setcolortag(0x4E, 1, 30);
    screen->setcolortag(0x1F, 5, 10);
    const Walked w = walk(*screen, 0, 5, 5);
    ASSERT_EQ(w.runs.size(), 2u);
    EXPECT_EQ(w.runs[0].column, 0);
    EXPECT_EQ(w.runs[0].length, 10);
    EXPECT_EQ(w.runs[0].colour, 0x4E);
    EXPECT_EQ(w.runs[1].column, 10);
    EXPECT_EQ(w.runs[1].length, 70);
    EXPECT_EQ(w.runs[1].colour, 0x1F);
}

TEST_F(RowWalk, AHalfIntensityCellSplitsARunInThree) {
    // Column 0, row 2.
    screen->moveCursor(0, 2);
    screen->writestring("abc");
    screen->halfintensity(1);
    screen->writestring("d");
    screen->halfintensity(0);
    screen->writestring("efg");
    const Walked w = walk(*screen, 0, 2, 2);
    ASSERT_EQ(w.runs.size(), 3u);
    // The text is read through its length, as it points into the row.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(w.runs[0].text), w.runs[0].length), "abc");
    EXPECT_EQ(w.runs[1].half, 1);
    EXPECT_EQ(w.runs[1].length, 1);
    EXPECT_EQ(w.runs[2].column, 4);
}

// Row 23 still carries 0x4E from row 3, but the status row starts from 0x0A; the 'u' adds no run,
// having no tag or half flag of its own.
TEST_F(RowWalk, TheUSLStartsFromTheDefaultColour) {
    screen->setcolortag(0x4E, 3, 3);
    screen->setchar(24, 5, 'u');
    const Walked w = walk(*screen, 0, 23, 24);
    ASSERT_EQ(w.runs.size(), 2u);
    EXPECT_EQ(w.runs[0].colour, 0x4E);
    EXPECT_EQ(w.runs[1].row, 24);
    EXPECT_EQ(w.runs[1].colour, 0x0A);
    EXPECT_EQ(screen->colourBeforeRow(0, 24), 0x0A);
    EXPECT_EQ(screen->colourBeforeRow(0, 23), 0x4E);
}

// Tag 0 is handed on as 0; turning it into the default colour is left to the painter.
TEST_F(RowWalk, TagZeroIsHandedOnAsStored) {
    screen->setcolortag(0x00, 0, 0);
    const Walked w = walk(*screen, 0, 0, 0);
    ASSERT_FALSE(w.runs.empty());
    EXPECT_EQ(w.runs[0].colour, 0x00);
}

// setpage(2, 1) shows page 2 and writes there; page 9 does not exist, so the walk uses page 2 and
// finds the tag 0x3E.
TEST_F(RowWalk, BadPageWalksTheDisplayedPage) {
    screen->setpage(2, 1);
    screen->setcolortag(0x3E, 0, 0);
    const Walked w = walk(*screen, 9, 0, 0);
    ASSERT_FALSE(w.runs.empty());
    EXPECT_EQ(w.runs[0].colour, 0x3E);
}

// The dump doubles backslashes, writes other bytes outside printable ASCII as \x with two
// lowercase hex digits, drops the trailing space, and reports a page that does not exist.
TEST(PageDump, BaseScreenShowsCharactersAndEscapes) {
    TCustomScreen screen;
    screen.putChar('a');
    screen.putChar('\\');
    screen.putChar(0x01);
    screen.putChar(0xE9);
    screen.putChar(' ');
    EXPECT_EQ(dumpPage(screen, 0), "page 0 25x80\n00|a\\\\\\x01\\xe9\n");
    EXPECT_EQ(dumpPage(screen, 7), "page 7 25x80\nno such page\n");
}

// Equal neighbouring values join into ranges such as 0-1=1E; a single cell shows alone, and the
// gap at column 2 of row 4 splits the half list into 0-1 and 3.
TEST_F(ScreenTest, PageDumpJoinsRunsOfEqualValues) {
    screen->setcolortag(0x1E, 2, 0);
    screen->setcolortag(0x1E, 2, 1);
    screen->setcolortag(0x2E, 2, 2);
    screen->setgraphic(0xC4, 3, 10);
    screen->setgraphic(0xC4, 3, 11);
    screen->setgraphic(0xC5, 3, 12);
    screen->halfintensity(1);
    screen->setchar(4, 0, 'h');
    screen->setchar(4, 1, 'h');
    screen->setchar(4, 3, 'h');
    EXPECT_EQ(dump(),
              "page 0 25x80\n04|hh h\n"
              "tags\n02: 0-1=1E 2=2E\n"
              "graphics\n03: 10-11=C4 12=C5\n"
              "half\n04: 0-1 3\n");
}

}  // namespace
