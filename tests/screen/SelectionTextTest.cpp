// The operator's selection: the text of a rectangle of cells of the
// displayed page, and the word under a cell.
#include "ScreenFixture.h"

namespace {

// Row 0: "ab cd", a light frame of 3 rows by 4 columns at row 1, column 6,
// "two words" at row 2, column 12.
class SelectionTest : public ScreenTest {
protected:
    // Row 0 keeps column 2 blank, so "ab" and "cd" are two words; the frame's right side at row 2,
    // column 9 lies two blanks left of "two", which the mixed text and graphics case relies on.
    void SetUp() override {
        ScreenTest::SetUp();
        screen->setchar(0, 0, 'a');
        screen->setchar(0, 1, 'b');
        screen->setchar(0, 3, 'c');
        screen->setchar(0, 4, 'd');
        screen->frameArea(1, 6, 3, 9, 0);
        const std::string words = "two words";
        for (std::size_t i = 0; i < words.size(); ++i)
            screen->setchar(2, 12 + static_cast<int>(i), static_cast<uint8_t>(words[i]));
    }
};

TEST_F(SelectionTest, ARectangleCopiesItsCellsLineByLine) {
    struct Case {
        const char* name;
        int top, left, bottom, right;
        std::string text;
    };
    // Rows and columns are inclusive and either corner may come first; each row loses its trailing
    // blanks and ends in a newline. In the clamped case rows 0 and 1 hold only blanks from column
    // 11 on and give empty lines, while row 2 gives the blank at column 11 and then "two words".
    const Case cases[] = {
        {"one cell", 0, 1, 0, 1, "b\n"},
        {"part of a row, trailing blanks dropped", 0, 1, 0, 2, "b\n"},
        {"the frame's corner and side", 1, 6, 2, 7, "\u250C\u2500\n\u2502\n"},
        {"corners in either order", 2, 7, 1, 6, "\u250C\u2500\n\u2502\n"},
        {"across text and graphics", 2, 9, 2, 15, "\u2502  two\n"},
        {"clamped to the page", -5, 11, 2, 1000, "\n\n two words\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(screen->screenText(c.top, c.left, c.bottom, c.right), c.text) << c.name;
}

TEST_F(SelectionTest, TheWholePageIsTheLargestRectangle) {
    // screenText() with no arguments must match the rectangle of the whole page, also after a
    // resize to 45 by 132, where the 'e' in the last cell makes the far corner count.
    EXPECT_EQ(screen->screenText(0, 0, 24, 79), screen->screenText());
    screen->setSize(45, 132);
    screen->setchar(44, 131, 'e');
    EXPECT_EQ(screen->screenText(0, 0, 44, 131), screen->screenText());
}

TEST_F(SelectionTest, AWordIsTheRunOfShownCharactersAroundACell) {
    struct Case {
        int row, column;
        bool found;
        int first, last;
    };
    // (2,16) finds "words" at columns 16 to 20, kept apart from "two" by the blank at 15; (-1,0)
    // and (0,80) lie just outside the page.
    const Case cases[] = {
        {0, 0, true, 0, 1},    {0, 1, true, 0, 1},    {0, 2, false, 0, 0}, {0, 4, true, 3, 4},
        {2, 14, true, 12, 14}, {2, 16, true, 16, 20}, {1, 7, false, 0, 0},  // line graphics are no word
        {-1, 0, false, 0, 0},  {0, 80, false, 0, 0},
    };
    for (const Case& c : cases) {
        int first = -1, last = -1;
        EXPECT_EQ(screen->wordAt(c.row, c.column, first, last), c.found) << c.row << "," << c.column;
        if (c.found) {
            EXPECT_EQ(first, c.first) << c.row << "," << c.column;
            EXPECT_EQ(last, c.last) << c.row << "," << c.column;
        }
    }
}

}  // namespace
