// FakeAsyncSocket: a recording AsyncSocket for unit tests. The test plays
// the network: it queues incoming bytes and raises the notifications by
// hand; the fake records what the code under test asked (lookups,
// connects, closes, every write) and answers with scripted results.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/AsyncSocket.h"

class FakeAsyncSocket : public AsyncSocket {
public:
    FakeAsyncSocket();
    ~FakeAsyncSocket() override;

    // --- what the code under test did
    std::vector<std::string> lookups;                           // dnsLookup hosts
    std::vector<std::pair<std::string, std::string>> connects;  // (host, port)
    std::vector<std::pair<std::string, std::string>> listens;   // (address, port)
    int closeCount = 0;
    std::vector<TlsSettings> secureConnects;   // the settings of each connectSecure (host, port in connects)
    std::vector<bool> certificateDecisions;    // each acceptCertificate while a certificate waited
    std::vector<std::vector<uint8_t>> writes;  // one entry per send call
    std::vector<int> receiveSizes;             // max asked by each receive call
    std::vector<uint8_t> written() const;      // every write, concatenated

    // --- scripted behaviour
    std::deque<uint8_t> incoming;  // bytes receive() hands out
    // When set, the next receive() returns this (0 or -1) instead of bytes;
    // -1 sets lastError to receiveError.
    bool failNextReceive = false;
    int receiveResult = -1;
    int receiveError = WsaError::WouldBlock;
    // send() returns this when >= 0 (instead of the count) or fails with
    // sendError when -1. Kept until changed.
    int sendResult = -2;  // -2: return the count
    int sendError = WsaError::ConnectionReset;
    std::string lookupResult = "127.0.0.1";
    bool listenSucceeds = true;
    int listenError = WsaError::AddressInUse;
    int port = 0;
    std::string peer = "127.0.0.1";
    int peerPortNumber = 0;
    std::string local = "127.0.0.1";
    std::deque<std::unique_ptr<AsyncSocket>> pending;  // handed out by accept()
    bool tlsAvailable = true;                          // what connectSecure answers

    // --- the network's side: raise notifications as the platform would
    void push(const std::vector<uint8_t>& bytes);
    void push(const std::string& bytes);
    void fireLookupDone(int error);  // sets dnsResult from lookupResult on success
    void fireConnected(int error);   // 0: state Connected; else Closed
    void fireClosed(int error);      // peer end: state Closed first
    void fireDataAvailable(int error = 0);
    void fireSessionAvailable();
    // A secure connect's certificate arrives; the handshake then waits for
    // acceptCertificate, whose refusal fails the connect as the platform
    // would (onSessionConnected(TlsError::CertificateRefused), raised here
    // by the test through fireConnected).
    void fireCertificate(const PeerCertificate& certificate);
    bool certificateWaiting() const { return certificateWaiting_; }
    // push() then fireDataAvailable() until the bytes are consumed (at
    // most as many notifications as bytes, plus one).
    void deliver(const std::vector<uint8_t>& bytes);
    void setState(State s) { state_ = s; }
    void setLastError(int e) { lastError_ = e; }

    // --- AsyncSocket
    void dnsLookup(const std::string& host) override;
    std::string dnsResult() const override { return dnsResult_; }
    void connect(const std::string& host, const std::string& port) override;
    void close() override;
    int send(const uint8_t* bytes, int count) override;
    int receive(uint8_t* buffer, int max) override;
    State state() const override { return state_; }
    int lastError() const override { return lastError_; }
    bool listen(const std::string& address, const std::string& port) override;
    int localPort() const override { return port; }
    std::unique_ptr<AsyncSocket> accept() override;
    std::string peerAddress() const override { return state_ == State::Connected ? peer : std::string(); }
    int peerPort() const override { return state_ == State::Connected ? peerPortNumber : 0; }
    std::string localAddress() const override { return state_ == State::Connected ? local : std::string(); }
    bool connectSecure(const std::string& host, const std::string& port,
                       const TlsSettings& settings) override;
    void acceptCertificate(bool accept) override;
    bool isSecure() const override { return secure_ && state_ != State::Closed; }

    // Cleared in the destructor: lets a test see that the socket is gone.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

private:
    State state_ = State::Closed;
    int lastError_ = 0;
    std::string dnsResult_;
    bool secure_ = false;
    bool certificateWaiting_ = false;
};

// Makes FakeAsyncSockets and keeps a pointer to each, in order of creation.
// The pointers dangle once the owner destroys a socket (see alive).
class FakeAsyncSocketFactory : public AsyncSocketFactory {
public:
    std::unique_ptr<AsyncSocket> createSocket() override;
    std::vector<FakeAsyncSocket*> created;
    bool returnNull = false;  // to test owners without a socket
};
