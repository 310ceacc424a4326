#include "platform/qt/QtAsyncSocket.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHostAddress>
#include <QHostInfo>
#include <QMetaObject>
#include <QObject>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace {

constexpr qint64 kReadBufferLimit = 64 * 1024;
// Bytes queued for a peer that does not take them: beyond this a send is
// refused instead of holding ever more memory for it.
constexpr qint64 kWriteBufferLimit = 1024 * 1024;
// A socket closed with data still queued for the peer gets this long to
// hand it over before it is cut off.
constexpr int kGracefulCloseMs = 10000;

// A port given as decimal text; -1 when it is not one. Port 0 only when
// allowed (listening on a free port).
int parsePort(const std::string& text, bool allowZero) {
    if (text.empty() || text.size() > 5) return -1;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    if (value > 65535 || (value == 0 && !allowZero)) return -1;
    return value;
}

std::string addressText(const QHostAddress& address) {
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    if (isV4) return QHostAddress(v4).toString().toStdString();
    return address.toString().toStdString();
}

// "CN=name, O=organisation" from a certificate's subject or issuer.
std::string distinguishedName(const QSslCertificate& certificate, bool issuer) {
    static const char* const kOrder[] = {"CN", "OU", "O", "L", "ST", "C"};
    QStringList parts;
    for (const char* attribute : kOrder) {
        const QStringList values = issuer ? certificate.issuerInfo(QByteArray(attribute))
                                          : certificate.subjectInfo(QByteArray(attribute));
        for (const QString& value : values) parts << QString::fromLatin1(attribute) + '=' + value;
    }
    return parts.join(QStringLiteral(", ")).toStdString();
}

std::string utcText(const QDateTime& moment) {
    return moment.toUTC().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toStdString() + " UTC";
}

PeerCertificate describe(const QSslCertificate& certificate, const std::string& problem) {
    PeerCertificate info;
    info.subject = distinguishedName(certificate, false);
    info.issuer = distinguishedName(certificate, true);
    info.validFrom = utcText(certificate.effectiveDate());
    info.validUntil = utcText(certificate.expiryDate());
    info.sha256 = certificate.digest(QCryptographicHash::Sha256).toHex(':').toUpper().toStdString();
    info.problem = problem;
    return info;
}

}  // namespace

int QtAsyncSocket::winsockError(int qtSocketError) {
    switch (static_cast<QAbstractSocket::SocketError>(qtSocketError)) {
    case QAbstractSocket::ConnectionRefusedError: return WsaError::ConnectionRefused;
    case QAbstractSocket::RemoteHostClosedError: return WsaError::ConnectionReset;
    case QAbstractSocket::HostNotFoundError: return WsaError::HostNotFound;
    case QAbstractSocket::SocketAccessError: return WsaError::AccessDenied;
    case QAbstractSocket::SocketResourceError: return WsaError::NoBuffers;
    case QAbstractSocket::SocketTimeoutError: return WsaError::TimedOut;
    case QAbstractSocket::DatagramTooLargeError: return WsaError::MessageTooLong;
    case QAbstractSocket::NetworkError: return WsaError::NetworkUnreachable;
    case QAbstractSocket::AddressInUseError: return WsaError::AddressInUse;
    case QAbstractSocket::SocketAddressNotAvailableError: return WsaError::AddressNotAvailable;
    case QAbstractSocket::UnsupportedSocketOperationError: return WsaError::NotSupported;
    case QAbstractSocket::UnfinishedSocketOperationError: return WsaError::InProgress;
    case QAbstractSocket::TemporaryError: return WsaError::WouldBlock;
    case QAbstractSocket::ProxyConnectionRefusedError: return WsaError::ConnectionRefused;
    case QAbstractSocket::ProxyConnectionClosedError: return WsaError::ConnectionReset;
    case QAbstractSocket::ProxyConnectionTimeoutError: return WsaError::TimedOut;
    case QAbstractSocket::ProxyNotFoundError: return WsaError::HostNotFound;
    case QAbstractSocket::OperationError: return WsaError::InvalidArgument;
    default: return WsaError::InvalidArgument;
    }
}

QtAsyncSocket::QtAsyncSocket() : context_(std::make_unique<QObject>()) {}

