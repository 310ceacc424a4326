// The Qt socket and timer on loopback: the listening half, both directions
// of a session, the order of the last data and the close, Winsock error
// numbers, lookups, and the rule that notifications never come from inside
// a call.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "QtTestSupport.h"
#include "platform/qt/QtAsyncSocket.h"
#include "platform/qt/QtTimer.h"

#ifndef Q_OS_WIN
#include <sys/socket.h>
#endif

namespace {

// Reading stops at 0 (the peer ended) or at -1 (nothing more for now), so one call drains what is
// there without blocking.
std::string receiveAll(AsyncSocket& s) {
    std::string text;
    uint8_t buffer[64];
    int n;
    while ((n = s.receive(buffer, sizeof buffer)) > 0)
        text.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(n));
    return text;
}

// A listening socket, a client connected to it and the accepted end.
class SocketPairTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Port "0" lets the system choose, and localPort reports the port actually bound, which
        // the client then connects to.
        ASSERT_TRUE(server.listen("127.0.0.1", "0"));
        ASSERT_EQ(server.state(), AsyncSocket::State::Listening);
        ASSERT_GT(server.localPort(), 0);
        // The accept happens inside the notification, so accepted is set only once a session has
        // arrived.
        server.onSessionAvailable = [this](int error) {
            EXPECT_EQ(error, 0);
            accepted = server.accept();
        };
        client.onSessionConnected = [this](int error) { connectErrors.push_back(error); };
        client.connect("127.0.0.1", std::to_string(server.localPort()));
        // Even on loopback the connect is still in progress when the call returns; its outcome
        // comes later from the event loop.
        ASSERT_EQ(client.state(), AsyncSocket::State::Connecting);
        // Both sides must be ready before any test runs, and the client must have been told
        // exactly once, with 0.
        ASSERT_TRUE(waitFor([&] { return accepted && !connectErrors.empty(); }));
        ASSERT_EQ(connectErrors, std::vector<int>{0});
        ASSERT_EQ(client.state(), AsyncSocket::State::Connected);
    }

    QtAsyncSocket server;
    QtAsyncSocket client;
    std::unique_ptr<AsyncSocket> accepted;
    std::vector<int> connectErrors;
};

TEST_F(SocketPairTest, AcceptedSocketTalksBothWays) {
    EXPECT_EQ(accepted->state(), AsyncSocket::State::Connected);
    EXPECT_EQ(accepted->peerAddress(), "127.0.0.1");
    EXPECT_EQ(client.peerAddress(), "127.0.0.1");

    uint8_t buffer[16];
    // Before the peer sends anything, receive returns -1 with WouldBlock rather than 0, which is
    // kept for the end of the session.
    EXPECT_EQ(client.receive(buffer, sizeof buffer), -1);
    EXPECT_EQ(client.lastError(), WsaError::WouldBlock);

    std::string atServer, atClient;
    accepted->onDataAvailable = [&](int) { atServer += receiveAll(*accepted); };
    client.onDataAvailable = [&](int) { atClient += receiveAll(client); };
    EXPECT_EQ(client.send(reinterpret_cast<const uint8_t*>("ping"), 4), 4);
    ASSERT_TRUE(waitFor([&] { return atServer == "ping"; })) << atServer;
    EXPECT_EQ(accepted->send(reinterpret_cast<const uint8_t*>("pong!"), 5), 5);
    ASSERT_TRUE(waitFor([&] { return atClient == "pong!"; })) << atClient;
}

TEST_F(SocketPairTest, ThePeersLastDataComesBeforeTheCloseAndThenReadsZero) {
    std::vector<std::string> events;
    client.onDataAvailable = [&](int) { events.push_back("data:" + receiveAll(client)); };
    client.onSessionClosed = [&](int error) { events.push_back("closed:" + std::to_string(error)); };
    int acceptedClosed = 0;
    accepted->onSessionClosed = [&](int error) {
        EXPECT_EQ(error, 0);
        ++acceptedClosed;
    };
    accepted->send(reinterpret_cast<const uint8_t*>("bye"), 3);
    // The accepted side's close notification runs synchronously and reports 0, unlike connect
    // outcomes, which always wait for the loop.
    accepted->close();
    EXPECT_EQ(acceptedClosed, 1) << "closing a session reports its end before close() returns";
    EXPECT_EQ(accepted->state(), AsyncSocket::State::Closed);
    ASSERT_TRUE(waitFor([&] { return !events.empty() && events.back().rfind("closed:", 0) == 0; }));
    // The end itself comes as data that reads zero, then the close.
    EXPECT_EQ(events, (std::vector<std::string>{"data:bye", "data:", "closed:0"}));
    EXPECT_EQ(client.state(), AsyncSocket::State::Closed);
    uint8_t buffer[4];
    // After the end, receive keeps returning 0 while send fails with NotConnected.
    EXPECT_EQ(client.receive(buffer, sizeof buffer), 0);
    EXPECT_EQ(client.send(buffer, 1), -1);
    EXPECT_EQ(client.lastError(), WsaError::NotConnected);
}

