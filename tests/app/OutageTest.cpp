// The outage as the operator sees it: a band over the terminal area says
// what happened and counts down to the next attempt, the caption says
// whether the session is disconnected or reconnecting, keys keep their
// road, and the band goes when the host paints again. Time is the fake
// clock and the fake timers, moved by hand.
#include <QAction>
#include <QApplication>

#include <string>

#include <gtest/gtest.h>

#include "AppSession.h"
#include "app/OutageBanner.h"
#include "app/TerminalArea.h"
#include "link/Connection.h"

namespace {

// The reconnect wait: the one running single-shot timer of a second or more.
FakeTimer* reconnectWait(AppSession& s) {
    for (FakeTimer* t : s.timers.created)
        if (t->isActive() && t->singleShot && t->interval >= 1000) return t;
    return nullptr;
}

// The band's countdown: a running periodic timer of a second.
FakeTimer* countdown(AppSession& s) {
    for (FakeTimer* t : s.timers.created)
        if (t->isActive() && !t->singleShot && t->interval == 1000) return t;
    return nullptr;
}

// One second passes: the clock moves, the countdown ticks.
void secondPasses(AppSession& s) {
    s.clock.now += 1000;
    if (FakeTimer* t = countdown(s)) t->fire();
}

std::string caption(TForm1& f) { return f.windowTitle().toStdString(); }

bool endsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

TEST(OutageTest, TheBandCountsDownToEachAttemptAndGoesWhenTheHostPaints) {
    ConnectedSession c;
    TForm1& f = *c.form;
    f.connection().reconnect = true;
    c.host("Welcome");
    TOutageBanner* band = f.outageBanner();
    EXPECT_FALSE(band->isVisible());
    EXPECT_TRUE(f.terminalArea()->caretShown());

    c.socket->fireClosed(WsaError::ConnectionReset);
    ASSERT_TRUE(band->isVisible());
    EXPECT_FALSE(f.terminalArea()->caretShown()) << "no caret while keys have nowhere to go";
    EXPECT_EQ(band->parentWidget(), f.terminalArea()) << "over the area, not in the host's cells";
    EXPECT_EQ(band->width(), f.terminalArea()->width());
    EXPECT_EQ(band->firstLine().toStdString(),
              "Disconnected from vxhost: the connection was reset by the host");
    EXPECT_EQ(band->secondLine().toStdString(), "Reconnecting in 1 s (File > Disconnect to stop)");
    EXPECT_TRUE(endsWith(caption(f), " - reconnecting")) << caption(f);

    // The attempt fails: the next waits two seconds, counted down.
    reconnectWait(c.s)->fire();
    AppSession::pump();
    c.socket->fireLookupDone(0);
    c.socket->fireConnected(WsaError::ConnectionRefused);
    EXPECT_EQ(band->firstLine().toStdString(),
              "Disconnected from vxhost: nothing is listening on 127.0.0.1 port 4000");
    EXPECT_EQ(band->secondLine().toStdString(), "Reconnecting in 2 s (File > Disconnect to stop)");
    secondPasses(c.s);
    EXPECT_EQ(band->secondLine().toStdString(), "Reconnecting in 1 s (File > Disconnect to stop)");
    secondPasses(c.s);
    EXPECT_EQ(band->secondLine().toStdString(), "Reconnecting now (File > Disconnect to stop)");
    EXPECT_EQ(countdown(c.s), nullptr) << "the countdown stops at the attempt";

    // Keys keep their road while the band is up: the terminal has the focus.
    EXPECT_EQ(QApplication::focusWidget(), f.terminalArea());
    pressKey(f.terminalArea(), Qt::Key_Q, "q");
    EXPECT_EQ(c.sent(), "");  // nothing to send to: the key is refused, not queued

    reconnectWait(c.s)->fire();
    AppSession::pump();
    c.socket->fireLookupDone(0);
    c.socket->fireConnected(0);
    EXPECT_TRUE(band->isVisible()) << "the page is blank until the host paints";
    EXPECT_FALSE(f.statusIsError()) << "the connection error ended with the outage";
    EXPECT_FALSE(endsWith(caption(f), "reconnecting")) << caption(f);
    c.sent();
    pressKey(f.terminalArea(), Qt::Key_Q, "q");
    EXPECT_EQ(c.sent(), "q") << "connected again, keys reach the host at once";

    c.host("Welcome back");
    EXPECT_FALSE(band->isVisible());
    EXPECT_FALSE(band->active());
    EXPECT_TRUE(f.terminalArea()->caretShown());
    EXPECT_EQ(caption(f), "Korvid VX+ connected to vxhost");
}

TEST(OutageTest, WithoutAnAttemptToComeTheBandSaysHowToConnectAgain) {
    struct Case {
        const char* what;
        bool reconnect;
        bool operatorStops;  // File > Disconnect while reconnecting
        bool hostSpoke;      // the host painted before it closed
        const char* firstLine;
    };
    const Case cases[] = {
        {"the host closed, reconnect off", false, false, true,
         "Disconnected from vxhost: closed by the host"},
        {"the operator stopped reconnecting", true, true, true,
         "Disconnected from vxhost: closed by the host"},
        {"the host closed before it sent anything", false, false, false,
         "Disconnected from vxhost: closed by the host before it sent anything (if it is a secure host, mark "
         "it Secure (TLS) or connect with -ctls://)"},
    };
    for (const Case& k : cases) {
        ConnectedSession c;
        TForm1& f = *c.form;
        f.connection().reconnect = k.reconnect;
        if (k.hostSpoke) c.host("Goodbye");
        c.socket->fireClosed(0);
        if (k.operatorStops) f.Connect1Click();
        TOutageBanner* band = f.outageBanner();
        ASSERT_TRUE(band->isVisible()) << k.what;
        EXPECT_EQ(band->firstLine().toStdString(), k.firstLine) << k.what;
        EXPECT_EQ(band->secondLine().toStdString(), "File > Connect connects again") << k.what;
        EXPECT_TRUE(endsWith(caption(f), " - disconnected")) << k.what << ": " << caption(f);
        EXPECT_EQ(countdown(c.s), nullptr) << k.what;

        f.Connect1Click();  // the operator connects
        EXPECT_EQ(band->secondLine().toStdString(), "Connecting...") << k.what;
        c.socket->fireLookupDone(0);
        c.socket->fireConnected(0);
        c.host("x");
        EXPECT_FALSE(band->isVisible()) << k.what;
        EXPECT_EQ(caption(f), "Korvid VX+ connected to vxhost") << k.what;
    }
}

}  // namespace
