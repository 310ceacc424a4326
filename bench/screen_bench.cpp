// Screen model figures: writing cells with setchar, and walking a whole
// page with the colour in effect resolved at every cell, as the painter
// does. time_per_cell is in seconds with an SI prefix: "6.4n" is 6.4 ns
// per cell.
#include <benchmark/benchmark.h>

#include <random>

#include "core/Globals.h"
#include "platform/WindowSurface.h"
#include "screen/EScreen.h"

namespace {

// A window that takes the model's requests and does nothing with them, so
// the figures are the model's own.
class QuietSurface : public WindowSurface {
public:
    void invalidateRect(int, int, int, int) override { ++invalidations; }
    TClientSize clientSize() const override { return {1056, 720}; }
    TCellSize textExtentW() const override { return {8, 16}; }
    void createCaret(int, int) override {}
    void destroyCaret() override {}
    void showCaret() override {}
    void hideCaret() override {}
    void setCaretPos(int, int) override {}
    long invalidations = 0;
};

struct Bench {
    explicit Bench(int rows, int columns) : screen(globals) {
        screen.setOwnerWindow(&surface);
        screen.setSize(rows, columns);
    }
    // A form-like page: a colour tag every few cells, some graphics and
    // half intensity, text everywhere else.
    void fillFormPage(int tagEvery) {
        std::mt19937 random(7);
        const int rows = screen.getRows(), columns = screen.getColumns();
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                screen.halfintensity(random() % 11 == 0);
                if ((r * columns + c) % tagEvery == 0)
                    screen.setcolortag(static_cast<uint8_t>(0x10 + random() % 0xE0), r, c);
                else if (random() % 17 == 0)
                    screen.setgraphic(0xC4, r, c);
                else
                    screen.setchar(r, c, static_cast<uint8_t>('a' + random() % 26));
            }
        screen.halfintensity(0);
    }
    TGlobals globals;
    QuietSurface surface;
    TEScreen screen;
};

void setCellCounters(benchmark::State& state, int64_t cellsPerIteration) {
    const double cells = static_cast<double>(cellsPerIteration) * static_cast<double>(state.iterations());
    state.SetItemsProcessed(static_cast<int64_t>(cells));
    state.counters["time_per_cell"] = benchmark::Counter(
        cells, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// setchar over every cell of a page of plain text (no tags underneath).
void BM_setchar(benchmark::State& state) {
    Bench b(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const int rows = b.screen.getRows(), columns = b.screen.getColumns();
    uint8_t ch = 'a';
    for (auto _ : state) {
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) b.screen.setchar(r, c, ch);
        ch = ch == 'z' ? 'a' : static_cast<uint8_t>(ch + 1);
        benchmark::ClobberMemory();
    }
    setCellCounters(state, int64_t{rows} * columns);
}

// setchar over a page where every eighth cell holds a tag: each of those
// writes removes the tag and repaints up to the next one.
void BM_setcharOverTags(benchmark::State& state) {
    Bench b(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const int rows = b.screen.getRows(), columns = b.screen.getColumns();
    for (auto _ : state) {
        state.PauseTiming();
        b.fillFormPage(8);
        state.ResumeTiming();
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) b.screen.setchar(r, c, 'x');
        benchmark::ClobberMemory();
    }
    setCellCounters(state, int64_t{rows} * columns);
}

// The painter's walk of the whole page: runs with their colour in effect.
void BM_colourWalk(benchmark::State& state) {
    Bench b(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    b.fillFormPage(static_cast<int>(state.range(2)));
    const int rows = b.screen.getRows(), columns = b.screen.getColumns();
    for (auto _ : state) {
        unsigned sum = 0;
        b.screen.walkRows(0, 0, rows - 1, [&](const TCellRun& run) {
            sum += run.colour * static_cast<unsigned>(run.length) + run.half;
        });
        benchmark::DoNotOptimize(sum);
    }
    setCellCounters(state, int64_t{rows} * columns);
}

// For comparison: the colour in effect asked for cell by cell, each a
// backward search (what a painter without the walk would do).
void BM_colourPerCellLookup(benchmark::State& state) {
    Bench b(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    b.fillFormPage(static_cast<int>(state.range(2)));
    const int rows = b.screen.getRows(), columns = b.screen.getColumns();
    for (auto _ : state) {
        unsigned sum = 0;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) sum += b.screen.colortagAt(0, r, c);
        benchmark::DoNotOptimize(sum);
    }
    setCellCounters(state, int64_t{rows} * columns);
}

}  // namespace

BENCHMARK(BM_setchar)->Args({25, 80})->Args({45, 132});
BENCHMARK(BM_setcharOverTags)->Args({25, 80})->Args({45, 132});
// Third argument: a tag every N cells (2000 at 25 x 80 = one tag a page).
BENCHMARK(BM_colourWalk)->Args({25, 80, 8})->Args({45, 132, 8})->Args({45, 132, 5940});
BENCHMARK(BM_colourPerCellLookup)->Args({25, 80, 8})->Args({45, 132, 8})->Args({45, 132, 5940});