QtAsyncSocket::QtAsyncSocket(Accepted, QTcpSocket* socket) : QtAsyncSocket() {
    attach(socket);
    state_ = State::Connected;
    keepDescriptor();
    // Bytes, and even the end, may have come before the owner took the
    // connection.
    const unsigned generation = generation_;
    post([this, generation] {
        if (generation != generation_) return;
        std::weak_ptr<bool> alive = alive_;
        notifyData();
        if (alive.expired() || generation != generation_) return;
        if (socket_ && socket_->state() == QAbstractSocket::UnconnectedState) socketDisconnected();
    });
}

QtAsyncSocket::~QtAsyncSocket() {
    *alive_ = false;
    abandonLookup();
    releaseSocket(true);
    releaseServer();
    // Destroying the context drops every posted call and connection.
}

void QtAsyncSocket::post(std::function<void()> call) {
    QMetaObject::invokeMethod(context_.get(), std::move(call), Qt::QueuedConnection);
}

bool QtAsyncSocket::fire(const std::function<void(int)>& handler, int error) {
    if (!handler) return true;
    std::weak_ptr<bool> alive = alive_;
    auto copy = handler;  // the handler may replace itself
    copy(error);
    if (alive.expired()) return false;
    // What the handler sent goes to the system now, before the event loop
    // goes on: when Qt next reads the peer's end of the session it drops
    // whatever it still holds, and a peer may end its side right after its
    // request.
    if (socket_ && socket_->state() == QAbstractSocket::ConnectedState && socket_->bytesToWrite() > 0)
        socket_->flush();
    return true;
}

// Every signal is queued to the context, so that no notification is raised
// from inside one of our own calls (Qt reports a refused loopback connect
// from inside connectToHost, for instance). Each queued call checks that it
// still concerns the current Qt socket (the generation).
void QtAsyncSocket::attach(QTcpSocket* socket) {
    socket_ = socket;
    const unsigned generation = ++generation_;
    socket_->setReadBufferSize(kReadBufferLimit);
    peerClosed_ = false;
    endSeen_ = false;
    dataPosted_ = false;
    closeError_ = 0;
    QObject* ctx = context_.get();
    QObject::connect(
        socket, &QTcpSocket::connected, ctx,
        [this, generation] {
            if (generation == generation_) socketConnected();
        },
        Qt::QueuedConnection);
    QObject::connect(
        socket, &QAbstractSocket::errorOccurred, ctx,
        [this, generation](QAbstractSocket::SocketError e) {
            if (generation == generation_) socketError(static_cast<int>(e));
        },
        Qt::QueuedConnection);
    QObject::connect(
        socket, &QTcpSocket::disconnected, ctx,
        [this, generation] {
            if (generation == generation_) socketDisconnected();
        },
        Qt::QueuedConnection);
    QObject::connect(
        socket, &QTcpSocket::readyRead, ctx,
        [this, generation] {
            if (generation == generation_) notifyData();
        },
        Qt::QueuedConnection);
}

