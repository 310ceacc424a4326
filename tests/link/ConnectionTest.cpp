// The host connection against a fake socket, timer and main window: the
// lookup and connect sequence, the announcement, the operator's texts,
// received blocks, escaping on send, the break, and the reconnect.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/CmdBuffer.h"
#include "core/Logger.h"
#include "fakes/FakeAsyncSocket.h"
#include "fakes/FakeDataArrival.h"
#include "fakes/FakeStatusDisplay.h"
#include "fakes/FakeTexts.h"
#include "fakes/FakeTimer.h"
#include "fakes/FakeWindowMessages.h"
#include "link/Connection.h"
#include "link/TnCnx.h"

namespace {

using Bytes = std::vector<uint8_t>;
// Telnet command bytes. IAC is 255, which is why every data byte of 255 is doubled on the way out
// and a doubled 255 read back as one, as the send and receive tests below expect.
constexpr uint8_t IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251;

// The exact bytes a newly opened session must write. Two DO/WILL pairs come first, then a WONT and
// a DONT for each of the 15 listed options. At three bytes per command, 4 + 30 commands give the
// 102 bytes that the announcement test checks. The list holds one option twice, and the expected
// bytes keep both.
Bytes announcement() {
    Bytes b{IAC, DO, 0, IAC, WILL, 0, IAC, DO, 3, IAC, WILL, 3};
    for (uint8_t option : {24, 33, 35, 255, 6, 20, 23, 25, 31, 32, 6, 5, 4, 2, 1}) {
        b.insert(b.end(), {IAC, WONT, option, IAC, DONT, option});
    }
    return b;
}

// Building conn makes its socket and timer through the fake factories, which record them. The
// constructor takes the first of each, so each test drives the very objects the connection uses.
class ConnectionTest : public ::testing::Test {
protected:
    ConnectionTest() {
        // at(0) throws if the connection made no socket or timer, so such a failure stops the test
        // at once instead of leaving a null pointer for later steps.
        socket = sockets.created.at(0);
        timer = timers.created.at(0);
    }

    // Lookup and connect through to an open session.
    void open(const std::string& host = "tarragon", const std::string& port = "2323") {
        // open() plays a lookup and a connect that both succeed, in the order the connection needs
        // them: the lookup completes before the connect can be issued.
        conn.connect(host, port);
        socket->fireLookupDone(0);
        socket->fireConnected(0);
        // This drops the 102-byte announcement, so a test sees only what it caused itself.
        socket->writes.clear();
    }

