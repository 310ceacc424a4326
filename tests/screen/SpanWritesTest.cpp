// The screen model's span writes (untraced) against its cell-by-cell road
// (traced at level 10), called directly as the keyin engine and the
// interpreter's callers do, with no updates held: after every operation
// both models hold the same pages and cursors, have asked for the same
// cells to be repainted and leave the caret in the same place.
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ScreenFixture.h"

namespace {

class SpanWrites : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // No log: nothing is traced and every write takes its span road.
        fast = std::make_unique<TEScreen>(fastGlobals);
        fast->setOwnerWindow(&fastSurface);
        fast->setSize(25, 80);
        fastSurface.clear();
    }

    // Every cell a window was asked to repaint since its last clear.
    static std::vector<bool> repainted(const FakeWindowSurface& surface) {
        std::vector<bool> cells(25 * 80, false);
        for (const auto& r : surface.invalidated)
            for (int row = r.top / 16; row < 25 && row * 16 < r.bottom; ++row)
                for (int column = r.left / 8; column < 80 && column * 8 < r.right; ++column)
                    cells[static_cast<size_t>(row * 80 + column)] = true;
        return cells;
    }

    std::string state(const TEScreen& s) const {
        std::string out;
        for (int page = 0; page < TEScreen::kPages; ++page) out += dumpPage(s, page);
        out += "cursor " + std::to_string(s.getCursorRow()) + "," + std::to_string(s.getCursorColumn()) +
               " usl " + std::to_string(s.getUSLCursor()) + " page " + std::to_string(s.getCurrentPage()) +
               "/" + std::to_string(s.getDisplayedPage());
        return out;
    }

    TGlobals fastGlobals;
    FakeWindowSurface fastSurface;
    std::unique_ptr<TEScreen> fast;
};

TEST_F(SpanWrites, SameAsCellByCell) {
    std::mt19937 random(5);
    auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // Tags of every kind: ordinary, the default, 255, foreground equal to
    // background, 0.
    const uint8_t tags[] = {0x1E, 0x4F, 0x0A, 0xFF, 0x33, 0x00, 0x2E, 0x70};
    const std::string words = "The quick brown fox jumps over the lazy dog, 0123456789 times.";
    const auto word = [&](int n) { return std::string_view(words).substr(0, static_cast<size_t>(n)); };
    using Run = std::function<void(TEScreen&, int r, int c, int n, uint8_t tag)>;
    const std::vector<std::pair<const char*, Run>> ops = {
        {"setcolortag at the cursor",
         [](TEScreen& s, int r, int c, int, uint8_t tag) {
             s.moveCursor(c, r);
             s.setcolortag(tag);
         }},
        {"writeText",
         [&](TEScreen& s, int r, int c, int n, uint8_t) {
             s.moveCursor(c, r);
             s.writeText(reinterpret_cast<const uint8_t*>(words.data()), n, false);
         }},
        {"writestring",
         [&](TEScreen& s, int r, int c, int n, uint8_t) {
             s.moveCursor(c, r);
             s.writestring(word(n));
         }},
        {"repeatHoriz",
         [](TEScreen& s, int r, int c, int n, uint8_t tag) {
             s.moveCursor(c, r);
             s.repeatHoriz(tag & 1 ? 0xC4 : '-', n);
         }},
        {"writeUSLstr",
         [&](TEScreen& s, int, int c, int n, uint8_t) {
             s.setUSLcurs(c);
             s.writeUSLstr(word(n));
         }},
        {"setUSLcolortag",
         [](TEScreen& s, int, int c, int, uint8_t tag) {
             s.setUSLcurs(c);
             s.setUSLcolortag(tag);
         }},
        {"clearPageColor",
         [](TEScreen& s, int, int, int n, uint8_t tag) { s.clearPageColor(n % 5 == 4 ? 255 : n % 4, tag); }},
        {"setpage", [](TEScreen& s, int, int, int n, uint8_t) { s.setpage(n % 4, n % 3 == 0); }},
        {"setchar", [](TEScreen& s, int r, int c, int n, uint8_t) { s.setchar(r, c, 'a' + n % 26); }},
        {"setcolortag", [](TEScreen& s, int r, int c, int, uint8_t tag) { s.setcolortag(tag, r, c); }},
    };
    for (int step = 0; step < 2000; ++step) {
        const auto& [name, run] = ops[static_cast<size_t>(below(static_cast<int>(ops.size())))];
        const int r = below(25), c = below(80), n = 1 + below(static_cast<int>(words.size()) - 1);
        const uint8_t tag = tags[below(sizeof tags)];
        const int half = below(4) == 0;
        surface.clear();
        fastSurface.clear();
        for (TEScreen* s : {screen.get(), fast.get()}) {
            s->halfintensity(half);
            run(*s, r, c, n, tag);
        }
        ASSERT_EQ(state(*fast), state(*screen)) << name << " at step " << step;
        ASSERT_EQ(repainted(fastSurface), repainted(surface)) << name << " at step " << step;
        ASSERT_EQ(fastSurface.caretX, surface.caretX) << name << " at step " << step;
        ASSERT_EQ(fastSurface.caretY, surface.caretY) << name << " at step " << step;
    }
    EXPECT_TRUE(globals.logger().wants(10));
    EXPECT_FALSE(fastGlobals.logger().wants(7));
}

}  // namespace
