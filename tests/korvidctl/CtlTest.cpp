// korvidctl's commands, output and exit codes, against Korvid's IPC link.
#include <gtest/gtest.h>

#include "CtlRecords.h"
#include "LoopTransport.h"

namespace {

// Members are built in declaration order, and each of link and transport takes the one declared
// before it. The order therefore has to stay Machine, IpcLink, LoopTransport.
class Ctl : public ::testing::Test {
protected:
    // Seeds the screen text, cursor, field length, host name and one recorded name value. The
    // command tests read these back through the link.
    Ctl() {
        write(0, 0, "ORDER ENTRY");
        write(3, 5, "Balance: 42");
        // A mark in the last cell of the 25x80 page, so the screen test can see that the final row
        // is printed to its end.
        link.screen.setchar(24, 79, '#');
        link.globals.cursorRow = 3;
        link.globals.cursorColumn = 16;
        link.globals.keyinFieldLength = 6;
        link.ipc->setHostName("vxhost.example");
        link.ipc->recordNameValue("ACCOUNT=4711");
    }
    // Sets one cell per character along the row, with no wrapping and no bounds handling of its
    // own.
    void write(int row, int column, const std::string& text) {
        for (size_t i = 0; i < text.size(); ++i)
            link.screen.setchar(row, column + static_cast<int>(i), static_cast<uint8_t>(text[i]));
    }
    CtlResult ctl(const std::vector<std::string>& args) { return runCtl(transport, args); }