    // Texts the fake lacks come out as bracketed ids, so the expectations below compare ids and
    // the words put around them rather than translated sentences.
    FakeTexts texts{FakeTexts::Missing::ShowsId};
    FakeStatusDisplay status;
    FakeWindowMessages messages;
    FakeDataArrival arrival;
    FakeAsyncSocketFactory sockets;
    FakeTimerFactory timers;
    // Members are initialised in declaration order, so conn is built after every fake it is
    // handed. Moving it above them would pass it unbuilt objects. The logger is null here.
    TConnection conn{TConnectionPorts{texts, status, messages, arrival}, nullptr, sockets, timers};
    FakeAsyncSocket* socket = nullptr;
    FakeTimer* timer = nullptr;
};

// Before any lookup the terminal type is VT100. The lookup test shows it becoming DIVUZE.
TEST_F(ConnectionTest, StartsClosedWithoutAutoconnectOrReconnect) {
    EXPECT_FALSE(conn.isConnected());
    EXPECT_FALSE(conn.autoconnect);
    EXPECT_FALSE(conn.reconnect);
    EXPECT_EQ(conn.received(), nullptr);
    EXPECT_EQ(conn.telnet().TermType, "VT100");
}

TEST_F(ConnectionTest, ConnectShowsTheHostAndStartsALookup) {
    conn.connect("tarragon", "2323");
    EXPECT_EQ(status.statuses, std::vector<std::string>{"[10007]tarragon"});
    EXPECT_EQ(socket->lookups, std::vector<std::string>{"tarragon"});
    EXPECT_TRUE(socket->connects.empty());
    EXPECT_EQ(conn.host(), "tarragon");
    EXPECT_EQ(conn.port(), "2323");
}

// A failed lookup never reaches connect. Even with reconnect on, the operator's own failed attempt
// starts no timer: only attempts begun by the reconnect wait are retried (see ReconnectTest).
TEST_F(ConnectionTest, FailedLookupShowsTheErrorAndStaysClosed) {
    conn.reconnect = true;
    conn.connect("nowhere.invalid", "23");
    socket->fireLookupDone(WsaError::HostNotFound);
    // The shown error puts together a text id, the host, the numeric error 11001 and a second id
    // for its meaning.
    EXPECT_EQ(status.lastError(), "[10001]nowhere.invalid = 11001: [10102]");
    EXPECT_EQ(status.lastConnectCaption(), "Connect");
    EXPECT_TRUE(socket->connects.empty());
    EXPECT_EQ(timer->startCount, 0) << "no retry after a failed lookup";
    EXPECT_FALSE(conn.isConnected());
}

// LocalEcho is set to true beforehand only to show that completing the lookup turns it off.
TEST_F(ConnectionTest, LookupDoneConnectsWithTheTerminalTypeDivuze) {
    conn.telnet().LocalEcho = true;
    conn.connect("tarragon", "2323");
    socket->fireLookupDone(0);
    EXPECT_EQ(status.lastStatus(), "  Connecting to tarragon on port 2323");
    ASSERT_EQ(socket->connects.size(), 1u);
    EXPECT_EQ(socket->connects[0], (std::pair<std::string, std::string>{"tarragon", "2323"}));
    EXPECT_EQ(conn.telnet().Host, "tarragon");
    EXPECT_EQ(conn.telnet().Port, "2323");
    EXPECT_EQ(conn.telnet().TermType, "DIVUZE");
    EXPECT_FALSE(conn.telnet().LocalEcho);
}

// calls is cleared after the lookup, so the four expected calls are exactly those the open session
// makes, in that order.
TEST_F(ConnectionTest, OpenSessionAnnouncesExactlyTheOptionsThenShowsTheHost) {
    conn.connect("tarragon", "2323");
    socket->fireLookupDone(0);
    status.calls.clear();
    socket->fireConnected(0);
    const Bytes expected = announcement();
    // 4 DO/WILL commands plus 15 options × 2 commands = 34 commands; 34 × 3 = 102 bytes.
    ASSERT_EQ(expected.size(), 4u * 3 + 30u * 3);
    EXPECT_EQ(socket->written(), expected);
    // Each command is written on its own, never batched with the others.
    for (const auto& w : socket->writes) EXPECT_EQ(w.size(), 3u) << "each command is its own sequence";
    EXPECT_EQ(status.calls, (std::vector<std::string>{
                                "showStatus:[10007]tarragon", "setCaption:Korvid VX+ [10010]tarragon",
                                "setApplicationTitle:tarragon on Korvid", "setConnectCaption:[10003]"}));
    EXPECT_TRUE(messages.posted.empty());
    EXPECT_EQ(arrival.dataArrivedCount, 0);
    EXPECT_TRUE(conn.isConnected());
}

// The host's request consists only of telnet commands. It is answered with WILL and a
// subnegotiation carrying DIVUZE, and none of its bytes reach the engine as data.
TEST_F(ConnectionTest, HostAsksForTheTerminalTypeAfterTheAnnouncement) {
    open();
    socket->deliver({IAC, DO, 24, IAC, 250, 24, 1, IAC, 240});
    const std::string divuze = "DIVUZE";
    Bytes expected{IAC, WILL, 24, IAC, 250, 24, 0};
    expected.insert(expected.end(), divuze.begin(), divuze.end());
    expected.insert(expected.end(), {IAC, 240});
    EXPECT_EQ(socket->written(), expected);
    EXPECT_EQ(arrival.dataArrivedCount, 0);
}

// No lookupResult is set, so the address in the error is the fake socket's default lookup result,
// not the host name.
TEST_F(ConnectionTest, FailedConnectShowsTheErrorAndDoesNotRetry) {
    conn.reconnect = true;
    conn.connect("tarragon", "2323");
    socket->fireLookupDone(0);
    socket->fireConnected(WsaError::ConnectionRefused);
    EXPECT_EQ(status.lastError(), "[10004]10061: [10100]127.0.0.1[10101]2323");
    EXPECT_EQ(status.lastConnectCaption(), "[10002]");
    EXPECT_TRUE(socket->written().empty());
    EXPECT_EQ(timer->startCount, 0);
}

// This uses a real logger writing to a file. The inner scope destroys the connection and the
// logger before the file is read back.
TEST(ConnectionLog, LookupAndFailedConnectAreLogged) {
    const std::string logName = ::testing::TempDir() + "connection_log.log";
    {
        TLogger logger;
        logger.Open(logName);
        FakeTexts texts{FakeTexts::Missing::ShowsId};
        FakeStatusDisplay status;
        FakeWindowMessages messages;
        FakeDataArrival arrival;
        FakeAsyncSocketFactory sockets;
        FakeTimerFactory timers;
        TConnection conn(TConnectionPorts{texts, status, messages, arrival}, &logger, sockets, timers);
        FakeAsyncSocket* socket = sockets.created.at(0);
        socket->lookupResult = "10.1.2.3";
        conn.connect("tarragon", "23");
        socket->fireLookupDone(0);
        socket->fireConnected(WsaError::TimedOut);
        logger.Close();
    }
    std::ifstream in(logName, std::ios::binary);
    std::stringstream log;
    log << in.rdbuf();
    // Each log line ends in CR LF. The first line has the lookup's address; the second has the
    // connect error's number.
    EXPECT_EQ(log.str(),
              "  DNS Lookup complete - tarragon = 10.1.2.3\r\nConnection to tarragon failed Err=10060\r\n");
    std::remove(logName.c_str());
}

// Each data-available event becomes exactly one command buffer, taken inside onDataArrived. Telnet
// unescaping happens before the buffer is made.
TEST_F(ConnectionTest, EachBlockBecomesOneCommandBufferForTheEngine) {
    open();
    std::vector<std::string> taken;
    arrival.onDataArrived = [&] {
        auto buffer = conn.received();
        ASSERT_NE(buffer, nullptr);
        taken.emplace_back(reinterpret_cast<const char*>(buffer->data()),
                           static_cast<size_t>(buffer->length()));
    };
    // The literal is split because a hex escape swallows the hex digits after it, so "\xFFC" would
    // be one character. The length 5 keeps the bytes A, B, FF, FF, C. They arrive as A, B, FF, C.
    socket->push(
        std::string("AB\xFF\xFF"
                    "C",
                    5));
    socket->fireDataAvailable();
    // A lone 0xFC after a non-IAC byte is plain data and passes through unchanged.
    socket->push(
        std::string("\xFC"
                    "D"));
    socket->fireDataAvailable();
    EXPECT_EQ(taken, (std::vector<std::string>{"AB\xFF"
                                               "C",
                                               "\xFC"
                                               "D"}));
    EXPECT_EQ(arrival.dataArrivedCount, 2);
    // received() hands the buffer over. Once the callback has taken it, the connection holds
    // nothing.
    EXPECT_EQ(conn.received(), nullptr) << "ownership went to the engine";
}

// If the engine takes nothing, the next block replaces the old one rather than being appended to
// it, so only "second" remains.
TEST_F(ConnectionTest, ABlockNobodyTookIsReplacedByTheNext) {
    open();
    socket->push(std::string("first"));
    socket->fireDataAvailable();
    socket->push(std::string("second"));
    socket->fireDataAvailable();
    auto buffer = conn.received();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(
        std::string(reinterpret_cast<const char*>(buffer->data()), static_cast<size_t>(buffer->length())),
        "second");
}

// One escaping case: the caller's bytes and what must reach the socket.
struct SendCase {
    const char* name;
    Bytes data;
    Bytes wire;
};

// sendData returns the number of bytes on the wire, not the number given. Ten 255s return 20; an
// empty send returns 0 and writes nothing.
TEST_F(ConnectionTest, SendDataDoublesEvery255) {
    open();
    const SendCase cases[] = {
        {"plain", {'a', 'b'}, {'a', 'b'}},
        {"one 255", {255}, {255, 255}},
        {"255 between", {1, 255, 2}, {1, 255, 255, 2}},
        {"ten 255", Bytes(10, 255), Bytes(20, 255)},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases) {
        socket->writes.clear();
        EXPECT_EQ(conn.sendData(c.data.data(), static_cast<int>(c.data.size())),
                  static_cast<int>(c.wire.size()))
            << c.name;
        EXPECT_EQ(socket->written(), c.wire) << c.name;
    }
    socket->writes.clear();
    // sendByte goes through the same escaping: one 255 becomes two bytes.
    EXPECT_EQ(conn.sendByte(255), 2);
    EXPECT_EQ(socket->written(), (Bytes{255, 255}));
}

// The return value is whatever the socket reports, passed straight through, even when it is fewer
// than the escaped bytes. After a -1, lastErrorText gives the error as a number.
TEST_F(ConnectionTest, SendDataReturnsWhatTheSocketReports) {
    open();
    const Bytes tens(10, 255);
    socket->sendResult = 7;
    EXPECT_EQ(conn.sendData(tens.data(), 10), 7);
    socket->sendResult = -1;
    EXPECT_EQ(conn.sendData(tens.data(), 10), -1);
    EXPECT_EQ(conn.lastErrorText(), "10054");
}

// Escaped data beyond the 4,096-byte staging block goes out in pieces.
TEST_F(ConnectionTest, LongDataIsSentInPiecesWithNothingCut) {
    open();
    // These lengths sit around the 4,096-byte block. Every third byte is 255, so 4,096 data bytes
    // hold 1,366 of them and make 5,462 wire bytes: at least two writes.
    for (size_t length : {4095u, 4096u, 4097u, 5000u, 12000u}) {
        Bytes data(length);
        // static_cast<uint8_t>(i) can also be 255 (for example i = 511), so the expected wire
        // below doubles every 255 rather than only the planted ones.
        for (size_t i = 0; i < length; ++i) data[i] = (i % 3 == 0) ? 255 : static_cast<uint8_t>(i);
        Bytes wire;
        for (uint8_t b : data) {
            wire.push_back(b);
            if (b == 255) wire.push_back(255);
        }
        socket->writes.clear();
        EXPECT_EQ(conn.sendData(data.data(), static_cast<int>(length)), static_cast<int>(wire.size()))
            << length;
        EXPECT_EQ(socket->written(), wire) << length;
        // Every write must fit the staging block, and no run of 255s inside a write may have odd
        // length. An odd run would mean a 255 was parted from its double at a write boundary.
        for (const auto& w : socket->writes) {
            EXPECT_LE(w.size(), 4096u);
            // A 255 and its double travel in the same write.
            size_t run = 0;
            bool evenRuns = true;
            for (uint8_t b : w) {
                if (b == 255) {
                    ++run;
                } else {
                    evenRuns = evenRuns && run % 2 == 0;
                    run = 0;
                }
            }
            // The final run is checked here as well, which covers a write that ends in 255s.
            EXPECT_TRUE(evenRuns && run % 2 == 0) << length;
        }
    }
}

// 10,000 bytes of 255 escape to 20,000 wire bytes, which is more than one piece. With the first
// send reporting -1, the call returns -1 and the socket shows nothing written.
TEST_F(ConnectionTest, AFailedPieceStopsTheSend) {
    open();
    const Bytes data(10000, 255);
    socket->sendResult = -1;
    EXPECT_EQ(conn.sendData(data.data(), 10000), -1);
    EXPECT_TRUE(socket->writes.empty());
}

// The two modes differ on the wire: false sends a two-byte telnet command starting with IAC, and
// true sends a single byte. Each call returns its own byte count.
TEST_F(ConnectionTest, BreakInBothModes) {
    open();
    EXPECT_EQ(conn.sendBreak(false), 2);
    EXPECT_EQ(socket->written(), (Bytes{255, 243}));
    socket->writes.clear();
    EXPECT_EQ(conn.sendBreak(true), 1);
    EXPECT_EQ(socket->written(), (Bytes{0x1C}));
}

TEST_F(ConnectionTest, ClosedSessionShowsTheErrorWithTheLastErrorWhenZero) {
    open();
    // The close reports error 0, so the status falls back to the socket's last error, 10053, shown
    // after the 0.
    socket->setLastError(10053);
    socket->fireClosed(0);
    EXPECT_EQ(status.lastError(), "[10006]0 : 10053: [10113]tarragon[10151]");  // before any data
    EXPECT_EQ(status.lastConnectCaption(), "[10002]");
    EXPECT_EQ(status.lastCaption(), "Korvid VX+ ");
    EXPECT_FALSE(conn.isConnected());

    // The same socket is reopened. A close with a real error shows that error alone, and the host
    // has sent nothing yet.
    open();
    socket->fireClosed(WsaError::ConnectionReset);
    EXPECT_EQ(status.lastError(), "[10006]10054: [10109]tarragon");
}

TEST_F(ConnectionTest, WithoutReconnectTheSessionStaysClosed) {
    open();
    socket->fireClosed(0);
    EXPECT_EQ(timer->startCount, 0);
    EXPECT_FALSE(timer->isActive());
    EXPECT_TRUE(messages.posted.empty());
}

// The wait is a single-shot one-second timer. The window hears nothing until it fires, and then
// gets only WM_RECONNECT; the connection does not reconnect by itself.
TEST_F(ConnectionTest, WithReconnectAClosedSessionPostsReconnectAfterOneSecond) {
    conn.reconnect = true;
    open();
    socket->fireClosed(0);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval, 1000);
    EXPECT_TRUE(timer->singleShot);
    EXPECT_TRUE(messages.posted.empty()) << "nothing before the wait is over";
    timer->fire();
    EXPECT_EQ(messages.posted, std::vector<WindowMessages::Message>{WindowMessages::WM_RECONNECT});

