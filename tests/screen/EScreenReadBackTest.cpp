// Read-back through the host byte escape, page images, text for the IPC
// link and the clipboard, and the palette.
#include <climits>

#include "ScreenFixture.h"
#include "core/HostByteEscape.h"
#include "core/IniFile.h"

namespace {

constexpr uint8_t kLmr = 0xFC;
constexpr uint8_t kItc = 0x1B;

TEST_F(ScreenTest, CursorReportEscapesRowAndColumnButNotThePage) {
    struct Case {
        uint8_t leadIn;
        int page, row, column;
        std::vector<uint8_t> data;  // after byte 0
    };
    const std::vector<Case> cases = {
        {kLmr, 0, 19, 4, {0, 0xFB, '0', 5}},
        {kItc, 0, 19, 4, {0, 0x1E, '0', 5}},
        {kLmr, 3, 0, 19, {3, 1, 0xFB, '0'}},
        {kLmr, 2, 9, 79, {2, 10, 80}},
    };
    for (const auto& c : cases) {
        globals.replyLeadIn = c.leadIn;
        screen->setpage(c.page, 0);
        screen->moveCursor(c.column, c.row);
        std::vector<uint8_t> reply{c.leadIn, 0x77, 0x77, 0x77, 0x77, 0x77};
        const int length = screen->cursorReport(reply);
        EXPECT_EQ(length, static_cast<int>(reply.size()));
        ASSERT_EQ(reply.size(), c.data.size() + 1);
        EXPECT_EQ(reply[0], c.leadIn);
        EXPECT_EQ(std::vector<uint8_t>(reply.begin() + 1, reply.end()), c.data);
    }
}

TEST_F(ScreenTest, ReadLineOfAPlainRowIsItsColumns) {
    screen->writestring("hello");
    std::vector<uint8_t> reply{kLmr};
    EXPECT_EQ(screen->readLine(0, reply), 80);
    EXPECT_EQ(reply.size(), 81u);
    EXPECT_EQ(std::string(reply.begin() + 1, reply.begin() + 6), "hello");
}

struct ReadBackCase {
    int rows, columns;
    uint8_t leadIn;
};

class ReadBackLengths : public ScreenTest, public ::testing::WithParamInterface<ReadBackCase> {};

// Every cell holds a byte that needs its escape in the mode: the read-back
// doubles, the page image quadruples, and everything unescapes back.
TEST_P(ReadBackLengths, EveryByteEscapedAtEveryGeometry) {
    const auto [rows, columns, leadIn] = GetParam();
    globals.replyLeadIn = leadIn;
    screen->setSize(rows, columns);
    const std::vector<uint8_t> needy = leadIn == kLmr
                                           ? std::vector<uint8_t>{0x14, 0xF0, 0xF5, 0xFB, 0xFC, 0xFF}
                                           : std::vector<uint8_t>{0x14};
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const uint8_t b = needy[(r + c) % needy.size()];
            screen->setchar(r, c, b);
            screen->setcolortag(b, r, c);  // same colour as in effect keeps the byte
            if (screen->charAt(0, r, c) != b) screen->setchar(r, c, b);
        }

    std::vector<uint8_t> line;
    EXPECT_EQ(screen->readLine(rows - 1, line), 2 * columns);
    EXPECT_EQ(line.size(), static_cast<std::size_t>(2 * columns));

    std::vector<uint8_t> page;
    EXPECT_EQ(screen->readPage(255, page), 2 * rows * columns);

    // Tags that need no escape in this mode travel as one byte each.
    std::size_t tagBytes = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            uint8_t out[2];
            tagBytes += escapeHostByteTo(screen->tagAt(0, r, c), leadIn, out);
        }
    std::vector<uint8_t> image;
    const int imageLength = screen->pageImage(-1, image);
    EXPECT_EQ(imageLength, static_cast<int>(2 * rows * columns + tagBytes));
    EXPECT_EQ(image.size(), static_cast<std::size_t>(imageLength));
    for (uint8_t b : image) ASSERT_NE(b, 0x14);

    // The image loads back into another page cell for cell.
    image.push_back(0x14);  // as the protocol hands it over, terminator kept
    EXPECT_EQ(screen->loadPageImage(2, image.data(), image.size()), image.size() - 1);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            ASSERT_EQ(screen->charAt(2, r, c), screen->charAt(0, r, c)) << r << "," << c;
            ASSERT_EQ(screen->tagAt(2, r, c), screen->tagAt(0, r, c)) << r << "," << c;
        }
}

