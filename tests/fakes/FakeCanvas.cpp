/*
 * Rasterises Canvas drawing into a row-major pixel vector and logs each text-out with the colours
 * in effect at the time. Drawing calls use brush and pen, and all of them go through plot, which
 * drops pixels outside the grid.
 */
#include "FakeCanvas.h"

#include <algorithm>
#include <stdexcept>

FakeCanvas::FakeCanvas(int w, int h, int cw, int ch)
    : width(w),
      height(h),
      cellWidth(cw),
      cellHeight(ch),
      pixels_(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0xFF00FF) {}

void FakeCanvas::plot(int x, int y, uint32_t bgr) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    pixels_[static_cast<std::size_t>(y) * width + x] = bgr;
}

uint32_t FakeCanvas::pixel(int x, int y) const {
    // Reads outside the grid return 0xFFFFFFFF instead of failing.
    if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFFFF;
    return pixels_[static_cast<std::size_t>(y) * width + x];
}

void FakeCanvas::clear(uint32_t bgr) { std::fill(pixels_.begin(), pixels_.end(), bgr); }

void FakeCanvas::textOut(int x, int y, const std::string& text) {
    if (throwOnTextOut) throw std::runtime_error("canvas failed");
    textOuts.push_back({x, y, text, fontColor, brush, pen});
    uint32_t keep = brush;
    // The text's cells are filled with the brush colour. For example, "abc" at (0,0) with 8x16
    // cells fills x 0..23, y 0..15.
    fillRect(x, y, x + cellWidth * static_cast<int>(text.size()), y + cellHeight);
    brush = keep;
}

void FakeCanvas::fillRect(int left, int top, int right, int bottom) {
    // Right and bottom are exclusive, and inverted bounds draw nothing.
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) plot(x, y, brush);
}

void FakeCanvas::rectangle(int left, int top, int right, int bottom) {
    if (right <= left || bottom <= top) return;
    // The brush fills the interior, then the pen draws over the outermost row and column on each
    // side.
    fillRect(left, top, right, bottom);
    line(left, top, right - 1, top);
    line(left, bottom - 1, right - 1, bottom - 1);
    line(left, top, left, bottom - 1);
    line(right - 1, top, right - 1, bottom - 1);
}

void FakeCanvas::line(int x1, int y1, int x2, int y2) {
    // Endpoints are inclusive, and a diagonal throws logic_error.
    if (x1 != x2 && y1 != y2) throw std::logic_error("FakeCanvas draws straight lines only");
    for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y)
        for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x) plot(x, y, pen);
}
