// korvidctl's commands against Korvid's own IPC link, in one process: the
// transport hands each request to a TIPC on fake sockets and reads back
// what it wrote. The clock is the test's: waits take no time.
#pragma once

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Ctl.h"
#include "ipc/IpcFixture.h"

class LoopTransport : public ctl::Transport {
public:
    explicit LoopTransport(IpcLink& link) : link_(link) {}

    Open open(const std::string& address, int port, std::string& error) override {
        opens.emplace_back(address, port);
        if (refusals > 0) {
            --refusals;
            error = "Connection refused";
            return Open::Refused;
        }
        if (!link_.ipc->isListening() || port != link_.ipc->port()) {
            error = "Connection refused";
            return Open::Refused;
        }
        client_ = &link_.connect();
        // A connection the link refused is closed and gone at once, as the
        // system's would be after its connect succeeded.
        if (link_.lastAlive.expired()) client_ = nullptr;
        if (onOpen) onOpen();
        return Open::Connected;
    }

    bool send(const std::vector<uint8_t>& bytes, std::string& error) override {
        if (!client_ || client_->state() != AsyncSocket::State::Connected) {
            error = "Connection reset by peer";
            return false;
        }
        sent.push_back(bytes);
        client_->deliver(bytes);
        if (onSend) onSend();
        return true;
    }

    Wait receive(std::vector<uint8_t>& bytes, int timeoutMs) override {
        if (!client_) return Wait::Closed;
        for (const auto& w : client_->writes) bytes.insert(bytes.end(), w.begin(), w.end());
        const bool any = !client_->writes.empty();
        client_->writes.clear();
        if (any) return Wait::Data;
        if (client_->state() != AsyncSocket::State::Connected) return Wait::Closed;
        if (timeoutMs < 0) return Wait::Closed;  // nothing more will come in a test
        now_ += timeoutMs;
        return Wait::Timeout;
    }

    // The program leaves: Korvid sees the session end.
    void close() override {
        if (client_ && client_->state() == AsyncSocket::State::Connected) client_->fireClosed(0);
        client_ = nullptr;
    }

    int64_t nowMs() override { return now_; }
    void sleepMs(int ms) override {
        now_ += ms;
        ++sleeps;
        if (onSleep) onSleep();
    }

    FakeAsyncSocket* client() { return client_; }

    int refusals = 0;
    int sleeps = 0;
    std::vector<std::pair<std::string, int>> opens;
    std::vector<std::vector<uint8_t>> sent;
    std::function<void()> onOpen;
    std::function<void()> onSend;
    std::function<void()> onSleep;

private:
    IpcLink& link_;
    FakeAsyncSocket* client_ = nullptr;
    int64_t now_ = 0;
};

struct CtlResult {
    int exit = -1;
    std::string out, err;
};

inline CtlResult runCtl(ctl::Transport& transport, const std::vector<std::string>& args) {
    std::ostringstream out, err;
    CtlResult r;
    r.exit = ctl::run(args, transport, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
}
