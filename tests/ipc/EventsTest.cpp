// Events: keyin started, named value recorded and keyin response, as
// 162-byte records in the order they happen; the name/value list; events
// without a program, and a program that goes away while an event is sent.
#include <gtest/gtest.h>

#include "IpcFixture.h"

namespace {

// A 162-byte event: 0 and the type as its first two bytes, the name from offset 2, the value from
// offset 82; a value must fit in the 80 bytes from there.
std::vector<uint8_t> event(int type, const std::string& name = {}, const std::string& value = {}) {
    std::vector<uint8_t> out = record(162, {0, type}, 2, name);
    for (size_t i = 0; i < value.size(); ++i) out[82 + i] = static_cast<uint8_t>(value[i]);
    return out;
}

// Each call writes its event at once, so the writes follow the calls. A recorded text splits at
// its first "=" only, so "Other=1" keeps its "=". A keyin response goes into the value bytes
// unchanged.
TEST(Events, InTheOrderTheyHappen) {
    Machine machine;
    IpcLink link(machine);
    FakeAsyncSocket& client = link.connect();
    link.ipc->fireKeyinEvent();
    link.ipc->recordNameValue("CUSTOMER=ACME Ltd");
    const uint8_t reply[] = {0xFC, 0x0D, 'A', 'C', 'M', 'E', 0x14};
    link.ipc->fireKeyinResponseEvent(reply, sizeof reply);
    link.ipc->recordNameValue("CUSTOMER=Other=1");
    ASSERT_EQ(client.writes.size(), 4u);
    EXPECT_EQ(client.writes[0], event(0));
    EXPECT_EQ(client.writes[1], event(1, "CUSTOMER", "ACME Ltd"));
    EXPECT_EQ(client.writes[2], event(2, {},
                                      "\xFC\x0D"
                                      "ACME\x14"));
    EXPECT_EQ(client.writes[3], event(1, "CUSTOMER", "Other=1"));
}

// 79 characters end at offset 160, so the record's last byte stays 0. A text also ends at its
// first 0 byte: "ab\0cd" gives "ab".
TEST(Events, TextsAreCutTo79Characters) {
    Machine machine;
    IpcLink link(machine);
    FakeAsyncSocket& client = link.connect();
    const std::string long100(100, 'x');
    link.ipc->fireKeyinResponseEvent(long100);
    link.ipc->fireKeyinResponseEvent(std::string("ab\0cd", 5));
    ASSERT_EQ(client.writes.size(), 2u);
    EXPECT_EQ(client.writes[0], event(2, {}, std::string(79, 'x')));
    EXPECT_EQ(client.writes[1], event(2, {}, "ab"));
}

// Events raised before a program connects are dropped, not kept for it, but the list of named
// values still takes what was recorded.
TEST(Events, WithoutAProgramTheyAreDropped) {
    Machine machine;
    IpcLink link(machine);
    link.ipc->fireKeyinEvent();
    link.ipc->recordNameValue("A=1");
    FakeAsyncSocket& client = link.connect();
    link.ipc->fireKeyinEvent();
    ASSERT_EQ(client.writes.size(), 1u);  // only the event after it connected
    EXPECT_EQ(client.writes[0], event(0));
    // The value recorded meanwhile is still there to ask for.
    client.writes.clear();
    client.deliver(request(3, {}, "A"));
    EXPECT_EQ(client.written(), record(86, {1, 2}, 6, "1"));
}

// A known name keeps its place and takes the new value ("A=3" stays first), and every accepted
// text sends an event, replacements too. A text with no name, no value or no "=" is neither kept
// nor sent.
TEST(Events, NameValueList) {
    struct Case {
        std::vector<const char*> recorded;
        std::vector<std::string> list;
        int events;
    };
    const std::vector<Case> cases = {
        {{"A=1", "B=2"}, {"A=1", "B=2"}, 2}, {{"A=1", "B=2", "A=3"}, {"A=3", "B=2"}, 3},
        {{"A=x=y"}, {"A=x=y"}, 1},           {{"=1", "A=", "A", ""}, {}, 0},  // no name, no value, no "="
        {{"a=1", "A=2"}, {"a=1", "A=2"}, 2},                                  // names are case-sensitive
    };
    for (const Case& c : cases) {
        Machine machine;
        IpcLink link(machine);
        FakeAsyncSocket& client = link.connect();
        for (const char* text : c.recorded) link.ipc->recordNameValue(text);
        EXPECT_EQ(link.ipc->nameValues(), c.list);
        EXPECT_EQ(static_cast<int>(client.writes.size()), c.events);
    }
}

// Once the list holds MaxNameValues entries, a new name is refused and traced as "add failed..". A
// name already in the list is still replaced in place, here at index 7.
TEST(Events, TheListStopsGrowingAtItsLimit) {
    TracedLink t;
    IpcLink& link = t.link;
    for (size_t i = 0; i < TIPC::MaxNameValues; ++i)
        link.ipc->recordNameValue("N" + std::to_string(i) + "=v");
    link.ipc->recordNameValue("ONEMORE=v");
    EXPECT_EQ(link.ipc->nameValues().size(), TIPC::MaxNameValues);
    // A known name still takes its new value.
    link.ipc->recordNameValue("N7=w");
    EXPECT_EQ(link.ipc->nameValues()[7], "N7=w");
    const std::string log = t.log();
    EXPECT_NE(log.find("add failed.."), std::string::npos);
    EXPECT_NE(log.find(" recorded at index 7"), std::string::npos);
}

// Each of these lines must appear in the trace at level 10.
TEST(Events, Traces) {
    TracedLink t;
    t.link.connect();
    t.link.ipc->fireKeyinEvent();
    t.link.ipc->fireKeyinResponseEvent("x");
    t.link.ipc->recordNameValue("A=1");
    const std::string log = t.log();
    for (const char* line : {"IPC firing Keyin event", "IPC firing Keyin response event", "IPC event xmit",
                             "recording name value pair - A=1", " recorded at index 0"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

// Every send fails with connection reset (10054). The value is still recorded, and both the
// event's and the reply's failures are logged with the error's text, without stopping the link.
// Once the socket reports the close, the link listens again and sends events to the next program.
TEST(Events, AProgramThatLeavesMidEventDoesNotStopTheEmulator) {
    TracedLink t;
    IpcLink& link = t.link;
    FakeAsyncSocket& client = link.connect();
    client.sendResult = -1;
    client.sendError = WsaError::ConnectionReset;
    link.ipc->fireKeyinEvent();
    link.ipc->recordNameValue("A=1");
    client.deliver(request(0));
    EXPECT_EQ(link.ipc->nameValues(), (std::vector<std::string>{"A=1"}));
    const std::string log = t.log();
    EXPECT_NE(log.find(" IPC fireEvent xmit error 10054 = Connection reset by peer\r\n"), std::string::npos);
    EXPECT_NE(log.find(" IPC reply xmit error 10054 = Connection reset by peer\r\n"), std::string::npos);
    // Its socket then reports the end, and the next program is served.
    client.fireClosed(WsaError::ConnectionReset);
    EXPECT_TRUE(link.ipc->isListening());
    FakeAsyncSocket& next = link.connect();
    link.ipc->fireKeyinEvent();
    ASSERT_EQ(next.writes.size(), 1u);
    EXPECT_EQ(next.writes[0], event(0));
}

// With 100 bytes taken per call, the 162-byte event is offered whole, then its last 62 bytes. The
// 86-byte reply needs one call.
TEST(Events, ARecordTakenInPiecesIsSentWhole) {
    Machine machine;
    IpcLink link(machine);
    FakeAsyncSocket& client = link.connect();
    client.sendResult = 100;  // the socket takes 100 bytes a call
    link.ipc->fireKeyinEvent();
    client.deliver(request(0));
    ASSERT_EQ(client.writes.size(), 3u);
    EXPECT_EQ(client.writes[0].size(), 162u);  // asked for the whole event
    EXPECT_EQ(client.writes[1].size(), 62u);   // then its rest
    EXPECT_EQ(client.writes[2].size(), 86u);
}

}  // namespace
