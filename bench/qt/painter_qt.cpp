// Painting a 45 x 132 page through the program's painter onto a QImage with
// a real QPainter (QtCanvas), in the screen font the window uses by
// default, or the face given with --font=FACE (as the window would choose
// it: a face that is not installed gives way to the fallback face). The
// page has text in every cell, a colour tag every 6 cells and
// frames of line-drawing graphics (an outer double frame, inner single
// frames and rules), as host forms have. Figures: a full repaint (every
// row), one invalidated row, and the full page again with the glyph cache
// of the window switched off.
//
//   bench_painter_qt [--font=FACE] [--bold] [benchmark options]
#include <benchmark/benchmark.h>

#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "core/Globals.h"
#include "platform/qt/IconvCodePage.h"
#include "platform/qt/QtCanvas.h"
#include "platform/qt/QtGlyphCache.h"
#include "screen/EScreen.h"
#include "screen/EScreenPainter.h"

namespace {

constexpr int Rows = 45, Columns = 132;

// The screen font: the window's default, or the face of --font.
CanvasFont& screenFont() {
    static CanvasFont font;
    return font;
}

// A form page: text everywhere, a tag every 6 cells, frames.
void fillForm(TEScreen& screen) {
    screen.setSize(Rows, Columns);
    for (int r = 0; r < Rows - 1; ++r) {
        for (int c = 0; c < Columns; ++c) screen.setchar(r, c, static_cast<uint8_t>('A' + (r * 7 + c) % 58));
        for (int c = 3; c < Columns; c += 6)
            screen.setcolortag(static_cast<uint8_t>(0x01 + (r * 5 + c) % 0x7E), r, c);
    }
    const int bottom = Rows - 2;
    for (int c = 1; c < Columns - 1; ++c) {
        screen.setgraphic(0xCD, 0, c);
        screen.setgraphic(0xCD, bottom, c);
    }
    for (int r = 1; r < bottom; ++r) {
        screen.setgraphic(0xBA, r, 0);
        screen.setgraphic(0xBA, r, Columns - 1);
    }
    screen.setgraphic(0xC9, 0, 0);
    screen.setgraphic(0xBB, 0, Columns - 1);
    screen.setgraphic(0xC8, bottom, 0);
    screen.setgraphic(0xBC, bottom, Columns - 1);
    // Inner single frames: rules every 11 rows, dividers every 33 columns.
    for (int r = 11; r < bottom; r += 11)
        for (int c = 1; c < Columns - 1; ++c) screen.setgraphic(0xC4, r, c);
    for (int c = 33; c < Columns - 1; c += 33)
        for (int r = 1; r < bottom; ++r) screen.setgraphic(r % 11 == 0 ? 0xC5 : 0xB3, r, c);
    const char* status = "F1 Help  F2 Save  F3 Exit";
    for (int c = 0; status[c]; ++c) screen.setchar(Rows - 1, c, static_cast<uint8_t>(status[c]));
}

struct Page {
    TGlobals globals;
    TEScreen screen{globals};
    IconvCodePage codePage;
    CanvasFont font = screenFont();
    QFont qfont = QtCanvas::qfontFor(font);  // as the window keeps it
    int w = 0, h = 0;
    QImage image;

    Page() {
        screen.applyBrightness(100);
        fillForm(screen);
        QFontMetrics m(qfont);
        w = m.horizontalAdvance(QLatin1Char('W'));
        h = m.height();
        image = QImage(Columns * w, Rows * h, QImage::Format_RGB32);
        image.fill(Qt::black);
    }
};

Page& page() {
    static Page p;
    return p;
}

// Paints rows first .. last as a paint event of the window would, on a
// fresh painter and canvas each time.
void paintRows(benchmark::State& state, int first, int last, bool glyphCache) {
    Page& p = page();
    QtGlyphCache cache;
    TScreenCanvasPainter painter;
    for (auto _ : state) {
        QPainter qp(&p.image);
        QtCanvas canvas(&qp, &p.codePage, glyphCache ? &cache : nullptr);
        canvas.setFont(p.font, p.qfont);
        TPaintMessage message;
        message.canvas = &canvas;
        message.left = 0;
        message.top = first * p.h;
        message.right = Columns * p.w;
        message.bottom = (last + 1) * p.h;
        painter.paint(p.screen, message);
        qp.end();
        benchmark::DoNotOptimize(p.image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * (last - first + 1) * Columns);
    state.counters["cellW"] = p.w;
    state.counters["cellH"] = p.h;
    if (glyphCache) {
        state.counters["cached"] = static_cast<double>(cache.size());
        state.counters["cacheKB"] = static_cast<double>(cache.bytes()) / 1024;
        // Glyphs that reach out of their cell (blended, not copied) and
        // those drawn as text (no exact image).
        int overhanging = 0, direct = 0;
        QtGlyphCache probe;
        QtGlyphCache::Set& set = probe.glyphs(probe.fontId(p.qfont), qRgb(255, 255, 255), 437,
                                              QFontMetrics(p.qfont).ascent(), QSize(p.w, p.h));
        for (int code = 0x21; code < 0x7F; ++code) {
            const QtGlyphCache::Glyph& glyph = set.add(static_cast<uint16_t>(code), QString(QChar(code)));
            overhanging += !glyph.direct && !glyph.image.isNull() && !glyph.inCell;
            direct += glyph.direct;
        }
        state.counters["overhang"] = overhanging;
        state.counters["direct"] = direct;
    }
}

void BM_QtPaintFullPage45x132(benchmark::State& state) { paintRows(state, 0, Rows - 1, true); }
BENCHMARK(BM_QtPaintFullPage45x132)->Unit(benchmark::kMillisecond);

void BM_QtPaintOneRow45x132(benchmark::State& state) { paintRows(state, 20, 20, true); }
BENCHMARK(BM_QtPaintOneRow45x132)->Unit(benchmark::kMicrosecond);

void BM_QtPaintFullPageNoGlyphCache45x132(benchmark::State& state) { paintRows(state, 0, Rows - 1, false); }
BENCHMARK(BM_QtPaintFullPageNoGlyphCache45x132)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    for (int i = 1; i < argc;) {
        const std::string arg = argv[i];
        if (arg.rfind("--font=", 0) == 0)
            screenFont().face = arg.substr(7);
        else if (arg == "--bold")
            screenFont().bold = true;
        else {
            ++i;
            continue;
        }
        for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
        --argc;
    }
    QFontInfo info(QtCanvas::qfontFor(screenFont()));
    benchmark::AddCustomContext("screen font",
                                info.family().toStdString() + " " + std::to_string(info.pointSize()) + " pt");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
