// Canvas: the drawing surface the painter draws the terminal on. Colours
// are 0x00BBGGRR values (blue in the high byte); text is bytes in the code
// page of the font's character set, converted by the implementation. All
// rectangles are left/top inclusive and right/bottom exclusive; lines
// include both end points. Below the toolkit line the painter knows only
// this interface.
#pragma once

#include <cstdint>
#include <string>

struct CanvasFont {
    std::string face = "Lucida Console";
    int pointSize = 12;
    bool bold = false;
    int charset = 255;          // 255 OEM, 0 ANSI, 1 default, 128 Shift-JIS, ...
    uint32_t color = 0x00FFFF;  // BGR: yellow
};

class Canvas {
public:
    virtual ~Canvas() = default;

    virtual void setFont(const CanvasFont& font) = 0;
    virtual const CanvasFont& font() const = 0;

    virtual void setBrushColor(uint32_t bgr) = 0;
    virtual void setPenColor(uint32_t bgr) = 0;
    virtual void setFontColor(uint32_t bgr) = 0;

    // Width and height of a text in the current font, in pixels.
    virtual int textWidth(const std::string& text) = 0;
    virtual int textHeight(const std::string& text) = 0;

    // Draws the text with its top-left corner at (x, y), each character in
    // a cell of the "W" width, the cells filled with the brush colour first.
    virtual void textOut(int x, int y, const std::string& text) = 0;
    // Fills with the brush colour.
    virtual void fillRect(int left, int top, int right, int bottom) = 0;
    // Outline in the pen colour, inside filled with the brush colour.
    virtual void rectangle(int left, int top, int right, int bottom) = 0;
    // A solid one-pixel line in the pen colour.
    virtual void line(int x1, int y1, int x2, int y2) = 0;
    virtual void setPixel(int x, int y, uint32_t bgr) = 0;
};
