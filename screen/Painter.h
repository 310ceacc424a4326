// TPainter: draws the displayed page of a screen model on a Canvas. Colour
// tags become foreground and background colours through the active
// palette; text is drawn in runs of cells that share colour and intensity,
// one text-out per run; the line-drawing graphics 0xB0 to 0xDF are drawn
// with strokes, so frames join whatever the font. Knows the screen only
// through PaintSource and the window only through Canvas.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class Canvas;

using Palette = std::array<uint32_t, 16>;

// What the painter reads of the displayed page. Rows and columns are
// 0-based; the last row is the user status line, whose colours never run
// in from the rows above.
class PaintSource {
public:
    virtual ~PaintSource() = default;
    virtual int rows() const = 0;
    virtual int columns() const = 0;
    virtual uint8_t charAt(int row, int column) const = 0;
    virtual uint8_t tagAt(int row, int column) const = 0;      // 255: no tag
    virtual uint8_t graphicAt(int row, int column) const = 0;  // 0x20: none
    virtual bool halfAt(int row, int column) const = 0;
    // The colour tag in effect at the cell (its own tag, or the nearest one
    // before it; 0x0A when there is none).
    virtual uint8_t colourInEffect(int row, int column) const = 0;
    virtual const Palette& palette() const = 0;
};

// One stretch of a row to draw: a text run (graphic 0x20) drawn with one
// text-out, or a single graphic cell. colour is the tag in effect at its
// first cell, as stored (0 is taken as 0x0A after half intensity).
struct PaintRun {
    int row = 0;
    int column = 0;
    int length = 0;
    uint8_t colour = 0x0A;
    bool half = false;
    uint8_t graphic = 0x20;
    const uint8_t* text = nullptr;  // length bytes
};

class TPainter {
public:
    static const Palette basePalette;
    // Brightness b (100 = full) applied to colours 10 to 14: below 100,
    // each channel above 0x80 is reduced by (100 - b) mod 256.
    static Palette activePalette(int brightness);

    // Trace output: wants(level) says whether a message of that level is
    // written; trace writes one line.
    struct Trace {
        std::function<bool(int)> wants;
        std::function<void(int, const std::string&)> write;
    };

    TPainter() = default;
    explicit TPainter(Trace trace) : trace_(std::move(trace)) {}

    // Paints the rows that the update rectangle (pixels, bottom exclusive)
    // touches, whole rows at a time. Never throws: an exception inside is
    // traced at level 2 and painting ends.
    void paint(Canvas& canvas, const PaintSource& source, int updateTop, int updateBottom);

    // Drawing run by run, for callers that walk the page themselves:
    // begin with the canvas, palette and cell size, then one drawRun per
    // run in row order. Colours are set only when a run's colour or
    // half-intensity flag differs from the last. Both never throw.
    void begin(Canvas& canvas, const Palette& palette, int cellWidth, int cellHeight);
    void drawRun(const PaintRun& run);
    // Traces an exception raised while painting and ends the paint.
    void failed();

    // Sets the canvas colours for a tag, with half intensity applied.
    void setColors(Canvas& canvas, const Palette& palette, uint8_t tag, bool half);
    // Draws one graphic in the current colours in the cell rectangle
    // (right and bottom exclusive).
    void drawGlyph(Canvas& canvas, int left, int top, int right, int bottom, uint8_t code);

    // The tag that setColors paints for a tag and half-intensity flag.
    static uint8_t effectiveTag(uint8_t tag, bool half);

    uint32_t foreground() const { return foreground_; }
    uint32_t background() const { return background_; }

private:
    bool wants(int level) const { return trace_.wants && trace_.write && trace_.wants(level); }
    void trace(int level, const std::string& text) const {
        if (wants(level)) trace_.write(level, text);
    }
    void paintRows(const PaintSource& source, int firstRow, int lastRow);
    void drawRunUnguarded(const PaintRun& run);

    Trace trace_;
    Canvas* canvas_ = nullptr;
    const Palette* palette_ = nullptr;
    int w_ = 8, h_ = 16;
    bool haveColours_ = false;
    uint8_t lastColour_ = 0;
    bool lastHalf_ = false;
    uint32_t foreground_ = 0;
    uint32_t background_ = 0;
};