// Detaches the Qt socket. A graceful release lets queued bytes reach the
// peer before the connection is shut; the Qt object deletes itself later
// (it may be the sender of the signal being handled right now).
void QtAsyncSocket::releaseSocket(bool graceful) {
    // From here Qt's descriptor alone holds the session: when Qt closes it,
    // the peer sees the end.
    dropDescriptor();
    QTcpSocket* socket = socket_;
    if (!socket) return;
    socket_ = nullptr;
    ++generation_;
    QObject::disconnect(socket, nullptr, context_.get(), nullptr);
    if (graceful && socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() > 0) {
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(kGracefulCloseMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        socket->disconnectFromHost();
        return;
    }
    socket->abort();
    socket->deleteLater();
}

// Qt closes its descriptor as soon as it reads the peer's end, even when
// the peer has only finished sending and still reads; what we would answer
// then could not go out. A second descriptor of the same session keeps it
// open until we close it.
void QtAsyncSocket::keepDescriptor() {
    dropDescriptor();
    if (secure_) return;  // bytes written past Qt's socket would leave unencrypted
#ifndef Q_OS_WIN
    const qintptr descriptor = socket_ ? socket_->socketDescriptor() : -1;
    if (descriptor >= 0) keep_ = ::fcntl(static_cast<int>(descriptor), F_DUPFD_CLOEXEC, 0);
#endif
}

void QtAsyncSocket::dropDescriptor() {
#ifndef Q_OS_WIN
    if (keep_ >= 0) ::close(keep_);
#endif
    keep_ = -1;
}

// Sends through the kept descriptor once Qt has let go of its own after the
// peer's orderly end.
int QtAsyncSocket::sendKept(const uint8_t* bytes, int count) {
#ifndef Q_OS_WIN
    if (keep_ >= 0 && closeError_ == 0 && !secure_) {
        int flags = MSG_DONTWAIT;
#ifdef MSG_NOSIGNAL
        flags |= MSG_NOSIGNAL;
#endif
        ssize_t n;
        do {
            n = ::send(keep_, bytes, static_cast<size_t>(count), flags);
        } while (n < 0 && errno == EINTR);
        if (n >= 0) return static_cast<int>(n);
        lastError_ = errno == EAGAIN || errno == EWOULDBLOCK ? WsaError::NoBuffers
                                                             : WsaError::ConnectionReset;
        return -1;
    }
#else
    (void)bytes;
    (void)count;
#endif
    lastError_ = WsaError::NotConnected;
    return -1;
}

void QtAsyncSocket::releaseServer() {
    QTcpServer* server = server_;
    if (!server) return;
    server_ = nullptr;
    QObject::disconnect(server, nullptr, context_.get(), nullptr);
    server->close();
    server->deleteLater();
}

void QtAsyncSocket::abandonLookup() {
    if (lookupId_ >= 0) QHostInfo::abortHostLookup(lookupId_);
    lookupId_ = -1;
}

void QtAsyncSocket::dnsLookup(const std::string& host) {
    abandonLookup();
    dnsResult_.clear();
    const QString name = QString::fromStdString(host);
    static int nextLiteralId = -2;  // ids of our own, never Qt's
    QHostAddress literal;
    if (literal.setAddress(name)) {
        const int id = nextLiteralId--;
        lookupId_ = id;
        const std::string text = addressText(literal);
        post([this, id, text] {
            if (id != lookupId_) return;
            lookupId_ = -1;
            dnsResult_ = text;
            fire(onDnsLookupDone, 0);
        });
        return;
    }
    lookupId_ = QHostInfo::lookupHost(name, context_.get(), [this](const QHostInfo& info) {
        if (info.lookupId() != lookupId_) return;
        lookupId_ = -1;
        int error = 0;
        const auto addresses = info.addresses();
        if (info.error() == QHostInfo::HostNotFound ||
            (info.error() == QHostInfo::NoError && addresses.isEmpty())) {
            error = WsaError::HostNotFound;
        } else if (info.error() != QHostInfo::NoError) {
            error = WsaError::TryAgain;
        } else {
            // The host link speaks IPv4 first, like the hosts it serves.
            QHostAddress chosen = addresses.first();
            for (const QHostAddress& a : addresses) {
                if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                    chosen = a;
                    break;
                }
            }
            dnsResult_ = addressText(chosen);
        }
        if (error) lastError_ = error;
        fire(onDnsLookupDone, error);
    });
}

void QtAsyncSocket::connect(const std::string& host, const std::string& port) {
    if (state_ == State::Connected || state_ == State::Connecting || state_ == State::Listening) {
        std::weak_ptr<bool> alive = alive_;
        close();
        if (alive.expired()) return;
    }
    const int portNumber = parsePort(port, false);
    if (portNumber < 0) {
        lastError_ = WsaError::InvalidArgument;
        state_ = State::Closed;
        // Dropped when a close() or another connect() comes first.
        const unsigned generation = ++generation_;
        post([this, generation] {
            if (generation == generation_) fire(onSessionConnected, WsaError::InvalidArgument);
        });
        return;
    }
    secure_ = false;
    attach(new QTcpSocket());
    state_ = State::Connecting;
    socket_->connectToHost(QString::fromStdString(host), static_cast<quint16>(portNumber));
}

