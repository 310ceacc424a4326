// The window's glyph cache: a page painted from cached glyphs has exactly
// the pixels of the same page drawn character by character, in every
// character set (double-byte included) and on a high-density screen, cold
// and warm; and the cache stays
// bounded however many colours and characters a host uses.
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "core/Globals.h"
#include "platform/qt/IconvCodePage.h"
#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtGlyphCache.h"
#include "screen/EScreen.h"
#include "screen/EScreenPainter.h"

namespace {

IconvCodePage& codePage() {
    static IconvCodePage cp;
    return cp;
}

// The whole displayed page through the program's painter, on an image of
// a device pixel ratio (2: a high-density screen).
QImage paint(TEScreen& screen, const CanvasFont& font, QtGlyphCache* cache, int ratio = 1) {
    const QFontMetrics m(QtCanvas::qfontFor(font));
    const int w = m.horizontalAdvance(QLatin1Char('W')), h = m.height();
    QImage image(screen.getColumns() * w * ratio, screen.getRows() * h * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(0xFFFF00FF);
    QPainter p(&image);
    QtCanvas canvas(&p, &codePage(), cache);
    canvas.setFont(font);
    TPaintMessage message;
    message.canvas = &canvas;
    message.right = screen.getColumns() * w;
    message.bottom = screen.getRows() * h;
    TScreenCanvasPainter().paint(screen, message);
    return image;
}

struct FontCase {
    const char* name;
    const char* face;  // null: the default screen font
    int charset;
    bool bold;
    int ratio;  // device pixels per pixel
};

class GlyphCacheTest : public ::testing::TestWithParam<FontCase> {};

TEST_P(GlyphCacheTest, CachedGlyphsPaintTheSamePixelsAsDrawnText) {
    TGlobals globals;
    TEScreen screen(globals);
    screen.applyBrightness(100);
    // Every byte from 0x21 up, colour tags every 7 cells, a stretch at half
    // intensity, and the same text again in other colours further down.
    for (int r = 0; r < 12; ++r) {
        screen.halfintensity(r % 3 == 1);
        for (int c = 0; c < 80; ++c) screen.setchar(r, c, static_cast<uint8_t>(0x21 + (r * 80 + c) % 0xDF));
        for (int c = r % 7; c < 80; c += 7) screen.setcolortag(static_cast<uint8_t>(0x0F + r * 19 + c), r, c);
    }
    CanvasFont font;
    if (GetParam().face) font.face = GetParam().face;
    font.charset = GetParam().charset;
    font.bold = GetParam().bold;
    const int ratio = GetParam().ratio;
    const QImage plain = paint(screen, font, nullptr, ratio);
    QtGlyphCache cache;
    const QImage cold = paint(screen, font, &cache, ratio);
    const QImage warm = paint(screen, font, &cache, ratio);
    if (ratio == 1)
        EXPECT_GT(cache.size(), 0u);  // drawn from the cache
    else
        EXPECT_EQ(cache.size(), 0u);  // drawn as text
    EXPECT_TRUE(cold == plain);
    EXPECT_TRUE(warm == plain);
}

INSTANTIATE_TEST_SUITE_P(Fonts, GlyphCacheTest,
                         ::testing::Values(FontCase{"Oem", nullptr, 255, false, 1},
                                           FontCase{"OemBold", nullptr, 255, true, 1},
                                           FontCase{"Ansi", nullptr, 0, false, 1},
                                           FontCase{"ShiftJis", nullptr, 128, false, 1},
                                           // glyphs that reach into the next cell
                                           FontCase{"ProportionalSerif", "DejaVu Serif", 0, true, 1},
                                           FontCase{"HighDensity", nullptr, 255, false, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GlyphCacheBoundTest, ManyColoursKeepTheCacheBoundedAndCorrect) {
    CanvasFont font;
    const QFontMetrics m(QtCanvas::qfontFor(font));
    const int w = m.horizontalAdvance(QLatin1Char('W')), h = m.height();
    std::string text;
    for (int b = 0x21; b <= 0xFF; ++b) text += static_cast<char>(b);
    QImage cached(static_cast<int>(text.size()) * w, h, QImage::Format_RGB32);
    QImage plain = cached;
    QtGlyphCache cache;
    std::size_t largest = 0;
    for (uint32_t colour = 1; colour <= 60; ++colour) {
        for (auto* image : {&cached, &plain}) {
            QPainter p(image);
            QtCanvas canvas(&p, &codePage(), image == &cached ? &cache : nullptr);
            canvas.setFont(font);
            canvas.setBrushColor(0);
            canvas.setFontColor(colour * 0x050403);
            canvas.textOut(0, 0, text);
        }
        largest = std::max(largest, cache.size());
        EXPECT_TRUE(cached == plain) << "colour " << colour;
    }
    // 60 colours of 223 characters, each also on its background, would be
    // 26,760 images; a run adds at most two of each of its characters.
    EXPECT_LE(largest, QtGlyphCache::MaxGlyphs + 2 * text.size());
    EXPECT_GT(largest, QtGlyphCache::MaxGlyphs);
    EXPECT_LT(cache.size(), largest);  // it started again
}

}  // namespace