    // The main window answers with connect: a new lookup.
    conn.connect(conn.host(), conn.port());
    EXPECT_EQ(socket->lookups.size(), 2u);
}

// Whatever starts a session, the old one is closed and the new host has
// not been looked up yet when the window hears of it.
TEST_F(ConnectionTest, EveryConnectTellsOfTheNewSessionBeforeTheHostIsReached) {
    std::vector<std::string> told;
    conn.onNewSession = [&] {
        told.push_back(std::string(conn.isConnected() ? "open" : "closed") + " after " +
                       std::to_string(socket->lookups.size()) + " lookups");
    };
    conn.reconnect = true;
    // Traced: the operator's connect tells before any lookup (0). The window's answer to the
    // reconnect tells after the first lookup (1). Connecting to "second" while open tells after 2,
    // and reports closed because the old session is closed first.
    open("first", "23");  // the operator's connect
    socket->fireClosed(WsaError::ConnectionReset);
    timer->fire();
    EXPECT_EQ(told.size(), 1u) << "the drop and the wait tell nothing";
    conn.connect(conn.host(), conn.port());  // the window answers the reconnect message
    socket->fireLookupDone(0);
    socket->fireConnected(0);
    conn.connect("second", "24");  // while connected
    EXPECT_EQ(told, (std::vector<std::string>{"closed after 0 lookups", "closed after 1 lookups",
                                              "closed after 2 lookups"}));
}

