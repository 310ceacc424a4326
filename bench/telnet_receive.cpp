// Throughput of the telnet client's receive path (read, strip, deliver) and
// of the connection's send path (IAC doubling), over the fake socket so that
// only our own work is measured.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "NullLink.h"
#include "core/CmdBuffer.h"
#include "core/Globals.h"
#include "core/HostLink.h"
#include "fakes/FakeAsyncSocket.h"
#include "fakes/FakeDataArrival.h"
#include "fakes/FakeStatusDisplay.h"
#include "fakes/FakeTexts.h"
#include "fakes/FakeTimer.h"
#include "fakes/FakeWindowMessages.h"
#include "link/Connection.h"
#include "link/TnCnx.h"
#include "protocol/DIVuze.h"

namespace {

// 64 KiB of host output: plain data, data with doubled 255s, or data with a
// negotiation every few bytes.
std::vector<uint8_t> stream(int kind) {
    std::vector<uint8_t> s;
    for (int i = 0; s.size() < 65536; ++i) {
        switch (kind) {
        case 0: s.push_back(static_cast<uint8_t>(i % 250)); break;
        case 1:
            s.push_back(static_cast<uint8_t>(i % 250));
            if (i % 4 == 0) s.insert(s.end(), {255, 255});
            break;
        default: s.insert(s.end(), {'a', 'b', 'c', 'd', 255, 251, 31}); break;
        }
    }
    return s;
}

void BM_TelnetReceive(benchmark::State& state) {
    FakeAsyncSocketFactory sockets;
    TTnCnx cnx(sockets);
    FakeAsyncSocket* socket = sockets.created.at(0);
    socket->setState(AsyncSocket::State::Connected);
    socket->sendResult = 3;  // answers are counted, not kept
    int64_t delivered = 0;
    cnx.OnDataAvailable = [&](TTnCnx*, const uint8_t*, int n) { delivered += n; };
    const std::vector<uint8_t> bytes = stream(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        socket->push(bytes);
        while (!socket->incoming.empty()) socket->fireDataAvailable();
        socket->writes.clear();
    }
    benchmark::DoNotOptimize(delivered);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_TelnetReceive)->Arg(0)->Arg(1)->Arg(2)->ArgNames({"kind"});

void BM_SendData(benchmark::State& state) {
    FakeTexts texts{FakeTexts::Missing::ShowsId};
    FakeStatusDisplay status;
    FakeWindowMessages messages;
    FakeDataArrival arrival;
    FakeAsyncSocketFactory sockets;
    FakeTimerFactory timers;
    TConnection conn(TConnectionPorts{texts, status, messages, arrival}, nullptr, sockets, timers);
    FakeAsyncSocket* socket = sockets.created.at(0);
    socket->setState(AsyncSocket::State::Connected);
    std::vector<uint8_t> data(static_cast<size_t>(state.range(0)));
    for (size_t i = 0; i < data.size(); ++i) data[i] = (i % 8 == 0) ? 255 : static_cast<uint8_t>(i);
    for (auto _ : state) {
        benchmark::DoNotOptimize(conn.sendData(data.data(), static_cast<int>(data.size())));
        socket->writes.clear();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(data.size()));
}
BENCHMARK(BM_SendData)->Arg(80)->Arg(4096)->Arg(65536);

// What a received block costs from the socket to the
// engine, by block size: the socket read, the telnet strip, the received
// buffer the connection makes and the engine's append and interpretation
// (plain text, so that the screen work per byte is small and the cost per
// block shows). 2,048 bytes is the largest read, 1 byte a host that
// trickles. The counter "ns/block" is the time per delivered block.
std::vector<uint8_t> textStream(size_t size) {
    std::vector<uint8_t> s;
    const char line[] = "The quick brown fox jumps over the lazy dog 0123456789\r\n";
    while (s.size() < size) s.insert(s.end(), line, line + sizeof line - 1);
    s.resize(size);
    return s;
}

void receiveInBlocks(benchmark::State& state, bool engineToo) {
    const size_t block = static_cast<size_t>(state.range(0));
    FakeTexts texts{FakeTexts::Missing::ShowsId};
    FakeStatusDisplay status;
    FakeWindowMessages messages;
    FakeDataArrival arrival;
    FakeAsyncSocketFactory sockets;
    FakeTimerFactory timers;
    TConnection conn(TConnectionPorts{texts, status, messages, arrival}, nullptr, sockets, timers);
    FakeAsyncSocket* socket = sockets.created.at(0);
    conn.connect("host", "23");
    socket->fireLookupDone(0);
    socket->fireConnected(0);
    NullLink link;
    TGlobals globals;
    globals.connection = &link;
    TDIVuze engine(TDIVuzePorts{}, globals);
    engine.setConnection(&link);
    int64_t blocks = 0;
    arrival.onDataArrived = [&] {
        ++blocks;
        if (engineToo)
            engine.dataAvailable(conn.received().release());
        else
            benchmark::DoNotOptimize(conn.received());
    };
    // 64 KiB a round for the large blocks, fewer bytes for the small ones
    // (the fake socket's queue is slow per byte).
    const std::vector<uint8_t> bytes = textStream(block >= 64 ? 65536 : 4096);
    for (auto _ : state) {
        for (size_t pos = 0; pos < bytes.size(); pos += block) {
            socket->push(std::vector<uint8_t>(
                bytes.begin() + static_cast<std::ptrdiff_t>(pos),
                bytes.begin() + static_cast<std::ptrdiff_t>(std::min(pos + block, bytes.size()))));
            socket->fireDataAvailable();
        }
        status.calls.clear();
        socket->receiveSizes.clear();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
    state.counters["ns/block"] = benchmark::Counter(
        static_cast<double>(blocks), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Socket to the received buffer the engine takes (the engine drops it).
void BM_ReceiveBlock(benchmark::State& state) { receiveInBlocks(state, false); }
BENCHMARK(BM_ReceiveBlock)->Arg(1)->Arg(64)->Arg(2048)->ArgNames({"bytes"});

// Socket to the screen: the block appended to the VX+ engine's command
// buffer and interpreted.
void BM_ReceiveBlockToScreen(benchmark::State& state) { receiveInBlocks(state, true); }
BENCHMARK(BM_ReceiveBlockToScreen)->Arg(1)->Arg(64)->Arg(2048)->ArgNames({"bytes"});

}  // namespace
