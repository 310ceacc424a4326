// Listening: address, base port and the search for a free port, the
// instance count in the configuration file, one program at a time, the
// globals' flags and the status texts through a connection's life.
#include <gtest/gtest.h>

#include "IpcFixture.h"
#include "core/IniFile.h"

namespace {

// Writes the text byte for byte, so the file gets exactly the "\n" line ends given; the stream
// closes when out leaves scope, before the caller builds a link that reads the file.
void writeIni(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// With no configuration file, port, listeningPort and basePort all agree on 5555 because the first
// port tried was free; TakenPortsAreSkipped shows where they part.
TEST(Listen, LoopbackOnTheBasePortByDefault) {
    Machine machine;
    IpcLink link(machine);
    // Exactly one listen call is expected: the first port tried succeeds, so no search follows.
    ASSERT_EQ(link.server().listens.size(), 1u);
    EXPECT_EQ(link.server().listens[0], (std::pair<std::string, std::string>{"127.0.0.1", "5555"}));
    EXPECT_TRUE(link.ipc->isListening());
    EXPECT_EQ(link.ipc->port(), 5555);
    EXPECT_EQ(link.ipc->listeningPort(), 5555);
    EXPECT_EQ(link.ipc->basePort(), 5555);
    EXPECT_TRUE(link.ipc->waiting());
    EXPECT_FALSE(link.ipc->connected());
    EXPECT_EQ(link.statusBar.panels[5], "IPC waiting for a client on port 5555");
}

TEST(Listen, BasePortAndAddressFromTheConfiguration) {
    TempDir dir;
    writeIni(dir.file("Korvid.ini"), "[default]\nipcbaseport=7100\nipcaddress=0.0.0.0\n");
    Machine machine;
    IpcLink link(machine, dir.file("Korvid.ini"));
    ASSERT_EQ(link.server().listens.size(), 1u);
    EXPECT_EQ(link.server().listens[0], (std::pair<std::string, std::string>{"0.0.0.0", "7100"}));
    EXPECT_EQ(link.ipc->basePort(), 7100);
    EXPECT_EQ(link.ipc->listeningPort(), 7100);
}

// A name in ipcaddress is looked up, and the link listens on its address.
TEST(Listen, ANameForTheAddressIsLookedUp) {
    TempDir dir;
    writeIni(dir.file("Korvid.ini"), "[default]\nipcaddress=localhost\n");
    Machine machine;
    IpcLink link(machine, dir.file("Korvid.ini"));
    // Construction only starts the lookup, so nothing listens until fireLookupDone delivers its
    // result.
    ASSERT_EQ(link.server().lookups, std::vector<std::string>{"localhost"});
    EXPECT_FALSE(link.ipc->isListening());
    // lookupResult must be set before fireLookupDone, which reports it with error code 0 as no
    // error.
    link.server().lookupResult = "127.0.0.1";
    link.server().fireLookupDone(0);
    EXPECT_TRUE(link.ipc->isListening());
    EXPECT_EQ(link.server().listens.back(), (std::pair<std::string, std::string>{"127.0.0.1", "5555"}));
    EXPECT_EQ(link.ipc->address(), "127.0.0.1");
    EXPECT_EQ(link.statusBar.panels[5], "IPC waiting for a client on port 5555");
    // A lookup that gives a usable address raises no status message; only the panel changes.
    EXPECT_TRUE(link.statusBar.messages.empty());
    // Listening again after a program leaves needs no second lookup.
    link.connect().fireClosed(0);
    EXPECT_TRUE(link.ipc->isListening());
    // lookups still holds the single name, so the address found the first time is reused.
    EXPECT_EQ(link.server().lookups.size(), 1u);
}

// A name that gives nothing to listen on here does not leave the link off:
// it listens on 127.0.0.1, and the status bar says so.
TEST(Listen, ANameWithNoAddressHereFallsBackToLoopback) {
    // name labels the trace, lookupError is the code handed to fireLookupDone, and found is the
    // address the lookup gives back.
    struct Case {
        const char* name;
        int lookupError;
        std::string found;
    };
    // Both cases end the same way: a lookup that fails, and one that succeeds but gives an address
    // this machine does not own.
    for (const Case& c :
         {Case{"not found", WsaError::HostNotFound, ""}, Case{"another machine's address", 0, "192.0.2.7"}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeIni(dir.file("Korvid.ini"), "[default]\nipcaddress=terminal-7\n");
        Machine machine;
        // The address found in the second case is listed as another machine's, which is what makes
        // it unusable here.
        machine.foreign = {"192.0.2.7"};
        IpcLink link(machine, dir.file("Korvid.ini"));
        link.server().lookupResult = c.found;
        link.server().fireLookupDone(c.lookupError);
        EXPECT_TRUE(link.ipc->isListening());
        EXPECT_EQ(link.server().listens.back(), (std::pair<std::string, std::string>{"127.0.0.1", "5555"}));
        // Exactly one status message is raised, naming both the fallback address and the
        // configured value.
        EXPECT_EQ(link.statusBar.messages,
                  std::vector<std::string>{
                      "E:IPC listens on 127.0.0.1: no address here for ipcaddress=terminal-7"});
        EXPECT_EQ(link.statusBar.panels[5], "IPC waiting for a client on port 5555");
    }
}

// Each value fails as a port: 0 and 65536 lie outside 1..65535, -4 is negative and "port" is not a
// number; each gives 5555.
TEST(Listen, ABasePortThatIsNoPortGivesTheDefault) {
    for (const char* value : {"0", "-4", "65536", "port"}) {
        SCOPED_TRACE(value);
        TempDir dir;
        writeIni(dir.file("Korvid.ini"), std::string("[default]\nipcbaseport=") + value + "\n");
        Machine machine;
        IpcLink link(machine, dir.file("Korvid.ini"));
        EXPECT_EQ(link.ipc->port(), 5555);
    }
}

TEST(Listen, TakenPortsAreSkipped) {
    Machine machine;
    // 5558 is taken too, but the search stops at 5557 and never reaches it.
    machine.taken = {5555, 5556, 5558};
    IpcLink link(machine);
    std::vector<std::string> tried;
    // The second member of each listen pair is the port as text, collected in call order.
    for (const auto& l : link.server().listens) tried.push_back(l.second);
    EXPECT_EQ(tried, (std::vector<std::string>{"5555", "5556", "5557"}));
    EXPECT_EQ(link.ipc->port(), 5557);
    EXPECT_EQ(link.ipc->listeningPort(), 5557);
    // basePort stays the configured start even though the link listens two ports higher, and the
    // status text shows the port actually used.
    EXPECT_EQ(link.ipc->basePort(), 5555);
    EXPECT_EQ(link.statusBar.panels[5], "IPC waiting for a client on port 5557");
}

// Starting at 65534 with both it and 65535 taken, the search makes two attempts and then stops,
// going neither past 65535 nor back to lower ports.
TEST(Listen, TheSearchEndsAtTheLastPort) {
    TempDir dir;
    writeIni(dir.file("Korvid.ini"), "[default]\nipcbaseport=65534\n");
    Machine machine;
    machine.taken = {65534, 65535};
    IpcLink link(machine, dir.file("Korvid.ini"));
    EXPECT_EQ(link.server().listens.size(), 2u);
    EXPECT_FALSE(link.ipc->isListening());
    // waiting is false too: with no port bound, there is nothing to wait on.
    EXPECT_FALSE(link.ipc->waiting());
}

TEST(Listen, AnAddressThatCannotBeBoundIsNotSearched) {
    Machine machine;
    // Not a taken port: every port would fail the same way.
    class Unbindable : public AsyncSocketFactory {
    public:
        // Every socket made fails listen with AddressNotAvailable; socket keeps a raw pointer to
        // the latest one, so its listen calls can be read after the link owns it.
        std::unique_ptr<AsyncSocket> createSocket() override {
            auto s = std::make_unique<FakeAsyncSocket>();
            s->listenSucceeds = false;
            s->listenError = WsaError::AddressNotAvailable;
            socket = s.get();
            return s;
        }
        FakeAsyncSocket* socket = nullptr;
    } sockets;
    FakeTexts language;
    FakeStatusDisplay statusBar;
    // The link is assembled from its parts here instead of through IpcLink, so that the custom
    // factory can be passed in.
    TGlobals globals(&statusBar, &language);
    TEScreen screen(globals);
    TIPC ipc(screen, globals, sockets, TIPCPorts{&language});
    // A single listen call, against one per taken port in TakenPortsAreSkipped.
    EXPECT_EQ(sockets.socket->listens.size(), 1u);
    EXPECT_FALSE(ipc.isListening());
}

// The factory hands back null; the link must then stay off and still take a key event and a
// name/value record, writing an error line to the trace log instead.
TEST(Listen, WithoutASocketNothingListensAndNothingBreaks) {
    TempDir dir;
    FakeAsyncSocketFactory sockets;
    sockets.returnNull = true;
    FakeTexts language;
    FakeStatusDisplay statusBar;
    TGlobals globals(&statusBar, &language);
    // Tracing is on and the log open before the link is built, so the error from its construction
    // is captured.
    globals.logger().traceOn(true);
    globals.logger().Open(dir.file("VX32.log"));
    TEScreen screen(globals);
    {
        TIPC ipc(screen, globals, sockets, TIPCPorts{&language});
        EXPECT_FALSE(ipc.isListening());
        ipc.fireKeyinEvent();
        ipc.recordNameValue("a=b");
    }
    globals.logger().Close();
    EXPECT_NE(readFileBytes(dir.file("VX32.log")).find("Error - call to openSrv on invalid Srv object"),
              std::string::npos);
}

// Both links share one Machine and one configuration file: the second finds 5555 taken and moves
// to 5556, and instancecount counts the live links.
TEST(Listen, TwoInstancesOnOneMachine) {
    TempDir dir;
    const std::string ini = dir.file("Korvid.ini");
    Machine machine;
    auto first = std::make_unique<IpcLink>(machine, ini);
    // -1 as the default makes a missing key fail the check instead of reading as some other count.
    EXPECT_EQ(IniFile(ini).readInteger("default", "instancecount", -1), 1);
    auto second = std::make_unique<IpcLink>(machine, ini);
    EXPECT_EQ(first->ipc->port(), 5555);
    EXPECT_EQ(second->ipc->port(), 5556);
    EXPECT_EQ(IniFile(ini).readInteger("default", "instancecount", -1), 2);
    // Destroying the first link releases 5555 and lowers the count to 1.
    first.reset();
    EXPECT_EQ(IniFile(ini).readInteger("default", "instancecount", -1), 1);
    EXPECT_EQ(machine.taken, (std::set<int>{5556}));
    // A third starts on the port the first left.
    IpcLink third(machine, ini);
    EXPECT_EQ(third.ipc->port(), 5555);
    EXPECT_EQ(IniFile(ini).readInteger("default", "instancecount", -1), 2);
}

// The file is rewritten after the link is built, so the destructor decrements whatever it then
// finds: 5 becomes 4, while 0, -3 and a missing key all end at 0.
TEST(Listen, InstanceCountAtExitNeverGoesBelowZero) {
    struct Case {
        const char* ini;  // before the link ends
        int after;
    };
    for (const Case& c : {Case{"[default]\ninstancecount=0\n", 0}, Case{"[default]\ninstancecount=-3\n", 0},
                          Case{"[default]\n", 0}, Case{"[default]\ninstancecount=5\n", 4}}) {
        SCOPED_TRACE(c.ini);
        TempDir dir;
        Machine machine;
        auto link = std::make_unique<IpcLink>(machine, dir.file("Korvid.ini"));
        writeIni(dir.file("Korvid.ini"), c.ini);
        link.reset();
        EXPECT_EQ(IniFile(dir.file("Korvid.ini")).readInteger("default", "instancecount", -1), c.after);
    }
}

// Regression: the link stopped listening while a program was connected, and
// any program on the machine could take the port and receive the next
// clients (and the keys they sent) in Korvid's place.
TEST(Listen, AConnectedProgramLeavesThePortOwned) {
    // TracedLink supplies the link, its Machine and the trace log read through log().
    TracedLink t;
    IpcLink& link = t.link;
    link.connect("127.0.0.1");
    EXPECT_TRUE(link.ipc->isClientConnected());
    EXPECT_TRUE(link.ipc->isListening());
    // Only 5555 is held: the server socket stays bound while the session runs.
    EXPECT_EQ(t.machine.taken, (std::set<int>{5555}));
    EXPECT_TRUE(link.ipc->connected());
    EXPECT_TRUE(link.globals.ipcFlag);
    EXPECT_FALSE(link.ipc->waiting());
    // Panel 4 shows IPC while a program is connected; panel 5 names the peer.
    EXPECT_EQ(link.statusBar.panels[4], "IPC");
    EXPECT_EQ(link.statusBar.panels[5], "IPC connected to 127.0.0.1");
    const std::string log = t.log();
    EXPECT_NE(log.find("IPC waiting on port 5555\r\n"), std::string::npos);
    EXPECT_NE(log.find(" IPC server socket listening on port 5555\r\n"), std::string::npos);
    EXPECT_NE(log.find("IPC client connection established to 127.0.0.1\r\n"), std::string::npos);
    // The server socket must not have been closed while a client is served.
    EXPECT_EQ(log.find(" IPC server socket closed\r\n"), std::string::npos);
}

TEST(Listen, AfterTheProgramLeavesTheLinkListensAgain) {
    struct Case {
        const char* name;
        bool fieldHasFocus;
        const char* mode;
    };
    for (const Case& c : {Case{"terminal focused", false, ""}, Case{"keyin field focused", true, "Smart"}}) {
        SCOPED_TRACE(c.name);
        TracedLink t;
        IpcLink& link = t.link;
        FakeAsyncSocket& client = link.connect();
        // Focus is set after connecting, so only the mode text shown after the close depends on
        // it: empty for the terminal, Smart for a keyin field.
        link.keyPosting.focusedControl = c.fieldHasFocus;
        // The last error is set as well as passed to fireClosed, because the trace line reports
        // both numbers.
        client.setLastError(WsaError::ConnectionReset);
        client.fireClosed(WsaError::ConnectionReset);
        EXPECT_FALSE(link.ipc->isClientConnected());
        EXPECT_TRUE(link.ipc->isListening());
        EXPECT_EQ(link.server().listens.size(), 1u);  // it never stopped
        EXPECT_FALSE(link.ipc->connected());
        EXPECT_FALSE(link.globals.ipcFlag);
        EXPECT_TRUE(link.ipc->waiting());
        EXPECT_EQ(link.statusBar.panels[4], c.mode);
        EXPECT_EQ(link.statusBar.panels[5], "IPC waiting for a client on port 5555");
        EXPECT_NE(t.log().find(" IPC Client socket closed event; error code = 10054; Last Error : 10054 = "
                               "Connection reset by peer\r\n"),
                  std::string::npos);
        // And the next program is taken.
        link.connect();
        EXPECT_TRUE(link.ipc->isClientConnected());
    }
}

// A receive that returns 0 means the peer closed its side: the link closes the client socket once
// and waits again on the same server socket.
TEST(Listen, AReceiveOfNothingEndsTheSession) {
    TracedLink t;
    FakeAsyncSocket& client = t.link.connect();
    client.failNextReceive = true;
    client.receiveResult = 0;
    client.fireDataAvailable();
    EXPECT_EQ(client.closeCount, 1);
    EXPECT_TRUE(t.link.ipc->isListening());
    EXPECT_TRUE(t.link.ipc->waiting());
    const std::string log = t.log();
    EXPECT_NE(log.find("IPC socket closed by Peer!!!!\r\n"), std::string::npos);
    EXPECT_NE(log.find(" IPC Client session closed : Error = No error; Last Error : "), std::string::npos);
}

TEST(Listen, ReceiveErrors) {
    TracedLink t;
    FakeAsyncSocket& client = t.link.connect();
    client.fireDataAvailable();  // nothing waiting: would block, not logged
    client.failNextReceive = true;
    // -1 with ConnectionAborted is logged with its text, but unlike a 0 receive it leaves the
    // client connected.
    client.receiveResult = -1;
    client.receiveError = WsaError::ConnectionAborted;
    client.fireDataAvailable();
    EXPECT_TRUE(t.link.ipc->isClientConnected());
    const std::string log = t.log();
    // The would-block code from the first, empty receive must not appear anywhere in the log.
    EXPECT_EQ(log.find("10035"), std::string::npos);
    EXPECT_NE(log.find(" IPC error in recv Client data : 10053 = Software caused connection abort\r\n"),
              std::string::npos);
}

TEST(Listen, ASecondProgramIsTurnedAwayAndTheFirstKeepsItsSession) {
    TracedLink t;
    IpcLink& link = t.link;
    // The host name is set before connecting, so the reply to request 4 can carry it.
    link.ipc->setHostName("host1");
    FakeAsyncSocket& first = link.connect("127.0.0.1");
    // A second connection that was already waiting when the first was taken
    // is turned away: closed and dropped, so that nothing can reach it (the
    // test keeps only its liveness flag; the socket itself is gone).
    auto waiting = std::make_unique<FakeAsyncSocket>();
    waiting->setState(AsyncSocket::State::Connected);
    waiting->peer = "127.0.0.2";
    // A copy of the shared flag stays readable after the socket itself is destroyed.
    const std::shared_ptr<bool> secondAlive = waiting->alive;
    link.server().pending.push_back(std::move(waiting));
    // One session-available event takes the pending socket; since a client is already served, it
    // is closed and freed.
    link.server().fireSessionAvailable();
    EXPECT_FALSE(*secondAlive);
    EXPECT_TRUE(link.ipc->isClientConnected());
    EXPECT_EQ(link.statusBar.panels[5], "IPC connected to 127.0.0.1");
    // The first program's request and its events still go to it alone.
    first.push(request(4));
    first.fireDataAvailable();
    link.ipc->fireKeyinEvent();
    // Exactly two writes, the reply to request 4 and the keyin event record, both on the first
    // program's socket.
    ASSERT_EQ(first.writes.size(), 2u);
    EXPECT_EQ(first.writes[0], record(86, {1, 3}, 6, "host1"));
    EXPECT_EQ(first.writes[1], record(162, {0, 0}));
    EXPECT_NE(t.log().find(" IPC second client refused from 127.0.0.2\r\n"), std::string::npos);
}

// Replacing the two language entries and calling refreshTexts rebuilds panel 5 in the new text,
// with the port or the peer appended and the IPC prefix kept.
TEST(Listen, TextsAreShownAgainInTheCurrentLanguage) {
    Machine machine;
    IpcLink link(machine);
    link.language.texts[2012] = "IPC wartet auf Port ";
    link.language.texts[10010] = "verbunden mit ";
    link.ipc->refreshTexts();
    EXPECT_EQ(link.statusBar.panels[5], "IPC wartet auf Port 5555");
    link.connect("127.0.0.1");
    link.ipc->refreshTexts();
    EXPECT_EQ(link.statusBar.panels[5], "IPC verbunden mit 127.0.0.1");
}

TEST(Listen, EndingTheLinkClosesTheProgramsSession) {
    Machine machine;
    auto link = std::make_unique<IpcLink>(machine);
    FakeAsyncSocket& client = link->connect();
    std::weak_ptr<bool> alive = client.alive;
    // Only the TIPC is destroyed, leaving the IpcLink's globals alive to inspect.
    link->ipc.reset();
    // The expired weak_ptr shows the client socket went with the link, and the empty taken set
    // shows the server port was released.
    EXPECT_TRUE(alive.expired());
    EXPECT_TRUE(machine.taken.empty());
    // What the link shares with the keyin engine no longer says connected.
    EXPECT_FALSE(link->globals.ipcFlag);
}

}  // namespace
