/*
 * Accepts terminals on an already listening server and gives each one a self-deleting connection
 * object that runs a soak session on the Qt event loop. Each connection asks for the terminal
 * type, sends the session's start bytes, then every 20 ms sends what the session's tick yields. It
 * drops the line when the session asks. Terminal data passes through the telnet object before the
 * session sees it. All connections share one stats object owned by the server, which logs a
 * summary every 30 s.
 */
#include "SoakServer.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "TelnetServer.h"

namespace vxhost {

namespace {

constexpr int kTickMs = 20;

// One terminal's soak session; deletes itself when the line closes.
class SoakConnection : public QObject {
public:
    SoakConnection(QTcpSocket* socket, std::ostream& log, uint32_t seed, SoakStats& stats)
        : socket_(socket), log_(log), session_(seed, stats) {
        // Parenting the socket to this object makes it die with the connection, which deleteLater
        // removes once the line disconnects.
        socket_->setParent(this);
        connect(socket_, &QTcpSocket::readyRead, this, [this] { readData(); });
        connect(socket_, &QTcpSocket::disconnected, this, [this] { deleteLater(); });
        telnet_.requestTerminalType();
        writeRaw(telnet_.takeOutput());
        send(session_.start());
        tick_.setInterval(kTickMs);
        connect(&tick_, &QTimer::timeout, this, [this] {
            send(session_.tick());
            if (session_.takeDropRequest() && socket_->state() == QAbstractSocket::ConnectedState) {
                // Ticking stops at the drop; the object itself goes when the disconnected signal
                // arrives.
                tick_.stop();
                socket_->disconnectFromHost();
            }
        });
        tick_.start();
    }

private:
    void readData() {
        const QByteArray got = socket_->readAll();
        const Bytes data = telnet_.receive(Bytes(got.constData(), size_t(got.size())));
        writeRaw(telnet_.takeOutput());
        const bool pending = session_.checkPending();
        session_.receive(data);
        if (pending && !session_.checkPending() && !session_.lastFailure().empty()) {
            log_ << "vxhost: soak: " << session_.lastFailure() << std::endl;
        }
    }
    void send(const Bytes& data) { writeRaw(TelnetServer::escape(data)); }
    void writeRaw(const Bytes& bytes) {
        // A terminal that stops reading is not flooded without bound.
        if (!bytes.empty() && socket_->state() == QAbstractSocket::ConnectedState &&
            socket_->bytesToWrite() < (4 << 20))
            socket_->write(bytes.data(), qint64(bytes.size()));
    }

    QTcpSocket* socket_;
    std::ostream& log_;
    TelnetServer telnet_;
    SoakSession session_;
    QTimer tick_;
};

}  // namespace

SoakServer::SoakServer(QTcpServer& server, std::ostream& log, uint32_t seed, QObject* parent)
    : QObject(parent), server_(server), log_(log), seed_(seed) {
    connect(&server_, &QTcpServer::newConnection, this, [this] { accept(); });
    auto* report = new QTimer(this);
    connect(report, &QTimer::timeout, this, [this] { log_ << "vxhost: " << summary() << std::endl; });
    report->start(30000);
}

void SoakServer::accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        ++connections_;
        // The counter is incremented first, so the first terminal gets seed+1, the second seed+2,
        // and so on; the object is not kept, since it deletes itself.
        new SoakConnection(socket, log_, seed_ + uint32_t(connections_), stats_);
    }
}

std::string SoakServer::summary() const {
    return "soak: connections " + std::to_string(connections_) + ", screens " +
           std::to_string(stats_.screens) + ", garbage " + std::to_string(stats_.garbage) + ", cut " +
           std::to_string(stats_.cuts) + ", checks passed " + std::to_string(stats_.checksPassed) +
           " failed " + std::to_string(stats_.checksFailed) + ", lines dropped " +
           std::to_string(stats_.drops) + ", bytes " + std::to_string(stats_.bytesSent);
}

}  // namespace vxhost
