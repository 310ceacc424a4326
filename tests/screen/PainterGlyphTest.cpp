// Line-drawing graphics: every pair of neighbouring box characters whose
// arms meet must join without a gap, whatever the pair, as the screen
// paints them; and the geometry of corners, shades and blocks.
#include <gtest/gtest.h>

#include <map>

#include "ScreenFixture.h"
#include "fakes/FakeCanvas.h"
#include "screen/EScreenPainter.h"
#include "screen/Painter.h"

namespace {

constexpr int W = 8, H = 16;
constexpr uint32_t FG = 0x00FFFF, BG = 0x800000;  // drawn directly in 0x1E
constexpr uint32_t LineColour = 0x00FF00;         // the screen's default 0x0A

// Arms of a code: up, down, left, right; 0 none, 1 single, 2 double.
struct Arms {
    int u, d, l, r;
};
const std::map<int, Arms>& armsTable() {
    static const std::map<int, Arms> t = {
        {0xB3, {1, 1, 0, 0}}, {0xB4, {1, 1, 1, 0}}, {0xB5, {1, 1, 2, 0}}, {0xB6, {2, 2, 1, 0}},
        {0xB7, {0, 2, 1, 0}}, {0xB8, {0, 1, 2, 0}}, {0xB9, {2, 2, 2, 0}}, {0xBA, {2, 2, 0, 0}},
        {0xBB, {0, 2, 2, 0}}, {0xBC, {2, 0, 2, 0}}, {0xBD, {2, 0, 1, 0}}, {0xBE, {1, 0, 2, 0}},
        {0xBF, {0, 1, 1, 0}}, {0xC0, {1, 0, 0, 1}}, {0xC1, {1, 0, 1, 1}}, {0xC2, {0, 1, 1, 1}},
        {0xC3, {1, 1, 0, 1}}, {0xC4, {0, 0, 1, 1}}, {0xC5, {1, 1, 1, 1}}, {0xC6, {1, 1, 0, 2}},
        {0xC7, {2, 2, 0, 1}}, {0xC8, {2, 0, 0, 2}}, {0xC9, {0, 2, 0, 2}}, {0xCA, {2, 0, 2, 2}},
        {0xCB, {0, 2, 2, 2}}, {0xCC, {2, 2, 0, 2}}, {0xCD, {0, 0, 2, 2}}, {0xCE, {2, 2, 2, 2}},
        {0xCF, {1, 0, 2, 2}}, {0xD0, {2, 0, 1, 1}}, {0xD1, {0, 1, 2, 2}}, {0xD2, {0, 2, 1, 1}},
        {0xD3, {2, 0, 0, 1}}, {0xD4, {1, 0, 0, 2}}, {0xD5, {0, 1, 0, 2}}, {0xD6, {0, 2, 0, 1}},
        {0xD7, {2, 2, 1, 1}}, {0xD8, {1, 1, 2, 2}}, {0xD9, {1, 0, 1, 0}}, {0xDA, {0, 1, 0, 1}},
    };
    return t;
}

// Paints a pair of graphic cells (side by side at row 0, columns 0 and 1,
// or one above the other at rows 0 and 1, column 0) as the screen paints
// them, in the default colours, on a canvas of just those two cells.
FakeCanvas paintPair(TEScreen& screen, int a, int b, bool sideBySide) {
    screen.setgraphic(static_cast<uint8_t>(a), 0, 0);
    screen.setgraphic(static_cast<uint8_t>(b), sideBySide ? 0 : 1, sideBySide ? 1 : 0);
    FakeCanvas canvas(sideBySide ? 2 * W : W, sideBySide ? H : 2 * H, W, H);
    TPaintMessage message;
    message.canvas = &canvas;
    message.right = canvas.width;
    message.bottom = canvas.height - 1;
    TScreenCanvasPainter().paint(screen, message);
    return canvas;
}

// How far from the centre an arm's line may stop: a double arm's lines,
// and a single arm meeting a double line that runs straight through the
// cell, stop one pixel short of the centre.
int inset(int arm, int across1, int across2) {
    if (arm == 2) return 1;
    return (across1 == 2 && across2 == 2) ? 1 : 0;
}

std::vector<int> offsets(int kind) { return kind == 1 ? std::vector<int>{0} : std::vector<int>{-1, 1}; }

}  // namespace

class PainterGlyphTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        globals.logger().settraceLevel(2);
    }
};

