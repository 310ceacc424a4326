// FakeCanvas: a Canvas that records its text-outs and colour changes and
// rasterises fills, rectangles, lines and pixels into its own pixel grid
// (text-outs fill their cells with the brush colour and draw no glyphs).
// Cells are cellWidth x cellHeight; pixels outside the grid are dropped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Canvas.h"
#include "screen/Painter.h"

class FakeCanvas : public Canvas {
public:
    struct TextOut {
        int x, y;
        std::string text;
        uint32_t fontColor, brushColor;
    };

    FakeCanvas(int width, int height, int cellWidth = 8, int cellHeight = 16);

    void setFont(const CanvasFont& font) override { font_ = font; }
    const CanvasFont& font() const override { return font_; }
    void setBrushColor(uint32_t bgr) override { brush = bgr; }
    void setPenColor(uint32_t bgr) override { pen = bgr; }
    void setFontColor(uint32_t bgr) override {
        fontColor = bgr;
        ++fontColorChanges;
    }
    int textWidth(const std::string& text) override { return cellWidth * static_cast<int>(text.size()); }
    int textHeight(const std::string&) override { return cellHeight; }
    void textOut(int x, int y, const std::string& text) override;
    void fillRect(int left, int top, int right, int bottom) override;
    void rectangle(int left, int top, int right, int bottom) override;
    void line(int x1, int y1, int x2, int y2) override;
    void setPixel(int x, int y, uint32_t bgr) override { plot(x, y, bgr); }

    uint32_t pixel(int x, int y) const;
    void clear(uint32_t bgr);

    const int width, height, cellWidth, cellHeight;
    uint32_t brush = 0, pen = 0, fontColor = 0;
    int fontColorChanges = 0;
    std::vector<TextOut> textOuts;
    // Set to make the next text-out throw.
    bool throwOnTextOut = false;

private:
    void plot(int x, int y, uint32_t bgr);
    CanvasFont font_;
    std::vector<uint32_t> pixels_;
};

// GridPaintSource: a page of cells in memory for painter tests, with the
// colour-in-effect rule of the screen model (back along the row and up the
// rows above; the last row, the status line, only along itself).
class GridPaintSource : public PaintSource {
public:
    GridPaintSource(int rows, int columns, int brightness = 100)
        : rows_(rows), columns_(columns), chars_(rows * columns, 0x20), tags_(rows * columns, 255),
          graphics_(rows * columns, 0x20), half_(rows * columns, 0),
          palette_(TPainter::activePalette(brightness)) {}

    void put(int row, int column, const std::string& text) {
        for (std::size_t i = 0; i < text.size(); ++i)
            chars_[at(row, column + static_cast<int>(i))] = static_cast<uint8_t>(text[i]);
    }
    void tag(int row, int column, uint8_t tag) { tags_[at(row, column)] = tag; }
    void graphic(int row, int column, uint8_t code) { graphics_[at(row, column)] = code; }
    void half(int row, int column, bool on = true) { half_[at(row, column)] = on ? 1 : 0; }

    int rows() const override { return rows_; }
    int columns() const override { return columns_; }
    uint8_t charAt(int r, int c) const override { return chars_[at(r, c)]; }
    uint8_t tagAt(int r, int c) const override { return tags_[at(r, c)]; }
    uint8_t graphicAt(int r, int c) const override { return graphics_[at(r, c)]; }
    bool halfAt(int r, int c) const override { return half_[at(r, c)] != 0; }
    uint8_t colourInEffect(int r, int c) const override {
        int stopRow = r == rows_ - 1 ? r : 0;
        for (int row = r; row >= stopRow; --row)
            for (int col = row == r ? c : columns_ - 1; col >= 0; --col)
                if (tags_[at(row, col)] != 255) return tags_[at(row, col)];
        return 0x0A;
    }
    const Palette& palette() const override { return palette_; }

private:
    int at(int r, int c) const { return r * columns_ + c; }
    int rows_, columns_;
    std::vector<uint8_t> chars_, tags_, graphics_, half_;
    Palette palette_;
};
