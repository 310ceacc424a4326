// Painting the Zizede screen as the window does: a TEScreen drawn by
// TScreenCanvasPainter on a canvas that records its text-outs and keeps
// its pixels.
#include "screen/EScreenPainter.h"

#include <gtest/gtest.h>

#include <set>

#include "ScreenFixture.h"
#include "fakes/FakeCanvas.h"
#include "screen/Painter.h"

namespace {

constexpr int W = 8, H = 16;
constexpr uint32_t kUnpainted = 0xFF00FF;

class PainterTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        canvas.clear(kUnpainted);
    }

    // Paints the rows that the pixel rows top .. bottom touch.
    void paint(int top, int bottom) {
        TPaintMessage message;
        message.canvas = &canvas;
        message.top = top;
        message.bottom = bottom;
        message.right = 80 * W;
        TScreenCanvasPainter().paint(*screen, message);
    }
    void paintAll() { paint(0, 25 * H - 1); }
    void paintRow(int row) { paint(row * H, row * H + H - 1); }

    void put(int row, int column, const std::string& text) {
        for (std::size_t i = 0; i < text.size(); ++i)
            screen->setchar(row, column + static_cast<int>(i), static_cast<uint8_t>(text[i]));
    }
    uint32_t cellBackground(int row, int column) const { return canvas.pixel(column * W + 1, row * H + 1); }
    std::vector<FakeCanvas::TextOut> textOutsOnRow(int row) const {
        std::vector<FakeCanvas::TextOut> out;
        for (const auto& t : canvas.textOuts)
            if (t.y == row * H) out.push_back(t);
        return out;
    }

    FakeCanvas canvas{80 * W, 25 * H, W, H};
    const Palette& P = TPainter::basePalette;
};

TEST_F(PainterTest, ColourRunsOnFromEarlierRowsUntilATag) {
    screen->setcolortag(0x1E, 0, 0);   // yellow on dark blue from the first cell
    screen->setcolortag(0x4F, 2, 10);  // white on dark red from row 2, column 10
    paintAll();
    for (int col = 0; col < 80; ++col) {
        EXPECT_EQ(cellBackground(2, col), col < 10 ? P[1] : P[4]) << "column " << col;
        EXPECT_EQ(cellBackground(3, col), P[4]) << "the tag runs on into the next row, column " << col;
    }
    // Row 2 is two text-outs: up to the tag, then from the tag on.
    auto row2 = textOutsOnRow(2);
    ASSERT_EQ(row2.size(), 2u);
    EXPECT_EQ(row2[0].x, 0);
    EXPECT_EQ(row2[0].text.size(), 10u);
    EXPECT_EQ(row2[0].fontColor, P[14]);
    EXPECT_EQ(row2[1].x, 10 * W);
    EXPECT_EQ(row2[1].text.size(), 70u);
    EXPECT_EQ(row2[1].fontColor, P[15]);
}

TEST_F(PainterTest, AHalfIntensityCellSplitsARunIntoThreeTextOuts) {
    screen->setcolortag(0x1E, 0, 0);  // yellow on dark blue, running on into row 1
    put(1, 0, "abcde");
    screen->halfintensity(1);
    put(1, 5, "f");
    screen->halfintensity(0);
    put(1, 6, "ghijkl");
    paintRow(1);
    ASSERT_EQ(canvas.textOuts.size(), 3u);
    EXPECT_EQ(canvas.textOuts[0].text, "abcde");
    EXPECT_EQ(canvas.textOuts[1].text, "f");
    EXPECT_EQ(canvas.textOuts[1].x, 5 * W);
    EXPECT_EQ(canvas.textOuts[2].text, "ghijkl" + std::string(68, ' '));
    EXPECT_EQ(canvas.textOuts[2].x, 6 * W);
    // The same tag throughout; half intensity of 0x1E keeps the foreground only.
    for (const auto& t : canvas.textOuts) EXPECT_EQ(t.fontColor, P[14]) << t.text;
    EXPECT_EQ(canvas.textOuts[0].brushColor, P[1]);
    EXPECT_EQ(canvas.textOuts[1].brushColor, P[0]);
    EXPECT_EQ(canvas.textOuts[2].brushColor, P[1]);
    EXPECT_EQ(cellBackground(1, 5), P[0]);
    EXPECT_EQ(cellBackground(1, 6), P[1]);
}

