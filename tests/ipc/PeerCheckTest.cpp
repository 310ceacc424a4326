// Who may use the link: only programs whose socket belongs to the user who
// runs Korvid, one at a time, unless [default] ipcanyuser=1 opens it to
// every user. Whatever is refused is closed at once and leaves the program
// being served, the status texts and the listening port as they were.
#include <gtest/gtest.h>

#include "IpcFixture.h"

namespace {

using Verdict = PeerIdentity::Verdict;

void writeIni(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

TEST(PeerCheck, OnlyTheOperatorsOwnProgramsAreServed) {
    struct Case {
        const char* name;
        PeerIdentity::Owner owner;
        bool served;
        const char* traced;  // when refused
    };
    const Case cases[] = {
        {"same user", {Verdict::SameUser, "uid 1000", ""}, true, ""},
        {"another user",
         {Verdict::OtherUser, "uid 65534", ""},
         false,
         "IPC client refused from 127.0.0.1 port 40000: its socket belongs to uid 65534, this session runs "
         "as "
         "uid 1000\r\n"},
        {"owner unknown",
         {Verdict::Unknown, "", "no socket of this machine has that end"},
         false,
         "IPC client refused from 127.0.0.1 port 40000: who owns its socket is unknown (no socket of this "
         "machine has that end)\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TracedLink t;
        IpcLink& link = t.link;
        link.peers.owner = c.owner;
        link.connect("127.0.0.1", 40000);
        const std::weak_ptr<bool> alive = link.lastAlive;
        // The peer is looked up by both ends of its session.
        ASSERT_EQ(link.peers.asked.size(), 1u);
        EXPECT_EQ(link.peers.asked[0].peerAddress, "127.0.0.1");
        EXPECT_EQ(link.peers.asked[0].peerPort, 40000);
        EXPECT_EQ(link.peers.asked[0].localAddress, "127.0.0.1");
        EXPECT_EQ(link.peers.asked[0].localPort, 5555);
        EXPECT_EQ(link.ipc->isClientConnected(), c.served);
        EXPECT_EQ(link.ipc->connected(), c.served);
        EXPECT_EQ(link.globals.ipcFlag, c.served);
        EXPECT_EQ(link.ipc->waiting(), !c.served);
        EXPECT_TRUE(link.ipc->isListening());
        if (c.served) {
            EXPECT_EQ(link.statusBar.panels[5], "IPC connected to 127.0.0.1");
            continue;
        }
        // Closed and dropped: nothing of the session is left to reach it.
        EXPECT_TRUE(alive.expired());
        EXPECT_EQ(link.statusBar.panels[5], "IPC waiting for a client on port 5555");
        EXPECT_EQ(link.statusBar.panels[4], "");
        link.ipc->fireKeyinEvent();  // no one to tell
        EXPECT_NE(t.log().find(c.traced), std::string::npos) << t.log();
        // The operator's own program is served next.
        link.peers.owner = {Verdict::SameUser, "uid 1000", ""};
        FakeAsyncSocket& own = link.connect();
        EXPECT_TRUE(link.ipc->isClientConnected());
        own.push(request(0));
        own.fireDataAvailable();
        EXPECT_EQ(own.writes.size(), 1u);
    }
}

TEST(PeerCheck, AnotherUsersProgramDoesNotDisturbTheOneServed) {
    TracedLink t;
    IpcLink& link = t.link;
    FakeAsyncSocket& first = link.connect("127.0.0.1", 40000);
    link.peers.owner = {Verdict::OtherUser, "uid 65534", ""};
    link.connect("127.0.0.1", 40001);
    EXPECT_TRUE(link.lastAlive.expired());
    EXPECT_TRUE(link.ipc->isClientConnected());
    EXPECT_EQ(link.statusBar.panels[5], "IPC connected to 127.0.0.1");
    link.ipc->fireKeyinEvent();
    EXPECT_EQ(first.writes.size(), 1u);
}

// Several connections waiting at once are all taken off the queue: the
// first is served, every other one closed at once.
TEST(PeerCheck, EveryWaitingConnectionIsAnsweredAtOnce) {
    TracedLink t;
    IpcLink& link = t.link;
    std::vector<std::weak_ptr<bool>> alive;
    for (int i = 0; i < 3; ++i) {
        auto socket = std::make_unique<FakeAsyncSocket>();
        socket->setState(AsyncSocket::State::Connected);
        socket->peerPortNumber = 40000 + i;
        alive.push_back(socket->alive);
        link.server().pending.push_back(std::move(socket));
    }
    link.server().fireSessionAvailable();
    EXPECT_TRUE(link.server().pending.empty());
    EXPECT_FALSE(alive[0].expired());
    EXPECT_TRUE(alive[1].expired());
    EXPECT_TRUE(alive[2].expired());
    EXPECT_TRUE(link.ipc->isClientConnected());
}

TEST(PeerCheck, IpcAnyUserServesEveryUserOnPurpose) {
    struct Case {
        const char* ini;
        bool anyUser;
    };
    for (const Case& c : {Case{"[default]\nipcanyuser=1\n", true}, Case{"[default]\nipcanyuser=0\n", false},
                          Case{"[default]\n", false}}) {
        SCOPED_TRACE(c.ini);
        TempDir dir;
        writeIni(dir.file("Korvid.ini"), c.ini);
        Machine machine;
        IpcLink link(machine, dir.file("Korvid.ini"));
        link.peers.owner = {Verdict::OtherUser, "uid 65534", ""};
        link.connect();
        EXPECT_EQ(link.ipc->servesAnyUser(), c.anyUser);
        EXPECT_EQ(link.ipc->isClientConnected(), c.anyUser);
        // With the check off nobody is even looked up.
        EXPECT_EQ(link.peers.asked.size(), c.anyUser ? 0u : 1u);
    }
}

}  // namespace
