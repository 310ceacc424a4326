// korvidctl: drives a running Korvid from scripts and test harnesses
// through its IPC link. The commands live in Ctl.cpp; this file is the
// socket (Qt Network, used blocking: the tool does one thing and ends).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QThread>

#include <iostream>
#include <string>
#include <vector>

#include "Ctl.h"

namespace {

// A ctl::Transport over a blocking QTcpSocket; no event loop runs, so each call waits on the
// socket itself.
class QtTransport final : public ctl::Transport {
public:
    // nowMs counts from here.
    QtTransport() { clock_.start(); }

    Open open(const std::string& address, int port, std::string& error) override {
        // Drops any earlier link or attempt, so every open starts fresh.
        socket_.abort();
        socket_.connectToHost(QString::fromStdString(address), static_cast<quint16>(port));
        if (socket_.waitForConnected(ctl::ReplyTimeoutMs)) return Open::Connected;
        error = socket_.errorString().toStdString();
        // Only a connection the peer refused counts as Refused; a timeout or any other error is
        // Failed.
        const bool refused = socket_.error() == QAbstractSocket::ConnectionRefusedError;
        socket_.abort();
        return refused ? Open::Refused : Open::Failed;
    }

    bool send(const std::vector<uint8_t>& bytes, std::string& error) override {
        // A short write count is treated as a lost link.
        const qint64 n = socket_.write(reinterpret_cast<const char*>(bytes.data()),
                                       static_cast<qint64>(bytes.size()));
        if (n != static_cast<qint64>(bytes.size())) {
            error = socket_.errorString().toStdString();
            return false;
        }
        // Waits until Qt's write buffer is empty, up to ReplyTimeoutMs for each wait, so true
        // means every byte has left the socket.
        while (socket_.bytesToWrite() > 0) {
            if (!socket_.waitForBytesWritten(ctl::ReplyTimeoutMs)) {
                error = socket_.errorString().toStdString();
                return false;
            }
        }
        return true;
    }

    Wait receive(std::vector<uint8_t>& bytes, int timeoutMs) override {
        // Bytes already buffered are returned at once, without waiting.
        if (socket_.bytesAvailable() == 0) {
            if (socket_.state() != QAbstractSocket::ConnectedState) return Wait::Closed;
            if (!socket_.waitForReadyRead(timeoutMs)) {
                // When the wait ends without data, a closed socket gives Closed and an open one
                // gives Timeout; bytes that came with the close are still returned as Data.
                if (socket_.state() != QAbstractSocket::ConnectedState && socket_.bytesAvailable() == 0)
                    return Wait::Closed;
                if (socket_.bytesAvailable() == 0) return Wait::Timeout;
            }
        }
        const QByteArray data = socket_.readAll();
        bytes.insert(bytes.end(), data.begin(), data.end());
        return Wait::Data;
    }

    int64_t nowMs() override { return clock_.elapsed(); }
    void sleepMs(int ms) override { QThread::msleep(static_cast<unsigned long>(ms)); }

    void close() override {
        // Waits up to ReplyTimeoutMs for the disconnect, so that the last request has gone out
        // before the program ends.
        if (socket_.state() == QAbstractSocket::ConnectedState) {
            socket_.disconnectFromHost();
            if (socket_.state() != QAbstractSocket::UnconnectedState)
                socket_.waitForDisconnected(ctl::ReplyTimeoutMs);
        }
    }

private:
    QTcpSocket socket_;
    QElapsedTimer clock_;
};

}  // namespace

int main(int argc, char** argv) {
    // Qt networking needs the application object; exec() is never called.
    QCoreApplication app(argc, argv);
    std::vector<std::string> args;
    // Skips argv[0], as parseOptions expects.
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    QtTransport transport;
    return ctl::run(args, transport, std::cout, std::cerr);
}