// The timer still fires, but the flag is read when it does, so nothing is posted.
TEST_F(ConnectionTest, ReconnectTurnedOffDuringTheWaitCancelsIt) {
    conn.reconnect = true;
    open();
    socket->fireClosed(0);
    conn.reconnect = false;
    timer->fire();
    EXPECT_TRUE(messages.posted.empty());
}

// close() goes through the same handling as a close by the host. With reconnect on, the error ends
// in the countdown: 1 second, between [10120] and [10121].
TEST_F(ConnectionTest, CloseByTheOperatorStillRunsTheClosedHandling) {
    conn.reconnect = true;
    open();
    conn.close();
    EXPECT_EQ(status.lastError(), "[10006]0 : 0: [10114][10120]1[10121]");
    EXPECT_TRUE(timer->isActive());
}

// Connecting anew while connected closes the old session; a reconnect
// scheduled by that close must not tear the new session down a second
// later (it would do so again and again).
TEST_F(ConnectionTest, ConnectWhileConnectedCancelsTheReconnectItsCloseScheduled) {
    // Here the close is part of a new connect, so the error has no countdown suffix and the timer
    // is left stopped.
    conn.reconnect = true;
    open("first", "23");
    conn.connect("second", "24");
    EXPECT_EQ(socket->closeCount, 1);
    EXPECT_EQ(status.lastError(), "[10006]0 : 0: [10114]");
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(status.lastStatus(), "[10007]second");
    EXPECT_EQ(socket->lookups.back(), "second");
}

