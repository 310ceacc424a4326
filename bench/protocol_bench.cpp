// Throughput of the protocol engines on a typical host screen stream: page
// clear, cursor positioning, colour tags, text, a framed box, a window, line
// graphics and the user status line, fed in 2,048-byte blocks as the
// connection delivers them. Reports bytes and screens per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "NullLink.h"
#include "core/Globals.h"
#include "core/HostLink.h"
#include "protocol/DIVuze.h"
#include "protocol/VT100.h"

namespace {

// Each value is narrowed to one char, so only its low byte is kept, and a 0 goes in as a real
// byte, which appending a C string could not carry.
void put(std::string& s, std::initializer_list<int> bytes) {
    for (int b : bytes) s.push_back(static_cast<char>(b));
}

// One order-entry screen of about 1.5 KB.
std::string typicalScreen(int n) {
    const int L = 0xFC;
    std::string s;
    char text[96];
    put(s, {L, 0x24, 0, 0x1E});              // pageclear
    put(s, {L, 0x21, 1, 1, L, 0x35, 0x4F});  // title bar
    // The text buffer holds 96 bytes; snprintf cuts anything longer, and %03d keeps the screen
    // number three digits wide for n from 0 to 19.
    std::snprintf(text, sizeof text, " ORDER ENTRY            Screen %03d        Operator: SMITH ", n);
    s += text;
    put(s, {L, 0x35, 0x1E});
    put(s, {L, 0x2B, 3, 2, 20, 78, 0x1F, 0x1E, 5});  // framed box with shadow
    // Sixteen item rows, r from 4 to 19, each positioned with the row value r + 1.
    for (int r = 4; r < 20; ++r) {
        put(s, {L, 0x21, r + 1, 4, L, 0x35, 0x1B});
        std::snprintf(text, sizeof text, "Item %02d", r);
        s += text;
        put(s, {L, 0x35, 0x1E});
        std::snprintf(text, sizeof text, "  Widget assembly, part no. %05d   qty %4d", r * 37 + n, r * 3);
        s += text;
        put(s, {L, 0x21, r + 1, 64, L, 0x33, 0x2E, 0x1E});  // colorstring
        // The price is right-aligned in six characters, e.g. r = 4 gives "  5.00".
        std::snprintf(text, sizeof text, "%6.2f", r * 1.25);
        s += text;
        // A zero byte follows the figure, as after the status-line text; push_back adds it because
        // a C string ends at its first zero.
        s.push_back('\0');
    }
    put(s, {L, 0x21, 21, 3, L, 0x59});  // graphicstring
    s.append(74, '\xC4');
    s.push_back('\x14');
    put(s, {L, 0x2C, 8, 20, 14, 60, 0x4E, 5});  // window
    put(s, {L, 0x21, 10, 24});
    s += "Confirm order? (Y/N)";
    put(s, {L, 0x2D, 0});                       // close it
    put(s, {L, 0x39, 1, L, 0x3B, 0x70, 0x0A});  // USL
    s += "F1 Help  F2 Save  F3 Exit  F10 Menu";
    s.push_back('\0');
    return s;
}

// Screens per stream; the screens/s counters multiply iterations by this, so it must match the
// loop in typicalStream.
constexpr int kScreens = 20;

std::string typicalStream() {
    std::string s;
    for (int i = 0; i < kScreens; ++i) s += typicalScreen(i);
    return s;
}

template <typename Engine>
void feed(Engine& engine, const std::string& stream) {
    // The last block is the remainder: a 30,000-byte stream goes in as 14 blocks of 2,048 and one
    // of 1,328.
    for (size_t pos = 0; pos < stream.size(); pos += 2048)
        engine.dataAvailable(reinterpret_cast<const uint8_t*>(stream.data()) + pos,
                             static_cast<int>(std::min<size_t>(2048, stream.size() - pos)));
}

// The stream is built before the timed loop, and the same engine is kept across iterations, so
// each pass starts from the screen the previous one left.
void BM_VXPlusTypicalScreens(benchmark::State& state) {
    const std::string stream = typicalStream();
    NullLink link;
    TGlobals globals;
    globals.connection = &link;
    TDIVuze engine(TDIVuzePorts{}, globals);
    engine.setConnection(&link);
    for (auto _ : state) feed(engine, stream);
    // Bytes per pass times passes lets the library report bytes per second.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stream.size()));
    // kIsRate divides the total screens by the elapsed time, giving screens per second.
    state.counters["screens/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kScreens,
                                                     benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VXPlusTypicalScreens);

// The same stream cut into small blocks, so that many commands are split
// and re-read whole: the cost of the rewind.
void BM_VXPlusSmallBlocks(benchmark::State& state) {
    const std::string stream = typicalStream();
    // The block size comes from the Arg values registered below.
    const size_t block = static_cast<size_t>(state.range(0));
    NullLink link;
    TGlobals globals;
    globals.connection = &link;
    TDIVuze engine(TDIVuzePorts{}, globals);
    engine.setConnection(&link);
    for (auto _ : state)
        for (size_t pos = 0; pos < stream.size(); pos += block)
            engine.dataAvailable(reinterpret_cast<const uint8_t*>(stream.data()) + pos,
                                 static_cast<int>(std::min(block, stream.size() - pos)));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stream.size()));
    state.counters["screens/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kScreens,
                                                     benchmark::Counter::kIsRate);
}
// Registered twice, once with 7-byte and once with 64-byte blocks.
BENCHMARK(BM_VXPlusSmallBlocks)->Arg(7)->Arg(64);

// Unlike the two benchmarks above, the engine gets globals.connection but no setConnection call.
void BM_VXPlusPlainText(benchmark::State& state) {
    std::string stream;
    // 2,000 lines of 56 bytes make 112,000 bytes, fed as 54 full blocks and one of 1,408.
    for (int r = 0; r < 2000; ++r) stream += "The quick brown fox jumps over the lazy dog 0123456789\r\n";
    NullLink link;
    TGlobals globals;
    globals.connection = &link;
    TDIVuze engine(TDIVuzePorts{}, globals);
    for (auto _ : state) feed(engine, stream);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stream.size()));
}
BENCHMARK(BM_VXPlusPlainText);

// The same plain-text stream as above, so the VX+ and VT100 byte rates can be set side by side; no
// screens counter is kept.
void BM_VT100Text(benchmark::State& state) {
    std::string stream;
    for (int r = 0; r < 2000; ++r) stream += "The quick brown fox jumps over the lazy dog 0123456789\r\n";
    TGlobals globals;
    TVT100 engine(globals);
    for (auto _ : state) feed(engine, stream);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stream.size()));
}
BENCHMARK(BM_VT100Text);

}  // namespace
