// A real telnet server as the peer: busybox telnetd on a loopback port,
// running a small login program. The connection must get through the
// server's own negotiation and carry data both ways.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <string>

#include "QtTestSupport.h"
#include "core/CmdBuffer.h"
#include "fakes/FakeDataArrival.h"
#include "fakes/FakeStatusDisplay.h"
#include "fakes/FakeTexts.h"
#include "fakes/FakeWindowMessages.h"
#include "link/Connection.h"
#include "link/TnCnx.h"
#include "platform/qt/QtAsyncSocket.h"
#include "platform/qt/QtTimer.h"

namespace {

bool busyboxHasTelnetd() {
    QProcess list;
    list.start("busybox", {"--list"});
    if (!list.waitForStarted(10000) || !list.waitForFinished(10000)) return false;
    return list.readAllStandardOutput().split('\n').contains("telnetd");
}

// Stops the server (our own child) whatever the test's outcome.
struct ChildProcess {
    QProcess process;
    ~ChildProcess() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
};

TEST(RealTelnetPeer, BusyboxTelnetdNegotiatesAndCarriesDataBothWays) {
    if (!busyboxHasTelnetd())
        GTEST_SKIP()
            << "busybox with the telnetd applet is not installed (scripts/deps installs busybox-static)";

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString login = dir.filePath("login.sh");
    {
        QFile script(login);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(
            "#!/bin/sh\n"
            "echo KORVID-READY\n"
            "read line\n"
            "echo \"GOT:$line\"\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                              QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                              QFileDevice::ExeOther);
    }

    const std::string port = std::to_string(unusedPort());
    ChildProcess telnetd;
    telnetd.process.setProcessChannelMode(QProcess::MergedChannels);
    telnetd.process.start(
        "busybox", {"telnetd", "-F", "-p", QString::fromStdString(port), "-b", "127.0.0.1", "-l", login});
    ASSERT_TRUE(telnetd.process.waitForStarted(10000)) << telnetd.process.errorString().toStdString();

    FakeTexts texts{FakeTexts::Missing::ShowsId};
    FakeStatusDisplay status;
    FakeWindowMessages messages;
    FakeDataArrival arrival;
    QtAsyncSocketFactory sockets;
    QtTimerFactory timers;
    TConnection conn(TConnectionPorts{texts, status, messages, arrival}, nullptr, sockets, timers);
    QByteArray data;
    arrival.onDataArrived = [&] {
        if (auto buffer = conn.received())
            data.append(reinterpret_cast<const char*>(buffer->data()), buffer->length());
    };
    int echoRequests = 0;
    conn.telnet().OnLocalEcho = [&](TTnCnx*) { ++echoRequests; };

    // The server may need a moment before it listens: try until it answers.
    bool connected = false;
    for (int attempt = 0; attempt < 100 && !connected; ++attempt) {
        const size_t errorsBefore = status.errors.size();
        conn.connect("127.0.0.1", port);
        ASSERT_TRUE(waitFor([&] { return conn.isConnected() || status.errors.size() > errorsBefore; }));
        connected = conn.isConnected();
        if (!connected) {
            ASSERT_EQ(telnetd.process.state(), QProcess::Running) << telnetd.process.readAll().toStdString();
            runEventsFor(100);
        }
    }
    ASSERT_TRUE(connected) << "busybox telnetd did not accept a connection";

    // The server negotiates first and only then starts the login program,
    // whose greeting proves that the session is up.
    ASSERT_TRUE(waitFor([&] { return data.contains("KORVID-READY"); })) << data.toStdString();
    EXPECT_GE(echoRequests, 1) << "the server's WILL ECHO came through";
    EXPECT_FALSE(conn.telnet().LocalEcho) << "the server echoes, so we do not";
    EXPECT_FALSE(data.contains('\xFF')) << "no telnet command reached the data";

    const std::string line = "hello-42\r";
    ASSERT_EQ(conn.sendData(reinterpret_cast<const uint8_t*>(line.data()), static_cast<int>(line.size())),
              static_cast<int>(line.size()));
    ASSERT_TRUE(waitFor([&] { return data.contains("GOT:hello-42"); })) << data.toStdString();

    // The login program ends, the server ends the session.
    ASSERT_TRUE(waitFor([&] {
        return !status.errors.empty() && status.lastError().rfind("[10006]", 0) == 0;
    })) << data.toStdString();
    EXPECT_FALSE(conn.isConnected());
}

}  // namespace
