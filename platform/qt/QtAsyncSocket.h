// QtAsyncSocket: AsyncSocket over QTcpSocket, QTcpServer and QHostInfo.
// Notifications come from the Qt event loop of the thread that created the
// socket (the user-interface thread). Qt's errors are reported in Winsock
// numbering. Incoming data is buffered up to 64 KiB; beyond that the peer
// is held back by TCP flow control until the owner reads. Outgoing data is
// queued up to 1 MiB; a send that would queue more fails with NoBuffers.
// What an owner sends from a notification is handed to the system before
// the event loop goes on. A session stays open for sending after the peer
// has finished sending, until it is closed (not on Windows, where Qt's end
// of the session is the end). A secure session runs over QSslSocket: TLS
// 1.2 at least, the host's name and certificate chain checked; the
// handshake pauses on a certificate that does not verify until the owner
// decides, and one that does not finish within HandshakeLimitMs fails.
#pragma once

#include <memory>
#include <string>

#include "platform/AsyncSocket.h"

class QObject;
class QTcpServer;
class QTcpSocket;

class QtAsyncSocket final : public AsyncSocket {
public:
    QtAsyncSocket();
    ~QtAsyncSocket() override;
    QtAsyncSocket(const QtAsyncSocket&) = delete;
    QtAsyncSocket& operator=(const QtAsyncSocket&) = delete;

    void dnsLookup(const std::string& host) override;
    std::string dnsResult() const override { return dnsResult_; }
    void connect(const std::string& host, const std::string& port) override;
    void close() override;
    int send(const uint8_t* bytes, int count) override;
    size_t bytesQueued() const override;
    size_t sendQueueLimit() const override;
    int receive(uint8_t* buffer, int max) override;
    State state() const override { return state_; }
    int lastError() const override { return lastError_; }
    bool listen(const std::string& address, const std::string& port) override;
    int localPort() const override;
    std::unique_ptr<AsyncSocket> accept() override;
    std::string peerAddress() const override;
    int peerPort() const override;
    std::string localAddress() const override;
    bool connectSecure(const std::string& host, const std::string& port,
                       const TlsSettings& settings) override;
    void acceptCertificate(bool accept) override;
    bool isSecure() const override { return secure_ && state_ != State::Closed; }
    std::string lastErrorDetail() const override { return errorDetail_; }

    static constexpr int HandshakeLimitMs = 30000;

    // Winsock number for a QAbstractSocket::SocketError value.
    static int winsockError(int qtSocketError);

private:
    struct Accepted {};
    QtAsyncSocket(Accepted, QTcpSocket* socket);

    void attach(QTcpSocket* socket);
    void releaseSocket(bool graceful);
    void releaseServer();
    void keepDescriptor();
    void dropDescriptor();
    int sendKept(const uint8_t* bytes, int count);
    void abandonLookup();
    void post(std::function<void()> call);
    // Raises a notification; false when the handler destroyed this socket.
    bool fire(const std::function<void(int)>& handler, int error);

    // Fails a connect attempt under way with error.
    void failConnect(int error);
    void certificateArrived(const std::string& problem);
    void secureSessionReady();
    void socketConnected();
    void socketError(int qtSocketError);
    void socketDisconnected();
    void notifyData();

    std::unique_ptr<QObject> context_;  // receiver of every connection and posted call
    QTcpSocket* socket_ = nullptr;
    QTcpServer* server_ = nullptr;
    State state_ = State::Closed;
    int lastError_ = 0;
    int closeError_ = 0;
    int lookupId_ = -1;
    std::string dnsResult_;
    bool peerClosed_ = false;
    bool endSeen_ = false;  // receive() has returned 0
    int keep_ = -1;         // our own descriptor of the session (see keepDescriptor)
    bool dataPosted_ = false;
    bool readSinceNotify_ = false;
    unsigned generation_ = 0;  // of socket_, bumped by close(); stale queued calls are dropped
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // Secure sessions.
    bool secure_ = false;
    bool tcpUp_ = false;               // the TCP connection of a secure connect is open
    bool encrypted_ = false;           // the handshake finished
    bool certificateWaiting_ = false;  // onCertificate raised, no decision yet
    bool certificateAccepted_ = false;
    std::string caProblem_;  // the authorities file could not be used
    std::string errorDetail_;
};

class QtAsyncSocketFactory final : public AsyncSocketFactory {
public:
    std::unique_ptr<AsyncSocket> createSocket() override;
};
