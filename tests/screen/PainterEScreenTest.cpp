// The Zizede screen painted through its row walk: the same runs and
// colours as the painter's own walk gives for the same cells.
#include "screen/EScreenPainter.h"

#include <gtest/gtest.h>

#include "core/Globals.h"
#include "fakes/FakeCanvas.h"
#include "screen/EScreen.h"

namespace {
constexpr int W = 8, H = 16;
}

TEST(PainterEScreenTest, TheRowWalkPaintsTagsHalfIntensityAndGraphics) {
    TGlobals globals;
    TEScreen screen(globals);
    screen.setcolortag(0x1E, 0, 0);
    for (int c = 1; c <= 6; ++c) screen.setchar(1, c, static_cast<uint8_t>('a' + c));
    screen.halfintensity(1);
    screen.setchar(1, 3, 'H');
    screen.halfintensity(0);
    screen.setcolortag(0x4F, 1, 10);
    screen.setgraphic(0xC4, 2, 2);
    screen.setgraphic(0xA5, 2, 3);

    FakeCanvas canvas(80 * W, 25 * H, W, H);
    canvas.clear(0xFF00FF);
    TScreenCanvasPainter painter;
    TPaintMessage message;
    message.canvas = &canvas;
    message.top = 1 * H;
    message.bottom = 3 * H - 1;
    message.right = 80 * W;
    painter.paint(screen, message);

    const Palette& P = screen.activePalette();
    // Row 0 is outside the update rectangle.
    EXPECT_EQ(canvas.pixel(1, 1), 0xFF00FFu);
    // Row 1: "bc" then the half-intensity cell, "efg..." up to the tag, then the tag's colour.
    std::vector<std::string> row1;
    for (const auto& t : canvas.textOuts)
        if (t.y == H) row1.push_back(std::to_string(t.x / W) + ":" + t.text);
    ASSERT_GE(row1.size(), 4u);
    EXPECT_EQ(row1[0], "0: bc");
    EXPECT_EQ(row1[1], "3:H");
    EXPECT_EQ(row1[2].substr(0, 6), "4:efg ");
    EXPECT_EQ(row1[3].substr(0, 3), "10:");
    EXPECT_EQ(canvas.pixel(1 * W + 1, H + 1), P[1]);   // 0x1E: dark blue
    EXPECT_EQ(canvas.pixel(3 * W + 1, H + 1), P[0]);   // half: 0x0E, black background
    EXPECT_EQ(canvas.pixel(12 * W + 1, H + 1), P[4]);  // 0x4F from column 10
    // Row 2: the tag runs on; a horizontal line in its cell; 0xA5 unpainted.
    EXPECT_EQ(canvas.pixel(0 * W + 1, 2 * H + 1), P[4]);
    EXPECT_EQ(canvas.pixel(2 * W + 3, 2 * H + H / 2), P[15]);
    EXPECT_EQ(canvas.pixel(3 * W + 3, 2 * H + 3), 0xFF00FFu);
}
