#include "screen/EScreenPainter.h"

#include <exception>

#include "core/Logger.h"
#include "platform/Canvas.h"
#include "screen/EScreen.h"

namespace {

// The displayed page of a Zizede screen as the painter reads it.
class EScreenSource : public PaintSource {
public:
    explicit EScreenSource(const TEScreen& s) : s_(s), page_(s.getDisplayedPage()) {}
    int rows() const override { return s_.getRows(); }
    int columns() const override { return s_.getColumns(); }
    uint8_t charAt(int r, int c) const override { return s_.charAt(page_, r, c); }
    uint8_t tagAt(int r, int c) const override { return s_.tagAt(page_, r, c); }
    uint8_t graphicAt(int r, int c) const override { return s_.graphicAt(page_, r, c); }
    bool halfAt(int r, int c) const override { return s_.halfAt(page_, r, c) != 0; }
    uint8_t colourInEffect(int r, int c) const override { return s_.colortagAt(page_, r, c); }
    const Palette& palette() const override { return s_.activePalette(); }

private:
    const TEScreen& s_;
    int page_;
};

}  // namespace

void TScreenCanvasPainter::paint(TCustomScreen& screen, const TPaintMessage& message) {
    if (!message.canvas) return;
    Canvas& canvas = *message.canvas;
    TLogger* logger = screen.logger();
    if (auto* zizede = dynamic_cast<TEScreen*>(&screen)) {
        TPainter painter(TPainter::Trace{
            [logger](int level) { return logger && logger->wants(level); },
            [logger](int level, const std::string& text) {
                if (logger) logger->TraceLn(level, text);
            }});
        EScreenSource source(*zizede);
        painter.paint(canvas, source, message.top, message.bottom);
        return;
    }
    try {
        int h = canvas.textHeight("W");
        canvas.setBrushColor(0xFF0000);
        canvas.setFontColor(0x00FFFF);
        canvas.setPenColor(0x00FFFF);
        canvas.fillRect(message.left, message.top, message.right, message.bottom);
        for (int row = 0; row < screen.getRows(); ++row) canvas.textOut(0, row * h, screen.rowText(row));
    } catch (const std::exception&) {
        if (logger) logger->TraceLn(2, "an exception was thrown in paint");
    }
}
