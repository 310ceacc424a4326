// The host connection over the Qt socket and timer against a scripted host
// on loopback: what goes over the wire, and how failures and closes end.
#include <gtest/gtest.h>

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

#ifndef Q_OS_WIN
#include <sys/socket.h>
#endif

namespace {

// The command codes of the Telnet protocol, used to build the expected bytes on both sides of the
// wire.
constexpr int IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;

// These are the exact first bytes the connection must send after connecting. There are 12 bytes of
// DO/WILL, then a WONT/DONT pair for each of the 15 listed options in order, 102 bytes in all.
// Option 6 is listed twice, so the comparison also checks the repeat.
QByteArray announcement() {
    QByteArray b = bytes({IAC, DO, 0, IAC, WILL, 0, IAC, DO, 3, IAC, WILL, 3});
    for (int option : {24, 33, 35, 255, 6, 20, 23, 25, 31, 32, 6, 5, 4, 2, 1})
        b += bytes({IAC, WONT, option, IAC, DONT, option});
    return b;
}

class ConnectionLoopbackTest : public ::testing::Test {
protected:
    ConnectionLoopbackTest() {
        // Each delivered block is recorded whole and by size. received() may return nothing, and
        // then the arrival is ignored.
        arrival.onDataArrived = [this] {
            auto buffer = conn->received();
            if (!buffer) return;
            blockSizes.push_back(buffer->length());
            data.append(reinterpret_cast<const char*>(buffer->data()), buffer->length());
        };
    }

    // The check is true once any error so far starts with prefix, not only the latest one. An
    // error followed by a later status change still counts.
    bool waitForError(const std::string& prefix) {
        return waitFor([&] {
            for (const auto& e : status.errors)
                if (e.rfind(prefix, 0) == 0) return true;
            return false;
        });
    }

