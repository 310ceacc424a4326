// The records on the wire: request bytes in, reply bytes out, for every
// command, and the requests that are refused.
#include <gtest/gtest.h>

#include "IpcFixture.h"

namespace {

// One request and the exact bytes expected back. Because exchange compares everything written
// after it clears the writes, an empty out means the link must write nothing at all, not even a
// header.
struct WireCase {
    const char* name;
    std::vector<uint8_t> in;
    std::vector<uint8_t> out;  // empty: no reply
};

class WireFormat : public ::testing::Test {
protected:
    // Each cell set here is read back by some case. "Hello" at row 2 column 3 answers request(1,
    // {0, 2, 3, 5}). 'Y' and 'Z' in columns 78 and 79 of row 0, with 'a' at row 1 column 0, give
    // "YZa" for three cells from column 78; this shows that a read runs on past column 79 into the
    // next row.
    WireFormat() {
        // Page 0: "Hello" at row 2 column 3; the last cells of row 0 run on
        // into row 1. Page 1: "P1" at the top left.
        const std::string hello = "Hello";
        for (size_t i = 0; i < hello.size(); ++i)
            link.screen.setchar(2, 3 + static_cast<int>(i), static_cast<uint8_t>(hello[i]));
        link.screen.setchar(0, 78, 'Y');
        link.screen.setchar(0, 79, 'Z');
        link.screen.setchar(1, 0, 'a');
        // Later writes go to page 1 until setpage(0, 0) switches back, so "P1" exists only on page
        // 1. Setting page 0 again keeps the tests' own setchar calls on page 0.
        link.screen.setpage(1, 0);
        link.screen.setchar(0, 0, 'P');
        link.screen.setchar(0, 1, '1');
        link.screen.setpage(0, 0);
        // These three values are the last three bytes of every status reply, as in record(86, {1,
        // 0, 0, 7, 12, 9}).
        link.globals.cursorRow = 7;
        link.globals.cursorColumn = 12;
        link.globals.keyinFieldLength = 9;
        // Only getHost (command 4) and getNamedValue (command 3) read these values. The name
        // lookup matches "ACCOUNT" exactly and returns "4711".
        link.ipc->setHostName("vxhost.example");
        link.ipc->recordNameValue("ACCOUNT=4711");
    }

    // Sends one request on the first connected client and returns only the bytes written in answer
    // to it. Earlier replies are cleared first, so the cases in a table can share one connection.
    std::vector<uint8_t> exchange(const std::vector<uint8_t>& in) {
        FakeAsyncSocket& client = *link.clients.at(0);
        client.writes.clear();
        client.deliver(in);
        return client.written();
    }

