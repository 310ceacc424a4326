// Painter cost per full 25 x 80 page, drawn on the rasterising fake canvas:
// plain text (one run per row), a colour change every 8 cells, and a page
// of frames (every cell a line-drawing graphic).
#include <benchmark/benchmark.h>

#include "fakes/FakeCanvas.h"
#include "screen/Painter.h"

namespace {

constexpr int Rows = 25, Columns = 80, W = 8, H = 16;

void paintPage(benchmark::State& state, GridPaintSource& page) {
    FakeCanvas canvas(Columns * W, Rows * H, W, H);
    TPainter painter;
    for (auto _ : state) {
        canvas.textOuts.clear();
        painter.paint(canvas, page, 0, Rows * H);
        benchmark::DoNotOptimize(canvas.pixel(0, 0));
    }
    state.SetItemsProcessed(state.iterations() * Rows * Columns);
    state.counters["textOuts"] = static_cast<double>(canvas.textOuts.size());
}

void BM_PaintPlainText(benchmark::State& state) {
    GridPaintSource page(Rows, Columns);
    for (int r = 0; r < Rows; ++r) page.put(r, 0, std::string(Columns, 'x'));
    paintPage(state, page);
}
BENCHMARK(BM_PaintPlainText);

void BM_PaintTagEvery8Cells(benchmark::State& state) {
    GridPaintSource page(Rows, Columns);
    for (int r = 0; r < Rows; ++r) {
        page.put(r, 0, std::string(Columns, 'x'));
        for (int c = 0; c < Columns; c += 8) page.tag(r, c, static_cast<uint8_t>(0x10 + (r + c) % 0x6F));
    }
    paintPage(state, page);
}
BENCHMARK(BM_PaintTagEvery8Cells);

void BM_PaintAllGraphics(benchmark::State& state) {
    GridPaintSource page(Rows, Columns);
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Columns; ++c) page.graphic(r, c, static_cast<uint8_t>(0xB3 + (r * Columns + c) % 40));
    paintPage(state, page);
}
BENCHMARK(BM_PaintAllGraphics);

}  // namespace