    FakeTexts texts{FakeTexts::Missing::ShowsId};
    FakeStatusDisplay status;
    FakeWindowMessages messages;
    FakeDataArrival arrival;
    QtAsyncSocketFactory sockets;
    QtTimerFactory timers;
    // The connection is declared after the fakes it refers to, so it is built after them and
    // destroyed before them.
    std::unique_ptr<TConnection> conn = std::make_unique<TConnection>(
        TConnectionPorts{texts, status, messages, arrival}, nullptr, sockets, timers);
    ScriptedHost host;
    QByteArray data;
    std::vector<int> blockSizes;
};

TEST_F(ConnectionLoopbackTest, AnnouncesTermTypeDivuzeDoubles255AndSendsBothBreaks) {
    conn->connect("localhost", host.port());
    // The announcement is compared byte for byte before anything else, which also proves that the
    // client speaks first.
    ASSERT_TRUE(host.waitForBytes(0, announcement().size()));
    EXPECT_EQ(host.received[0], announcement());
    ASSERT_TRUE(waitFor([&] { return conn->isConnected() && status.lastConnectCaption() == "[10003]"; }));
    EXPECT_EQ(status.lastCaption(), "Korvid VX+ [10010]localhost");
    EXPECT_EQ(status.lastApplicationTitle(), "localhost on Korvid");

    // The host asks for the terminal type.
    host.received[0].clear();
    // SB 24 1 is the request. The expected answer is WILL 24 followed by SB 24 0, the name DIVUZE,
    // then IAC SE.
    host.send(0, bytes({IAC, DO, 24, IAC, SB, 24, 1, IAC, SE}));
    const QByteArray answer = bytes({IAC, WILL, 24, IAC, SB, 24, 0}) + QByteArray("DIVUZE") +
                              bytes({IAC, SE});
    ASSERT_TRUE(host.waitForBytes(0, answer.size()));
    EXPECT_EQ(host.received[0], answer);

    // Host data, with a doubled 255, reaches the engine's side undoubled.
    host.send(0, QByteArray("hello") + bytes({IAC, IAC}) + QByteArray("x"));
    // The host sent 8 bytes, but only 7 arrive: the 5 of hello, one 255 from the doubled pair, and
    // x.
    ASSERT_TRUE(waitFor([&] { return data.size() >= 7; }));
    EXPECT_EQ(data, QByteArray("hello") + bytes({255}) + QByteArray("x"));

    host.received[0].clear();
    const uint8_t out[] = {0x41, 0xFF, 0x42};
    // Three data bytes become 4 on the wire because 0xFF is doubled. sendBreak(false) writes the 2
    // bytes FF F3 and sendBreak(true) the single byte 1C, so the host expects 4 + 2 + 1 = 7 bytes.
    EXPECT_EQ(conn->sendData(out, 3), 4);
    EXPECT_EQ(conn->sendBreak(false), 2);
    EXPECT_EQ(conn->sendBreak(true), 1);
    const QByteArray expected = bytes({0x41, 0xFF, 0xFF, 0x42, 0xFF, 0xF3, 0x1C});
    ASSERT_TRUE(host.waitForBytes(0, expected.size()));
    EXPECT_EQ(host.received[0], expected);
}

// More than one read's worth arrives at once: every byte is delivered, in
// blocks of at most 2,048, without the host sending anything more.
TEST_F(ConnectionLoopbackTest, ABurstArrivesWholeInBlocksOfAtMost2048) {
    conn->connect("127.0.0.1", host.port());
    ASSERT_TRUE(host.waitForBytes(0, announcement().size()));
    QByteArray burst;
    // i % 251 never exceeds 250, so the 100,000 bytes hold no 255. Such a byte would be taken for
    // a telnet command and the received data would differ from the burst.
    for (int i = 0; i < 100000; ++i) burst.append(static_cast<char>(i % 251));
    host.send(0, burst);
    ASSERT_TRUE(waitFor([&] { return data.size() >= burst.size(); })) << data.size();
    EXPECT_EQ(data, burst);
    for (int size : blockSizes) EXPECT_LE(size, 2048);
}

TEST_F(ConnectionLoopbackTest, ARefusedPortShowsTheConnectError) {
    // The port comes from unusedPort, so the connect is refused. The error text carries the
    // address and port back as given.
    const std::string port = std::to_string(unusedPort());
    conn->connect("127.0.0.1", port);
    ASSERT_TRUE(waitForError("[10004]"));
    EXPECT_EQ(status.lastError(), "[10004]10061: [10100]127.0.0.1[10101]" + port);
    EXPECT_EQ(status.lastConnectCaption(), "[10002]");
    EXPECT_FALSE(conn->isConnected());
}

TEST_F(ConnectionLoopbackTest, ANameThatDoesNotResolveShowsTheLookupError) {
    // Names under .invalid never resolve, so the lookup fails before any connect. The connect
    // caption is never changed from Connect.
    conn->connect("korvid-no-such-host.invalid", "23");
    ASSERT_TRUE(waitForError("[10001]"));
    EXPECT_EQ(status.lastError(), "[10001]korvid-no-such-host.invalid = 11001: [10102]");
    EXPECT_EQ(status.lastConnectCaption(), "Connect");
    EXPECT_FALSE(conn->isConnected());
}

TEST_F(ConnectionLoopbackTest, WithReconnectAHostCloseLeadsToANewConnection) {
    conn->reconnect = true;
    // The main window's answer to the posted message: connect again.
    messages.onPostMessage = [this](WindowMessages::Message m) {
        if (m == WindowMessages::WM_RECONNECT)
            QTimer::singleShot(0, [this] { conn->connect(conn->host(), conn->port()); });
    };
    conn->connect("127.0.0.1", host.port());
    ASSERT_TRUE(host.waitForBytes(0, announcement().size()));
    ASSERT_TRUE(waitFor([&] { return conn->isConnected(); }));
    host.close(0);
    ASSERT_TRUE(waitForError("[10006]"));
    // A close by the host is reported with the 0 and the text after it, not with a connect error.
    EXPECT_EQ(status.lastError().rfind("[10006]0 : ", 0), 0u) << status.lastError();
    // The new session is the host's second connection (index 1), and it gets the full announcement
    // again. Exactly one WM_RECONNECT must have been posted for it.
    ASSERT_TRUE(host.waitForBytes(1, announcement().size()));
    EXPECT_EQ(host.received[1], announcement());
    EXPECT_EQ(messages.postedCount(WindowMessages::WM_RECONNECT), 1);
    EXPECT_TRUE(waitFor([&] { return conn->isConnected(); }));
}

TEST_F(ConnectionLoopbackTest, WithoutReconnectAHostCloseLeavesTheSessionClosed) {
    conn->connect("127.0.0.1", host.port());
    ASSERT_TRUE(host.waitForBytes(0, announcement().size()));
    ASSERT_TRUE(waitFor([&] { return conn->isConnected(); }));
    host.close(0);
    ASSERT_TRUE(waitForError("[10006]"));
    EXPECT_EQ(status.lastConnectCaption(), "[10002]");
    EXPECT_EQ(status.lastCaption(), "Korvid VX+ ");
    // Well past the reconnect delay: still nothing.
    runEventsFor(2 * TConnection::ReconnectDelayMs + 500);
    EXPECT_TRUE(messages.posted.empty());
    EXPECT_EQ(host.count(), 1u);
    EXPECT_FALSE(conn->isConnected());
}

#ifndef Q_OS_WIN
// A host that asks its last question and ends its sending side still gets
// the answer before the session ends.
TEST_F(ConnectionLoopbackTest, AHostThatEndsItsSideStillGetsTheAnswerToItsLastQuestion) {
    conn->connect("127.0.0.1", host.port());
    ASSERT_TRUE(host.waitForBytes(0, announcement().size()));
    ASSERT_TRUE(waitFor([&] { return conn->isConnected(); }));
    host.received[0].clear();
    QTcpSocket& line = *host.connections[0];
    // flush pushes the request out of the socket's own buffer before shutdown. Bytes still held
    // there would not be sent once the write side is shut.
    line.write(bytes({IAC, DO, 24, IAC, SB, 24, 1, IAC, SE}));
    ASSERT_TRUE(line.flush());
    ASSERT_EQ(::shutdown(static_cast<int>(line.socketDescriptor()), SHUT_WR), 0);
    ASSERT_TRUE(waitForError("[10006]"));
    // The host's socket becomes unconnected only after the client has answered and closed, so
    // received[0] then holds the complete answer.
    ASSERT_TRUE(waitFor([&] { return line.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(host.received[0],
              bytes({IAC, WILL, 24, IAC, SB, 24, 0}) + QByteArray("DIVUZE") + bytes({IAC, SE}));
}
#endif

TEST_F(ConnectionLoopbackTest, OperatorCloseEndsTheSessionAtTheHost) {
    conn->connect("127.0.0.1", host.port());
    ASSERT_TRUE(host.waitForBytes(0, announcement().size()));
    ASSERT_TRUE(waitFor([&] { return conn->isConnected(); }));
    // close() takes effect at once: isConnected is false and the end is reported before close
    // returns, with no event loop turn between.
    conn->close();
    EXPECT_FALSE(conn->isConnected());
    EXPECT_EQ(status.lastError(), "[10006]0 : 0: [10114]");
    ASSERT_TRUE(waitFor([&] { return host.connections[0]->state() == QAbstractSocket::UnconnectedState; }));
}

}  // namespace
