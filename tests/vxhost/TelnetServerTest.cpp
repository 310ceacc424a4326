/*
 * Drives TelnetServer, the host side of telnet, against FakeTerminal or hand-built commands. The
 * checks cover how it answers option requests, how it asks for and reports the terminal type, and
 * how it strips telnet from data split at any point. Output gathers inside the server and is
 * collected with takeOutput, while receive returns only data bytes. converse relays bytes both
 * ways until both sides fall quiet.
 */
#include <gtest/gtest.h>

#include "FakeTerminal.h"
#include "TelnetServer.h"

using namespace vxhost;
using vxhost::testing::FakeTerminal;

namespace {

// Builds a three-byte telnet command: IAC, then the verb, then the option.
Bytes cmd(uint8_t verb, uint8_t option) { return {char(telnet::IAC), char(verb), char(option)}; }

// Passes bytes both ways until neither side has anything to say; returns the
// number of exchanges, or -1 when they never settle.
int converse(TelnetServer& host, FakeTerminal& terminal, Bytes toHost, Bytes* hostData = nullptr) {
    // Allows at most 50 round trips, so a negotiation loop shows up as -1 instead of a hang.
    for (int round = 0; round < 50; ++round) {
        const Bytes data = host.receive(toHost);
        if (hostData) *hostData += data;
        const Bytes toTerminal = host.takeOutput();
        // Clearing first means only this round's answers are sent back to the host.
        terminal.output.clear();
        terminal.receive(toTerminal);
        toHost = terminal.output;
        if (toHost.empty() && toTerminal.empty()) return round;
    }
    return -1;
}

}  // namespace

// The host's DO 24 and the terminal's unprompted WONT 24 cross on the line. The host must still
// settle within 4 rounds, agree binary and suppress-go-ahead both ways, get the type "DIVUZE", and
// never offer option 24 itself.
TEST(TelnetServer, AsksForTheTerminalTypeAndSettlesWithTheTerminalsAnnouncement) {
    TelnetServer host;
    FakeTerminal terminal;
    host.requestTerminalType();
    const Bytes ask = host.takeOutput();
    EXPECT_EQ(ask, cmd(telnet::DO, 24));

    // The terminal's announcement (with its WONT 24) crosses our DO on the line.
    Bytes toHost = FakeTerminal::announcement();
    terminal.receive(ask);
    toHost += terminal.output;
    terminal.output.clear();

    const int rounds = converse(host, terminal, toHost);
    ASSERT_GE(rounds, 0) << "negotiation never settled";
    EXPECT_LE(rounds, 4);
    ASSERT_TRUE(host.hasTerminalType());
    EXPECT_EQ(host.terminalType(), "DIVUZE");
    EXPECT_TRUE(host.clientWill(0));
    EXPECT_TRUE(host.clientWill(3));
    EXPECT_TRUE(host.serverWill(0));
    EXPECT_TRUE(host.serverWill(3));
    EXPECT_FALSE(host.serverWill(24));
}

// Each case uses a new server, so every option starts off. A WONT or DONT for an option that is
// already off gets no reply, and a repeated DO gets one reply in total.
TEST(TelnetServer, AnswersEachRequestOnceAndNeverAcknowledgesTheStateItIsIn) {
    struct Case {
        const char* what;
        Bytes in;
        Bytes answer;
    };
    const Case cases[] = {
        {"DO binary is agreed", cmd(telnet::DO, 0), cmd(telnet::WILL, 0)},
        {"WILL binary is agreed", cmd(telnet::WILL, 0), cmd(telnet::DO, 0)},
        {"DO suppress-go-ahead is agreed", cmd(telnet::DO, 3), cmd(telnet::WILL, 3)},
        {"DO echo is refused", cmd(telnet::DO, 1), cmd(telnet::WONT, 1)},
        {"WILL window size is refused", cmd(telnet::WILL, 31), cmd(telnet::DONT, 31)},
        {"WONT of an option that is off gets nothing", cmd(telnet::WONT, 31), {}},
        {"DONT of an option that is off gets nothing", cmd(telnet::DONT, 24), {}},
        {"a repeated DO binary gets one answer", cmd(telnet::DO, 0) + cmd(telnet::DO, 0),
         cmd(telnet::WILL, 0)},
        {"DONT after DO binary turns it off", cmd(telnet::DO, 0) + cmd(telnet::DONT, 0),
         cmd(telnet::WILL, 0) + cmd(telnet::WONT, 0)},
        {"option 255 is an option like any other", cmd(telnet::DO, 255), cmd(telnet::WONT, 255)},
    };
    for (const auto& c : cases) {
        TelnetServer host;
        // Negotiation bytes never appear in the data that receive returns.
        EXPECT_EQ(host.receive(c.in), "") << c.what;
        EXPECT_EQ(host.takeOutput(), c.answer) << c.what;
    }
}