// The operator connects elsewhere while the first attempt is still under
// way: that attempt is dropped, so it cannot open a session with the first
// host that the texts would then call the second.
TEST_F(ConnectionTest, ConnectWhileConnectingAbandonsTheEarlierAttempt) {
    // The first attempt is still Connecting. The new connect closes its socket, so the first
    // host's session can never open under the second host's texts.
    conn.connect("first", "23");
    socket->fireLookupDone(0);
    ASSERT_EQ(conn.telnet().GetState(), AsyncSocket::State::Connecting);
    conn.connect("second", "24");
    EXPECT_EQ(socket->closeCount, 1);
    EXPECT_EQ(conn.telnet().GetState(), AsyncSocket::State::Closed);
    EXPECT_TRUE(status.errors.empty()) << "no session had opened, so none ended";
    EXPECT_EQ(socket->lookups.back(), "second");
}

// How a reconnect attempt fails: at the lookup or at the connect.
struct FailureCase {
    const char* name;
    bool atLookup;
    int error;
};

// attempt() and fail() let a test step through one retry: the wait ends, the window connects, and
// the attempt then fails at the chosen stage.
class ReconnectTest : public ConnectionTest {
protected:
    // The wait is over: the window answers the posted message with connect,
    // as it does for WM_RECONNECT.
    void attempt() {
        // fire() reports false when the timer was not running, so this asserts a wait was actually
        // pending.
        ASSERT_TRUE(timer->fire());
        ASSERT_EQ(messages.posted.back(), WindowMessages::WM_RECONNECT);
        // reconnectDue is what the window checks before answering the message. The stopping tests
        // show it can be cleared between the post and the answer.
        ASSERT_TRUE(conn.reconnectDue());
        conn.connect(conn.host(), conn.port());
    }
    void fail(const FailureCase& c) {
        if (c.atLookup) {
            socket->fireLookupDone(c.error);
        } else {
            socket->fireLookupDone(0);
            socket->fireConnected(c.error);
        }
    }
};

// Each failed reconnect attempt doubles the wait: 1,000 after the drop, then 2,000, 4,000, 8,000,
// 16,000. The next doubling, 32,000, is capped at 30,000 and stays there.
TEST_F(ReconnectTest, FailedAttemptsAreRetriedWithTheWaitDoublingUpTo30Seconds) {
    const FailureCase failures[] = {
        {"host not found", true, WsaError::HostNotFound},
        {"refused", false, WsaError::ConnectionRefused},
        {"timed out", false, WsaError::TimedOut},
        {"refused again", false, WsaError::ConnectionRefused},
        {"try again", true, WsaError::TryAgain},
        {"timed out again", false, WsaError::TimedOut},
        {"refused once more", false, WsaError::ConnectionRefused},
    };
    const int waits[] = {2000, 4000, 8000, 16000, 30000, 30000, 30000};
    conn.reconnect = true;
    open();
    socket->fireClosed(WsaError::ConnectionReset);
    EXPECT_TRUE(conn.isReconnecting());
    EXPECT_EQ(timer->interval, 1000);
    // A reset with reconnect on shows the reset text plus the countdown for the first 1-second
    // wait.
    EXPECT_EQ(status.lastError(), "[10006]10054: [10109]tarragon[10120]1[10121]");
    EXPECT_EQ(status.lastConnectCaption(), "[10003]") << "the item stops the reconnecting";
    for (std::size_t i = 0; i < std::size(failures); ++i) {
        attempt();
        fail(failures[i]);
        EXPECT_TRUE(conn.isReconnecting()) << failures[i].name;
        EXPECT_TRUE(timer->isActive()) << failures[i].name;
        EXPECT_TRUE(timer->singleShot) << failures[i].name;
        EXPECT_EQ(timer->interval, waits[i]) << failures[i].name;
        EXPECT_EQ(conn.reconnectDelay(), waits[i]) << failures[i].name;
        // For example, a 16,000 ms wait must end the error with "[10120]16[10121]".
        const std::string next = "[10120]" + std::to_string(waits[i] / 1000) + "[10121]";
        const std::string error = status.lastError();
        ASSERT_GE(error.size(), next.size()) << failures[i].name;
        EXPECT_EQ(error.substr(error.size() - next.size()), next) << failures[i].name;
        EXPECT_EQ(status.lastConnectCaption(), "[10003]") << failures[i].name;
    }
    // There is one lookup from open(). Every attempt starts with a lookup whether it then fails
    // there or at the connect, giving 1 + 7 = 8.
    EXPECT_EQ(socket->lookups.size(), 1u + std::size(failures));

    // The host is back: the session opens and the next close waits 1 s again.
    attempt();
    socket->fireLookupDone(0);
    socket->fireConnected(0);
    EXPECT_TRUE(conn.isConnected());
    EXPECT_FALSE(conn.isReconnecting());
    EXPECT_EQ(conn.reconnectDelay(), 1000);
    EXPECT_EQ(status.lastConnectCaption(), "[10003]");
    socket->fireClosed(0);
    EXPECT_EQ(timer->interval, 1000);
}