bool QtAsyncSocket::connectSecure(const std::string& host, const std::string& port,
                                  const TlsSettings& settings) {
    if (!QSslSocket::supportsSsl()) {
        lastError_ = TlsError::NotAvailable;
        errorDetail_ = QSslSocket::sslLibraryVersionString().toStdString();
        return false;
    }
    if (state_ == State::Connected || state_ == State::Connecting || state_ == State::Listening) {
        std::weak_ptr<bool> alive = alive_;
        close();
        if (alive.expired()) return true;
    }
    const int portNumber = parsePort(port, false);
    if (portNumber < 0) {
        connect(host, port);  // reports the port as a plain connect does
        return true;
    }
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setProtocol(QSsl::TlsV1_2OrLater);
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    caProblem_.clear();
    if (!settings.caFile.empty()) {
        const QString path = QString::fromStdString(settings.caFile);
        const QList<QSslCertificate> authorities = QSslCertificate::fromPath(path, QSsl::Pem);
        // Only the file's authorities are trusted, even when it holds none:
        // the operator chose them instead of the system's store.
        config.setCaCertificates(authorities);
        if (authorities.isEmpty())
            caProblem_ = "the authorities file " + settings.caFile + " holds no certificate that can be read";
    }
    auto* ssl = new QSslSocket();
    ssl->setSslConfiguration(config);
    ssl->setPauseMode(QAbstractSocket::PauseOnSslErrors);
    secure_ = true;
    tcpUp_ = false;
    encrypted_ = false;
    certificateWaiting_ = false;
    certificateAccepted_ = false;
    errorDetail_.clear();
    attach(ssl);
    const unsigned generation = generation_;
    QObject* ctx = context_.get();
    QObject::connect(
        ssl, &QSslSocket::sslErrors, ctx,
        [this, generation](const QList<QSslError>& errors) {
            if (generation != generation_) return;
            QStringList reasons;
            if (!caProblem_.empty()) reasons << QString::fromStdString(caProblem_);
            for (const QSslError& e : errors) reasons << e.errorString();
            reasons.removeDuplicates();
            certificateArrived(reasons.join(QStringLiteral("; ")).toStdString());
        },
        Qt::QueuedConnection);
    QObject::connect(
        ssl, &QSslSocket::encrypted, ctx,
        [this, generation] {
            if (generation != generation_) return;
            encrypted_ = true;
            if (certificateAccepted_)
                secureSessionReady();
            else
                certificateArrived({});
        },
        Qt::QueuedConnection);
    // A host that takes the connection but never finishes the handshake (a
    // plain telnet host waiting for its terminal) does not hold the
    // attempt open for ever; the operator's question is not timed.
    QTimer::singleShot(HandshakeLimitMs, ctx, [this, generation] {
        if (generation != generation_ || state_ != State::Connecting || certificateWaiting_) return;
        errorDetail_ = "no secure handshake within " + std::to_string(HandshakeLimitMs / 1000) + " s";
        failConnect(TlsError::HandshakeFailed);
    });
    state_ = State::Connecting;
    ssl->connectToHostEncrypted(QString::fromStdString(host), static_cast<quint16>(portNumber));
    return true;
}

void QtAsyncSocket::certificateArrived(const std::string& problem) {
    auto* ssl = qobject_cast<QSslSocket*>(socket_);
    if (state_ != State::Connecting || !ssl || certificateWaiting_) return;
    certificateWaiting_ = true;
    const PeerCertificate info = describe(ssl->peerCertificate(), problem);
    if (!onCertificate) {
        acceptCertificate(problem.empty());
        return;
    }
    auto handler = onCertificate;  // the handler may replace itself or destroy this socket
    handler(info);
}

void QtAsyncSocket::acceptCertificate(bool accept) {
    auto* ssl = qobject_cast<QSslSocket*>(socket_);
    if (!certificateWaiting_ || state_ != State::Connecting || !ssl) return;
    certificateWaiting_ = false;
    if (!accept) {
        errorDetail_ = "certificate refused";
        failConnect(TlsError::CertificateRefused);
        return;
    }
    certificateAccepted_ = true;
    const unsigned generation = generation_;
    if (encrypted_) {
        // Raised from the event loop, never from inside this call.
        post([this, generation] {
            if (generation == generation_) secureSessionReady();
        });
        return;
    }
    // The handshake paused on the certificate's errors; it goes on past
    // exactly those.
    ssl->ignoreSslErrors();
    ssl->resume();
}

void QtAsyncSocket::secureSessionReady() {
    if (state_ != State::Connecting || !socket_) return;
    state_ = State::Connected;
    lastError_ = 0;
    // No second descriptor for a secure session: bytes written past Qt's
    // socket would leave unencrypted.
    const unsigned generation = generation_;
    if (!fire(onSessionConnected, 0)) return;
    // What the host sent while the certificate was being decided.
    if (generation == generation_ && state_ == State::Connected && socket_ && socket_->bytesAvailable() > 0)
        post([this, generation] {
            if (generation == generation_) notifyData();
        });
}