TEST_F(SocketPairTest, AnOwnerThatReadsLittleAtATimeIsToldAgainUntilAllIsRead) {
    std::string got;
    // Only 7 bytes are read per notification, so 5,000 bytes need 715 of them (714 full reads and
    // one of 2). The test ends only if the socket notifies again while unread data remains, not
    // just when new bytes arrive.
    accepted->onDataAvailable = [&](int) {
        uint8_t buffer[7];
        const int n = accepted->receive(buffer, sizeof buffer);
        if (n > 0) got.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(n));
    };
    const std::string text(5000, 'k');
    client.send(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
    ASSERT_TRUE(waitFor([&] { return got.size() == text.size(); })) << got.size();
}

// A host that makes us answer (negotiation, replies) but never reads must
// not make the queue for it grow without bound: sends are refused past a
// limit, what was queued still arrives, and sends are taken again once
// the peer has read.
TEST_F(SocketPairTest, APeerThatDoesNotReadCannotMakeTheSendQueueGrowWithoutBound) {
    const std::string chunk(64 * 1024, 'q');
    const auto sendChunk = [&] {
        return client.send(reinterpret_cast<const uint8_t*>(chunk.data()), static_cast<int>(chunk.size()));
    };
    size_t queued = 0;
    bool refused = false;
    // Up to 1,000 chunks of 64 KiB are tried. The loop ends at the first refusal, which must come
    // first.
    for (int i = 0; i < 1000 && !refused; ++i) {
        const int n = sendChunk();
        if (n < 0)
            refused = true;
        else
            queued += static_cast<size_t>(n);
    }
    ASSERT_TRUE(refused) << queued << " bytes queued and still taking more";
    EXPECT_EQ(client.lastError(), WsaError::NoBuffers);
    // Refusal comes at or before 1 MiB queued, that is, 16 full chunks. It does not end the
    // session, which stays Connected.
    EXPECT_LE(queued, 1024u * 1024u);
    EXPECT_EQ(client.state(), AsyncSocket::State::Connected);

    size_t got = 0;
    accepted->onDataAvailable = [&](int) { got += receiveAll(*accepted).size(); };
    // got reaching exactly queued shows that every accepted byte is delivered and none of the
    // refused ones. After the drain, a whole chunk is taken again.
    ASSERT_TRUE(waitFor([&] { return got == queued; })) << got << " of " << queued;
    EXPECT_EQ(sendChunk(), static_cast<int>(chunk.size()));
}

TEST_F(SocketPairTest, ASocketMayBeDestroyedFromItsOwnNotification) {
    // Resetting the pointer destroys the socket while its own handler is running. Passing requires
    // the socket not to touch itself after the handler returns, and the destruction to end the
    // session for the peer.
    accepted->onDataAvailable = [&](int) { accepted.reset(); };
    client.onSessionClosed = [](int) {};
    client.send(reinterpret_cast<const uint8_t*>("x"), 1);
    ASSERT_TRUE(waitFor([&] { return accepted == nullptr; }));
    // The peer sees the end of the session.
    ASSERT_TRUE(waitFor([&] { return client.state() == AsyncSocket::State::Closed; }));
}

TEST_F(SocketPairTest, ClosingTheListenerRefusesNewConnections) {
    const std::string port = std::to_string(server.localPort());
    server.close();
    EXPECT_EQ(server.state(), AsyncSocket::State::Closed);
    // A closed listener reports port 0, and a new connect to its old port is refused through the
    // event loop.
    EXPECT_EQ(server.localPort(), 0);
    QtAsyncSocket late;
    int error = -1;
    late.onSessionConnected = [&](int e) { error = e; };
    late.connect("127.0.0.1", port);
    ASSERT_TRUE(waitFor([&] { return error != -1; }));
    EXPECT_EQ(error, WsaError::ConnectionRefused);
    EXPECT_EQ(late.state(), AsyncSocket::State::Closed);
    // The session already accepted is not affected.
    EXPECT_EQ(accepted->state(), AsyncSocket::State::Connected);
}