// The rule itself, tag by tag, on the painter's colour setting.
TEST(PainterColoursTest, HalfIntensityColourRules) {
    struct Case {
        uint8_t tag;
        bool half;
        uint8_t painted;
    } cases[] = {
        {0x9E, true, 0x1E},                        // bright background drops to the dark half
        {0x99, true, 0x19},  {0x91, true, 0x91},   // unless it would equal the foreground
        {0x0C, true, 0x0C},                        // red on black
        {0x4C, true, 0x0C},                        // the background goes
        {0x08, true, 0x87},                        // light grey on dark grey
        {0x00, true, 0x87},  {0x00, false, 0x0A},  // tag 0 is the default colour
        {0x9E, false, 0x9E},
    };
    const Palette& P = TPainter::basePalette;
    for (const auto& c : cases) {
        EXPECT_EQ(TPainter::effectiveTag(c.tag, c.half), c.painted) << std::hex << int(c.tag);
        FakeCanvas canvas(8, 16);
        TPainter painter;
        painter.setColors(canvas, P, c.tag, c.half);
        EXPECT_EQ(canvas.fontColor, P[c.painted & 0x0F]);
        EXPECT_EQ(canvas.pen, P[c.painted & 0x0F]);
        EXPECT_EQ(canvas.brush, P[c.painted >> 4]);
    }
}

// Cells written while half intensity is on reach the painter with their
// flag: each row holds a tag and a letter written at half intensity.
TEST_F(PainterTest, HalfIntensityCellsPaintInTheirDimmedColours) {
    struct Case {
        uint8_t tag;
        uint8_t painted;
    } cases[] = {
        {0x9E, 0x1E},  // yellow on dark blue
        {0x0C, 0x0C},  // red on black
        {0x08, 0x87},  // light grey on dark grey
    };
    screen->halfintensity(1);
    for (int row = 0; row < 3; ++row) {
        screen->setcolortag(cases[row].tag, row, 0);
        put(row, 1, "x");
    }
    screen->halfintensity(0);
    paint(0, 3 * H - 1);
    for (int row = 0; row < 3; ++row) {
        auto outs = textOutsOnRow(row);
        ASSERT_GE(outs.size(), 1u) << row;
        EXPECT_EQ(outs[0].text, " x") << row;
        EXPECT_EQ(outs[0].fontColor, P[cases[row].painted & 0x0F]) << std::hex << int(cases[row].tag);
        EXPECT_EQ(outs[0].penColor, P[cases[row].painted & 0x0F]) << std::hex << int(cases[row].tag);
        EXPECT_EQ(outs[0].brushColor, P[cases[row].painted >> 4]) << std::hex << int(cases[row].tag);
        EXPECT_EQ(cellBackground(row, 1), P[cases[row].painted >> 4]) << row;
    }
}

TEST_F(PainterTest, BrightnessDimsTheBrightColoursOnly) {
    screen->applyBrightness(80);
    struct Case {
        uint8_t tag;
        uint32_t foreground;
    } cases[] = {
        {0x0A, 0x00EB00}, {0x0B, 0xCCCC00}, {0x0E, 0x00EBEB}, {0x0F, 0xFFFFFF}, {0x09, 0xFF0000},
    };
    for (int row = 0; row < 5; ++row) {
        screen->setcolortag(cases[row].tag, row, 0);
        put(row, 1, "abcd");
    }
    paint(0, 5 * H - 1);
    for (int row = 0; row < 5; ++row) {
        auto outs = textOutsOnRow(row);
        ASSERT_EQ(outs.size(), 1u) << row;
        EXPECT_EQ(outs[0].fontColor, cases[row].foreground) << std::hex << int(cases[row].tag);
    }
}

