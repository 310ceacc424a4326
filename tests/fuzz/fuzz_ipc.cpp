// Fuzz harness: the IPC link's request records (ipc/IPC) as a local
// program sends them. Input: byte 0 chooses how the program's bytes are
// cut into receives; then, up to a 0xFF byte, "name=value" texts the host
// records (separated by NUL); the rest is the program's request stream.
// The link runs on fake sockets over a screen with text on it. Checked:
// every reply is 86 bytes and every event 162.
#include <cstdlib>
#include <memory>
#include <string>

#include "FuzzInput.h"
#include "core/Globals.h"
#include "fakes/FakeAsyncSocket.h"
#include "fakes/FakePeerIdentity.h"
#include "ipc/IPC.h"
#include "protocol/Recorders.h"
#include "screen/EScreen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    BlockSplitter split(in.byte());
    const std::string_view named = in.until(0xFF);

    EngineWindow window;
    TGlobals globals(&window, &window);
    TEScreen screen(globals);
    screen.setSize(25, 80);
    screen.moveCursor(3, 2);
    screen.writestring("ORDER ENTRY  Account: A1234-5  Qty: 12");
    FakeAsyncSocketFactory sockets;
    TIPC ipc(screen, globals, sockets, TIPCPorts{&window, &window, &window});
    FakePeerIdentity peers;  // the program runs as the operator
    ipc.setPeerIdentity(&peers);
    ipc.setHostName("host.example");

    FakeAsyncSocket* server = sockets.created.at(0);
    auto socket = std::make_unique<FakeAsyncSocket>();
    socket->setState(AsyncSocket::State::Connected);
    FakeAsyncSocket& client = *socket;
    const std::weak_ptr<bool> clientAlive = client.alive;  // the link may drop the client
    server->pending.push_back(std::move(socket));
    server->fireSessionAvailable();

    size_t start = 0;
    while (start <= named.size()) {
        size_t end = named.find('\0', start);
        if (end == std::string_view::npos) end = named.size();
        ipc.recordNameValue(named.substr(start, end - start));
        ipc.fireKeyinResponseEvent(named.substr(start, end - start));
        start = end + 1;
    }
    ipc.fireKeyinEvent();

    while (!in.empty() && !clientAlive.expired()) {
        client.push(std::string(in.take(split.next(in.left()))));
        while (!clientAlive.expired() && !client.incoming.empty()) client.fireDataAvailable();
    }
    if (clientAlive.expired()) return 0;
    for (const auto& write : client.writes)
        if (write.size() != static_cast<size_t>(TIPC::ReplySize) &&
            write.size() != static_cast<size_t>(TIPC::EventSize))
            std::abort();
    if (ipc.nameValues().size() > TIPC::MaxNameValues) std::abort();
    client.fireClosed(0);
    return 0;
}
