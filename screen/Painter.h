// TPainter: draws the displayed page of a screen model on a Canvas. Colour
// tags become foreground and background colours through the active
// palette; text is drawn in runs of cells that share colour and intensity,
// one text-out per run; the line-drawing graphics 0xB0 to 0xDF are drawn
// with strokes, so frames join whatever the font. The page walk is the
// screen's own (TEScreen::walkRows, driven by TScreenCanvasPainter); the
// painter draws the runs it is handed and knows the window only through
// Canvas.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class Canvas;
struct TCellRun;

using Palette = std::array<uint32_t, 16>;

class TPainter {
public:
    // The screen's 16 base colours (TEScreen::basePalette).
    static const Palette& basePalette;

    // Trace output: wants(level) says whether a message of that level is
    // written; trace writes one line.
    struct Trace {
        std::function<bool(int)> wants;
        std::function<void(int, const std::string&)> write;
    };

    TPainter() = default;
    explicit TPainter(Trace trace) : trace_(std::move(trace)) {}

    // Drawing run by run: begin with the canvas, palette and cell size,
    // then one drawRun per run of TEScreen::walkRows, in row order.
    // Colours are set only when a run's colour or half-intensity flag
    // differs from the last. Neither throws: an exception inside is traced
    // at level 2 and painting ends.
    void begin(Canvas& canvas, const Palette& palette, int cellWidth, int cellHeight);
    void drawRun(const TCellRun& run);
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
    void drawRunUnguarded(const TCellRun& run);

    Trace trace_;
    Canvas* canvas_ = nullptr;
    const Palette* palette_ = nullptr;
    int w_ = 8, h_ = 16;
    bool haveColours_ = false;
    uint8_t lastColour_ = 0;
    uint8_t lastHalf_ = 0;
    uint32_t foreground_ = 0;
    uint32_t background_ = 0;
};
