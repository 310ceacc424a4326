// Whatever an operation changes on the displayed page must be repainted:
// every cell whose character, graphic, colour in effect or half intensity
// differs afterwards lies inside a rectangle the model invalidated. Random
// operations one after another on a page kept busy, checked cell by cell.
#include <functional>
#include <random>

#include "ScreenFixture.h"

namespace {

// How a cell looks: what it shows and in which colour and intensity.
struct Look {
    // shown is the character; a graphic of 0x20 means the cell holds none.
    uint8_t shown, graphic, colour, half;
    // The defaulted equality compares all four fields, so a change in any of them marks the cell
    // as changed.
    bool operator==(const Look&) const = default;
};

class Repaint : public ScreenTest {
protected:
    // The colour in effect worked out forwards, cell by cell, independently
    // of the model's own searches.
    std::vector<Look> looks() const {
        // Only the displayed page is compared, as only it has to be repainted.
        const int page = screen->getDisplayedPage();
        std::vector<Look> out;
        // 0x0A is the colour in effect before any tag.
        uint8_t colour = 0x0A;
        for (int r = 0; r < 25; ++r) {
            // The status row 24 starts again from 0x0A: tags in rows 0..23 do not reach it.
            if (r == 24) colour = 0x0A;
            for (int c = 0; c < 80; ++c) {
                // 255 means no tag in the cell, so the colour carries on across cells and rows: a
                // tag at row 3, column 70 colours row 4 up to the next tag.
                if (screen->tagAt(page, r, c) != 255) colour = screen->tagAt(page, r, c);
                const uint8_t graphic = screen->graphicAt(page, r, c);
                // Under a graphic the character counts as 0, so writing a character beneath a
                // graphic is not a visible change.
                out.push_back({graphic != 0x20 ? uint8_t{0} : screen->charAt(page, r, c), graphic, colour,
                               screen->halfAt(page, r, c)});
            }
        }
        return out;
    }
    bool repainted(int row, int column) const {
        // The cell's top-left pixel is tested against half-open rectangles: with 8 by 16 cells,
        // cell 2,3 is pixel 24,32, inside a rectangle with left 24 and right 32 but not one whose
        // right is 24.
        const int x = column * surface.cell.width, y = row * surface.cell.height;
        for (const auto& r : surface.invalidated)
            if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
        return false;
    }
};

TEST_F(Repaint, EveryChangedCellIsRepainted) {
    globals.logger().settraceLevel(2);
    std::mt19937 random(11);
    // below(n) gives 0 .. n-1 and needs n above zero.
    auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    using Op = std::function<void(int r, int c, uint8_t b)>;
    TEScreen& s = *screen;
    // Each operation carries a name so a failure reports which one left a cell unpainted.
    const std::vector<std::pair<const char*, Op>> ops = {
        {"setchar", [&](int r, int c, uint8_t b) { s.setchar(r, c, b); }},
        {"setgraphic", [&](int r, int c, uint8_t b) { s.setgraphic(0xB0 + b % 48, r, c); }},
        {"setcolortag", [&](int r, int c, uint8_t b) { s.setcolortag(b, r, c); }},
        {"setcolortag at the cursor",
         [&](int r, int c, uint8_t b) {
             // Column first, then row, as moveCursor expects.
             s.moveCursor(c, r);
             s.setcolortag(b);
         }},
        {"writestring",
         [&](int r, int c, uint8_t) {
             s.moveCursor(c, r);
             s.writestring("text");
         }},
        {"putChar",
         [&](int r, int c, uint8_t b) {
             s.moveCursor(c, r);
             s.putChar(b);
         }},
        {"backSpace",
         [&](int r, int c, uint8_t) {
             s.moveCursor(c, r);
             s.backSpace();
         }},
        {"lineFeed",
         [&](int r, int c, uint8_t) {
             s.moveCursor(c, r);
             s.lineFeed();
         }},
        {"repeatHoriz",
         [&](int r, int c, uint8_t b) {
             s.moveCursor(c, r);
             s.repeatHoriz(b, below(12));
         }},
        {"repeatVert",
         [&](int r, int c, uint8_t b) {
             s.moveCursor(c, r);
             s.repeatVert(b, below(12));
         }},
        {"clearline", [&](int r, int, uint8_t) { s.clearline(r); }},
        {"cleararea", [&](int r, int c, uint8_t) { s.cleararea(r, c, r + below(5), c + below(20)); }},
        {"clearcharunprotected",
         [&](int r, int c, uint8_t b) {
             s.setprotection(b & 1);
             s.clearcharunprotected(r, c);
         }},
        {"clearforwardline",
         [&](int r, int c, uint8_t) {
             s.moveCursor(c, r);
             s.clearforwardline();
         }},
        {"clearforwardpage",
         [&](int r, int c, uint8_t) {
             s.moveCursor(c, r);
             s.clearforwardpage();
         }},
        {"scrollAreaUp",
         [&](int r, int c, uint8_t) { s.scrollAreaUp(r, c, r + below(8), c + below(30), below(3)); }},
        {"scrollAreaDown",
         [&](int r, int c, uint8_t) { s.scrollAreaDown(r, c, r + below(8), c + below(30), below(3)); }},
        {"addLine", [&](int r, int, uint8_t) { s.addLine(r); }},
        {"delLine", [&](int r, int, uint8_t) { s.delLine(r); }},
        {"Box",
         [&](int r, int c, uint8_t b) {
             // The far corner is clamped to row 24 and column 79 so the operation acts on the
             // page; this test checks repainting, not range handling.
             s.Box(r, c, std::min(24, r + below(5)), std::min(79, c + below(20)), b, random(), b & 1);
         }},
        {"frameArea",
         [&](int r, int c, uint8_t) {
             s.frameArea(r, c, std::min(24, r + below(5)), std::min(79, c + below(20)), below(3));
         }},
        {"openWin",
         [&](int r, int c, uint8_t b) {
             s.openWin(r, c, std::min(24, r + below(5)), std::min(79, c + below(20)), b, below(8));
         }},
        {"closeWin", [&](int, int, uint8_t) { s.closeWin(0); }},
        {"setUSLchar",
         [&](int, int c, uint8_t b) {
             s.setUSLcurs(c);
             s.setUSLchar(b);
         }},
        {"setUSLcolortag",
         [&](int, int c, uint8_t b) {
             s.setUSLcurs(c);
             s.setUSLcolortag(b);
         }},
        {"clearUSL", [&](int, int, uint8_t) { s.clearUSL(); }},
        {"setpage, not shown", [&](int, int, uint8_t) { s.setpage(below(4), 0); }},
        {"clearPageColor", [&](int, int, uint8_t b) { s.clearPageColor(below(5) == 4 ? 255 : below(4), b); }},
    };
    // Every 100 steps the page is refilled with 150 random tags, graphics and letters so
    // operations meet a busy page.
    for (int step = 0; step < 3000; ++step) {
        if (step % 100 == 0)  // keep the page busy with tags, graphics and text
            for (int n = 0; n < 150; ++n) {
                const int r = below(25), c = below(80);
                switch (below(3)) {
                case 0: screen->setcolortag(static_cast<uint8_t>(random()), r, c); break;
                case 1: screen->setgraphic(static_cast<uint8_t>(0xB0 + below(48)), r, c); break;
                default: screen->setchar(r, c, static_cast<uint8_t>('a' + below(26))); break;
                }
            }
        const auto& [name, op] = ops[static_cast<std::size_t>(below(static_cast<int>(ops.size())))];
        const int r = below(25), c = below(80);
        const auto b = static_cast<uint8_t>(random());
        // One step in four writes at half intensity, bringing half flags into the comparison.
        screen->halfintensity(below(4) == 0);
        const std::vector<Look> before = looks();
        // Cleared after the snapshot and just before the operation, so rectangles from the refill
        // or earlier steps cannot cover cells this operation changed.
        surface.clear();
        op(r, c, b);
        const std::vector<Look> after = looks();
        // Index i is row i / 80, column i % 80, matching the order looks pushes cells.
        for (int i = 0; i < 25 * 80; ++i) {
            if (before[i] != after[i]) {
                ASSERT_TRUE(repainted(i / 80, i % 80))
                    << name << " at " << r << "," << c << " left cell " << i / 80 << "," << i % 80
                    << " unpainted (step " << step << ")";
            }
        }
    }
}

}  // namespace
