#include "screen/Painter.h"

#include <algorithm>
#include <cstdio>

#include "platform/Canvas.h"
#include "screen/EScreen.h"

const Palette& TPainter::basePalette = TEScreen::basePalette;

uint8_t TPainter::effectiveTag(uint8_t tag, bool half) {
    if (half) {
        if (tag & 0x80) {
            // Bright background drops to the dark half, unless that would
            // make it the foreground's colour.
            if ((tag & 0x0F) != ((tag >> 4) & 0x07)) tag &= 0x7F;
        } else if ((tag & 0x07) == 0) {
            tag = 0x87;  // light grey on dark grey
        } else {
            tag &= 0x8F;  // keep only the foreground
        }
    }
    if (tag == 0) tag = 0x0A;
    return tag;
}

void TPainter::setColors(Canvas& canvas, const Palette& palette, uint8_t tag, bool half) {
    tag = effectiveTag(tag, half);
    foreground_ = palette[tag & 0x0F];
    background_ = palette[tag >> 4];
    if (trace_.wants && trace_.write && trace_.wants(10) && !trace_.wants(11)) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "TEScreen::setColors %6.6x %6.6x", foreground_, background_);
        trace_.write(10, buf);
    }
    canvas.setBrushColor(background_);
    canvas.setFontColor(foreground_);
    canvas.setPenColor(foreground_);
}

void TPainter::begin(Canvas& canvas, const Palette& palette, int cellWidth, int cellHeight) {
    canvas_ = &canvas;
    palette_ = &palette;
    w_ = cellWidth;
    h_ = cellHeight;
    haveColours_ = false;
}

void TPainter::failed() {
    trace(2, "an exception was thrown in EPaint");
    canvas_ = nullptr;
}

void TPainter::drawRun(const TCellRun& run) {
    if (!canvas_) return;
    try {
        drawRunUnguarded(run);
    } catch (...) {
        failed();
    }
}

void TPainter::drawRunUnguarded(const TCellRun& run) {
    Canvas& canvas = *canvas_;
    if (!haveColours_ || run.colour != lastColour_ || run.half != lastHalf_) {
        bool first = !haveColours_;
        haveColours_ = true;
        lastColour_ = run.colour;
        lastHalf_ = run.half;
        setColors(canvas, *palette_, run.colour, run.half != 0);
        if (!first && wants(10)) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "Colors are %x,%x", foreground_, background_);
            trace(10, buf);
        }
    }
    if (run.graphic != 0x20) {
        if (run.graphic > 169) {
            if (wants(10)) {
                char buf[64];
                std::snprintf(buf, sizeof buf, "Painting grahpic char %2.2x at %d, %d", run.graphic,
                              run.column, run.row);
                trace(10, buf);
            }
            int x = run.column * w_, y = run.row * h_;
            drawGlyph(canvas, x, y, x + w_, y + h_, run.graphic);
        }
        return;
    }
    std::string text(reinterpret_cast<const char*>(run.text), static_cast<std::size_t>(run.length));
    if (wants(10)) {
        trace(10, "Painting " + std::to_string(text.size()) + " bytes [" + text + "] at " +
                      std::to_string(run.column) + "," + std::to_string(run.row));
    }
    canvas.textOut(run.column * w_, run.row * h_, text);
}

