// Throughput of the telnet client's receive path (read, strip, deliver) and
// of the connection's send path (IAC doubling), over the fake socket so that
// only our own work is measured.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "fakes/FakeAsyncSocket.h"
#include "fakes/FakeMainWindow.h"
#include "fakes/FakeTimer.h"
#include "link/Connection.h"
#include "link/TnCnx.h"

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
        default:
            s.insert(s.end(), {'a', 'b', 'c', 'd', 255, 251, 31});
            break;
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
    FakeMainWindow form;
    FakeAsyncSocketFactory sockets;
    FakeTimerFactory timers;
    TConnection conn(form, nullptr, sockets, timers);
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

}  // namespace
