#include "screen/Painter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "fakes/FakeCanvas.h"

namespace {

constexpr int W = 8, H = 16;
constexpr uint32_t kUnpainted = 0xFF00FF;

struct Painted {
    GridPaintSource source;
    FakeCanvas canvas;
    TPainter painter;
    std::vector<std::pair<int, std::string>> traces;
    int level = 2;

    Painted(int rows, int columns, int brightness = 100)
        : source(rows, columns, brightness), canvas(columns * W, rows * H, W, H),
          painter(TPainter::Trace{[this](int l) { return l <= level; },
                                  [this](int l, const std::string& t) { traces.emplace_back(l, t); }}) {
        canvas.clear(kUnpainted);
    }
    void paintAll() { painter.paint(canvas, source, 0, source.rows() * H); }
    uint32_t cellBackground(int row, int column) const { return canvas.pixel(column * W + 1, row * H + 1); }
};

const Palette& P = TPainter::basePalette;

}  // namespace

TEST(PainterTest, ColourRunsOnFromEarlierRowsUntilATag) {
    Painted p(5, 20);
    p.source.tag(0, 0, 0x1E);   // yellow on dark blue from the first cell
    p.source.tag(2, 10, 0x4F);  // white on dark red from row 2, column 10
    p.paintAll();
    for (int col = 0; col < 20; ++col) {
        uint32_t want = col < 10 ? P[1] : P[4];
        EXPECT_EQ(p.cellBackground(2, col), want) << "column " << col;
        EXPECT_EQ(p.cellBackground(3, col), P[4]) << "the tag runs on into the next row, column " << col;
    }
    // Row 2 is two text-outs: up to the tag, then from the tag on.
    std::vector<std::pair<int, std::size_t>> row2;
    for (const auto& t : p.canvas.textOuts)
        if (t.y == 2 * H) row2.emplace_back(t.x / W, t.text.size());
    EXPECT_EQ(row2, (std::vector<std::pair<int, std::size_t>>{{0, 10}, {10, 10}}));
}

TEST(PainterTest, AHalfIntensityCellSplitsARunIntoThreeTextOuts) {
    Painted p(2, 12);
    p.source.put(0, 0, "abcdefghijkl");
    p.source.half(0, 5);
    p.painter.paint(p.canvas, p.source, 0, H - 1);
    ASSERT_EQ(p.canvas.textOuts.size(), 3u);
    EXPECT_EQ(p.canvas.textOuts[0].text, "abcde");
    EXPECT_EQ(p.canvas.textOuts[1].text, "f");
    EXPECT_EQ(p.canvas.textOuts[1].x, 5 * W);
    EXPECT_EQ(p.canvas.textOuts[2].text, "ghijkl");
    // Default green on black; half intensity of 0x0A keeps the foreground only.
    EXPECT_EQ(p.canvas.textOuts[0].fontColor, P[10]);
    EXPECT_EQ(p.canvas.textOuts[1].fontColor, P[10]);
    EXPECT_EQ(p.canvas.textOuts[1].brushColor, P[0]);
}

TEST(PainterTest, HalfIntensityColourRules) {
    struct Case {
        uint8_t tag;
        bool half;
        uint8_t painted;
    } cases[] = {
        {0x9E, true, 0x1E},   // bright background drops to the dark half
        {0x99, true, 0x19},
        {0x91, true, 0x91},   // unless it would equal the foreground
        {0x0C, true, 0x0C},   // red on black
        {0x4C, true, 0x0C},   // the background goes
        {0x08, true, 0x87},   // light grey on dark grey
        {0x00, true, 0x87},
        {0x00, false, 0x0A},  // tag 0 is the default colour
        {0x9E, false, 0x9E},
    };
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

TEST(PainterTest, BrightnessDimsTheBrightColoursOnly) {
    Palette p80 = TPainter::activePalette(80);
    EXPECT_EQ(p80[10], 0x00EB00u);
    EXPECT_EQ(p80[11], 0xCCCC00u);
    EXPECT_EQ(p80[14], 0x00EBEBu);
    EXPECT_EQ(p80[15], 0xFFFFFFu);
    EXPECT_EQ(p80[9], 0xFF0000u);
    EXPECT_EQ(TPainter::activePalette(100), TPainter::basePalette);
    EXPECT_EQ(TPainter::activePalette(150), TPainter::basePalette);

    Painted p(1, 4, 80);
    p.source.put(0, 0, "abcd");
    p.paintAll();
    ASSERT_EQ(p.canvas.textOuts.size(), 1u);
    EXPECT_EQ(p.canvas.textOuts[0].fontColor, 0x00EB00u);
}

TEST(PainterTest, GraphicsAtOrBelow169AreLeftUnpaintedAndOthersOutsideTheBlockAreBlank) {
    Painted p(1, 4);
    p.source.tag(0, 0, 0x1E);
    p.source.graphic(0, 1, 0xA5);
    p.source.graphic(0, 2, 0xE0);
    p.paintAll();
    for (int y = 0; y < H; ++y)
        for (int x = W; x < 2 * W; ++x) ASSERT_EQ(p.canvas.pixel(x, y), kUnpainted) << x << "," << y;
    for (int y = 0; y < H; ++y)
        for (int x = 2 * W; x < 3 * W; ++x) ASSERT_EQ(p.canvas.pixel(x, y), P[1]) << x << "," << y;
}

TEST(PainterTest, OnlyTheRowsOfTheUpdateRectangleArePainted) {
    Painted p(6, 5);
    p.painter.paint(p.canvas, p.source, 2 * H + 3, 3 * H + 1);
    std::set<int> rows;
    for (const auto& t : p.canvas.textOuts) rows.insert(t.y / H);
    EXPECT_EQ(rows, (std::set<int>{2, 3}));
    EXPECT_EQ(p.canvas.pixel(1, 1), kUnpainted);
    EXPECT_EQ(p.canvas.pixel(1, 5 * H + 1), kUnpainted);
    // Beyond the screen nothing is painted and nothing breaks.
    p.canvas.textOuts.clear();
    p.painter.paint(p.canvas, p.source, 40 * H, 50 * H);
    EXPECT_TRUE(p.canvas.textOuts.empty());
}

TEST(PainterTest, TheStatusLineStartsWithTheDefaultColour) {
    Painted p(3, 4);
    p.source.tag(0, 0, 0x4F);
    p.paintAll();
    EXPECT_EQ(p.cellBackground(1, 2), P[4]);
    EXPECT_EQ(p.cellBackground(2, 2), P[0]);
    EXPECT_EQ(p.canvas.textOuts.back().fontColor, P[10]);
}

TEST(PainterTest, AnExceptionWhilePaintingIsTracedAndSwallowed) {
    Painted p(2, 4);
    p.canvas.throwOnTextOut = true;
    EXPECT_NO_THROW(p.paintAll());
    ASSERT_FALSE(p.traces.empty());
    EXPECT_EQ(p.traces.back(), (std::pair<int, std::string>{2, "an exception was thrown in EPaint"}));
}

TEST(PainterTest, TracesRunsAndGraphicsAtLevelTen) {
    Painted p(1, 3);
    p.level = 10;
    p.source.put(0, 0, "ab");
    p.source.graphic(0, 2, 0xC4);
    p.paintAll();
    std::vector<std::string> texts;
    for (const auto& t : p.traces) texts.push_back(t.second);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Painting 2 bytes [ab] at 0,0"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Painting grahpic char c4 at 2, 0"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "TEScreen::setColors 00ff00 000000"), texts.end());
}