// Reconnect is turned off in the middle of an attempt. Its failure is then shown as a plain
// connect failure with the closed caption, and no retry is scheduled.
TEST_F(ReconnectTest, AFailedAttemptIsRetriedOnlyWhileReconnectIsOn) {
    conn.reconnect = true;
    open();
    socket->fireClosed(0);
    attempt();
    conn.reconnect = false;
    fail({"refused", false, WsaError::ConnectionRefused});
    EXPECT_FALSE(timer->isActive());
    EXPECT_FALSE(conn.isReconnecting());
    EXPECT_EQ(status.lastError(), "[10004]10061: [10100]127.0.0.1[10101]2323");
    EXPECT_EQ(status.lastConnectCaption(), "[10002]");
}

TEST_F(ReconnectTest, TheOperatorsConnectResetsTheWaitAndIsNotRetried) {
    conn.reconnect = true;
    open();
    socket->fireClosed(0);
    for (int i = 0; i < 3; ++i) {
        attempt();
        fail({"refused", false, WsaError::ConnectionRefused});
    }
    // Three failures have doubled the wait 2,000, 4,000, then 8,000.
    ASSERT_EQ(conn.reconnectDelay(), 8000);
    conn.connect("tarragon", "2323");  // not the answer to a reconnect message
    EXPECT_FALSE(conn.isReconnecting());
    EXPECT_EQ(conn.reconnectDelay(), 1000);
    EXPECT_FALSE(timer->isActive());
    // The socket is still in the connect stage of the operator's attempt. Only a connect failure
    // is fired; its lookup was not completed first.
    fail({"refused", false, WsaError::ConnectionRefused});
    EXPECT_FALSE(timer->isActive()) << "the operator's own attempt is not retried";
    EXPECT_EQ(status.lastConnectCaption(), "[10002]");
}

// Stopping during the wait makes a later fire() do nothing: no message, no new lookup.
TEST_F(ReconnectTest, StoppingWhileWaitingDropsTheAttempt) {
    conn.reconnect = true;
    open();
    socket->fireClosed(0);
    conn.stopReconnecting();
    EXPECT_FALSE(conn.isReconnecting());
    EXPECT_FALSE(timer->fire());
    EXPECT_TRUE(messages.posted.empty());
    EXPECT_EQ(socket->lookups.size(), 1u);
}

// The message is already posted, but stopping clears reconnectDue, so the window's handler finds
// nothing due.
TEST_F(ReconnectTest, StoppingAfterTheMessageWasPostedLeavesNothingDue) {
    conn.reconnect = true;
    open();
    socket->fireClosed(0);
    ASSERT_TRUE(timer->fire());
    EXPECT_TRUE(conn.reconnectDue());
    conn.stopReconnecting();
    EXPECT_FALSE(conn.reconnectDue()) << "the window's handler then connects nothing";
}

TEST_F(ReconnectTest, StoppingDuringAnAttemptAbandonsItSilently) {
    // Both stages run on the same fixture. Each pass reopens with open() and starts a fresh
    // attempt.
    for (bool atLookup : {true, false}) {
        conn.reconnect = true;
        open();
        socket->fireClosed(0);
        attempt();
        if (!atLookup) socket->fireLookupDone(0);
        const std::size_t connects = socket->connects.size();
        const std::size_t errors = status.errors.size();
        conn.stopReconnecting();
        // Stopping closes the attempt's socket. The unchanged error count shows that no failure
        // text is shown for it.
        EXPECT_EQ(conn.telnet().GetState(), AsyncSocket::State::Closed) << atLookup;
        if (atLookup) {
            // The stopped lookup completes late and is ignored: connects stays as it was.
            socket->fireLookupDone(0);  // the lookup ends after the stop
            EXPECT_EQ(socket->connects.size(), connects) << "nothing is connected after the stop";
        }
        EXPECT_EQ(status.errors.size(), errors) << atLookup;
        EXPECT_FALSE(conn.isReconnecting()) << atLookup;
        EXPECT_FALSE(timer->isActive()) << atLookup;
    }
}

