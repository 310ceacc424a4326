// VX+ screen and window commands where a test needs more than bytes in and
// a page out: two engines compared, or an engine operation called. The rest
// are cases in cases/screen.case.
#include <gtest/gtest.h>

#include "Harness.h"

namespace {
constexpr int L = 0xFC;  // LMR lead-in
}

TEST(ScreenCommands, PageImageRoundTrip) {
    Harness h;
    h.feed(B{L, 0x21, 2, 2, L, 0x35, 0x1C} + "form" + B{0xB3, L, 0x4F, 0});
    const std::string image = h.sent();
    const std::string before = stateDump(h.screen());
    // Load it into page 1 and compare the characters and tags.
    Harness other;
    other.feed(B{L, 0x50, 1} + image.substr(1));
    for (int r = 0; r < 24; ++r) {
        EXPECT_EQ(other.row(r, 1), h.row(r, 0)) << r;
        for (int c = 0; c < 80; ++c) EXPECT_EQ(other.screen().tagAt(1, r, c), h.screen().tagAt(0, r, c));
    }
    EXPECT_EQ(other.sent(), "");
    EXPECT_EQ(stateDump(h.screen()), before);  // sending does not change the screen
}

TEST(ScreenCommands, ResetScreenSizeGoesBackToTheDefault) {
    Harness h;
    h.feed(B{L, 0x5F, 3});
    ASSERT_EQ(h.screen().getColumns(), 132);
    h.engine.resetScreenSize();
    EXPECT_EQ(h.screen().getColumns(), 80);
    EXPECT_EQ(h.globals.columns, 80);
}
