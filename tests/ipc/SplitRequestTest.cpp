// A request record that TCP cut in two: the link waits briefly for the rest
// and takes the record once, whole; what never gets its rest is taken as it
// came after the wait, or at once when the program ends its side.
#include <gtest/gtest.h>

#include "IpcFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Split : ::testing::Test {
    bool prepare() {
        link.screen.writestring("Hello");
        link.ipc->setHostName("vxhost.example");
        link.ipc->recordNameValue("ACCOUNT=4711");
        return true;
    }
    Machine machine;
    IpcLink link{machine};
    bool prepared = prepare();  // before the program connects
    FakeTimer& wait = link.waitForRests();
    FakeAsyncSocket& client = link.connect();
};

// Every cut of a record gives what the whole record gives, once.
TEST_F(Split, ARecordCutAnywhereIsTakenOnceWhole) {
    struct Case {
        const char* name;
        Bytes record;
        std::vector<std::string> keys;
        Bytes reply;
    };
    const std::vector<Case> cases = {
        {"PostKeyin", request(2, {}, "(ab^CR)"), {"char a", "char b", "char #13"}, {}},
        {"getNamedValue", request(3, {}, "ACCOUNT"), {}, record(86, {1, 2}, 6, "4711")},
        {"string", request(1, {0, 0, 0, 5}), {}, record(86, {1, 1, 0, 0, 0, 0}, 6, "Hello")},
    };
    for (const Case& c : cases) {
        for (size_t cut = 1; cut < c.record.size(); ++cut) {
            SCOPED_TRACE(std::string(c.name) + " cut at " + std::to_string(cut));
            link.keyPosting.keys.clear();
            client.writes.clear();
            client.deliver(Bytes(c.record.begin(), c.record.begin() + static_cast<std::ptrdiff_t>(cut)));
            EXPECT_TRUE(link.keyPosting.keys.empty());
            EXPECT_TRUE(client.writes.empty());
            EXPECT_TRUE(wait.isActive());
            client.deliver(Bytes(c.record.begin() + static_cast<std::ptrdiff_t>(cut), c.record.end()));
            EXPECT_FALSE(wait.isActive());
            EXPECT_EQ(link.keyPosting.keys, c.keys);
            EXPECT_EQ(client.written(), c.reply);
        }
    }
}

TEST_F(Split, WholeRecordsAreTakenAtOnceSeveralInOneGo) {
    Bytes two = request(4);
    const Bytes status = request(0);
    two.insert(two.end(), status.begin(), status.end());
    client.deliver(two);
    ASSERT_EQ(client.writes.size(), 2u);
    EXPECT_EQ(client.writes[0], record(86, {1, 3}, 6, "vxhost.example"));
    EXPECT_EQ(client.writes[1], record(86, {1, 0}));
    EXPECT_EQ(wait.startCount, 0);
}

// A program that sends a short request (a record of its own length) is
// answered once the wait is over.
TEST_F(Split, AShortRequestIsTakenAfterTheWait) {
    const Bytes shortName = {3, 0, 0, 0, 0, 'A', 'C', 'C', 'O', 'U', 'N', 'T', 0};
    client.deliver(shortName);
    EXPECT_TRUE(client.writes.empty());
    ASSERT_TRUE(wait.isActive());
    EXPECT_EQ(wait.interval, TIPC::RestWaitMs);
    EXPECT_TRUE(wait.singleShot);
    ASSERT_TRUE(wait.fire());
    EXPECT_EQ(client.written(), record(86, {1, 2}, 6, "4711"));
    // The next record starts afresh.
    client.deliver(request(4));
    EXPECT_EQ(client.writes.size(), 2u);
}

// When the program ends its side after a short request, nothing more can
// come: the request is taken at once and answered before the session is
// closed; when the session breaks off instead, the keys it sent still go.
TEST_F(Split, TheEndOfTheProgramsSideTakesTheShortRequestAtOnce) {
    client.deliver({0});
    ASSERT_TRUE(client.writes.empty());
    client.failNextReceive = true;
    client.receiveResult = 0;
    client.fireDataAvailable();
    EXPECT_FALSE(wait.isActive());
    EXPECT_EQ(client.written(), record(86, {1, 0}));
    EXPECT_EQ(client.closeCount, 1);
    EXPECT_TRUE(link.ipc->isListening());

    FakeAsyncSocket& second = link.connect();
    const Bytes keys = request(2, {}, "(ok)");
    second.deliver(Bytes(keys.begin(), keys.begin() + 10));
    second.fireClosed(WsaError::ConnectionReset);
    EXPECT_EQ(link.keyPosting.keys, (std::vector<std::string>{"char o", "char k"}));
    EXPECT_FALSE(wait.isActive());
}

}  // namespace