// Splits the wire at every position, including 0 and the full length, so a command cut between two
// receive calls must still be parsed. IAC IAC becomes one 255 in the data and in the
// sub-negotiation, BRK is counted, and NOP is dropped.
TEST(TelnetServer, RemovesTelnetFromTheDataEvenWhenSplitAnywhere) {
    // Data, IAC IAC, a negotiation, a sub-negotiation with a doubled IAC, a
    // BRK and a NOP, all between data bytes.
    const Bytes wire = Bytes("ab") + Bytes{char(255), char(255)} + "c" + cmd(telnet::DO, 0) + "d" +
                       Bytes{char(255), char(250), 24, 0} + "X" + Bytes{char(255), char(255)} +
                       Bytes{char(255), char(240)} + "e" + Bytes{char(255), char(243)} +
                       Bytes{char(255), char(241)} + "\xFC" + "f";
    const Bytes wantData = Bytes("ab") + char(255) + "cde\xFC" + "f";
    for (size_t split = 0; split <= wire.size(); ++split) {
        TelnetServer host;
        Bytes data = host.receive(wire.substr(0, split));
        data += host.receive(wire.substr(split));
        EXPECT_EQ(data, wantData) << "split at " << split;
        EXPECT_EQ(host.takeOutput(), cmd(telnet::WILL, 0)) << "split at " << split;
        EXPECT_EQ(host.terminalType(), Bytes("X") + char(255)) << "split at " << split;
        EXPECT_EQ(host.breaksReceived(), 1) << "split at " << split;
    }
}

// A WILL 24 that arrives before the request is answered with DO 24. Two requests after that
// produce the sub-negotiation IAC SB 24 1 IAC SE only once.
TEST(TelnetServer, AsksForTheTypeAtOnceWhenTheTerminalAlreadyAgreed) {
    TelnetServer host;
    host.receive(cmd(telnet::WILL, 24));
    EXPECT_EQ(host.takeOutput(), cmd(telnet::DO, 24));
    host.requestTerminalType();
    host.requestTerminalType();
    const Bytes send = {char(255), char(250), 24, 1, char(255), char(240)};
    EXPECT_EQ(host.takeOutput(), send);
}

// After a refused DO 24 nothing is sent. A later WILL clears the refusal and triggers the
// sub-negotiation request.
TEST(TelnetServer, ReportsARefusedTerminalType) {
    TelnetServer host;
    host.requestTerminalType();
    host.takeOutput();
    host.receive(cmd(telnet::WONT, 24));
    EXPECT_TRUE(host.terminalTypeRefused());
    EXPECT_EQ(host.takeOutput(), "");
    // A later WILL (its answer to our DO) still gets the type asked for.
    host.receive(cmd(telnet::WILL, 24));
    EXPECT_FALSE(host.terminalTypeRefused());
    EXPECT_EQ(host.takeOutput(), (Bytes{char(255), char(250), 24, 1, char(255), char(240)}));
}

// The literal is split before "b" because b is a hex digit and would join the \xFF escape.
TEST(TelnetServer, EscapeDoublesEvery255) {
    EXPECT_EQ(TelnetServer::escape(Bytes("a\xFF\xFF"
                                         "b")),
              Bytes("a\xFF\xFF\xFF\xFF"
                    "b"));
    EXPECT_EQ(TelnetServer::escape(""), "");
}

// Control and high bytes become uppercase \xNN, while a quote and a backslash get a backslash in
// front.
TEST(TelnetServer, PrintableShowsControlAndHighBytesAsHex) {
    EXPECT_EQ(printable(Bytes("A\x14\xFC\"\\", 5)), "A\\x14\\xFC\\\"\\\\");
}
