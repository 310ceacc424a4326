// The VX+ engine and its IPC link: the engine creates the link, tells it the
// host name, the keyin fields the host starts and the named values it
// records; a program reads what the host drew.
#include <gtest/gtest.h>

#include "IpcFixture.h"
#include "fakes/FakeKeyinBox.h"
#include "fakes/FakeTimer.h"
#include "keyin/Keyin.h"
#include "protocol/DIVuze.h"
#include "protocol/Harness.h"

namespace {

// A recording link whose hostName() reports a fixed name; the GetHost test expects exactly this
// name in the answer's text, from offset 6.
class NamedLink : public RecordingLink {
public:
    std::string hostName() const override { return name; }
    std::string name = "vxhost.example";
};

// Builds a byte string from numbers, each cut to its low byte by the cast to char, so lead-in
// bytes and 0 terminators can be spliced between the text of a host stream.
std::string b(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

// The byte each host command in the fed streams starts with; a field's reply to the host starts
// with it too (checked below).
constexpr int L = 0xFC;

// A 162-byte event record: 0 and the event type as its first two bytes, the name from offset 2,
// the value from offset 82, zeros elsewhere. For example, event(1, "ORDER", "1234") has 1 at byte
// 1, "ORDER" at bytes 2..6 and "1234" at bytes 82..85. A value must fit in the 80 bytes from
// offset 82.
std::vector<uint8_t> event(int type, const std::string& name = {}, const std::string& value = {}) {
    std::vector<uint8_t> out = record(162, {0, type}, 2, name);
    for (size_t i = 0; i < value.size(); ++i) out[82 + i] = static_cast<uint8_t>(value[i]);
    return out;
}

// Every member the engine uses is declared before it, so each is built before the engine and
// destroyed after it. Building the engine with the fake factory makes its link's listening socket
// sockets.created[0].
class Engine : public ::testing::Test {
protected:
    Engine() {
        // The window's texts for waiting and for a connection, looked up by these numbers.
        window.texts[2012] = "IPC waiting for a client on port ";
        window.texts[10010] = "connected to ";
        // Both the globals and the engine point at the named link; GetHost answers with its name,
        // and with a fixed text once setConnection(nullptr) removes it.
        globals.connection = &link;
        engine.setConnection(&link);
        engine.ipc()->setPeerIdentity(&peers);
    }
    void feed(const std::string& bytes) {
        engine.dataAvailable(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
    }
    // A connected fake client is queued on the link's listening socket (at() throws if the engine
    // made none), and the session announcement lets the link take it. The reference stays usable
    // because the queue now owns the socket.
    FakeAsyncSocket& connect() {
        auto socket = std::make_unique<FakeAsyncSocket>();
        socket->setState(AsyncSocket::State::Connected);
        FakeAsyncSocket& client = *socket;
        sockets.created.at(0)->pending.push_back(std::move(socket));
        sockets.created.at(0)->fireSessionAvailable();
        return client;
    }

    EngineWindow window;
    NamedLink link;
    TGlobals globals{&window, &window};
    FakeAsyncSocketFactory sockets;
    FakePeerIdentity peers;
    FakeKeyinBox box;  // the field's box and timers outlive the engine
    FakeTimerFactory timers;
    TDIVuze engine{window.ports(), globals, harnessAuxFiles(), &sockets};
};

// One listen, on loopback port 5555, and the link then waits for a program.
TEST_F(Engine, CreatesItsLinkListeningOnLoopback) {
    ASSERT_NE(engine.ipc(), nullptr);
    ASSERT_EQ(sockets.created.size(), 1u);
    EXPECT_EQ(sockets.created[0]->listens,
              (std::vector<std::pair<std::string, std::string>>{{"127.0.0.1", "5555"}}));
    EXPECT_TRUE(engine.ipc()->waiting());
}

// Built without a socket factory, the engine has no link. It still reads the named-value command
// and its 0-terminated text, so "ok" lands at row 0, column 0.
TEST(EngineWithoutSockets, HasNoLink) {
    EngineWindow window;
    TGlobals globals(&window, &window);
    TDIVuze engine(window.ports(), globals, harnessAuxFiles());
    EXPECT_EQ(engine.ipc(), nullptr);
    // The host's commands for the link are read and the stream goes on.
    const std::string bytes = b({L, 0x5D}) + "A=1" + b({0}) + "ok";
    engine.dataAvailable(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
    EXPECT_EQ(engine.escreen().getText(0, 0, 2), "ok");
}

// Clearing the writes makes written() show only the answer after the connection is removed.
TEST_F(Engine, GetHostAnswersTheConnectionsHost) {
    FakeAsyncSocket& client = connect();
    client.deliver(request(4));
    EXPECT_EQ(client.written(), record(86, {1, 3}, 6, "vxhost.example"));
    client.writes.clear();
    engine.setConnection(nullptr);
    client.deliver(request(4));
    EXPECT_EQ(client.written(), record(86, {1, 3}, 6, "no connection object"));
}

// The field command's bytes after 0x41 are row 5, column 10, length 8 and four further bytes, then
// 8 characters and a 0. A named value raises event 1 and a field's start raises event 0. The
// status (request 0) reports the field's length 8 at the cursor, and request 3 finds the later
// value of ORDER.
TEST_F(Engine, EventsOfTheHostsCommandsInOrder) {
    FakeAsyncSocket& client = connect();
    // A named value, a keyin field at row 5 column 10 of 8 characters, and
    // another named value.
    feed(b({L, 0x5D}) + "ORDER=1234" + b({0}) + b({L, 0x41, 5, 10, 8, 0, 0, 0, 30}) + "XXXXXXXX" + b({0}) +
         b({L, 0x5D}) + "ORDER=1235" + b({0}));
    ASSERT_EQ(client.writes.size(), 3u);
    EXPECT_EQ(client.writes[0], event(1, "ORDER", "1234"));
    EXPECT_EQ(client.writes[1], event(0));
    EXPECT_EQ(client.writes[2], event(1, "ORDER", "1235"));
    // The status tells the field, the named value is there to ask for.
    client.writes.clear();
    client.deliver(request(0));
    client.deliver(request(3, {}, "ORDER"));
    ASSERT_EQ(client.writes.size(), 2u);
    EXPECT_EQ(client.writes[0], record(86, {1, 0, 0, globals.cursorRow, globals.cursorColumn, 8}));
    EXPECT_EQ(client.writes[1], record(86, {1, 2}, 6, "1235"));
}

// The box and the timers are set before the field starts. The Enter in "ab\r" ends the field, and
// the reply that went to the host in link.sent is the value of the one event.
TEST_F(Engine, AFieldsReplyReachesTheProgramAsAnEvent) {
    engine.keyin().setBox(&box);
    engine.keyin().setTimerFactory(&timers);
    FakeAsyncSocket& client = connect();
    feed(b({L, 0x41, 5, 10, 4, 0, 0, 0, 30}) + "XXXX" + b({0}));
    client.writes.clear();
    for (char c : std::string("ab\r")) engine.handleKeyPress(static_cast<uint8_t>(c));
    ASSERT_EQ(client.writes.size(), 1u);
    // Event 2 carries the reply as it went to the host: lead-in, the Enter
    // terminator code, the data, 0x14.
    const std::string reply(link.sent.begin(), link.sent.end());
    ASSERT_EQ(reply.front(), '\xFC');
    ASSERT_EQ(reply.back(), '\x14');
    EXPECT_NE(reply.find("ab"), std::string::npos);
    EXPECT_EQ(client.writes[0], event(2, {}, reply));
}

// Row and column come from the cursor after the drawing; the text's start is the cursor column
// less its 11 characters. Request 1 asks for those 11 characters, and the answer carries the
// position back with the text at offset 6.
TEST_F(Engine, AProgramReadsWhatTheHostDrew) {
    FakeAsyncSocket& client = connect();
    feed(b({L, 0x21, 3, 5}) + "Balance: 42");
    const int row = engine.escreen().getCursorRow();
    const int column = engine.escreen().getCursorColumn() - 11;
    client.deliver(request(1, {0, row, column, 11}));
    EXPECT_EQ(client.written(), record(86, {1, 1, 0, row, column, 0}, 6, "Balance: 42"));
}

// Command 0x1E with 8 and a 0-terminated name loads that language, and panel 5 shows the new text
// 2012 followed by the port.
TEST_F(Engine, ALanguageChangeShowsTheLinksTextAgain) {
    window.texts[2012] = "IPC wartet auf Port ";
    feed(b({0x1E, 8}) + "DE_DE" + b({0}));
    EXPECT_EQ(window.languageLoads, (std::vector<std::string>{"DE_DE"}));
    EXPECT_EQ(window.panels[5], "IPC wartet auf Port 5555");
}

// A program's key text posts one key per character; ^CR posts character 13.
TEST_F(Engine, ProgramsKeysArePostedToTheWindow) {
    FakeAsyncSocket& client = connect();
    client.deliver(request(2, {}, "(ok^CR)"));
    EXPECT_EQ(window.keys, (std::vector<std::string>{"char o", "char k", "char #13"}));
}

}  // namespace