INSTANTIATE_TEST_SUITE_P(Geometries, ReadBackLengths,
                         ::testing::Values(ReadBackCase{25, 80, kLmr}, ReadBackCase{30, 90, kLmr},
                                           ReadBackCase{40, 100, kLmr}, ReadBackCase{45, 132, kLmr},
                                           ReadBackCase{25, 80, kItc}, ReadBackCase{45, 132, kItc}));

TEST_F(ScreenTest, PageImageOfABlankPage) {
    globals.replyLeadIn = kItc;
    std::vector<uint8_t> image;
    EXPECT_EQ(screen->pageImage(0, image), 4000);  // character and tag a cell
    globals.replyLeadIn = kLmr;
    image.clear();
    EXPECT_EQ(screen->pageImage(0, image), 6000);  // tag 255 escapes in LMR mode
}

TEST_F(ScreenTest, PageImageRoundTripKeepsGraphicsAndHalfOfTheTarget) {
    screen->setpage(1, 0);
    screen->halfintensity(1);
    screen->setgraphic(0xC4, 5, 5);
    screen->halfintensity(0);
    screen->setpage(0, 0);
    screen->writestring("image");
    screen->setcolortag(0x4E, 10, 10);
    std::vector<uint8_t> image;
    screen->pageImage(0, image);
    screen->setpage(3, 0);
    screen->loadPageImage(1, image.data(), image.size());
    EXPECT_EQ(screen->getCurrentPage(), 3);
    EXPECT_EQ(dump(1), "page 1 25x80\n00|image\ntags\n10: 10=4E\ngraphics\n05: 5=C4\nhalf\n05: 5\n");
}

TEST_F(ScreenTest, ShortPageImageStopsWhereItEnds) {
    screen->setpage(1, 0);
    screen->writestring("untouched");
    const uint8_t image[] = {'A', 0x1E, 'B', 0xFB, 0x2F, 0xFB, '0', 0x14, 'X', 0x55};
    EXPECT_EQ(screen->loadPageImage(1, image, sizeof image), 7u);
    // Cells 0 and 1 loaded (tag 0xFF is no tag); cell 2 has a character but
    // its tag is cut off by the terminator, so it keeps its old contents.
    EXPECT_EQ(dump(1), "page 1 25x80\n00|ABtouched\ntags\n00: 0=1E\n");
    EXPECT_TRUE(logged("TEScreen::loadPageImage Error - image ends at cell 2 of 2000"));
    EXPECT_EQ(screen->loadPageImage(9, image, sizeof image), 0u);
    EXPECT_EQ(screen->loadPageImage(1, nullptr, 0), 0u);
}

TEST_F(ScreenTest, ReadPageOfABadPageSendsNothing) {
    std::vector<uint8_t> reply{kLmr};
    EXPECT_EQ(screen->readPage(4, reply), 0);
    EXPECT_EQ(screen->readLine(25, reply), 0);
    EXPECT_EQ(screen->pageImage(-2, reply), 0);
    EXPECT_EQ(reply.size(), 1u);
}

TEST_F(ScreenTest, CopyTextRunsOnIntoTheNextRowAndPage7MeansDisplayed) {
    screen->moveCursor(76, 3);
    screen->writestring("abcdefgh");
    screen->setpage(2, 0);
    uint8_t buffer[16] = {};
    EXPECT_EQ(screen->copyText(7, 76, 3, 8, buffer), 8);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 8), "abcdefgh");
    EXPECT_EQ(screen->copyText(2, 76, 3, 8, buffer), 8);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 8), "        ");
    // Never past the end of the page.
    EXPECT_EQ(screen->copyText(0, 78, 24, 16, buffer), 2);
    EXPECT_EQ(screen->copyText(0, 80, 24, 16, buffer), 0);
}

TEST_F(ScreenTest, GetTextStopsAtTheLastColumnOfTheDisplayedPage) {
    screen->moveCursor(75, 1);
    screen->writestring("12345");
    screen->setpage(1, 0);
    EXPECT_EQ(screen->getText(1, 75, 10), "12345");
    EXPECT_EQ(screen->getText(1, 75, 2), "12");
    EXPECT_EQ(screen->getText(1, 80, 2), "");
    EXPECT_EQ(screen->getText(1, 0, 0), "");
    EXPECT_TRUE(logged("TEScreen::getText: page=0,row=1, col=75, data=12345"));
}