TEST_F(PainterTest, GraphicsAtOrBelow169AreLeftUnpaintedAndOthersOutsideTheBlockAreBlank) {
    screen->setcolortag(0x1E, 0, 0);
    screen->setgraphic(0xA5, 0, 1);
    screen->setgraphic(0xE0, 0, 2);
    screen->setgraphic(0xC4, 0, 5);
    paintRow(0);
    for (int y = 0; y < H; ++y)
        for (int x = W; x < 2 * W; ++x) ASSERT_EQ(canvas.pixel(x, y), kUnpainted) << x << "," << y;
    for (int y = 0; y < H; ++y)
        for (int x = 2 * W; x < 3 * W; ++x) ASSERT_EQ(canvas.pixel(x, y), P[1]) << x << "," << y;
    // A line-drawing graphic in the colour in effect: yellow on dark blue.
    EXPECT_EQ(canvas.pixel(5 * W + 3, H / 2), P[14]);
    EXPECT_EQ(canvas.pixel(5 * W + 3, 1), P[1]);
    // Text-outs only for the text around the graphic cells.
    std::vector<std::pair<int, std::size_t>> runs;
    for (const auto& t : canvas.textOuts) runs.emplace_back(t.x / W, t.text.size());
    EXPECT_EQ(runs, (std::vector<std::pair<int, std::size_t>>{{0, 1}, {3, 2}, {6, 74}}));
}

TEST_F(PainterTest, OnlyTheRowsOfTheUpdateRectangleArePainted) {
    paint(2 * H + 3, 3 * H + 1);
    std::set<int> rows;
    for (const auto& t : canvas.textOuts) rows.insert(t.y / H);
    EXPECT_EQ(rows, (std::set<int>{2, 3}));
    EXPECT_EQ(canvas.pixel(1, 1), kUnpainted);
    EXPECT_EQ(canvas.pixel(1, 5 * H + 1), kUnpainted);
    // Beyond the screen nothing is painted and nothing breaks.
    canvas.textOuts.clear();
    paint(40 * H, 50 * H);
    EXPECT_TRUE(canvas.textOuts.empty());
}

TEST_F(PainterTest, TheStatusLineStartsWithTheDefaultColour) {
    screen->setcolortag(0x4F, 0, 0);
    paintAll();
    EXPECT_EQ(cellBackground(23, 2), P[4]);
    EXPECT_EQ(cellBackground(24, 2), P[0]);
    EXPECT_EQ(canvas.textOuts.back().y, 24 * H);
    EXPECT_EQ(canvas.textOuts.back().fontColor, P[10]);
}

TEST_F(PainterTest, AnExceptionWhilePaintingIsTracedAndEndsThePaint) {
    globals.logger().settraceLevel(2);
    screen->setgraphic(0xDB, 1, 0);
    canvas.throwOnTextOut = true;
    EXPECT_NO_THROW(paintAll());
    EXPECT_TRUE(logged("an exception was thrown in EPaint"));
    // Nothing after the failing text-out (row 0) is drawn.
    EXPECT_TRUE(canvas.textOuts.empty());
    EXPECT_EQ(canvas.pixel(W / 2, H + H / 2), kUnpainted);
}

TEST_F(PainterTest, TracesRunsGraphicsAndColoursAtLevelTenOnly) {
    put(0, 0, "ab");
    screen->setgraphic(0xC4, 0, 2);
    screen->setcolortag(0x1E, 0, 5);
    const char* lines[] = {
        "Painting 2 bytes [ab] at 0,0",
        "Painting grahpic char c4 at 2, 0",
        "TEScreen::setColors 00ff00 000000",
        "Colors are ffff,800000",
    };
    globals.logger().settraceLevel(9);
    clearLog();
    paintRow(0);
    for (const char* line : lines) EXPECT_FALSE(logged(line)) << line;
    globals.logger().settraceLevel(10);
    clearLog();
    paintRow(0);
    for (const char* line : lines) EXPECT_TRUE(logged(line)) << line;
}

}  // namespace