    Machine machine;
    IpcLink link{machine};
    FakeAsyncSocket& client = link.connect();
};

// Cells that nothing was written to read back as blanks, so reads of empty rows expect runs of
// spaces.
std::string spaces(size_t n) { return std::string(n, ' '); }

TEST_F(WireFormat, EachRequestGivesItsReply) {
    // Replies are built by record(86, header, 6, text): the text starts at offset 6. The string
    // header echoes the page, row and column, and its last byte is 0. A count above 79 is cut to
    // 79. Row 30 lies outside the page, so the reply is a header with no text. From row 24 column
    // 77, a count of 10 gives only 3 cells, because the read stops at the page's last cell.
    // Commands 2, 5, 9 and 255 get no write at all.
    const std::vector<WireCase> cases = {
        {"status", request(0), record(86, {1, 0, 0, 7, 12, 9})},
        {"status as one byte", bytes({0}), record(86, {1, 0, 0, 7, 12, 9})},
        {"string", request(1, {0, 2, 3, 5}), record(86, {1, 1, 0, 2, 3, 0}, 6, "Hello")},
        {"string runs on into the next row", request(1, {0, 0, 78, 3}),
         record(86, {1, 1, 0, 0, 78, 0}, 6, "YZa")},
        {"string of another page", request(1, {1, 0, 0, 2}), record(86, {1, 1, 1, 0, 0, 0}, 6, "P1")},
        {"string of count 0", request(1, {0, 2, 3, 0}), record(86, {1, 1, 0, 2, 3, 0})},
        {"string of 79 characters", request(1, {0, 3, 0, 79}), record(86, {1, 1, 0, 3, 0, 0}, 6, spaces(79))},
        {"string count beyond 79 gives 79", request(1, {0, 3, 0, 200}),
         record(86, {1, 1, 0, 3, 0, 0}, 6, spaces(79))},
        {"string outside the page", request(1, {0, 30, 0, 5}), record(86, {1, 1, 0, 30, 0, 0})},
        {"string ends at the page's end", request(1, {0, 24, 77, 10}),
         record(86, {1, 1, 0, 24, 77, 0}, 6, spaces(3))},
        {"string as five bytes", bytes({1, 0, 2, 3, 2}), record(86, {1, 1, 0, 2, 3, 0}, 6, "He")},
        {"getNamedValue", request(3, {}, "ACCOUNT"), record(86, {1, 2}, 6, "4711")},
        {"getNamedValue unknown", request(3, {}, "NOSUCH"), record(86, {1, 2}, 6, "not found")},
        {"getNamedValue is case-sensitive", request(3, {}, "account"), record(86, {1, 2}, 6, "not found")},
        {"getNamedValue as a short record", bytes({3, 0, 0, 0, 0, 'A', 'C', 'C', 'O', 'U', 'N', 'T', 0}),
         record(86, {1, 2}, 6, "4711")},
        {"getHost", request(4), record(86, {1, 3}, 6, "vxhost.example")},
        {"PostKeyin has no reply", request(2, {}, "(a)"), {}},
        {"minimize has no reply", request(5), {}},
        {"unknown command", request(9), {}},
        {"unknown command 255", request(255), {}},
    };
    // All cases run on one connection in table order, so SCOPED_TRACE names the case that failed.
    for (const WireCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(exchange(c.in), c.out);
    }
}

// The string request's byte 5 asks for the cells' line-drawing codes (0x20
// where a cell has none) in a reply of type 4, so that a program can show
// the page as Copy Screen does; the characters of those cells are blanks.
TEST_F(WireFormat, TheLineDrawingLayerOfTheCells) {
    // setgraphic takes the code first, then the row and column. The three codes fill the last
    // three cells of row 4, columns 77 to 79.
    const std::string corner = "\xDA\xC4\xBF";  // top left corner, line, top right corner
    for (size_t i = 0; i < corner.size(); ++i)
        link.screen.setgraphic(static_cast<uint8_t>(corner[i]), 4, 77 + static_cast<int>(i));
    // 'b' is the first cell of row 5. The reads that start at row 4 column 76 or 78 run on into
    // it: the character read sees 'b', and the graphics read sees 0x20 there because the cell has
    // no graphic.
    link.screen.setchar(5, 0, 'b');
    // Passed as the request's text, this single byte lands in byte 5 and switches the reply to
    // type 4.
    const std::string graphics(1, '\x01');
    // In "graphics", column 76 has no code, so it reads as 0x20 and is followed by the three
    // codes. Page 255 reads the displayed page and is echoed as 255 in the header. Row 30 still
    // gives a type 4 header with no text.
    const std::vector<WireCase> cases = {
        {"graphics", request(1, {0, 4, 76, 4}, graphics), record(86, {1, 4, 0, 4, 76, 0}, 6, " " + corner)},
        {"graphics run on into the next row", request(1, {0, 4, 78, 3}, graphics),
         record(86, {1, 4, 0, 4, 78, 0}, 6, "\xC4\xBF ")},
        {"graphics of the displayed page", request(1, {255, 4, 77, 1}, graphics),
         record(86, {1, 4, 255, 4, 77, 0}, 6, "\xDA")},
        {"graphics outside the page", request(1, {0, 30, 0, 5}, graphics), record(86, {1, 4, 0, 30, 0, 0})},
        {"characters", request(1, {0, 4, 76, 5}), record(86, {1, 1, 0, 4, 76, 0}, 6, spaces(4) + "b")},
    };
    for (const WireCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(exchange(c.in), c.out);
    }
}

// Each reply is one write of the whole 86-byte record, whatever its text length. A status reply
// with no text is as long as a getHost reply.
TEST_F(WireFormat, EveryReplyIsOneWriteOf86Bytes) {
    client.writes.clear();
    client.deliver(request(0));
    client.deliver(request(4));
    ASSERT_EQ(client.writes.size(), 2u);
    EXPECT_EQ(client.writes[0].size(), 86u);
    EXPECT_EQ(client.writes[1].size(), 86u);
}

// Every receive asks for 85 bytes. That is the size of the full record used in
// ShortRequestsAreRefused.
TEST_F(WireFormat, EachReceiveTakesAtMost85Bytes) {
    client.receiveSizes.clear();
    client.deliver(request(0));
    ASSERT_FALSE(client.receiveSizes.empty());
    for (int size : client.receiveSizes) EXPECT_EQ(size, 85);
}

// Each of these records is shorter than its command needs, so the link writes nothing for it. The
// trace test shows the refusal naming the needed and received counts.
TEST_F(WireFormat, ShortRequestsAreRefused) {
    const std::vector<WireCase> cases = {
        {"string without its count", bytes({1, 0, 2, 3}), {}},
        {"string of the command byte alone", bytes({1}), {}},
        {"getNamedValue without text", bytes({3, 0, 0, 0, 0}), {}},
        {"getNamedValue text without its NUL", bytes({3, 0, 0, 0, 0, 'A', 'C', 'C'}), {}},
        {"PostKeyin without text", bytes({2, 0, 0}), {}},
    };
    for (const WireCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(exchange(c.in), c.out);
    }
    // A text that fills the record to its end without a NUL is refused as
    // well: none of it is read as keys.
    std::vector<uint8_t> full(85, 'x');
    // PostKeyin, with text from byte 5 to byte 84. The text is '(' through ')', and no NUL follows
    // inside the 85 bytes.
    full[0] = 2;
    full[5] = '(';
    full[84] = ')';
    exchange(full);
    EXPECT_TRUE(link.keyPosting.keys.empty());
}

TEST(WireFormatTraces, CommandsAndRefusalsAreTraced) {
    TracedLink t;
    t.link.ipc->setHostName("h");
    FakeAsyncSocket& client = t.link.connect();
    client.deliver(request(0));
    client.deliver(request(1, {0, 0, 0, 3}));
    client.deliver(request(3, {}, "NAME"));
    client.deliver(request(4));
    client.deliver(request(42));
    // Three bytes of a string request, which needs five. This is the source of the refusal line
    // checked below.
    client.deliver(bytes({1, 0, 0}));
    const std::string log = t.log();
    for (const char* line :
         {"IPC Client data recvd", "IPC sending status", "IPC reply xmit", " sending - ",
          "IPC sending string", "IPC processing getNamedValue name=NAME", "  returning not found",
          " sending - not found", "IPC processing getHost", " sending - h", "unknown cmd recvd",
          "IPC request refused: command 1 needs 5 bytes, 3 received"}) {
        EXPECT_NE(log.find(line), std::string::npos) << line;
    }
}

TEST(WireFormatWindow, WindowCommandsReachTheMainWindow) {
    Machine machine;
    IpcLink link(machine);
    FakeAsyncSocket& client = link.connect();
    // Commands 5 to 8 map in order to minimize, restore, front and hide. Sending 7 twice shows
    // that a repeated command is carried out again, not dropped.
    for (int command : {5, 6, 7, 8, 7}) client.deliver(request(command));
    EXPECT_EQ(link.windowControl.windowCalls,
              (std::vector<std::string>{"minimize", "restore", "front", "hide", "front"}));
    EXPECT_TRUE(client.written().empty());
}

}  // namespace

TEST(WireFormatRecords, EmptyTextsLeaveTheirFieldsZero) {
    // Found by the IPC fuzz harness under UBSan: an empty text view has no
    // data, and copying "nothing" from its null pointer was undefined.
    const TIPC::Reply reply = TIPC::makeReply(TIPC::HostReply, std::string_view());
    // Byte 0 is 1 and byte 1 is the reply type, as in every record above. All bytes from ReplyText
    // to the end stay zero when the text is empty.
    EXPECT_EQ(reply[0], 1);
    EXPECT_EQ(reply[1], TIPC::HostReply);
    for (int i = TIPC::ReplyText; i < TIPC::ReplySize; ++i) ASSERT_EQ(reply[i], 0) << i;
    const TIPC::Event event = TIPC::makeEvent(TIPC::KeyinStarted, std::string_view(), std::string_view());
    for (int i = TIPC::EventName; i < TIPC::EventSize; ++i) ASSERT_EQ(event[i], 0) << i;
}
