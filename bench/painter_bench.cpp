// Painting cost per full 25 x 80 page, as the window paints it: a TEScreen
// drawn by TScreenCanvasPainter (the screen's row walk and the painter's
// runs) on the rasterising fake canvas. Three pages: plain text (one run
// per row), a colour tag every 8 cells, and a page of frames (every cell a
// line-drawing graphic).
#include <benchmark/benchmark.h>

#include <functional>

#include "core/Globals.h"
#include "fakes/FakeCanvas.h"
#include "screen/EScreen.h"
#include "screen/EScreenPainter.h"

namespace {

constexpr int Rows = 25, Columns = 80, W = 8, H = 16;

void paintPage(benchmark::State& state, const std::function<void(TEScreen&)>& fill) {
    TGlobals globals;
    TEScreen screen(globals);
    screen.applyBrightness(100);  // whatever the configuration says
    fill(screen);
    FakeCanvas canvas(Columns * W, Rows * H, W, H);
    TPaintMessage message;
    message.canvas = &canvas;
    message.right = Columns * W;
    message.bottom = Rows * H - 1;
    TScreenCanvasPainter painter;
    for (auto _ : state) {
        canvas.textOuts.clear();
        painter.paint(screen, message);
        benchmark::DoNotOptimize(canvas.pixel(0, 0));
    }
    state.SetItemsProcessed(state.iterations() * Rows * Columns);
    state.counters["textOuts"] = static_cast<double>(canvas.textOuts.size());
}

void BM_PaintPlainText(benchmark::State& state) {
    paintPage(state, [](TEScreen& screen) {
        for (int r = 0; r < Rows; ++r)
            for (int c = 0; c < Columns; ++c) screen.setchar(r, c, 'x');
    });
}
BENCHMARK(BM_PaintPlainText);

void BM_PaintTagEvery8Cells(benchmark::State& state) {
    paintPage(state, [](TEScreen& screen) {
        for (int r = 0; r < Rows; ++r) {
            for (int c = 0; c < Columns; ++c) screen.setchar(r, c, 'x');
            for (int c = 0; c < Columns; c += 8)
                screen.setcolortag(static_cast<uint8_t>(0x10 + (r + c) % 0x6F), r, c);
        }
    });
}
BENCHMARK(BM_PaintTagEvery8Cells);

void BM_PaintAllGraphics(benchmark::State& state) {
    paintPage(state, [](TEScreen& screen) {
        for (int r = 0; r < Rows; ++r)
            for (int c = 0; c < Columns; ++c)
                screen.setgraphic(static_cast<uint8_t>(0xB3 + (r * Columns + c) % 40), r, c);
    });
}
BENCHMARK(BM_PaintAllGraphics);

}  // namespace