// Every status about the session keeps its text and number and says in
// words what happened and where.
TEST_F(ConnectionTest, EachErrorIsSaidInWords) {
    // One failure, where it happened, and the status text it must produce.
    struct Case {
        const char* name;
        bool atLookup;
        int error;
        const char* status;
    };
    const Case cases[] = {
        {"host not found", true, WsaError::HostNotFound, "[10001]tarragon = 11001: [10102]"},
        {"name server busy", true, WsaError::TryAgain, "[10001]tarragon = 11002: [10103]"},
        {"name server failed", true, WsaError::NoRecovery, "[10001]tarragon = 11003: [10104]"},
        {"refused", false, WsaError::ConnectionRefused, "[10004]10061: [10100]10.1.2.3[10101]2323"},
        {"timed out", false, WsaError::TimedOut, "[10004]10060: [10105]10.1.2.3[10101]2323"},
        {"no route", false, WsaError::HostUnreachable, "[10004]10065: [10106]10.1.2.3"},
        {"network unreachable", false, WsaError::NetworkUnreachable, "[10004]10051: [10107]10.1.2.3"},
        {"network down", false, WsaError::NetworkDown, "[10004]10050: [10108]"},
        {"bad port", false, WsaError::InvalidArgument, "[10004]10022: [10111]2323"},
        {"access denied", false, WsaError::AccessDenied, "[10004]10013: [10112]"},
        {"address not available", false, WsaError::AddressNotAvailable, "[10004]10049: [10115]10.1.2.3"},
        {"no buffers", false, WsaError::NoBuffers, "[10004]10055: [10116]"},
        {"anything else", false, 10999, "[10004]10999: [10118]"},
    };
    socket->lookupResult = "10.1.2.3";
    // Every case reuses the same connection and socket. Each connect starts again from the
    // previous case's failure.
    for (const Case& c : cases) {
        conn.connect("tarragon", "2323");
        if (c.atLookup) {
            socket->fireLookupDone(c.error);
        } else {
            socket->fireLookupDone(0);
            socket->fireConnected(c.error);
        }
        EXPECT_EQ(status.lastError(), c.status) << c.name;
    }
    // The session's end: by the host, reset, broken off here, by the operator.
    const std::pair<int, const char*> ends[] = {
        {0, "[10006]0 : 0: [10113]tarragon[10151]"},  // before any data
        {WsaError::ConnectionReset, "[10006]10054: [10109]tarragon"},
        {WsaError::ConnectionAborted, "[10006]10053: [10110]"},
    };
    for (const auto& [error, shown] : ends) {
        open();
        // Clearing the last error makes a zero close show "0 : 0" instead of a value left by an
        // earlier case.
        socket->setLastError(0);
        socket->fireClosed(error);
        EXPECT_EQ(status.lastError(), shown) << error;
    }
    open();
    socket->setLastError(0);
    // The operator's close with reconnect off gives its own text and no countdown.
    conn.close();
    EXPECT_EQ(status.lastError(), "[10006]0 : 0: [10114]");
}

// The outage view shows the host beside what happened: the words it is
// told do not name the host again, while the status text still does.
TEST_F(ConnectionTest, TheOutageWordsDoNotNameTheHostAgain) {
    struct Case {
        const char* name;
        bool hostSpoke;  // the host sent data before the end
        int error;       // the session's end; ConnectionRefused: a connect failed
        const char* status;
        const char* why;
    };
    const Case cases[] = {
        {"closed by the host", true, 0, "[10006]0 : 0: [10113]tarragon", "[3070]"},
        {"closed before any data", false, 0, "[10006]0 : 0: [10113]tarragon[10151]", "[3070][10151]"},
        {"reset by the host", true, WsaError::ConnectionReset, "[10006]10054: [10109]tarragon", "[3071]"},
        {"broken off here", true, WsaError::ConnectionAborted, "[10006]10053: [10110]", "[10110]"},
        {"refused: the address and port stay", false, WsaError::ConnectionRefused,
         "[10004]10061: [10100]10.1.2.3[10101]2323", "[10100]10.1.2.3[10101]2323"},
    };
    std::vector<std::string> told;
    // onSessionLost receives the outage words, which must differ from the status text as each case
    // lists.
    conn.onSessionLost = [&](const std::string& why, int) { told.push_back(why); };
    socket->lookupResult = "10.1.2.3";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        told.clear();
        socket->setLastError(0);
        // A refusal comes from a connect that fails. Every other case opens a session and then
        // ends it.
        if (c.error == WsaError::ConnectionRefused) {
            conn.connect("tarragon", "2323");
            socket->fireLookupDone(0);
            socket->fireConnected(c.error);
        } else {
            open();
            // Data from the host removes the "before any data" part from both texts.
            if (c.hostSpoke) socket->deliver({'h', 'i'});
            socket->fireClosed(c.error);
        }
        EXPECT_EQ(status.lastError(), c.status);
        EXPECT_EQ(told, std::vector<std::string>{c.why});
    }
}