void QtAsyncSocket::failConnect(int error) {
    if (state_ != State::Connecting) return;
    lastError_ = error;
    state_ = State::Closed;
    certificateWaiting_ = false;
    releaseSocket(false);
    // Raised from the event loop, never from inside the owner's call.
    const unsigned generation = ++generation_;
    post([this, generation, error] {
        if (generation == generation_) fire(onSessionConnected, error);
    });
}

void QtAsyncSocket::socketConnected() {
    if (state_ != State::Connecting) return;
    if (secure_) {
        tcpUp_ = true;  // the handshake follows
        return;
    }
    state_ = State::Connected;
    lastError_ = 0;
    keepDescriptor();
    fire(onSessionConnected, 0);
}

void QtAsyncSocket::socketError(int qtSocketError) {
    int error = winsockError(qtSocketError);
    if (state_ == State::Connecting && secure_) {
        // Once the TCP connection stands, any failure is the handshake's.
        if (tcpUp_ || qtSocketError == QAbstractSocket::SslHandshakeFailedError ||
            qtSocketError == QAbstractSocket::SslInternalError ||
            qtSocketError == QAbstractSocket::SslInvalidUserDataError)
            error = TlsError::HandshakeFailed;
        if (socket_) errorDetail_ = socket_->errorString().toStdString();
        lastError_ = error;
        state_ = State::Closed;
        certificateWaiting_ = false;
        releaseSocket(false);
        fire(onSessionConnected, error);
        return;
    }
    if (state_ == State::Connecting) {
        lastError_ = error;
        state_ = State::Closed;
        releaseSocket(false);
        fire(onSessionConnected, error);
        return;
    }
    if (state_ == State::Connected) {
        // An orderly close by the peer is no error; the disconnection that
        // follows reports the session's end.
        if (qtSocketError == QAbstractSocket::RemoteHostClosedError) return;
        lastError_ = error;
        closeError_ = error;
        if (socket_ && socket_->state() == QAbstractSocket::UnconnectedState) socketDisconnected();
    }
}

void QtAsyncSocket::socketDisconnected() {
    if (state_ == State::Connecting && secure_) {
        // The host ended the connection during the handshake.
        if (errorDetail_.empty()) errorDetail_ = "the host closed the connection during the handshake";
        lastError_ = TlsError::HandshakeFailed;
        state_ = State::Closed;
        certificateWaiting_ = false;
        releaseSocket(false);
        fire(onSessionConnected, TlsError::HandshakeFailed);
        return;
    }
    if (state_ != State::Connected) return;
    peerClosed_ = true;
    // Whatever arrived before the end is offered first.
    while (socket_ && socket_->bytesAvailable() > 0) {
        const qint64 before = socket_->bytesAvailable();
        readSinceNotify_ = false;
        if (!fire(onDataAvailable, 0)) return;
        if (state_ != State::Connected) return;  // the handler closed or reconnected
        if (!onDataAvailable || !socket_ || socket_->bytesAvailable() >= before) break;
    }
    if (state_ != State::Connected) return;
    // Then the orderly end itself, unless the owner has already read it:
    // a peer that has only finished sending still gets what the owner
    // answers now.
    if (closeError_ == 0 && !endSeen_ && onDataAvailable) {
        if (!fire(onDataAvailable, 0)) return;
        if (state_ != State::Connected) return;
    }
    state_ = State::Closed;
    releaseSocket(false);
    fire(onSessionClosed, closeError_);
}

void QtAsyncSocket::notifyData() {
    dataPosted_ = false;
    if (state_ != State::Connected || !socket_ || socket_->bytesAvailable() <= 0) return;
    readSinceNotify_ = false;
    if (!fire(onDataAvailable, 0)) return;
    // Like a socket that signals readability again while bytes remain, but
    // only when the owner did read: an owner that ignores the notification
    // hears again when new bytes arrive.
    if (readSinceNotify_ && !dataPosted_ && state_ == State::Connected && socket_ &&
        socket_->bytesAvailable() > 0) {
        dataPosted_ = true;
        const unsigned generation = generation_;
        post([this, generation] {
            if (generation == generation_)
                notifyData();
            else
                dataPosted_ = false;
        });
    }
}

