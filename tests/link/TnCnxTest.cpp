// The telnet client against a fake socket: the receive state machine across
// blocks, the negotiation answers, sub-negotiation, delivery and read errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/Logger.h"
#include "fakes/FakeAsyncSocket.h"
#include "link/TnCnx.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The telnet command bytes; the option numbers in the cases below are written as plain numbers.
constexpr uint8_t IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;

// Takes the left side by value, so appending leaves the caller's vector untouched and cases can be
// built by chaining.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The bytes of the string, without a terminating NUL.
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

class TnCnxTest : public ::testing::Test {
protected:
    TnCnxTest() {
        socket = sockets.created.at(0);
        // Each handler records what it receives, so tests can compare delivered data, display
        // lines and event order afterwards.
        cnx.OnDataAvailable = [this](TTnCnx* sender, const uint8_t* data, int count) {
            EXPECT_EQ(sender, &cnx);
            EXPECT_EQ(data[count], 0) << "a NUL follows every block";
            blocks.emplace_back(data, data + count);
        };
        cnx.OnDisplay = [this](TTnCnx*, const std::string& t) { displays.push_back(t); };
        cnx.OnTermType = [this](TTnCnx*) {
            // The event records how many bytes had been written when it fired, so a test can tell
            // whether it was raised before or after the reply went out.
            events.push_back("termtype@" + std::to_string(socket->written().size()));
        };
        cnx.OnSendLoc = [this](TTnCnx*) {
            events.push_back("sendloc@" + std::to_string(socket->written().size()));
        };
        cnx.OnLocalEcho = [this](TTnCnx*) { events.push_back("localecho"); };
        cnx.OnEndOfRecord = [this](TTnCnx*) { events.push_back("eor"); };
        // The fake starts Connected so blocks can be read without connecting first.
        socket->setState(AsyncSocket::State::Connected);
    }

    // One socket notification carrying these bytes.
    void block(const Bytes& bytes) {
        // Queues the bytes and notifies once; the connection reads them on that notification.
        socket->push(bytes);
        socket->fireDataAvailable();
    }

    // Joins every delivered block, for tests that care about the bytes and not about how they were
    // split.
    Bytes data() const {
        Bytes all;
        for (const auto& b : blocks) all.insert(all.end(), b.begin(), b.end());
        return all;
    }

    FakeAsyncSocketFactory sockets;
    TTnCnx cnx{sockets};
    FakeAsyncSocket* socket = nullptr;
    std::vector<Bytes> blocks;
    std::vector<std::string> displays;
    std::vector<std::string> events;
};

// The fixture's own connection already took socket 0, so a second connection takes socket 1; the
// fake reports Closed until a test sets another state.
TEST_F(TnCnxTest, DefaultsAndCreatesItsSocket) {
    TTnCnx fresh(sockets);
    EXPECT_EQ(fresh.Port, "23");
    EXPECT_EQ(fresh.Host, "");
    EXPECT_EQ(fresh.Location, "TNCNX");
    EXPECT_EQ(fresh.TermType, "VT100");
    EXPECT_FALSE(fresh.LocalEcho);
    ASSERT_EQ(sockets.created.size(), 2u);
    EXPECT_EQ(fresh.socket(), sockets.created[1]);
    EXPECT_EQ(fresh.GetState(), AsyncSocket::State::Closed);
}

