// The cost of replaying a host macro: a macro of 1 MB of 4-byte
// repeat commands (each 255 cells), defined once, then replayed by a
// 4-byte exemacro over and over. Reports the time per replay and per cell.
// Instructions of one replay: valgrind --tool=callgrind
// --toggle-collect='TDIVuze::processMacroCmds*' build/bench/bench_macro_replay
// --benchmark_filter='BM_MacroReplay/commands:250000/vertical:0' --benchmark_min_time=0
#include <benchmark/benchmark.h>

#include <string>

#include "NullLink.h"
#include "core/Globals.h"
#include "core/HostLink.h"
#include "macros/Macros.h"
#include "protocol/DIVuze.h"

namespace {

constexpr int L = 0xFC;

// definenamedmacro "m", n repeat commands (horizontal only, or
// alternately horizontal and vertical: a vertical repeat past the last row
// scrolls the page), endmacro.
std::string definition(int commands, bool vertical) {
    std::string s = {static_cast<char>(L), 0x3E, 'm', 0};
    for (int i = 0; i < commands; ++i) {
        s += {static_cast<char>(L), static_cast<char>(vertical && i % 2 ? 0x32 : 0x31),
              static_cast<char>('a' + i % 26), static_cast<char>(255)};
        if (i % 64 == 63) s += {static_cast<char>(L), 0x21, 1, 1};  // back to the top left
    }
    s += {static_cast<char>(L), 0x3F};
    return s;
}

void BM_MacroReplay(benchmark::State& state) {
    // Just under the largest macro the table keeps (1 MB).
    const int commands = static_cast<int>(state.range(0));
    NullLink link;
    TGlobals globals;
    globals.connection = &link;
    TDIVuze engine(TDIVuzePorts{}, globals);
    engine.setConnection(&link);
    const std::string def = definition(commands, state.range(1) != 0);
    engine.dataAvailable(reinterpret_cast<const uint8_t*>(def.data()), static_cast<int>(def.size()));
    const std::string exe = {static_cast<char>(L), 0x3C, 'm', 0};
    const TMacro* macro = engine.macros().macroAt(0);
    if (!macro) {
        state.SkipWithError("no macro");
        return;
    }
    for (auto _ : state)
        engine.dataAvailable(reinterpret_cast<const uint8_t*>(exe.data()), static_cast<int>(exe.size()));
    state.counters["macro_bytes"] = static_cast<double>(macro->length());
    state.counters["cells/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * commands * 255.0,
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MacroReplay)
    ->Args({1000, 0})
    ->Args({250000, 0})
    ->Args({250000, 1})
    ->ArgNames({"commands", "vertical"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
