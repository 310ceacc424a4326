// Helpers for the loopback tests: bounded waits on the Qt event loop and a
// scripted host (a plain QTcpServer that records what each connection sent).
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

// Generous: the machine may be loaded. Nothing here measures speed.
constexpr int kWaitMs = 20000;

// Runs the event loop until cond() holds or timeoutMs passed; cond().
inline bool waitFor(const std::function<bool()>& cond, int timeoutMs = kWaitMs) {
    if (cond()) return true;
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (cond() || clock.elapsed() > timeoutMs) loop.quit();
    });
    tick.start(5);
    loop.exec();
    return cond();
}

// Runs the event loop for ms, for checks that something does not happen.
inline void runEventsFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    waitFor([&] { return clock.elapsed() >= ms; }, ms + 1000);
}

// A loopback port that nothing listens on right now.
inline quint16 unusedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

inline QByteArray bytes(std::initializer_list<int> list) {
    QByteArray b;
    for (int v : list) b.append(static_cast<char>(v));
    return b;
}

class ScriptedHost {
public:
    ScriptedHost() {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                const size_t index = connections.size();
                connections.push_back(s);
                received.emplace_back();
                QObject::connect(s, &QTcpSocket::readyRead,
                                 [this, s, index] { received[index] += s->readAll(); });
            }
        });
    }

    std::string port() const { return std::to_string(server.serverPort()); }
    size_t count() const { return connections.size(); }
    void send(size_t i, const QByteArray& data) { connections.at(i)->write(data); }
    void close(size_t i) { connections.at(i)->disconnectFromHost(); }
    // Waits until connection i has sent at least n bytes.
    bool waitForBytes(size_t i, qsizetype n) {
        return waitFor([&] { return connections.size() > i && received[i].size() >= n; });
    }

    QTcpServer server;
    std::vector<QTcpSocket*> connections;  // children of the server
    std::vector<QByteArray> received;
};
