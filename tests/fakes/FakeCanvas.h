// FakeCanvas: a Canvas that records its text-outs and colour changes and
// rasterises fills, rectangles, lines and pixels into its own pixel grid
// (text-outs fill their cells with the brush colour and draw no glyphs).
// Cells are cellWidth x cellHeight; pixels outside the grid are dropped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Canvas.h"

class FakeCanvas : public Canvas {
public:
    struct TextOut {
        int x, y;
        std::string text;
        uint32_t fontColor, brushColor, penColor;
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
