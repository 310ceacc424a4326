#include "DemoServer.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTime>
#include <QTimer>

#include "DemoSession.h"
#include "TelnetServer.h"

namespace vxhost {

namespace {

// How long the demo waits for the terminal type before it starts without
// one. A terminal that tells its type starts the demo at once; the wait is
// long so that a terminal on a busy machine still has its type on the
// status line (and the end-to-end test that looks for it does not fail).
constexpr int kTerminalTypeWaitMs = 10000;

// One terminal's session; deletes itself when the line closes.
class DemoConnection : public QObject {
public:
    DemoConnection(QTcpSocket* socket, std::ostream& log, bool verbose)
        : socket_(socket), log_(log), verbose_(verbose) {
        socket_->setParent(this);
        peer_ = socket_->peerAddress().toString().toStdString() + ":" + std::to_string(socket_->peerPort());
        log_ << "vxhost: terminal connected from " << peer_ << std::endl;
        connect(socket_, &QTcpSocket::readyRead, this, [this] { readData(); });
        connect(socket_, &QTcpSocket::disconnected, this, [this] {
            log_ << "vxhost: line to " << peer_ << " closed" << std::endl;
            deleteLater();
        });
        tick_.setInterval(1000);
        connect(&tick_, &QTimer::timeout, this, [this] { send(session_.tick(clock())); });
        typeWait_.setSingleShot(true);
        connect(&typeWait_, &QTimer::timeout, this, [this] { startDemo(); });

        telnet_.requestTerminalType();
        writeRaw(telnet_.takeOutput());
        typeWait_.start(kTerminalTypeWaitMs);
    }

private:
    static std::string clock() {
        return QTime::currentTime().toString(QStringLiteral("HH:mm:ss")).toStdString();
    }

    void readData() {
        const QByteArray got = socket_->readAll();
        const Bytes data = telnet_.receive(Bytes(got.constData(), size_t(got.size())));
        for (const auto& event : telnet_.takeEvents()) {
            if (verbose_) log_ << "vxhost: " << peer_ << " telnet: " << event << std::endl;
        }
        writeRaw(telnet_.takeOutput());
        if (!session_.started() && telnet_.hasTerminalType()) startDemo();
        if (session_.started()) send(session_.receive(data));
    }

    void startDemo() {
        if (session_.started()) return;
        typeWait_.stop();
        const std::string type = telnet_.hasTerminalType() ? telnet_.terminalType() : "";
        log_ << "vxhost: " << peer_ << " terminal type "
             << (type.empty() ? std::string("not told") : "\"" + printable(type) + "\"") << std::endl;
        session_.tick(clock());
        send(session_.start(type));
        tick_.start();
    }

    void send(const Bytes& data) {
        writeRaw(TelnetServer::escape(data));
        // Each new check result goes to the console: scripts wait for it to
        // know that the screen has been drawn and read back.
        if (session_.checkResult() != lastCheck_) {
            lastCheck_ = session_.checkResult();
            log_ << "vxhost: " << peer_ << " screen " << lastCheck_ << std::endl;
        }
        if (session_.wantsClose() && socket_->state() == QAbstractSocket::ConnectedState) {
            log_ << "vxhost: dropping the line to " << peer_ << " as the operator asked" << std::endl;
            tick_.stop();
            socket_->disconnectFromHost();
        }
    }

    void writeRaw(const Bytes& bytes) {
        if (!bytes.empty() && socket_->state() == QAbstractSocket::ConnectedState)
            socket_->write(bytes.data(), qint64(bytes.size()));
    }

    QTcpSocket* socket_;
    std::ostream& log_;
    bool verbose_;
    std::string peer_;
    std::string lastCheck_;
    TelnetServer telnet_;
    DemoSession session_;
    QTimer tick_;
    QTimer typeWait_;
};

}  // namespace

DemoServer::DemoServer(QTcpServer& server, std::ostream& log, bool verbose, QObject* parent)
    : QObject(parent), server_(server), log_(log), verbose_(verbose) {
    connect(&server_, &QTcpServer::newConnection, this, [this] { accept(); });
}

void DemoServer::accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) new DemoConnection(socket, log_, verbose_);
}

}  // namespace vxhost
