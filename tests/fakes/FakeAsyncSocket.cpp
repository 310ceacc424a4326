/*
 * Stands in for a platform socket in tests. The test sets the scripted fields, queues bytes with
 * push or deliver, and raises each platform notification by hand with the fire methods. These
 * update state_, lastError_ and dnsResult_ before they call the handler the code under test
 * installed. The AsyncSocket overrides log every call into the public vectors and answer from the
 * scripted fields.
 */
#include "FakeAsyncSocket.h"

#include <algorithm>

FakeAsyncSocket::FakeAsyncSocket() = default;
// Clears the shared flag so a test that kept a copy of alive can tell the socket was destroyed.
FakeAsyncSocket::~FakeAsyncSocket() { *alive = false; }

std::vector<uint8_t> FakeAsyncSocket::written() const {
    std::vector<uint8_t> all;
    for (const auto& w : writes) all.insert(all.end(), w.begin(), w.end());
    return all;
}

void FakeAsyncSocket::push(const std::vector<uint8_t>& bytes) {
    incoming.insert(incoming.end(), bytes.begin(), bytes.end());
}

void FakeAsyncSocket::push(const std::string& bytes) {
    incoming.insert(incoming.end(), bytes.begin(), bytes.end());
}

void FakeAsyncSocket::fireLookupDone(int error) {
    // A failed lookup leaves dnsResult empty rather than keeping an earlier address.
    dnsResult_ = error == 0 ? lookupResult : std::string();
    if (error) lastError_ = error;
    if (onDnsLookupDone) onDnsLookupDone(error);
}

void FakeAsyncSocket::fireConnected(int error) {
    // State is set before the handler runs, so the handler already sees Connected or Closed.
    state_ = error == 0 ? State::Connected : State::Closed;
    if (error) lastError_ = error;
    if (onSessionConnected) onSessionConnected(error);
}

void FakeAsyncSocket::fireClosed(int error) {
    state_ = State::Closed;
    if (error) lastError_ = error;
    if (onSessionClosed) onSessionClosed(error);
}

void FakeAsyncSocket::fireDataAvailable(int error) {
    if (onDataAvailable) onDataAvailable(error);
}

void FakeAsyncSocket::fireSessionAvailable() {
    if (onSessionAvailable) onSessionAvailable(0);
}

void FakeAsyncSocket::deliver(const std::vector<uint8_t>& bytes) {
    push(bytes);
    // Each notification lets the handler read. The loop stops once incoming is empty, or after
    // bytes.size()+1 notifications if the handler never drains it. For example, 3 bytes read one
    // per call take 3 notifications.
    for (size_t i = 0; i <= bytes.size() && !incoming.empty(); ++i) fireDataAvailable();
}

void FakeAsyncSocket::dnsLookup(const std::string& host) { lookups.push_back(host); }

void FakeAsyncSocket::connect(const std::string& host, const std::string& port) {
    connects.emplace_back(host, port);
    state_ = State::Connecting;
    // A plain connect clears these, so connectSecure must set secure_ only after calling connect.
    secure_ = false;
    certificateWaiting_ = false;
}

bool FakeAsyncSocket::connectSecure(const std::string& host, const std::string& port,
                                    const TlsSettings& settings) {
    if (!tlsAvailable) {
        // No connect is recorded in this case, and the state is left unchanged.
        lastError_ = TlsError::NotAvailable;
        return false;
    }
    connect(host, port);
    secureConnects.push_back(settings);
    secure_ = true;
    return true;
}

void FakeAsyncSocket::fireCertificate(const PeerCertificate& certificate) {
    certificateWaiting_ = true;
    if (onCertificate) onCertificate(certificate);
}

void FakeAsyncSocket::acceptCertificate(bool accept) {
    // Decisions are recorded only while a certificate from fireCertificate waits, so extra or
    // early calls are ignored.
    if (!certificateWaiting_) return;
    certificateWaiting_ = false;
    certificateDecisions.push_back(accept);
}

void FakeAsyncSocket::close() {
    ++closeCount;
    certificateWaiting_ = false;
    const State was = state_;
    state_ = State::Closed;
    // Only a close from Connected raises onSessionClosed, and with error 0. Closing from
    // Connecting or Listening only counts the call.
    if (was == State::Connected && onSessionClosed) onSessionClosed(0);
}

int FakeAsyncSocket::send(const uint8_t* bytes, int count) {
    if (sendResult == -1) {
        lastError_ = sendError;
        return -1;
    }
    writes.emplace_back(bytes, bytes + count);
    // Every byte is still recorded in writes, even when sendResult reports fewer. For example,
    // count 10 with sendResult 3 returns 3 and logs 10 bytes.
    return sendResult >= 0 ? sendResult : count;
}

int FakeAsyncSocket::receive(uint8_t* buffer, int max) {
    receiveSizes.push_back(max);
    if (failNextReceive) {
        // This is a one-shot. A result of 0 returns without touching lastError.
        failNextReceive = false;
        if (receiveResult < 0) lastError_ = receiveError;
        return receiveResult;
    }
    if (incoming.empty()) {
        lastError_ = WsaError::WouldBlock;
        return -1;
    }
    // For example, max 4 with 10 queued bytes returns 4 and leaves 6.
    const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(max), incoming.size()));
    std::copy_n(incoming.begin(), n, buffer);
    incoming.erase(incoming.begin(), incoming.begin() + n);
    return n;
}

bool FakeAsyncSocket::listen(const std::string& address, const std::string& p) {
    listens.emplace_back(address, p);
    if (!listenSucceeds) {
        lastError_ = listenError;
        return false;
    }
    state_ = State::Listening;
    return true;
}

std::unique_ptr<AsyncSocket> FakeAsyncSocket::accept() {
    // Sockets come out in the order they were queued. The caller takes ownership.
    if (pending.empty()) return nullptr;
    auto next = std::move(pending.front());
    pending.pop_front();
    return next;
}

std::unique_ptr<AsyncSocket> FakeAsyncSocketFactory::createSocket() {
    if (returnNull) return nullptr;
    auto socket = std::make_unique<FakeAsyncSocket>();
    // The factory keeps only a raw pointer. The caller owns the socket.
    created.push_back(socket.get());
    return socket;
}
