// Reconnecting as the operator sees it: the connect item stops a
// connection that keeps trying, and Disconnect is not followed by a
// reconnect. The connection's errors in the operator's words.
#include <QAction>

#include <gtest/gtest.h>

#include "AppSession.h"
#include "link/Connection.h"

namespace {

// The reconnect wait: the one single-shot fake timer that is running.
FakeTimer* runningWait(AppSession& s) {
    // The loop keeps the last match, so when several timers qualify the one latest in the created
    // list wins; the 1000 ms floor leaves shorter single-shot timers out.
    FakeTimer* found = nullptr;
    for (FakeTimer* t : s.timers.created)
        if (t->isActive() && t->singleShot && t->interval >= 1000) found = t;
    return found;
}

struct Opened {
    AppSession s;
    TForm1* f = nullptr;
    FakeAsyncSocket* socket = nullptr;
    // Reconnect is turned on before the lookup and connect report success (error 0), so that a
    // later close takes the reconnect path instead of ending the session.
    Opened() {
        f = &s.start({"-cvxhost:4000"});
        socket = s.sockets.created.front();
        f->connection().reconnect = true;
        socket->fireLookupDone(0);
        socket->fireConnected(0);
    }
};

TEST(ReconnectTest, TheHostDroppingTheLineIsRetriedUntilTheOperatorStops) {
    Opened o;
    // The host resetting the line starts the first wait of 1000 ms, and the item still reads
    // Disconnect because the connection is still trying.
    o.socket->fireClosed(WsaError::ConnectionReset);
    FakeTimer* wait = runningWait(o.s);
    ASSERT_NE(wait, nullptr);
    EXPECT_EQ(wait->interval, 1000);
    EXPECT_EQ(o.f->connectAction()->text().toStdString(), "Dis&connect");
    EXPECT_TRUE(o.f->statusIsError());

    // Firing the wait only posts the reconnect message; the second lookup starts when the pump
    // delivers it.
    wait->fire();
    AppSession::pump();
    EXPECT_EQ(o.socket->lookups.size(), 2u) << "the window answered the reconnect message";
    o.socket->fireLookupDone(0);
    // A refused attempt restarts the same timer object with the delay doubled, 1000 then 2000, and
    // the status names the new delay.
    o.socket->fireConnected(WsaError::ConnectionRefused);
    EXPECT_EQ(runningWait(o.s), wait);
    EXPECT_EQ(wait->interval, 2000);
    EXPECT_NE(o.f->statusText().toStdString().find("next attempt in 2 s"), std::string::npos)
        << o.f->statusText().toStdString();

    o.f->Connect1Click();  // reads Disconnect: stops
    EXPECT_FALSE(o.f->connection().isReconnecting());
    EXPECT_EQ(runningWait(o.s), nullptr);
    EXPECT_EQ(o.f->connectAction()->text().toStdString(), "&Connect");
    EXPECT_EQ(o.f->statusText().toStdString(), "Disconnected");
    AppSession::pump();
    EXPECT_EQ(o.socket->lookups.size(), 2u);

    // The lookup happens at once, without a pump, and the delay back at 1000 shows that stopping
    // cleared the growing wait.
    o.f->Connect1Click();  // Connect again: a fresh attempt
    EXPECT_EQ(o.socket->lookups.size(), 3u);
    EXPECT_EQ(o.f->connection().reconnectDelay(), 1000);
}

TEST(ReconnectTest, TheOperatorsDisconnectIsNotFollowedByAReconnect) {
    Opened o;
    // Disconnecting with reconnect on must leave no wait running; the pump proves no message was
    // posted either, so lookups stay at one.
    o.f->Connect1Click();
    EXPECT_FALSE(o.f->connection().isConnected());
    EXPECT_FALSE(o.f->connection().isReconnecting());
    EXPECT_EQ(runningWait(o.s), nullptr);
    AppSession::pump();
    EXPECT_EQ(o.socket->lookups.size(), 1u);
    EXPECT_EQ(o.f->connectAction()->text().toStdString(), "&Connect");
}

TEST(ReconnectTest, AReconnectMessageAfterTheStopConnectsNothing) {
    Opened o;
    o.socket->fireClosed(0);
    FakeTimer* wait = runningWait(o.s);
    ASSERT_NE(wait, nullptr);
    wait->fire();  // posts the message
    // The message is already queued when the operator stops, and the pump delivers it after the
    // stop; it must start no lookup.
    o.f->Connect1Click();
    AppSession::pump();
    EXPECT_EQ(o.socket->lookups.size(), 1u);
}

TEST(ConnectionWordsTest, TheStatusSaysWhatHappenedAndWhere) {
    struct Case {
        const char* host;
        bool atLookup;
        int error;
        const char* status;
    };
    const Case cases[] = {
        {"127.0.0.1", false, WsaError::ConnectionRefused,
         "Connection failed, error 10061: nothing is listening on 127.0.0.1 port 23"},
        {"nosuchhost.invalid", true, WsaError::HostNotFound,
         "Host not found: nosuchhost.invalid = 11001: no such host name is known"},
    };
    // Each case gets a fresh session; atLookup picks whether the error comes from the name lookup
    // or from the connect after a successful lookup, and the port 23 from the argument appears in
    // the refused text.
    for (const Case& c : cases) {
        AppSession s;
        TForm1& f = s.start({QString("-c") + c.host + ":23"});
        FakeAsyncSocket* socket = s.sockets.created.front();
        if (c.atLookup) {
            socket->fireLookupDone(c.error);
        } else {
            socket->fireLookupDone(0);
            socket->fireConnected(c.error);
        }
        EXPECT_EQ(f.statusText().toStdString(), c.status);
        EXPECT_TRUE(f.statusIsError());
        EXPECT_EQ(f.statusToolTip().toStdString(), c.status)
            << "the narrow panel's tooltip holds the whole text";
    }
}

}  // namespace
