// A host that asks for read-backs and never reads them: while its send
// queue is full no reply is built or sent, the drops are counted, the trace
// tells the stretch once, and replies go out again once the host has taken
// the queue down to half its limit.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "Harness.h"

namespace {

constexpr int L = 0xFC;
constexpr size_t Limit = 1u << 20;

// Every reply-building command and two with fixed replies: six replies.
const B kAskEverything = B{L, 0x37, 0} + B{L, 0x36, 1} + B{L, 0x4F, 0} + B{L, 0x22} + B{0x1E, 4} + B{L, 0x40};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(ReplyHold, NothingBuiltWhileTheQueueIsFullAndRepliesResumeAfterItDrains) {
    const std::string path = ::testing::TempDir() + "reply_hold.log";
    Harness h;
    h.globals.logger().Open(path);
    h.globals.logger().traceOn(true);
    h.globals.logger().settraceLevel(1);

    // What the same requests give with room in the queue.
    Harness open;
    open.feed(kAskEverything);
    const std::string replies = open.sent();
    ASSERT_GT(open.engine.replyBytesBuilt(), 8000u);  // a page's text and its image at least

    h.link.queue = {Limit - TCustomProtocol::ReplyHeadroom + 1, Limit};
    h.feed(kAskEverything + "AB");
    EXPECT_EQ(h.engine.replyBytesBuilt(), 0u);
    EXPECT_EQ(h.link.sends, 0);
    EXPECT_EQ(h.engine.repliesDropped(), 6u);
    EXPECT_EQ(h.text(0), "AB");  // the requests' parameters were read, not shown

    // Taken down, but not to half: still held, no second trace line.
    h.link.queue.queued = Limit / 2 + 1;
    h.feed(kAskEverything);
    EXPECT_EQ(h.engine.replyBytesBuilt(), 0u);
    EXPECT_EQ(h.engine.repliesDropped(), 12u);

    h.link.queue.queued = Limit / 2;
    h.feed(B{L, 0x25, L, 0x21, 1, 1} + kAskEverything);  // blank and home, as the other harness's
    EXPECT_EQ(h.engine.repliesDropped(), 12u);
    EXPECT_EQ(h.engine.replyBytesBuilt(), open.engine.replyBytesBuilt());
    EXPECT_EQ(hex(h.sent()), hex(replies));

    h.globals.logger().Close();
    const std::string trace = readFile(path);
    std::remove(path.c_str());
    EXPECT_EQ(count(trace, "Replies to the host held back: "), 1u) << trace;
    EXPECT_EQ(count(trace, "Replies to the host go out again: 12 dropped while its send queue was full"), 1u)
        << trace;
    EXPECT_EQ(count(trace, "Error in send"), 0u) << trace;
}

// Where the stretch begins: less room than the headroom (or than half a
// small limit); a link without a limit never holds a reply back.
TEST(ReplyHold, TheQueueIsFullWhenLessThanTheHeadroomIsLeft) {
    struct Case {
        size_t queued, limit;
        bool held;
    };
    const size_t room = TCustomProtocol::ReplyHeadroom;
    const Case cases[] = {
        {0, static_cast<size_t>(-1), false},
        {Limit - room, Limit, false},
        {Limit - room + 1, Limit, true},
        {Limit, Limit, true},
        {Limit + 10, Limit, true},  // more than the limit (a send that went past it)
        {51, 100, true},            // a small limit: half of it is the room asked
        {50, 100, false},
    };
    for (const Case& c : cases) {
        Harness h;
        h.link.queue = {c.queued, c.limit};
        h.feed(B{L, 0x22});
        EXPECT_EQ(h.link.sends, c.held ? 0 : 1) << c.queued << " of " << c.limit;
        EXPECT_EQ(h.engine.repliesDropped(), c.held ? 1u : 0u) << c.queued << " of " << c.limit;
    }
}