// Each stream is fed whole and split into two blocks at every position: the
// data delivered and the answers written must be the same every time, and
// a negotiation split over two blocks is answered once.
struct SplitCase {
    const char* name;
    Bytes stream;
    Bytes data;
    Bytes answers;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class TnCnxSplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(TnCnxSplitTest, SameResultWholeAndSplitAtEveryPosition) {
    const SplitCase& c = GetParam();
    // cut runs from 0 to the stream size inclusive, so at either end one of the two pushes is
    // empty; a fresh connection for each cut keeps parser state from carrying over.
    for (size_t cut = 0; cut <= c.stream.size(); ++cut) {
        FakeAsyncSocketFactory sockets;
        TTnCnx cnx(sockets);
        // An unusual terminal type makes the sub-negotiation reply easy to recognise.
        cnx.TermType = "DIVUZE";
        FakeAsyncSocket* socket = sockets.created.at(0);
        socket->setState(AsyncSocket::State::Connected);
        Bytes data;
        cnx.OnDataAvailable = [&](TTnCnx*, const uint8_t* d, int n) { data.insert(data.end(), d, d + n); };
        // For DoTerminalType, a cut at 3 puts the whole command in the first block and nothing in
        // the second; a cut at 1 leaves IAC alone, so DO 24 must be joined to it across the two
        // blocks.
        socket->push(Bytes(c.stream.begin(), c.stream.begin() + static_cast<long>(cut)));
        socket->fireDataAvailable();
        socket->push(Bytes(c.stream.begin() + static_cast<long>(cut), c.stream.end()));
        socket->fireDataAvailable();
        EXPECT_EQ(data, c.data) << c.name << ", cut at " << cut;
        EXPECT_EQ(socket->written(), c.answers) << c.name << ", cut at " << cut;
    }
}

// Each row pairs a stream with its expected data and replies. The lead-in row shows that command
// byte values without a preceding IAC are plain data. In the mixed row, DO 1 gets no reply, WILL 1
// gets DO 1, DO 31 gets WONT 31, and the doubled IAC delivers one 255.
INSTANTIATE_TEST_SUITE_P(
    Streams, TnCnxSplitTest,
    ::testing::Values(
        SplitCase{"IacIacIsOneDataByte",
                  text("a") + Bytes{IAC, IAC} + text("b"),
                  text("a") + Bytes{255} + text("b"),
                  {}},
        SplitCase{
            "WillUnknownOption", text("x") + Bytes{IAC, WILL, 31} + text("y"), text("xy"), {IAC, DONT, 31}},
        SplitCase{"DoTerminalType", Bytes{IAC, DO, 24}, {}, {IAC, WILL, 24}},
        SplitCase{"TerminalTypeSubNegotiation", text("p") + Bytes{IAC, SB, 24, 1, IAC, SE} + text("q"),
                  text("pq"), Bytes{IAC, SB, 24, 0} + text("DIVUZE") + Bytes{IAC, SE}},
        SplitCase{"LeadInBytesWithoutIacAreData",
                  Bytes{0xFC, 0xF0, 0xFE, 0xFB, 0x14},
                  Bytes{0xFC, 0xF0, 0xFE, 0xFB, 0x14},
                  {}},
        SplitCase{"OtherCommandsIgnored", Bytes{IAC, 241, 'a', IAC, 243, IAC, 249, 'b'}, text("ab"), {}},
        SplitCase{
            "MixedNegotiationAndData",
            Bytes{IAC, DO, 1, 'h', IAC, WILL, 1, 'i', IAC, DO, 31, IAC, IAC} + Bytes{IAC, SB, 24, 1, IAC, SE},
            Bytes{'h', 'i', 255},
            Bytes{IAC, DO, 1, IAC, WONT, 31, IAC, SB, 24, 0} + text("DIVUZE") + Bytes{IAC, SE}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

// What the client answers to each command and option.
struct NegotiationCase {
    uint8_t command;
    uint8_t option;
    Bytes answer;
};

TEST_F(TnCnxTest, AnswersOptionRequestsAsListed) {
    // Each row is sent alone with the writes cleared, so its reply is compared by itself. Options
    // 0 and 3 are accepted when the host offers them, and 24 and 25 when the host asks for them.
    // Option 23 stays silent in the listed directions, and 31, 200 and 255 are refused whatever
    // the command.
    const NegotiationCase cases[] = {
        {WILL, 0, {IAC, DO, 0}},
        {WONT, 0, {}},
        {DO, 0, {}},
        {DONT, 0, {}},
        {WILL, 3, {IAC, DO, 3}},
        {WONT, 3, {}},
        {DO, 3, {}},
        {DO, 24, {IAC, WILL, 24}},
        {WILL, 24, {}},
        {DONT, 24, {}},
        {WONT, 24, {}},
        {DO, 25, {IAC, WILL, 25}},
        {WILL, 25, {}},
        {DONT, 25, {}},
        {WILL, 31, {IAC, DONT, 31}},
        {WONT, 31, {IAC, WONT, 31}},
        {DO, 31, {IAC, WONT, 31}},
        {DONT, 31, {IAC, WONT, 31}},
        {WILL, 200, {IAC, DONT, 200}},
        {DO, 255, {IAC, WONT, 255}},
        {WILL, 23, {}},
        {DONT, 23, {}},
    };
    for (const auto& c : cases) {
        socket->writes.clear();
        block({IAC, c.command, c.option});
        EXPECT_EQ(socket->written(), c.answer) << "command " << int(c.command) << " option " << int(c.option);
    }
    // None of these commands delivers data or raises an event.
    EXPECT_TRUE(blocks.empty());
    EXPECT_TRUE(events.empty());
}

TEST_F(TnCnxTest, EchoOptionFollowsTheHostAndRaisesLocalEcho) {
    // The host refusing to echo turns local echo on without a reply; the host offering to echo
    // turns it off and is accepted with DO.
    block({IAC, WONT, 1});
    EXPECT_TRUE(cnx.LocalEcho);
    EXPECT_TRUE(socket->written().empty());

    block({IAC, WILL, 1});
    EXPECT_FALSE(cnx.LocalEcho);
    EXPECT_EQ(socket->written(), (Bytes{IAC, DO, 1}));

    // The host asking us to echo gets no answer; the event still comes.
    socket->writes.clear();
    block({IAC, DO, 1});
    EXPECT_TRUE(socket->written().empty());
    // Each of the three commands on option 1 raises the event, whether or not LocalEcho changed.
    EXPECT_EQ(events, (std::vector<std::string>{"localecho", "localecho", "localecho"}));
}

TEST_F(TnCnxTest, SendLocationAnswersWillThenRaisesThenSendsTheLocation) {
    cnx.Location = "DESK7";
    block({IAC, DO, 23});
    // The location follows the WILL at once, bracketed by IAC SB 23 and IAC SE.
    EXPECT_EQ(socket->written(), (Bytes{IAC, WILL, 23, IAC, SB, 23} + text("DESK7") + Bytes{IAC, SE}));
    // sendloc@3 means the event came after the 3-byte WILL and before the location bytes.
    EXPECT_EQ(events, (std::vector<std::string>{"sendloc@3"}));
}

TEST_F(TnCnxTest, TerminalTypeRaisesBeforeSendingAndOtherSubNegotiationsAreIgnored) {
    // Only a terminal type request (24 followed by 1) gets a reply; an IS from the host, another
    // option and an empty sub-negotiation get nothing.
    block({IAC, SB, 24, 0, 'X', IAC, SE});  // IS from the host: not ours to answer
    block({IAC, SB, 31, 0, 80, 0, 24, IAC, SE});
    block({IAC, SB, IAC, SE});  // empty
    EXPECT_TRUE(socket->written().empty());
    block({IAC, SB, 24, 1, IAC, SE});
    EXPECT_EQ(socket->written(), (Bytes{IAC, SB, 24, 0} + text("VT100") + Bytes{IAC, SE}));
    // termtype@0 means the event fired before any byte of the reply was written.
    EXPECT_EQ(events, (std::vector<std::string>{"termtype@0"}));
    EXPECT_TRUE(blocks.empty());
}

TEST_F(TnCnxTest, EndOfRecordRaisesTheEventAndDeliversNothing) {
    // IAC 239 between data bytes is taken out of the data and raises the event instead.
    block({'a', IAC, 239, 'b'});
    EXPECT_EQ(events, std::vector<std::string>{"eor"});
    EXPECT_EQ(data(), text("ab"));
}

TEST_F(TnCnxTest, ReadsAtMost2048BytesAndDeliversOneBlockPerNotification) {
    Bytes big(5000);
    // Byte values stay under 200, so no 255 appears and every byte is plain data.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i % 200);
    socket->push(big);
    socket->fireDataAvailable();
    socket->fireDataAvailable();
    socket->fireDataAvailable();
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].size(), 2048u);
    EXPECT_EQ(blocks[1].size(), 2048u);
    EXPECT_EQ(blocks[2].size(), 904u);
    EXPECT_EQ(data(), big);
    // Each notification asks for 2048 bytes, so 5000 comes out as 2048 + 2048 + 904, one block per
    // notification; the third read still asked for the full 2048.
    EXPECT_EQ(socket->receiveSizes, (std::vector<int>{2048, 2048, 2048}));
}

TEST_F(TnCnxTest, AZeroByteReadReportsTheRemoteClosedAndDeliversNothing) {
    socket->failNextReceive = true;
    // A receive that returns 0 bytes is taken as the remote closing, not as an empty block.
    socket->receiveResult = 0;
    socket->fireDataAvailable();
    EXPECT_EQ(displays, std::vector<std::string>{"\r\n**** Remote has closed ****\r\n"});
    EXPECT_TRUE(blocks.empty());
}

TEST_F(TnCnxTest, ReadErrorsAreShownExceptWouldBlock) {
    socket->failNextReceive = true;
    // WouldBlock shows nothing.
    socket->receiveError = WsaError::WouldBlock;
    socket->fireDataAvailable();
    EXPECT_TRUE(displays.empty());

    socket->failNextReceive = true;
    socket->receiveError = WsaError::ConnectionReset;
    socket->fireDataAvailable();
    // Other errors show their numeric code in the display line and deliver no block.
    EXPECT_EQ(displays, (std::vector<std::string>{"\r\n**** ERROR: 10054 ****\r\n"}));
    EXPECT_TRUE(blocks.empty());
}

TEST_F(TnCnxTest, DataIsDiscardedWithoutADataHandler) {
    cnx.OnDataAvailable = nullptr;
    // With no handler the bytes are read and dropped, not kept for a handler set later.
    block(text("lost"));
    cnx.OnDataAvailable = [this](TTnCnx*, const uint8_t* d, int n) { blocks.emplace_back(d, d + n); };
    block(text("kept"));
    EXPECT_EQ(data(), text("kept"));
}

// A host that opens a sub-negotiation and never ends it keeps the client
// in sub-negotiation, but what is kept of it stays bounded, and the drop
// is traced.
TEST_F(TnCnxTest, SubNegotiationIsCappedAndTheDropIsTraced) {
    // The trace goes to a file in the test temp directory; it is read back and removed at the end.
    const std::string logName = ::testing::TempDir() + "tncnx_cap.log";
    TLogger logger;
    logger.Open(logName);
    logger.settraceLevel(2);
    cnx.Logger = &logger;

    // Opens a terminal type request sub-negotiation and never sends IAC SE, so all 100 blocks of
    // 1500 bytes land inside it.
    block({IAC, SB, 24, 1});
    const Bytes junk(1500, 'z');
    for (int i = 0; i < 100; ++i) block(junk);  // 150,000 bytes, no SE
    // What is kept stops growing at SubOptionLimit, however much more arrives.
    EXPECT_EQ(cnx.subOptionSize(), TTnCnx::SubOptionLimit);
    EXPECT_TRUE(blocks.empty());
    EXPECT_TRUE(socket->written().empty());

    // The end still comes through; the kept head is still understood.
    block(Bytes{IAC, SE} + text("after"));
    // IAC SE still ends the sub-negotiation after the cap and clears what was kept.
    EXPECT_EQ(cnx.subOptionSize(), 0u);
    // The request bytes were in the kept head, so the terminal type is answered as usual, and the
    // data after SE is delivered.
    EXPECT_EQ(socket->written(), (Bytes{IAC, SB, 24, 0} + text("VT100") + Bytes{IAC, SE}));
    EXPECT_EQ(data(), text("after"));

    logger.Close();
    std::ifstream in(logName, std::ios::binary);
    std::stringstream log;
    log << in.rdbuf();
    // 2 option bytes + 150,000 junk + the IAC before SE = 150,003 bytes,
    // of which 1,024 were kept.
    EXPECT_NE(log.str().find("dropping the rest"), std::string::npos) << log.str();
    // 150,003 bytes minus the 1,024 kept gives the 148,979 in the trace.
    EXPECT_NE(log.str().find("148979 bytes dropped"), std::string::npos) << log.str();
    std::remove(logName.c_str());
}

TEST_F(TnCnxTest, ConnectClosesAnOpenSocketFirstThenConnectsToHostAndPort) {
    cnx.Host = "tarragon";
    cnx.Port = "2323";
    int closedEvents = 0;
    cnx.OnSessionClosed = [&](TTnCnx*, uint16_t) { ++closedEvents; };
    // The fixture's socket is Connected, so Connect first closes it and reports the old session's
    // end through OnSessionClosed, then connects to Host and Port.
    cnx.Connect();
    EXPECT_EQ(socket->closeCount, 1);
    EXPECT_EQ(closedEvents, 1);  // the old session's end is reported
    ASSERT_EQ(socket->connects.size(), 1u);
    EXPECT_EQ(socket->connects[0], (std::pair<std::string, std::string>{"tarragon", "2323"}));
    EXPECT_EQ(cnx.GetState(), AsyncSocket::State::Connecting);

    // Once the socket is Closed, a new Connect goes straight to connecting.
    socket->setState(AsyncSocket::State::Closed);
    cnx.Connect();
    EXPECT_EQ(socket->closeCount, 1) << "a closed socket is not closed again";
}

// A host that drops the session in the middle of a command must not spoil
// the next session's first bytes.
TEST_F(TnCnxTest, ANewSessionDoesNotInheritAnUnfinishedCommand) {
    // Each tail stops inside a command: a lone IAC, IAC and a command with no option, a
    // sub-negotiation with no end, and one stopped after the IAC of IAC SE.
    const Bytes unfinished[] = {{IAC}, {IAC, WILL}, {IAC, SB, 24, 1}, {IAC, SB, 24, 1, IAC}};
    for (const Bytes& tail : unfinished) {
        socket->setState(AsyncSocket::State::Connected);
        block(text("old") + tail);
        // The close has to reset the parser; otherwise "new" would be read as the rest of the old
        // command.
        socket->fireClosed(0);
        cnx.Connect();
        socket->fireConnected(0);
        blocks.clear();
        socket->writes.clear();
        block(text("new") + Bytes{IAC, DO, 24});
        // tail.size() tells in the failure message which tail broke.
        EXPECT_EQ(data(), text("new")) << tail.size();
        EXPECT_EQ(socket->written(), (Bytes{IAC, WILL, 24})) << tail.size();
    }
}

TEST_F(TnCnxTest, SessionEventsArePassedOnAndTheSocketIsClosedBeforeTheClosedEvent) {
    std::vector<std::string> seen;
    cnx.OnSessionConnected = [&](TTnCnx*, uint16_t e) { seen.push_back("connected " + std::to_string(e)); };
    cnx.OnSessionClosed = [&](TTnCnx* s, uint16_t e) {
        seen.push_back("closed " + std::to_string(e) +
                       (s->GetState() == AsyncSocket::State::Closed ? " (socket closed)" : ""));
    };
    // A failed connect is still passed on through OnSessionConnected, carrying its error code, as
    // the first entry expected in seen shows.
    socket->fireConnected(WsaError::ConnectionRefused);
    socket->fireConnected(0);
    EXPECT_TRUE(cnx.IsConnected());
    socket->fireClosed(WsaError::ConnectionReset);
    EXPECT_FALSE(cnx.IsConnected());
    EXPECT_EQ(seen,
              (std::vector<std::string>{"connected 10061", "connected 0", "closed 10054 (socket closed)"}));
}

TEST_F(TnCnxTest, SendWritesBytesUnchanged) {
    const Bytes bytes{1, 255, 2};
    // Send writes 255 as it is, without doubling it, and returns the count written.
    EXPECT_EQ(cnx.Send(bytes.data(), 3), 3);
    // Each option reply is three bytes, and its helper returns that count.
    EXPECT_EQ(cnx.Answer(WILL, 5), 3);
    EXPECT_EQ(cnx.DontOption(7), 3);
    EXPECT_EQ(socket->written(), (Bytes{1, 255, 2, IAC, WILL, 5, IAC, DONT, 7}));
    socket->sendResult = -1;
    // A send result of -1 comes back unchanged through the option helpers.
    EXPECT_EQ(cnx.WontOption(1), -1);
}

TEST(TnCnxWithoutSocket, SendFailsAndStateIsInvalid) {
    FakeAsyncSocketFactory sockets;
    // The factory hands out no socket, so the connection has to work without one.
    sockets.returnNull = true;
    TTnCnx cnx(sockets);
    const uint8_t b = 'x';
    EXPECT_EQ(cnx.Send(&b, 1), -1);
    EXPECT_EQ(cnx.GetState(), AsyncSocket::State::Invalid);
    EXPECT_FALSE(cnx.IsConnected());
    // Connect and Close are called on the socketless connection; nothing is checked except that
    // they return.
    cnx.Connect();
    cnx.Close();
}

}  // namespace

// The block the telnet layer fills is handed on as it is.
TEST_F(TnCnxTest, TheDataBlockItselfGoesToABlockHandler) {
    // seen holds the buffer address handed to each call; kept takes over buffers once keep is set.
    std::vector<const uint8_t*> seen;
    std::vector<std::unique_ptr<uint8_t[]>> kept;
    bool keep = false;
    // The handler receives the connection's own buffer by reference; moving it out takes the
    // buffer over, and the connection must then fill a new one.
    cnx.OnDataBlock = [&](TTnCnx* sender, std::unique_ptr<uint8_t[]>& block, int count) {
        EXPECT_EQ(sender, &cnx);
        EXPECT_EQ(block[count], 0) << "a NUL follows every block";
        blocks.emplace_back(block.get(), block.get() + count);
        seen.push_back(block.get());
        if (keep) kept.push_back(std::move(block));
    };
    block(text("one"));
    block(text("two"));
    // While the handler leaves the buffer in place, the same buffer serves the next block.
    EXPECT_EQ(seen.at(0), seen.at(1)) << "a block the handler left is used again";
    keep = true;
    // The doubled 255 arrives in the block as a single 255.
    block(text("AB") + Bytes{255, 255} + text("C"));
    block(text("four"));
    ASSERT_EQ(kept.size(), 2u);
    // After the first kept block the connection fills a fresh buffer, so the two kept buffers
    // differ.
    EXPECT_NE(kept[0].get(), kept[1].get()) << "a kept block is the handler's";
    EXPECT_EQ(blocks, (std::vector<Bytes>{text("one"), text("two"), text("AB") + Bytes{255} + text("C"),
                                          text("four")}));
    // The kept buffer still ends in a NUL, so it reads as a C string; the literal is split so that
    // the hex escape ends before C.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(kept[0].get())),
              "AB\xFF"
              "C");
}