TEST_F(ScreenTest, CopyToClipboardTakesTheDisplayedPage) {
    screen->writestring("top line");
    screen->writeUSLstr("status");
    screen->setchar(3, 79, 'z');  // the last column is copied too
    screen->setpage(1, 0);
    screen->writestring("hidden");
    screen->copyToClipboard();
    ASSERT_EQ(clipboard.writes, 1);
    EXPECT_TRUE(clipboard.unicode);
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = clipboard.content.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(clipboard.content.substr(at, end - at));
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(lines[0], "top line");  // trailing blanks dropped
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[3], std::string(79, ' ') + "z");
    EXPECT_EQ(lines[24], "status");
}

TEST_F(ScreenTest, CopyToClipboardTakesEveryRowAndColumnAtLargerGeometries) {
    screen->setSize(45, 132);
    screen->setchar(44, 131, 'e');
    screen->copyToClipboard();
    const std::string& text = clipboard.content;
    EXPECT_EQ(text.size(), 44u + 132u + 1u);  // 44 empty lines, then the last
    EXPECT_EQ(text.substr(44), std::string(131, ' ') + "e\n");
}

TEST_F(ScreenTest, CopiedLineGraphicsAreBoxDrawingCharacters) {
    screen->frameArea(0, 0, 2, 3, 0);  // a light frame
    screen->setgraphic(0xB1, 1, 6);    // medium shade
    screen->setgraphic(0xDB, 1, 7);    // full block
    screen->setchar(1, 1, 'o');
    screen->setchar(1, 2, 0x07);  // a control byte shows nothing
    screen->setchar(1, 9, 0xE9);  // e acute, without a code page as Latin-1
    const std::string expected =
        "\u250C\u2500\u2500\u2510\n"
        "\u2502o \u2502  \u2592\u2588 \u00E9\n"
        "\u2514\u2500\u2500\u2518\n\n";
    EXPECT_EQ(screen->screenText().substr(0, expected.size()), expected);
}

TEST_F(ScreenTest, BrightnessDimsOnlyColoursTenToFourteen) {
    screen->applyBrightness(80);
    const auto& palette = screen->activePalette();
    EXPECT_EQ(palette[10], 0x00EB00u);
    EXPECT_EQ(palette[11], 0xCCCC00u);
    EXPECT_EQ(palette[12], 0x0000EBu);
    EXPECT_EQ(palette[13], 0xCC00CCu);
    EXPECT_EQ(palette[14], 0x00EBEBu);
    for (int i : {0, 1, 6, 7, 9, 15}) EXPECT_EQ(palette[i], TEScreen::basePalette[i]) << i;
    screen->applyBrightness(-500);  // any value: channels never wrap below 0
    EXPECT_EQ(palette[10], 0x00FF00u - ((600 % 256) << 8));
    // The lowest integer: 100 - b does not fit an int, the reduction is 100.
    screen->applyBrightness(INT_MIN);
    EXPECT_EQ(palette[10], 0x009B00u);
    EXPECT_EQ(palette[14], 0x009B9Bu);
    screen->applyBrightness(100);
    EXPECT_EQ(palette, TEScreen::basePalette);
    screen->applyBrightness(INT_MAX);
    EXPECT_EQ(palette, TEScreen::basePalette);
    screen->applyBrightness(150);
    EXPECT_EQ(palette, TEScreen::basePalette);
}

TEST_F(ScreenTest, BrightnessIsReadFromTheConfigurationAtConstruction) {
    // The session's own configuration file, which the globals name.
    globals.iniPath = ::testing::TempDir() + "brightness_test.ini";
    IniFile ini(globals.iniPath);
    ASSERT_TRUE(ini.writeInteger("custom", "brightness", 80));
    TEScreen dimmed(globals);
    ini.deleteKey("custom", "brightness");
    EXPECT_EQ(dimmed.activePalette()[10], 0x00EB00u);
    TEScreen full(globals);
    EXPECT_EQ(full.activePalette()[10], 0x00FF00u);
}

}  // namespace