#ifndef Q_OS_WIN
// A peer that sends its request and then ends its side of the session (as
// "printf ... | socat - TCP:..." and "nc -N" do) still reads the answer:
// one given to the request as it arrives, or one given when the end comes.
TEST(QtAsyncSocket, APeerThatHasFinishedSendingStillGetsTheAnswer) {
    for (const bool atTheEnd : {false, true}) {
        SCOPED_TRACE(atTheEnd ? "answered at the end" : "answered on arrival");
        QtAsyncSocket server;
        ASSERT_TRUE(server.listen("127.0.0.1", "0"));
        std::unique_ptr<AsyncSocket> accepted;
        std::string request;
        server.onSessionAvailable = [&](int) {
            accepted = server.accept();
            // receive > 0 records the request and, in the first mode, answers at once. -1 returns
            // with nothing done. 0 means the peer shut its side; the second mode answers then, and
            // both modes close.
            accepted->onDataAvailable = [&](int) {
                uint8_t buffer[16];
                const int n = accepted->receive(buffer, sizeof buffer);
                if (n > 0) request.append(reinterpret_cast<char*>(buffer), static_cast<size_t>(n));
                if (n > 0 && !atTheEnd) accepted->send(reinterpret_cast<const uint8_t*>("answer"), 6);
                if (n != 0) return;
                if (atTheEnd) accepted->send(reinterpret_cast<const uint8_t*>("answer"), 6);
                accepted->close();
            };
        };
        QTcpSocket peer;
        QByteArray answer;
        QObject::connect(&peer, &QTcpSocket::readyRead, [&] { answer += peer.readAll(); });
        peer.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(server.localPort()));
        ASSERT_TRUE(waitFor([&] { return peer.state() == QAbstractSocket::ConnectedState; }));
        peer.write("?", 1);
        ASSERT_TRUE(peer.flush());
        // Only the peer's sending side is shut, so it can still read the answer. The wait for
        // Unconnected means the server has closed.
        ASSERT_EQ(::shutdown(static_cast<int>(peer.socketDescriptor()), SHUT_WR), 0);
        ASSERT_TRUE(waitFor([&] { return peer.state() == QAbstractSocket::UnconnectedState; }));
        // Bytes that arrived together with the disconnect may still sit in the socket's buffer
        // without a readyRead having run, so they are read here.
        answer += peer.readAll();
        EXPECT_EQ(request, "?");
        EXPECT_EQ(answer.toStdString(), "answer");
    }
}
#endif

TEST(QtAsyncSocket, ListeningOnABusyPortFailsWithAddressInUse) {
    QtAsyncSocket first, second;
    ASSERT_TRUE(first.listen("127.0.0.1", "0"));
    EXPECT_FALSE(second.listen("127.0.0.1", std::to_string(first.localPort())));
    // The failed listen leaves the socket Closed with the error kept, and accept on it returns
    // null.
    EXPECT_EQ(second.lastError(), WsaError::AddressInUse);
    EXPECT_EQ(second.state(), AsyncSocket::State::Closed);
    EXPECT_EQ(second.accept(), nullptr);
}

// Notifications come from the event loop only, even when the outcome is
// known at once.
TEST(QtAsyncSocket, ConnectOutcomesArriveAfterTheCallReturns) {
    // A service name such as telnet, a number above 65535 and an empty port all fail with
    // InvalidArgument. An unused port is refused by the peer.
    struct Case {
        std::string port;
        int error;
    };
    for (const Case& c : {Case{std::to_string(unusedPort()), WsaError::ConnectionRefused},
                          Case{"telnet", WsaError::InvalidArgument}, Case{"70000", WsaError::InvalidArgument},
                          Case{"", WsaError::InvalidArgument}}) {
        QtAsyncSocket s;
        bool inCall = true;
        int error = -1;
        s.onSessionConnected = [&](int e) {
            EXPECT_FALSE(inCall) << "port " << c.port;
            error = e;
        };
        // inCall is cleared right after connect returns. The handler fails the test if it runs
        // before then, even for errors known before any network activity.
        s.connect("127.0.0.1", c.port);
        inCall = false;
        ASSERT_TRUE(waitFor([&] { return error != -1; })) << "port " << c.port;
        EXPECT_EQ(error, c.error) << "port " << c.port;
        EXPECT_EQ(s.lastError(), c.error);
    }
}

