// Fuzz harness: the telnet client's receive state machine (link/TnCnx).
// Input: byte 0 chooses how the host's bytes are cut into socket
// notifications, byte 1 the terminal type and location texts; the rest is
// what the host sends. Checked: every data block is at most a buffer long
// and NUL-terminated, the sub-negotiation kept stays within its limit, and
// the answers written stay proportionate to the input.
#include <cstdlib>
#include <string>

#include "FuzzInput.h"
#include "fakes/FakeAsyncSocket.h"
#include "link/TnCnx.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    BlockSplitter split(in.byte());
    const uint8_t options = in.byte();

    FakeAsyncSocketFactory sockets;
    TTnCnx cnx(sockets);
    FakeAsyncSocket* socket = sockets.created.at(0);
    if (options & 1) cnx.TermType = std::string(300, 'T');  // longer than any sub-negotiation
    if (options & 2) cnx.Location = "";
    size_t delivered = 0;
    cnx.OnDataAvailable = [&](TTnCnx*, const uint8_t* bytes, int count) {
        if (count < 0 || count > TTnCnx::DataBufferSize || bytes[count] != 0) std::abort();
        delivered += static_cast<size_t>(count);
    };
    cnx.OnDisplay = [](TTnCnx*, const std::string&) {};
    cnx.OnTermType = [](TTnCnx*) {};
    cnx.OnSendLoc = [](TTnCnx*) {};
    cnx.OnLocalEcho = [](TTnCnx*) {};
    cnx.OnEndOfRecord = [](TTnCnx*) {};
    if (options & 4) {
        // The receive state is cleared by a new connection half way.
        cnx.Connect();
        socket->fireConnected(0);
    }
    socket->setState(AsyncSocket::State::Connected);

    const size_t hostBytes = in.left();
    while (!in.empty()) {
        const std::string_view block = in.take(split.next(in.left()));
        socket->push(std::string(block));
        // One notification reads at most ReadSize bytes; raise as many as
        // the platform would.
        while (!socket->incoming.empty()) socket->fireDataAvailable();
        if (cnx.subOptionSize() > TTnCnx::SubOptionLimit) std::abort();
    }
    if (delivered > hostBytes) std::abort();
    // Each host command is answered with a few bytes at most (a terminal
    // type or location sub-negotiation per request).
    if (socket->written().size() > 400 * (hostBytes / 3 + 1)) std::abort();
    return 0;
}