    Machine machine;
    IpcLink link{machine};
    LoopTransport transport{link};
};

TEST_F(Ctl, CommandsPrintWhatTheLinkAnswers) {
    struct Case {
        std::vector<std::string> args;
        int exit;
        std::string out;
    };
    const std::vector<Case> cases = {
        {{"status"}, ctl::Done, "row 3 column 16 field 6\n"},
        {{"host"}, ctl::Done, "vxhost.example\n"},
        {{"value", "ACCOUNT"}, ctl::Done, "4711\n"},
        {{"value", "NOSUCH"}, ctl::NotFound, ""},
        {{"text", "0", "3", "5", "11"}, ctl::Done, "Balance: 42\n"},
        {{"text", "0", "0", "0", "0"}, ctl::Done, "\n"},
        {{"text", "1", "0", "0", "3"}, ctl::Done, "   \n"},
        {{"--port", "5555", "status"}, ctl::Done, "row 3 column 16 field 6\n"},
        {{"status", "--port", "5555"}, ctl::Done, "row 3 column 16 field 6\n"},
        {{"keys", "abc"}, ctl::Done, ""},
        {{"window", "front"}, ctl::Done, ""},
    };
    for (const Case& c : cases) {
        // The trace label is the command plus its first argument, so failing cases in the loop can
        // be told apart.
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        // In the text cases the four numbers select page, row, column and length. "0 3 5 11"
        // yields exactly the 11 characters of "Balance: 42". A length of 0 prints an empty line,
        // and a blank page prints spaces.
        const CtlResult r = ctl(c.args);
        EXPECT_EQ(r.exit, c.exit) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
}

TEST_F(Ctl, ScreenPrintsEveryRowOfThePage) {
    const CtlResult r = ctl({"screen"});
    ASSERT_EQ(r.exit, ctl::Done) << r.err;
    std::vector<std::string> rows;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    // ASSERT stops the test before rows are indexed when the row count is wrong.
    ASSERT_EQ(rows.size(), 25u);
    // Each row is printed at full width, blanks included, rather than trimmed.
    for (const std::string& row : rows) EXPECT_EQ(row.size(), 80u);
    EXPECT_EQ(rows[0].substr(0, 11), "ORDER ENTRY");
    EXPECT_EQ(rows[3].substr(5, 11), "Balance: 42");
    EXPECT_EQ(rows[24].back(), '#');
}

TEST_F(Ctl, ScreenOfAWideScreen) {
    // Resizing to 27x132 checks that the printed page follows the screen size rather than a fixed
    // 25x80.
    link.screen.setSize(27, 132);
    write(26, 120, "END");
    const CtlResult r = ctl({"screen", "0"});
    ASSERT_EQ(r.exit, ctl::Done) << r.err;
    std::vector<std::string> rows;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    ASSERT_EQ(rows.size(), 27u);
    EXPECT_EQ(rows[26].size(), 132u);
    EXPECT_EQ(rows[26].substr(120, 3), "END");
}

TEST_F(Ctl, KeysArePostedAsTyped) {
    // "^CR" becomes a single posting, "char #13", after the five plain characters.
    const CtlResult r = ctl({"keys", "user1^CR"});
    EXPECT_EQ(r.exit, ctl::Done) << r.err;
    EXPECT_EQ(link.keyPosting.keys,
              (std::vector<std::string>{"char u", "char s", "char e", "char r", "char 1", "char #13"}));
    link.keyPosting.keys.clear();
    // A ")" is posted as an ordinary character.
    EXPECT_EQ(ctl({"keys", "a)b"}).exit, ctl::Done);
    EXPECT_EQ(link.keyPosting.keys, (std::vector<std::string>{"char a", "char )", "char b"}));
}

TEST_F(Ctl, EveryKeyNameOfKorvidIsTaken) {
    for (const TKeyName& entry : keyNames) {
        SCOPED_TRACE(entry.name);
        link.keyPosting.keys.clear();
        // Each key name after a plain "x" must give exactly two postings, the x and the named key.
        const CtlResult r = ctl({"keys", std::string("x^") + entry.name});
        EXPECT_EQ(r.exit, ctl::Done) << r.err;
        EXPECT_EQ(link.keyPosting.keys.size(), 2u);
    }
}

TEST_F(Ctl, WindowCommands) {
    for (const char* what : {"minimize", "restore", "front", "hide"})
        EXPECT_EQ(ctl({"window", what}).exit, ctl::Done);
    EXPECT_EQ(link.windowControl.windowCalls,
              (std::vector<std::string>{"minimize", "restore", "front", "hide"}));
}

TEST_F(Ctl, WrongUsageConnectsToNothing) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"bogus"},
        {"status", "extra"},
        {"text", "0", "3", "5"},
        {"text", "4", "0", "0", "1"},
        {"text", "0", "0", "0", "80"},
        {"text", "0", "x", "0", "1"},
        {"screen", "7"},
        {"keys"},
        {"keys", std::string(78, 'k')},
        {"keys", "^F1^CR"},
        {"keys", "a^CRb"},
        {"keys", "^cr"},
        {"keys", "^"},
        {"value"},
        {"value", std::string(80, 'n')},
        {"window", "maximize"},
        {"wait-text"},
        {"--port", "0", "status"},
        {"--port", "70000", "status"},
        {"--port"},
        {"--timeout", "soon", "wait-text", "x"},
        {"--count", "0", "events"},
        {"--frobnicate", "status"},
        {"--keys", "x", "status"},
        {"events", "--keys", "a^F1^CR"},
        {"events", "--keys", std::string(78, 'k')},
    };
    // Every case must end with exit Usage and the usage text on stderr. They include "text 0 0 0
    // 80", a 78-character keys text, "a^CRb", "^cr", a lone "^", port 0 or 70000, count 0, and
    // "--keys" with any command but events.
    for (const auto& args : cases) {
        SCOPED_TRACE(args.empty() ? "(nothing)" : args[0] + (args.size() > 1 ? " " + args[1] : ""));
        const CtlResult r = ctl(args);
        EXPECT_EQ(r.exit, ctl::Usage);
        EXPECT_NE(r.err.find("usage: korvidctl"), std::string::npos);
    }
    // No case may open a connection, so all of this is decided before the transport is used.
    EXPECT_TRUE(transport.opens.empty());
}

TEST_F(Ctl, HelpGoesToStandardOutput) {
    for (const char* flag : {"--help", "-h"}) {
        const CtlResult r = ctl({flag});
        EXPECT_EQ(r.exit, ctl::Done);
        EXPECT_NE(r.out.find("Exit codes"), std::string::npos);
        EXPECT_TRUE(r.err.empty());
    }
}

TEST_F(Ctl, ARefusedConnectionIsTriedAgainForAWhile) {
    // Korvid listens again a moment after the previous program left.
    transport.refusals = 3;
    // Three refused opens and then a served one make four opens in all.
    EXPECT_EQ(ctl({"status"}).exit, ctl::Done);
    EXPECT_EQ(transport.opens.size(), 4u);
    // Nothing listens on another port: given up after the retry time.
    const CtlResult r = ctl({"--port", "6000", "status"});
    EXPECT_EQ(r.exit, ctl::NoLink);
    EXPECT_NE(r.err.find("cannot reach Korvid at 127.0.0.1 port 6000"), std::string::npos);
    EXPECT_GE(transport.nowMs(), ctl::ConnectRetryMs);
}