namespace {

// Arms of a box-drawing character: 0 none, 1 single, 2 double.
struct Arms {
    uint8_t up, down, left, right;
};

bool boxArms(uint8_t code, Arms& a) {
    static const Arms table[] = {
        /* B3 │ */ {1, 1, 0, 0}, /* B4 ┤ */ {1, 1, 1, 0}, /* B5 ╡ */ {1, 1, 2, 0},
        /* B6 ╢ */ {2, 2, 1, 0}, /* B7 ╖ */ {0, 2, 1, 0}, /* B8 ╕ */ {0, 1, 2, 0},
        /* B9 ╣ */ {2, 2, 2, 0}, /* BA ║ */ {2, 2, 0, 0}, /* BB ╗ */ {0, 2, 2, 0},
        /* BC ╝ */ {2, 0, 2, 0}, /* BD ╜ */ {2, 0, 1, 0}, /* BE ╛ */ {1, 0, 2, 0},
        /* BF ┐ */ {0, 1, 1, 0}, /* C0 └ */ {1, 0, 0, 1}, /* C1 ┴ */ {1, 0, 1, 1},
        /* C2 ┬ */ {0, 1, 1, 1}, /* C3 ├ */ {1, 1, 0, 1}, /* C4 ─ */ {0, 0, 1, 1},
        /* C5 ┼ */ {1, 1, 1, 1}, /* C6 ╞ */ {1, 1, 0, 2}, /* C7 ╟ */ {2, 2, 0, 1},
        /* C8 ╚ */ {2, 0, 0, 2}, /* C9 ╔ */ {0, 2, 0, 2}, /* CA ╩ */ {2, 0, 2, 2},
        /* CB ╦ */ {0, 2, 2, 2}, /* CC ╠ */ {2, 2, 0, 2}, /* CD ═ */ {0, 0, 2, 2},
        /* CE ╬ */ {2, 2, 2, 2}, /* CF ╧ */ {1, 0, 2, 2}, /* D0 ╨ */ {2, 0, 1, 1},
        /* D1 ╤ */ {0, 1, 2, 2}, /* D2 ╥ */ {0, 2, 1, 1}, /* D3 ╙ */ {2, 0, 0, 1},
        /* D4 ╘ */ {1, 0, 0, 2}, /* D5 ╒ */ {0, 1, 0, 2}, /* D6 ╓ */ {0, 2, 0, 1},
        /* D7 ╫ */ {2, 2, 1, 1}, /* D8 ╪ */ {1, 1, 2, 2}, /* D9 ┘ */ {1, 0, 1, 0},
        /* DA ┌ */ {0, 1, 0, 1},
    };
    if (code < 0xB3 || code > 0xDA) return false;
    a = table[code - 0xB3];
    return true;
}

// Draws the strokes of a box-drawing character. Single lines run on the
// centre lines; double lines one pixel either side of them. Horizontal
// strokes reach one pixel into the neighbouring cells, vertical strokes
// cover the cell from top to bottom, so neighbours join without gaps.
void drawBox(Canvas& c, int left, int top, int right, int bottom, const Arms& a) {
    const int cx = left + (right - left) / 2;
    const int cy = top + (bottom - top) / 2;
    const int xa = cx - 1, xb = cx + 1;  // double vertical lines
    const int yp = cy - 1, yq = cy + 1;  // double horizontal lines
    const int xl = left - 1, xr = right + 1;
    const int yt = top, yb = bottom - 1;
    const int U = a.up, D = a.down, L = a.left, R = a.right;
    const int H = std::max(L, R), V = std::max(U, D);

    auto hline = [&](int y, int x1, int x2) { c.line(x1, y, x2, y); };
    auto vline = [&](int x, int y1, int y2) { c.line(x, y1, x, y2); };

    if (H == 1) {
        int x1 = L ? xl : (V == 2 ? ((U && D) ? xb : xa) : cx);
        int x2 = R ? xr : (V == 2 ? ((U && D) ? xa : xb) : cx);
        hline(cy, x1, x2);
    } else if (H == 2) {
        // Upper line, broken where a double up arm leaves it.
        if (L && R) {
            if (U == 2) {
                hline(yp, xl, xa);
                hline(yp, xb, xr);
            } else {
                hline(yp, xl, xr);
            }
            if (D == 2) {
                hline(yq, xl, xa);
                hline(yq, xb, xr);
            } else {
                hline(yq, xl, xr);
            }
        } else if (L) {
            hline(yp, xl, U == 2 ? xa : U == 1 ? cx : D == 2 ? xb : cx);
            hline(yq, xl, D == 2 ? xa : D == 1 ? cx : U == 2 ? xb : cx);
        } else {
            hline(yp, U == 2 ? xb : U == 1 ? cx : D == 2 ? xa : cx, xr);
            hline(yq, D == 2 ? xb : D == 1 ? cx : U == 2 ? xa : cx, xr);
        }
    }

    if (V == 1) {
        int y1 = U ? yt : (H == 2 ? ((L && R) ? yq : yp) : cy);
        int y2 = D ? yb : (H == 2 ? ((L && R) ? yp : yq) : cy);
        vline(cx, y1, y2);
    } else if (V == 2) {
        if (U && D) {
            if (L == 2) {
                vline(xa, yt, yp);
                vline(xa, yq, yb);
            } else {
                vline(xa, yt, yb);
            }
            if (R == 2) {
                vline(xb, yt, yp);
                vline(xb, yq, yb);
            } else {
                vline(xb, yt, yb);
            }
        } else if (U) {
            vline(xa, yt, L == 2 ? yp : L == 1 ? cy : R == 2 ? yq : cy);
            vline(xb, yt, R == 2 ? yp : R == 1 ? cy : L == 2 ? yq : cy);
        } else {
            vline(xa, L == 2 ? yq : L == 1 ? cy : R == 2 ? yp : cy, yb);
            vline(xb, R == 2 ? yq : R == 1 ? cy : L == 2 ? yp : cy, yb);
        }
    }
}

}  // namespace

void TPainter::drawGlyph(Canvas& canvas, int left, int top, int right, int bottom, uint8_t code) {
    canvas.fillRect(left, top, right, bottom);
    if (code < 0xB0 || code > 0xDF) return;
    const int cx = left + (right - left) / 2;
    const int cy = top + (bottom - top) / 2;
    Arms arms{};
    if (boxArms(code, arms)) {
        drawBox(canvas, left, top, right, bottom, arms);
        return;
    }
    switch (code) {
    case 0xB0:  // light shade: every third pixel
    case 0xB1:  // medium shade: every second pixel
    case 0xB2:  // dark shade: every pixel from the row's offset
        for (int y = top; y < bottom; ++y) {
            int step = code == 0xB0 ? 3 : code == 0xB1 ? 2 : 1;
            int start = (left - 1) + (code == 0xB0 ? y % 3 : y % 2);
            for (int x = start; x <= right + 1; x += step) canvas.setPixel(x, y, foreground_);
        }
        return;
    default: break;
    }
    // Blocks are solid in the foreground colour.
    int l = left - 1, t = top, r = right + 1, b = bottom;
    switch (code) {
    case 0xDB: break;
    case 0xDC: t = cy; break;
    case 0xDD: r = cx; break;
    case 0xDE: l = cx; break;
    case 0xDF: b = cy; break;
    default: return;
    }
    canvas.setBrushColor(foreground_);
    canvas.rectangle(l, t, r, b);
    canvas.setBrushColor(background_);
}