void QtAsyncSocket::close() {
    abandonLookup();
    const State was = state_;
    releaseSocket(true);
    releaseServer();
    ++generation_;  // nothing queued before the close is raised after it
    state_ = State::Closed;
    peerClosed_ = false;
    if (was == State::Connected) fire(onSessionClosed, 0);
}

int QtAsyncSocket::send(const uint8_t* bytes, int count) {
    if (count < 0 || (count > 0 && !bytes)) {
        lastError_ = WsaError::InvalidArgument;
        return -1;
    }
    if (state_ != State::Connected || !socket_) {
        lastError_ = WsaError::NotConnected;
        return -1;
    }
    if (count == 0) return 0;
    if (socket_->state() != QAbstractSocket::ConnectedState) return sendKept(bytes, count);
    if (socket_->bytesToWrite() + count > kWriteBufferLimit) {
        lastError_ = WsaError::NoBuffers;
        return -1;
    }
    const qint64 written = socket_->write(reinterpret_cast<const char*>(bytes), count);
    if (written < 0) {
        lastError_ = winsockError(socket_->error());
        return -1;
    }
    return static_cast<int>(written);
}

size_t QtAsyncSocket::bytesQueued() const {
    if (state_ != State::Connected || !socket_) return 0;
    const qint64 n = socket_->bytesToWrite();
    return n > 0 ? static_cast<size_t>(n) : 0;
}

size_t QtAsyncSocket::sendQueueLimit() const { return static_cast<size_t>(kWriteBufferLimit); }

int QtAsyncSocket::receive(uint8_t* buffer, int max) {
    if (max < 1 || !buffer) {
        lastError_ = WsaError::InvalidArgument;
        return -1;
    }
    readSinceNotify_ = true;
    if (socket_ && socket_->bytesAvailable() > 0) {
        const qint64 n = socket_->read(reinterpret_cast<char*>(buffer), max);
        if (n > 0) return static_cast<int>(n);
    }
    if (peerClosed_) {
        endSeen_ = true;
        return 0;
    }
    lastError_ = state_ == State::Connected ? WsaError::WouldBlock : WsaError::NotConnected;
    return -1;
}

bool QtAsyncSocket::listen(const std::string& address, const std::string& port) {
    close();
    const int portNumber = parsePort(port, true);
    QHostAddress host;
    if (portNumber < 0 || !host.setAddress(QString::fromStdString(address))) {
        // Not a port, or a name rather than an address (to be looked up).
        lastError_ = portNumber < 0 ? WsaError::InvalidArgument : WsaError::HostNotFound;
        return false;
    }
    auto* server = new QTcpServer();
    if (!server->listen(host, static_cast<quint16>(portNumber))) {
        lastError_ = winsockError(server->serverError());
        delete server;
        return false;
    }
    server_ = server;
    QObject::connect(
        server, &QTcpServer::newConnection, context_.get(),
        [this, server] {
            if (server == server_ && state_ == State::Listening) fire(onSessionAvailable, 0);
        },
        Qt::QueuedConnection);
    state_ = State::Listening;
    peerClosed_ = false;
    return true;
}

int QtAsyncSocket::localPort() const {
    if (state_ == State::Listening && server_) return server_->serverPort();
    if (state_ == State::Connected && socket_) return socket_->localPort();
    return 0;
}

std::unique_ptr<AsyncSocket> QtAsyncSocket::accept() {
    if (state_ != State::Listening || !server_ || !server_->hasPendingConnections()) {
        lastError_ = state_ == State::Listening ? WsaError::WouldBlock : WsaError::InvalidArgument;
        return nullptr;
    }
    QTcpSocket* socket = server_->nextPendingConnection();
    if (!socket) return nullptr;
    socket->setParent(nullptr);
    return std::unique_ptr<AsyncSocket>(new QtAsyncSocket(Accepted{}, socket));
}

std::string QtAsyncSocket::peerAddress() const {
    if (state_ != State::Connected || !socket_) return {};
    return addressText(socket_->peerAddress());
}

int QtAsyncSocket::peerPort() const {
    if (state_ != State::Connected || !socket_) return 0;
    return socket_->peerPort();
}

std::string QtAsyncSocket::localAddress() const {
    if (state_ != State::Connected || !socket_) return {};
    return addressText(socket_->localAddress());
}

std::unique_ptr<AsyncSocket> QtAsyncSocketFactory::createSocket() {
    return std::make_unique<QtAsyncSocket>();
}