// A host named by its address: the outage words leave the address out
// (the view names the host, which is that address), the status text keeps
// it; a host named by a name keeps its address in both.
TEST_F(ConnectionTest, TheOutageWordsLeaveOutTheAddressTheHostIsNamedBy) {
    // Each case gives the host as typed, the connect error, and both expected texts.
    struct Case {
        const char* name;
        const char* host;
        int error;
        const char* status;
        const char* why;
    };
    const Case cases[] = {
        {"refused", "10.1.2.3", WsaError::ConnectionRefused, "[10004]10061: [10100]10.1.2.3[10101]2323",
         "[3072]2323"},
        {"timed out", "10.1.2.3", WsaError::TimedOut, "[10004]10060: [10105]10.1.2.3[10101]2323",
         "[3073]2323"},
        {"no route", "10.1.2.3", WsaError::HostUnreachable, "[10004]10065: [10106]10.1.2.3", "[3074]"},
        {"network unreachable", "10.1.2.3", WsaError::NetworkUnreachable, "[10004]10051: [10107]10.1.2.3",
         "[3075]"},
        {"address not available", "10.1.2.3", WsaError::AddressNotAvailable, "[10004]10049: [10115]10.1.2.3",
         "[3076]"},
        {"named by a name", "tarragon", WsaError::TimedOut, "[10004]10060: [10105]10.1.2.3[10101]2323",
         "[10105]10.1.2.3[10101]2323"},
    };
    std::vector<std::string> told;
    conn.onSessionLost = [&](const std::string& why, int) { told.push_back(why); };
    socket->lookupResult = "10.1.2.3";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        told.clear();
        conn.connect(c.host, "2323");
        socket->fireLookupDone(0);
        socket->fireConnected(c.error);
        EXPECT_EQ(status.lastError(), c.status);
        EXPECT_EQ(told, std::vector<std::string>{c.why});
    }
}

TEST_F(ConnectionTest, RefreshTextsFollowsTheConnectionState) {
    // With no session the status is an id, and caption and title are built around an empty host
    // name.
    conn.refreshTexts();
    EXPECT_EQ(status.lastStatus(), "[11005]");
    EXPECT_EQ(status.lastCaption(), "Korvid VX+ ");
    EXPECT_EQ(status.lastApplicationTitle(), " on Korvid");

    open("tarragon");
    // The texts change after the session opened. refreshTexts looks them up again instead of
    // reusing the strings it showed before.
    texts.texts[10007] = "Connected to ";
    texts.texts[10010] = "- ";
    conn.refreshTexts();
    EXPECT_EQ(status.lastStatus(), "Connected to tarragon");
    EXPECT_EQ(status.lastCaption(), "Korvid VX+ - tarragon");
    EXPECT_EQ(status.lastApplicationTitle(), "tarragon on Korvid");
}

TEST_F(ConnectionTest, DestroyingTheConnectionDestroysItsSocket) {
    // alive is the fake socket's shared flag. Holding it here lets it outlive the socket, so its
    // value can be read after the connection is gone.
    std::shared_ptr<bool> alive;
    {
        FakeAsyncSocketFactory otherSockets;
        FakeTimerFactory otherTimers;
        // The connection is built with factories of its own, so the fixture's socket and timer
        // stay untouched.
        auto other = std::make_unique<TConnection>(TConnectionPorts{texts, status, messages, arrival},
                                                   nullptr, otherSockets, otherTimers);
        alive = otherSockets.created.at(0)->alive;
        EXPECT_TRUE(*alive);
    }
    EXPECT_FALSE(*alive);
}

}  // namespace

// A received block costs in proportion to its size: the
// buffer the engine gets is the telnet layer's block (at most 2,050 bytes,
// not cleared), not a cleared 32 KB one, and its bytes are not copied again.
TEST_F(ConnectionTest, AReceivedBlockIsTheTelnetLayersBlock) {
    // Two blocks, one byte and then 2,048 bytes, are each taken by the engine at once, so both
    // buffers are still held when they are compared.
    open();
    std::vector<std::unique_ptr<TCmdBuffer>> taken;
    arrival.onDataArrived = [&] { taken.push_back(conn.received()); };
    socket->push(std::string("x"));
    socket->fireDataAvailable();
    socket->push(std::string(2048, 'y'));
    socket->fireDataAvailable();
    ASSERT_EQ(taken.size(), 2u);
    for (const auto& buffer : taken) {
        ASSERT_NE(buffer, nullptr);
        // Capacity is at most the telnet layer's block plus one byte. That extra byte holds the
        // NUL read on the next line at data()[length()].
        EXPECT_LE(buffer->capacity(), TTnCnx::DataBufferSize + 1);
        EXPECT_EQ(buffer->data()[buffer->length()], 0) << "the telnet layer's NUL after the data";
    }
    EXPECT_EQ(taken[0]->length(), 1);
    EXPECT_EQ(taken[1]->length(), 2048);
    // Distinct data pointers show each taken block keeps its own storage, so the second block does
    // not overwrite the first.
    EXPECT_NE(taken[0]->data(), taken[1]->data());
}
