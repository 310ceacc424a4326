// An IPC link on fake sockets: a Machine knows which ports are taken, so
// that several links (several emulators) search for their ports as they
// would on one computer; a test plays the connecting program through the
// fake client socket it hands to the listening socket, and the timer a
// short request waits with.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/TempDir.h"
#include "fakes/FakeAsyncSocket.h"
#include "fakes/FakeKeyPosting.h"
#include "fakes/FakePeerIdentity.h"
#include "fakes/FakeStatusDisplay.h"
#include "fakes/FakeTexts.h"
#include "fakes/FakeTimer.h"
#include "fakes/FakeWindowControl.h"
#include "ipc/IPC.h"
#include "protocol/Recorders.h"
#include "screen/EScreen.h"

// The ports in use on the one computer the links run on, and addresses
// that are not this computer's.
struct Machine {
    std::set<int> taken;
    std::set<std::string> foreign;
};

// A listening socket that fails with AddressInUse on a taken port and
// takes the port while it listens. Like the system's, it listens on
// addresses only: a name fails with HostNotFound, an address of another
// machine with AddressNotAvailable.
class MachineSocket : public FakeAsyncSocket {
public:
    explicit MachineSocket(Machine& machine) : machine_(machine) {}
    ~MachineSocket() override { release(); }
    bool listen(const std::string& address, const std::string& p) override {
        release();
        const bool isName = address.find_first_not_of("0123456789.:") != std::string::npos;
        if (isName || machine_.foreign.count(address)) {
            listens.emplace_back(address, p);
            setLastError(isName ? WsaError::HostNotFound : WsaError::AddressNotAvailable);
            return false;
        }
        const int wanted = std::stoi(p);
        if (machine_.taken.count(wanted)) {
            listens.emplace_back(address, p);
            setLastError(WsaError::AddressInUse);
            return false;
        }
        if (!FakeAsyncSocket::listen(address, p)) return false;
        port = wanted;
        machine_.taken.insert(port);
        return true;
    }
    void close() override {
        release();
        FakeAsyncSocket::close();
    }

private:
    void release() {
        if (state() == State::Listening) machine_.taken.erase(port);
        port = 0;
    }
    Machine& machine_;
};

class MachineSocketFactory : public AsyncSocketFactory {
public:
    explicit MachineSocketFactory(Machine& machine) : machine_(machine) {}
    std::unique_ptr<AsyncSocket> createSocket() override {
        auto socket = std::make_unique<MachineSocket>(machine_);
        created.push_back(socket.get());
        return socket;
    }
    std::vector<MachineSocket*> created;

private:
    Machine& machine_;
};

// Bytes from numbers: bytes({3, 'a', 0}).
inline std::vector<uint8_t> bytes(std::initializer_list<int> values) {
    std::vector<uint8_t> out;
    for (int v : values) out.push_back(static_cast<uint8_t>(v));
    return out;
}

// A zero-filled record of size bytes with head at its start and, when
// given, text at offset at.
inline std::vector<uint8_t> record(int size, std::initializer_list<int> head, int at = 0,
                                   const std::string& text = {}) {
    std::vector<uint8_t> out(static_cast<size_t>(size), 0);
    size_t i = 0;
    for (int v : head) out[i++] = static_cast<uint8_t>(v);
    for (size_t k = 0; k < text.size(); ++k) out[static_cast<size_t>(at) + k] = static_cast<uint8_t>(text[k]);
    return out;
}

// A request record as a program sends it: command, the four number bytes
// and the text, padded to 85 bytes.
inline std::vector<uint8_t> request(int command, std::initializer_list<int> numbers = {},
                                    const std::string& text = {}) {
    std::vector<int> head{command};
    head.insert(head.end(), numbers.begin(), numbers.end());
    std::vector<uint8_t> out(TIPC::RequestSize, 0);
    for (size_t i = 0; i < head.size(); ++i) out[i] = static_cast<uint8_t>(head[i]);
    for (size_t k = 0; k < text.size(); ++k) out[TIPC::RequestText + k] = static_cast<uint8_t>(text[k]);
    return out;
}

class IpcLink {
public:
    // iniPath empty: no configuration file.
    explicit IpcLink(Machine& machine, const std::string& iniPath = {}, const std::string& logPath = {})
        : sockets(machine) {
        globals.iniPath = iniPath;
        if (!logPath.empty()) {
            globals.logger().traceOn(true);
            globals.logger().settraceLevel(10);
            globals.logger().Open(logPath);
        }
        language.texts[2012] = "IPC waiting for a client on port ";
        language.texts[10010] = "connected to ";
        language.texts[2013] = "IPC listens on 127.0.0.1: no address here for ipcaddress=";
        screen.setSize(25, 80);
        ipc = std::make_unique<TIPC>(screen, globals, sockets,
                                     TIPCPorts{&language, &keyPosting, &windowControl});
        ipc->setPeerIdentity(&peers);
    }

    MachineSocket& server() { return *sockets.created.at(0); }

    // A program connects: a new connected socket waits on the listening
    // socket, which announces it. A connection the link refuses is gone
    // when this returns (see lastAlive).
    FakeAsyncSocket& connect(const std::string& peer = "127.0.0.1", int peerPort = 40000) {
        auto socket = std::make_unique<FakeAsyncSocket>();
        socket->setState(AsyncSocket::State::Connected);
        socket->peer = peer;
        socket->peerPortNumber = peerPort;
        socket->port = server().port;
        FakeAsyncSocket& client = *socket;
        clients.push_back(&client);
        lastAlive = client.alive;
        server().pending.push_back(std::move(socket));
        server().fireSessionAvailable();
        return client;
    }

    // A short request waits for its rest on the test's timer from now on.
    FakeTimer& waitForRests() {
        ipc->setTimerFactory(&timers);
        return *timers.created.back();
    }

    FakeTexts language;
    FakeStatusDisplay statusBar;
    FakeKeyPosting keyPosting;
    FakeWindowControl windowControl;
    FakePeerIdentity peers;  // every program runs as the operator unless a test says otherwise
    TGlobals globals{&statusBar, &language};
    TEScreen screen{globals};
    MachineSocketFactory sockets;
    FakeTimerFactory timers;
    std::unique_ptr<TIPC> ipc;
    std::vector<FakeAsyncSocket*> clients;
    // Expires when the link drops the socket of the last connect().
    std::weak_ptr<bool> lastAlive;
};

// A link with a trace log at level 10 in a folder of its own.
struct TracedLink {
    Machine machine;
    TempDir dir;
    IpcLink link{machine, dir.file("Korvid.ini"), dir.file("VX32.log")};
    std::string log() const { return readFileBytes(dir.file("VX32.log")); }
};