// The failure of a connect to a bad port is queued; a close or a new
// connect before it arrives makes it stale, and it must not be taken for
// the outcome of the new attempt.
TEST(QtAsyncSocket, AQueuedConnectFailureIsDroppedByACloseOrANewConnect) {
    QtAsyncSocket server;
    ASSERT_TRUE(server.listen("127.0.0.1", "0"));
    std::unique_ptr<AsyncSocket> accepted;
    server.onSessionAvailable = [&](int) { accepted = server.accept(); };

    QtAsyncSocket s;
    std::vector<int> errors;
    s.onSessionConnected = [&](int e) { errors.push_back(e); };
    // The telnet and 0 ports both fail at once, and each failure is queued. A close and then a
    // newer connect must each make the earlier one stale, so only the last connect's 0 is
    // reported.
    s.connect("127.0.0.1", "telnet");
    s.close();
    s.connect("127.0.0.1", "0");
    s.connect("127.0.0.1", std::to_string(server.localPort()));
    ASSERT_TRUE(waitFor([&] { return !errors.empty() && accepted; }));
    // The extra 100 ms gives any stale failure time to arrive and show up in errors.
    runEventsFor(100);
    EXPECT_EQ(errors, std::vector<int>{0});
    EXPECT_EQ(s.state(), AsyncSocket::State::Connected);
}

TEST(QtAsyncSocket, LookupsGiveTheAddressOrHostNotFound) {
    struct Case {
        std::string host;
        int error;
        std::string address;
    };
    for (const Case& c : {Case{"127.0.0.1", 0, "127.0.0.1"}, Case{"localhost", 0, "127.0.0.1"},
                          Case{"korvid-no-such-host.invalid", WsaError::HostNotFound, ""},
                          Case{"", WsaError::HostNotFound, ""}}) {
        QtAsyncSocket s;
        bool inCall = true;
        int error = -1;
        s.onDnsLookupDone = [&](int e) {
            EXPECT_FALSE(inCall);
            error = e;
        };
        s.dnsLookup(c.host);
        inCall = false;
        ASSERT_TRUE(waitFor([&] { return error != -1; })) << c.host;
        EXPECT_EQ(error, c.error) << c.host;
        EXPECT_EQ(s.dnsResult(), c.address) << c.host;
    }
}

TEST(QtAsyncSocket, ANewLookupAbandonsTheOneRunning) {
    QtAsyncSocket s;
    std::vector<int> errors;
    s.onDnsLookupDone = [&](int e) { errors.push_back(e); };
    s.dnsLookup("korvid-no-such-host.invalid");
    s.dnsLookup("127.0.0.1");
    ASSERT_TRUE(waitFor([&] { return !errors.empty(); }));
    // The abandoned lookup of an unknown name would fail with a nonzero error. 300 ms more is
    // given for it to appear, and it must not.
    runEventsFor(300);
    EXPECT_EQ(errors, std::vector<int>{0});
    EXPECT_EQ(s.dnsResult(), "127.0.0.1");
}

TEST(QtTimer, SingleShotFiresOncePeriodicUntilStopped) {
    QtTimerFactory timers;
    auto once = timers.createTimer();
    auto every = timers.createTimer();
    int onceCount = 0, everyCount = 0;
    once->onTimer = [&] { ++onceCount; };
    every->onTimer = [&] {
        if (++everyCount == 3) every->stop();
    };
    // The second argument picks single-shot for true and periodic for false. The periodic handler
    // stops its own timer on the third firing.
    once->start(10, true);
    every->start(5, false);
    EXPECT_TRUE(once->isActive());
    ASSERT_TRUE(waitFor([&] { return onceCount == 1 && everyCount == 3; }));
    EXPECT_FALSE(once->isActive());
    EXPECT_FALSE(every->isActive());
    // Another 100 ms with no further firings shows that both timers really stopped.
    runEventsFor(100);
    EXPECT_EQ(onceCount, 1);
    EXPECT_EQ(everyCount, 3);
}

TEST(QtTimer, ATimerMayBeDestroyedFromItsOwnHandler) {
    QtTimerFactory timers;
    auto timer = timers.createTimer();
    bool fired = false;
    timer->onTimer = [&] {
        fired = true;
        // The timer is periodic, so a timer surviving the reset would fire again. The 50 ms
        // afterwards let any event left for it run against the destroyed object.
        timer.reset();
    };
    timer->start(1, false);
    ASSERT_TRUE(waitFor([&] { return fired; }));
    EXPECT_EQ(timer, nullptr);
    runEventsFor(50);
}

}  // namespace
