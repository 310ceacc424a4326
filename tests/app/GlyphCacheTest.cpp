// The window's glyph cache: a page painted from cached glyphs has exactly
// the pixels of the same page drawn character by character, in every
// character set (real Japanese glyphs of a fallback font included), with
// glyphs that overhang their cells or have smoothed edges, and on a
// high-density screen, cold and warm; and the cache stays within its byte
// budget however many colours and characters a host uses. The fonts are
// those of tests/fonts (the test program's private fontconfig).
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
// a device pixel ratio (2: a high-density screen), in the Qt font the
// screen font gives (or the one given).
QImage paint(TEScreen& screen, const CanvasFont& font, QtGlyphCache* cache, int ratio = 1,
             const QFont* qfont = nullptr) {
    const QFont f = qfont ? *qfont : QtCanvas::qfontFor(font);
    const QFontMetrics m(f);
    const int w = m.horizontalAdvance(QLatin1Char('W')), h = m.height();
    QImage image(screen.getColumns() * w * ratio, screen.getRows() * h * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(0xFFFF00FF);
    QPainter p(&image);
    QtCanvas canvas(&p, &codePage(), cache);
    canvas.setFont(font, f);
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
    int ratio;            // device pixels per pixel
    bool smooth = false;  // the Qt font asks for smoothed edges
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
    QFont qfont = QtCanvas::qfontFor(font);
    if (GetParam().smooth) qfont.setStyleStrategy(QFont::PreferAntialias);
    const QImage plain = paint(screen, font, nullptr, ratio, &qfont);
    QtGlyphCache cache;
    const QImage cold = paint(screen, font, &cache, ratio, &qfont);
    const QImage warm = paint(screen, font, &cache, ratio, &qfont);
    if (ratio == 1 && !GetParam().smooth)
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
                                           FontCase{"ShiftJisBold", nullptr, 128, true, 1},
                                           // glyphs that reach into the next cell
                                           FontCase{"ProportionalSerif", "DejaVu Serif", 0, true, 1},
                                           // glyphs with smoothed edges: drawn as text
                                           FontCase{"Smooth", nullptr, 255, false, 1, true},
                                           FontCase{"SmoothShiftJis", nullptr, 128, false, 1, true},
                                           FontCase{"HighDensity", nullptr, 255, false, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// Japanese text of a Shift-JIS screen through the window's painter: the
// glyphs are the CJK font's (two cells wide, not replacement boxes), and
// the cache paints them exactly, on every background.
TEST(GlyphCacheShiftJisTest, RealJapaneseGlyphsPaintTheSameFromTheCache) {
    TGlobals globals;
    TEScreen screen(globals);
    screen.applyBrightness(100);
    const std::string japanese = "\x93\xfa\x96\x7b\x8c\xea\x95\x5c\x8e\xa6";  // 日本語表示
    const std::string undefined = "\x88\x89";                                 // no character
    for (int r = 0; r < 4; ++r) {
        for (std::size_t i = 0; i < japanese.size(); ++i)
            screen.setchar(r, 1 + static_cast<int>(i), static_cast<uint8_t>(japanese[i]));
        screen.setchar(r, 12, 0x88);
        screen.setchar(r, 13, 0x89);
        screen.setchar(r, 14, 0x93);  // 日 again, after the undefined pair
        screen.setchar(r, 15, 0xfa);
        screen.setcolortag(static_cast<uint8_t>(0x1E + 0x11 * r), r, 0);
    }
    CanvasFont font;
    font.charset = 128;
    const QImage plain = paint(screen, font, nullptr);
    QtGlyphCache cache;
    const QImage cold = paint(screen, font, &cache);
    const QImage warm = paint(screen, font, &cache);
    EXPECT_TRUE(cold == plain);
    EXPECT_TRUE(warm == plain);

    // 語 is a real glyph: it reaches into its second cell, unlike the
    // replacement character the undefined pair shows, and is drawn from the
    // cache.
    QtGlyphCache::Set& set = cache.glyphs(cache.fontId(QtCanvas::qfontFor(font)),
                                          QtCanvas::qcolor(0x00FFFF).rgb(), 932, 0, QSize(1, 1));
    const QFontMetrics m(QtCanvas::qfontFor(font));
    const int w = m.horizontalAdvance(QLatin1Char('W'));
    const QtGlyphCache::Glyph* go = set.find(0x8cea);
    const QtGlyphCache::Glyph* none = set.find(0x8889);
    ASSERT_NE(go, nullptr);
    ASSERT_NE(none, nullptr);
    EXPECT_FALSE(go->direct);
    EXPECT_GT(go->offset.x() + go->image.width(), w + 2);
    EXPECT_LE(none->offset.x() + none->image.width(), w + 1);
    EXPECT_NE(go->image, none->image);
}

// A glyph that must be drawn as text (smoothed edges) stays so, and pixels
// around it are kept: the cell after it is blended, not copied over it.
TEST(GlyphCacheSmoothTest, SmoothGlyphsAreDrawnAsTextAndKeepTheirNeighbours) {
    CanvasFont font;
    QFont smooth = QtCanvas::qfontFor(font);
    smooth.setStyleStrategy(QFont::PreferAntialias);
    smooth.setItalic(true);  // leans into the next cell
    const QFontMetrics m(smooth);
    const int w = m.horizontalAdvance(QLatin1Char('W')), h = m.height();
    QtGlyphCache cache;
    auto paintWith = [&](QtGlyphCache* glyphs) {
        QImage image(20 * w, h, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter p(&image);
        QtCanvas canvas(&p, &codePage(), glyphs);
        canvas.setFont(font, smooth);
        canvas.setBrushColor(0x800000);
        canvas.setFontColor(0x00FFFF);
        canvas.textOut(0, 0, "fWfMf/A_W");
        return image;
    };
    const QImage plain = paintWith(nullptr);
    EXPECT_TRUE(paintWith(&cache) == plain);  // cold
    EXPECT_TRUE(paintWith(&cache) == plain);  // warm
    QtGlyphCache::Set& set = cache.glyphs(cache.fontId(smooth), QtCanvas::qcolor(0x00FFFF).rgb(), 437, 0,
                                          QSize(1, 1));
    ASSERT_NE(set.find('W'), nullptr);
    EXPECT_TRUE(set.find('W')->direct);
    EXPECT_TRUE(set.find('W')->image.isNull());
}

TEST(GlyphCacheBoundTest, ManyColoursKeepTheCacheWithinItsBudgetAndCorrect) {
    CanvasFont font;
    const QFontMetrics m(QtCanvas::qfontFor(font));
    const int w = m.horizontalAdvance(QLatin1Char('W')), h = m.height();
    std::string text;
    for (int b = 0x21; b <= 0xFF; ++b) text += static_cast<char>(b);
    QImage cached(static_cast<int>(text.size()) * w, h, QImage::Format_RGB32);
    QImage plain = cached;
    auto paintIn = [&](QtGlyphCache& cache, uint32_t colour) {
        for (auto* image : {&cached, &plain}) {
            QPainter p(image);
            QtCanvas canvas(&p, &codePage(), image == &cached ? &cache : nullptr);
            canvas.setFont(font);
            canvas.setBrushColor(0);
            canvas.setFontColor(colour * 0x050403);
            canvas.textOut(0, 0, text);
        }
    };
    // A budget of four colours.
    std::size_t oneColour = 0;
    {
        QtGlyphCache probe;
        paintIn(probe, 1);
        oneColour = probe.bytes();
    }
    const std::size_t budget = 4 * oneColour;
    QtGlyphCache cache(budget);
    std::size_t largest = 0;
    for (uint32_t colour = 1; colour <= 60; ++colour) {
        paintIn(cache, colour);
        largest = std::max(largest, cache.bytes());
        EXPECT_TRUE(cached == plain) << "colour " << colour;
    }
    // 60 colours of 223 characters, each also on its background, would be
    // 15 times the budget; the cache holds its budget and at most the one
    // set a run fills beyond it.
    EXPECT_LE(largest, budget + oneColour);
    EXPECT_GE(largest, budget);
    // The colour used last is kept: painting it again renders nothing new;
    // the first colour was dropped and comes back.
    const std::size_t images = cache.size();
    paintIn(cache, 60);
    EXPECT_EQ(cache.size(), images);
    paintIn(cache, 1);
    EXPECT_GT(cache.size(), images);
    EXPECT_TRUE(cached == plain);
}

// A budget smaller than one colour of one font: the set in use starts again
// and painting stays exact.
TEST(GlyphCacheBoundTest, ASetLargerThanTheBudgetStartsAgain) {
    CanvasFont font;
    const QFontMetrics m(QtCanvas::qfontFor(font));
    const int w = m.horizontalAdvance(QLatin1Char('W')), h = m.height();
    std::string text;
    for (int b = 0x21; b <= 0xFF; ++b) text += static_cast<char>(b);
    QImage cached(static_cast<int>(text.size()) * w, h, QImage::Format_RGB32), plain = cached;
    QtGlyphCache cache(4096);
    for (int round = 0; round < 3; ++round) {
        for (auto* image : {&cached, &plain}) {
            QPainter p(image);
            QtCanvas canvas(&p, &codePage(), image == &cached ? &cache : nullptr);
            canvas.setFont(font);
            canvas.textOut(0, 0, text);
        }
        EXPECT_TRUE(cached == plain) << "round " << round;
        EXPECT_GT(cache.bytes(), 4096u);  // what the run added, until the next run
    }
    // Another font: the full set goes, the new one holds what its run drew
    // ("a" and "b", each also on its background).
    CanvasFont other = font;
    other.bold = true;
    QImage small(4 * w, h, QImage::Format_RGB32);
    QPainter p(&small);
    QtCanvas canvas(&p, &codePage(), &cache);
    canvas.setFont(other);
    canvas.textOut(0, 0, "ab");
    EXPECT_EQ(cache.size(), 4u);
}

}  // namespace
