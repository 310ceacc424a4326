// TelnetServer: the host's side of one telnet session, without any socket.
// It removes telnet commands from what the terminal sends, answers the
// terminal's option requests so that negotiation always settles (an option
// already in the asked state is never acknowledged again), asks for the
// terminal type on request and collects the answer. Everything it wants to
// write is queued and taken with takeOutput().
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vxhost {

// Byte strings travel as std::string: every value 0 to 255 is allowed.
using Bytes = std::string;

namespace telnet {
constexpr uint8_t SE = 240, NOP = 241, BRK = 243, SB = 250, WILL = 251, WONT = 252, DO = 253, DONT = 254,
                  IAC = 255;
constexpr uint8_t BINARY = 0, ECHO = 1, SGA = 3, TTYPE = 24;
constexpr uint8_t TTYPE_IS = 0, TTYPE_SEND = 1;
}  // namespace telnet

class TelnetServer {
public:
    TelnetServer();

    // Ask the terminal for its type: IAC DO TERMINAL-TYPE, then, once it
    // agrees, IAC SB TERMINAL-TYPE SEND IAC SE. Safe to call more than once.
    void requestTerminalType();

    // Feeds bytes as they came off the wire; returns the data bytes in them
    // (telnet commands removed, IAC IAC made one 255). Commands may be split
    // anywhere across calls.
    Bytes receive(const Bytes& raw);

    // What the server wants written to the wire (answers, requests).
    Bytes takeOutput();

    // Data for the wire: every 255 doubled.
    static Bytes escape(const Bytes& data);

    bool hasTerminalType() const { return hasTerminalType_; }
    const std::string& terminalType() const { return terminalType_; }
    // The terminal answered WONT to our DO TERMINAL-TYPE and never agreed.
    bool terminalTypeRefused() const { return refused_ && !clientWill_[telnet::TTYPE]; }

    bool clientWill(uint8_t option) const { return clientWill_[option]; }
    bool serverWill(uint8_t option) const { return serverWill_[option]; }
    int breaksReceived() const { return breaks_; }

    // One line per negotiation event, for --verbose output; cleared by take.
    std::vector<std::string> takeEvents();

private:
    enum class State { Data, Iac, Option, Sub, SubIac };
    void command(uint8_t verb, uint8_t option);
    void subnegotiation(const Bytes& sub);
    void answer(uint8_t verb, uint8_t option);
    void sendTerminalTypeRequest();
    void event(const std::string& text);

    State state_ = State::Data;
    uint8_t verb_ = 0;
    Bytes sub_;
    Bytes out_;
    bool clientWill_[256] = {};
    bool serverWill_[256] = {};
    bool wantTerminalType_ = false;
    bool doSent_ = false;
    bool sendRequested_ = false;
    bool refused_ = false;
    bool hasTerminalType_ = false;
    std::string terminalType_;
    int breaks_ = 0;
    std::vector<std::string> events_;
};

// A printable form of bytes for messages: printable ASCII as is, the rest
// as \xHH (backslash and double quote escaped).
std::string printable(const Bytes& bytes);

}  // namespace vxhost