TEST_F(PainterGlyphTest, HorizontalNeighboursJoinWithoutGaps) {
    int pairs = 0;
    for (const auto& [a, armsA] : armsTable()) {
        for (const auto& [b, armsB] : armsTable()) {
            if (!armsA.r || armsA.r != armsB.l) continue;
            FakeCanvas c = paintPair(*screen, a, b, true);
            const int cy = H / 2;
            // From the centre of the left cell to the centre of the right one.
            for (int dy : offsets(armsA.r))
                for (int x = W / 2 + inset(armsA.r, armsA.u, armsA.d);
                     x <= W + W / 2 - inset(armsB.l, armsB.u, armsB.d); ++x)
                    ASSERT_EQ(c.pixel(x, cy + dy), LineColour) << std::hex << a << " then " << b << std::dec
                                                               << " gap at x=" << x << " y=" << cy + dy;
            ++pairs;
        }
    }
    EXPECT_GT(pairs, 100);
}

TEST_F(PainterGlyphTest, VerticalNeighboursJoinWithoutGaps) {
    int pairs = 0;
    for (const auto& [a, armsA] : armsTable()) {
        for (const auto& [b, armsB] : armsTable()) {
            if (!armsA.d || armsA.d != armsB.u) continue;
            FakeCanvas c = paintPair(*screen, a, b, false);
            const int cx = W / 2;
            for (int dx : offsets(armsA.d))
                for (int y = H / 2 + inset(armsA.d, armsA.l, armsA.r);
                     y <= H + H / 2 - inset(armsB.u, armsB.l, armsB.r); ++y)
                    ASSERT_EQ(c.pixel(cx + dx, y), LineColour) << std::hex << a << " over " << b << std::dec
                                                               << " gap at x=" << cx + dx << " y=" << y;
            ++pairs;
        }
    }
    EXPECT_GT(pairs, 100);
}

TEST(PainterGlyphDrawTest, DoubleCornerTurnsAtTheInnerAndOuterPoints) {
    FakeCanvas c(W, H, W, H);
    TPainter painter;
    painter.setColors(c, TPainter::basePalette, 0x1E, false);
    painter.drawGlyph(c, 0, 0, W, H, 0xC9);  // top-left double corner
    const int cx = W / 2, cy = H / 2;
    EXPECT_EQ(c.pixel(cx - 1, cy - 1), FG);  // outer turn
    EXPECT_EQ(c.pixel(cx + 1, cy + 1), FG);  // inner turn
    EXPECT_EQ(c.pixel(cx - 2, cy - 1), BG);  // nothing to the left of the outer turn
    EXPECT_EQ(c.pixel(cx - 1, cy - 2), BG);  // nor above it
    EXPECT_EQ(c.pixel(cx, cy), BG);          // the gap between the lines
    EXPECT_EQ(c.pixel(cx + 1, cy), BG);      // the inner line does not rise past its turn
    EXPECT_EQ(c.pixel(W - 1, cy - 1), FG);
    EXPECT_EQ(c.pixel(cx - 1, H - 1), FG);
}

TEST(PainterGlyphDrawTest, ShadesAndBlocks) {
    TPainter painter;
    auto draw = [&](uint8_t code) {
        FakeCanvas c(3 * W, H, W, H);
        c.clear(0x123456);
        painter.setColors(c, TPainter::basePalette, 0x1E, false);
        painter.drawGlyph(c, W, 0, 2 * W, H, code);
        return c;
    };
    auto count = [&](const FakeCanvas& c, uint32_t colour) {
        int n = 0;
        for (int y = 0; y < H; ++y)
            for (int x = W; x < 2 * W; ++x) n += c.pixel(x, y) == colour;
        return n;
    };
    int light = count(draw(0xB0), FG), medium = count(draw(0xB1), FG), dark = count(draw(0xB2), FG);
    EXPECT_GT(light, 0);
    EXPECT_LT(light, medium);
    EXPECT_LT(medium, dark);
    // The shade rows start one pixel left of the cell on even rows.
    EXPECT_EQ(draw(0xB1).pixel(W - 1, 0), FG);
    EXPECT_EQ(draw(0xB1).pixel(W - 1, 1), 0x123456u);

    EXPECT_EQ(count(draw(0xDB), FG), W * H);  // full block is solid
    FakeCanvas lower = draw(0xDC);
    EXPECT_EQ(lower.pixel(W + 3, 0), BG);
    EXPECT_EQ(lower.pixel(W + 3, H - 1), FG);
    FakeCanvas left = draw(0xDD);
    EXPECT_EQ(left.pixel(W, 3), FG);
    EXPECT_EQ(left.pixel(2 * W - 1, 3), BG);
    FakeCanvas right = draw(0xDE);
    EXPECT_EQ(right.pixel(W, 3), BG);
    EXPECT_EQ(right.pixel(2 * W - 1, 3), FG);
    FakeCanvas upper = draw(0xDF);
    EXPECT_EQ(upper.pixel(W + 3, 0), FG);
    EXPECT_EQ(upper.pixel(W + 3, H - 1), BG);
}