// Korvid closes a connection it will not serve at once and without a word;
// korvidctl finds out before it sends anything that matters, tries again
// for a while, and then says so.
TEST_F(Ctl, AConnectionKorvidClosesAtOnceIsARefusal) {
    // With the peer judged as another user, Korvid closes the connection. The command retries
    // until the retry time, posts no keys and exits Refused.
    link.peers.owner = {PeerIdentity::Verdict::OtherUser, "uid 65534", ""};
    const CtlResult r = ctl({"keys", "secret^CR"});
    EXPECT_EQ(r.exit, ctl::Refused);
    EXPECT_NE(r.err.find("the Korvid session at 127.0.0.1 port 5555 refused this connection (another user's "
                         "session, or another program is connected)"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(link.keyPosting.keys.empty());
    EXPECT_GT(transport.opens.size(), 1u);
    EXPECT_GE(transport.nowMs(), ctl::ConnectRetryMs);
    // Served once Korvid takes it (the previous program has gone).
    transport.onSleep = [&] { link.peers.owner = {PeerIdentity::Verdict::SameUser, "uid 1000", ""}; };
    const CtlResult later = ctl({"keys", "ok"});
    EXPECT_EQ(later.exit, ctl::Done) << later.err;
    EXPECT_EQ(link.keyPosting.keys, (std::vector<std::string>{"char o", "char k"}));
}

TEST_F(Ctl, NoReplyIsALinkFailure) {
    // The client's send fails with ConnectionReset, so no reply ever comes and the command exits
    // NoLink.
    transport.onOpen = [&] {
        FakeAsyncSocket* client = transport.client();
        client->sendResult = -1;
        client->sendError = WsaError::ConnectionReset;
    };
    const CtlResult r = ctl({"status"});
    EXPECT_EQ(r.exit, ctl::NoLink);
    EXPECT_NE(r.err.find("no reply from Korvid"), std::string::npos);
}

TEST_F(Ctl, WaitTextWaitsUntilTheHostShowsIt) {
    // The text appears only during the third sleep between polls.
    transport.onSleep = [&] {
        if (transport.sleeps == 3) write(10, 20, "Order accepted");
    };
    const CtlResult r = ctl({"wait-text", "accepted", "--timeout", "5"});
    EXPECT_EQ(r.exit, ctl::Done) << r.err;
    // "Order " is 6 characters, so "accepted" starts at column 20 + 6 = 26 on row 10. Exactly
    // three sleeps show that polling stops as soon as the text is found.
    EXPECT_EQ(r.out, "10 26\n");
    EXPECT_EQ(transport.sleeps, 3);
}

TEST_F(Ctl, WaitTextGivesUpAfterItsTimeout) {
    const CtlResult r = ctl({"wait-text", "never there", "--timeout", "2.5"});
    EXPECT_EQ(r.exit, ctl::TimedOut);
    EXPECT_NE(r.err.find("\"never there\" did not appear within 2.5 s"), std::string::npos);
    // The 2.5 s timeout is kept to the millisecond: the command gives up no earlier than 2500 ms
    // and no later than one poll interval after it.
    EXPECT_GE(transport.nowMs(), 2500);
    EXPECT_LT(transport.nowMs(), 2500 + ctl::PollIntervalMs + 1);
}

TEST_F(Ctl, WaitTextOnAnotherPage) {
    link.screen.setpage(2, 0);
    write(1, 1, "PAGE TWO");
    link.screen.setpage(0, 0);
    // With timeout 0 the search runs against page 0 only and times out without the text. Naming
    // page 2 finds it at row 1, column 1.
    EXPECT_EQ(ctl({"wait-text", "PAGE TWO", "--timeout", "0"}).exit, ctl::TimedOut);
    const CtlResult r = ctl({"wait-text", "PAGE TWO", "--page", "2", "--timeout", "0"});
    EXPECT_EQ(r.exit, ctl::Done) << r.err;
    EXPECT_EQ(r.out, "1 1\n");
}

TEST_F(Ctl, EventsAreLinesInOrder) {
    transport.onOpen = [&] {
        // Three events are queued as the connection opens. The reply bytes are printed with
        // non-printable bytes escaped as \xHH, while 'O' and 'K' stay as they are.
        link.ipc->fireKeyinEvent();
        link.ipc->recordNameValue("CUSTOMER=ACME");
        const uint8_t reply[] = {0xFC, 0x0D, 'O', 'K', 0x14};
        link.ipc->fireKeyinResponseEvent(reply, sizeof reply);
    };
    const CtlResult r = ctl({"events", "--count", "3"});
    EXPECT_EQ(r.exit, ctl::Done) << r.err;
    EXPECT_EQ(r.out, "keyin\nvalue CUSTOMER=ACME\nresponse \\xFC\\x0DOK\\x14\n");
}

TEST_F(Ctl, EventsOfKeysTypedOnceListening) {
    // The host records a value when the typed keys reach it.
    transport.onSend = [&] {
        // The value is recorded when the third key arrives. Its event is still printed, so keys
        // are posted only once events are being listened for.
        if (link.keyPosting.keys.size() == 3) link.ipc->recordNameValue("STATUS=done");
    };
    const CtlResult r = ctl({"events", "--keys", "go^CR", "--count", "1"});
    EXPECT_EQ(r.exit, ctl::Done) << r.err;
    EXPECT_EQ(r.out, "value STATUS=done\n");
    EXPECT_EQ(link.keyPosting.keys, (std::vector<std::string>{"char g", "char o", "char #13"}));
}

TEST_F(Ctl, EventsUntilTheLinkEnds) {
    transport.onOpen = [&] { link.ipc->fireKeyinEvent(); };
    // With no count, events are printed until the link ends. That end gives exit NoLink after the
    // one "keyin" line.
    const CtlResult r = ctl({"events"});
    EXPECT_EQ(r.exit, ctl::NoLink);
    EXPECT_EQ(r.out, "keyin\n");
}

TEST_F(Ctl, AnEventBeforeTheReplyIsNotTakenForIt) {
    // An event queued ahead of the host reply must not be read as the reply.
    transport.onOpen = [&] { link.ipc->recordNameValue("X=1"); };
    const CtlResult r = ctl({"host"});
    EXPECT_EQ(r.exit, ctl::Done) << r.err;
    EXPECT_EQ(r.out, "vxhost.example\n");
}

TEST(CtlRecords, ReaderTakesRecordsInPieces) {
    std::vector<uint8_t> stream;
    std::vector<uint8_t> event(ctl::EventSize, 0);
    // One event record of EventSize followed by one reply record of ReplySize. eventLine must
    // render the event as "value N=V", and the reply's type and text are read from bytes 1 and 6.
    event[1] = 1;
    event[2] = 'N';
    event[82] = 'V';
    std::vector<uint8_t> reply(ctl::ReplySize, 0);
    reply[0] = 1;
    reply[1] = 3;
    reply[6] = 'h';
    stream.insert(stream.end(), event.begin(), event.end());
    stream.insert(stream.end(), reply.begin(), reply.end());
    // Each piece size cuts the stream at different places, down to one byte at a time. Records are
    // pulled after every push, so the reader has to keep partial records until they are complete.
    for (size_t piece : {1u, 7u, 85u, 86u, 161u, 248u}) {
        SCOPED_TRACE(piece);
        ctl::RecordReader reader;
        std::vector<ctl::RecordReader::Record> records;
        for (size_t at = 0; at < stream.size(); at += piece) {
            reader.push(stream.data() + at, std::min(piece, stream.size() - at));
            while (auto r = reader.next()) records.push_back(*r);
        }
        ASSERT_EQ(records.size(), 2u);
        EXPECT_TRUE(records[0].isEvent);
        EXPECT_EQ(ctl::eventLine(records[0].event), "value N=V");
        EXPECT_FALSE(records[1].isEvent);
        EXPECT_EQ(records[1].reply.type, 3);
        EXPECT_EQ(records[1].reply.text, "h");
        EXPECT_FALSE(reader.broken());
    }
}

TEST(CtlRecords, AStreamOfOtherBytesIsBroken) {
    ctl::RecordReader reader;
    // Bytes that do not form a record give no record and mark the reader broken.
    const std::vector<uint8_t> telnet{255, 251, 1};
    reader.push(telnet);
    EXPECT_FALSE(reader.next().has_value());
    EXPECT_TRUE(reader.broken());
}

TEST(CtlRecords, RequestsAreZeroFilled85ByteRecords) {
    std::vector<uint8_t> expected(85, 0);
    expected[0] = 2;
    expected[5] = '(';
    expected[6] = 'a';
    expected[7] = ')';
    EXPECT_EQ(ctl::textRequest(ctl::PostKeyin, "(a)"), expected);
    // Both requests are 85 bytes, zero-filled. The length 200 passed to stringRequest is stored as
    // 79 in byte 4.
    std::vector<uint8_t> string(85, 0);
    string[0] = 1;
    string[1] = 255;
    string[2] = 4;
    string[3] = 9;
    string[4] = 79;
    EXPECT_EQ(ctl::stringRequest(255, 4, 9, 200), string);
}

}  // namespace
