/*
 * Takes the raw bytes a telnet client sends and returns only the data bytes. Commands are pulled
 * out by a five-state parser, and because its state lives in members, a command split across calls
 * still parses. Option verbs go to command() and sub-negotiations go to subnegotiation().
 * clientWill_ and serverWill_ hold the agreed state of each option, so a request that is already
 * satisfied gets no reply. Replies pile up in out_ until takeOutput(), and log lines pile up in
 * events_ until takeEvents(). For the terminal type, requestTerminalType() sends DO, the client's
 * WILL triggers SB SEND, and the IS answer is stored.
 */
#include "TelnetServer.h"

#include <cstdio>

namespace vxhost {

using namespace telnet;

namespace {
// Any value other than the four verbs is shown as its decimal number.
std::string verbName(uint8_t verb) {
    switch (verb) {
    case WILL: return "WILL";
    case WONT: return "WONT";
    case DO: return "DO";
    case DONT: return "DONT";
    default: return std::to_string(verb);
    }
}
}  // namespace

TelnetServer::TelnetServer() = default;

// wantTerminalType_ lets a later WILL TERMINAL-TYPE trigger the SEND. doSent_ keeps DO from going
// out twice, and command() also sets it when it answers the client's own WILL.
void TelnetServer::requestTerminalType() {
    wantTerminalType_ = true;
    if (clientWill_[TTYPE]) {
        sendTerminalTypeRequest();
    } else if (!doSent_) {
        doSent_ = true;
        answer(DO, TTYPE);
    }
}

void TelnetServer::sendTerminalTypeRequest() {
    // The SEND request goes out at most once per session, even when this method and a WILL both
    // lead here.
    if (sendRequested_) return;
    sendRequested_ = true;
    const char request[] = {char(IAC), char(SB), char(TTYPE), char(TTYPE_SEND), char(IAC), char(SE)};
    out_.append(request, sizeof request);
    event("sent SB TERMINAL-TYPE SEND");
}

// state_, verb_ and sub_ carry over between calls. For example, a call ending in IAC followed by a
// call starting with WILL 24 still yields command(WILL, 24).
Bytes TelnetServer::receive(const Bytes& raw) {
    Bytes data;
    for (char ch : raw) {
        const uint8_t b = uint8_t(ch);
        switch (state_) {
        case State::Data:
            if (b == IAC)
                state_ = State::Iac;
            else
                data.push_back(ch);
            break;
        case State::Iac:
            // The state goes back to Data first, so any branch that picks no other state ends the
            // command at this byte.
            state_ = State::Data;
            if (b == IAC) {
                data.push_back(ch);
            } else if (b >= WILL) {
                verb_ = b;
                state_ = State::Option;
            } else if (b == SB) {
                sub_.clear();
                state_ = State::Sub;
            } else if (b == BRK) {
                ++breaks_;
                event("received BRK");
            } else {
                event("ignored IAC " + std::to_string(b));
            }
            break;
        case State::Option:
            state_ = State::Data;
            command(verb_, b);
            break;
        case State::Sub:
            if (b == IAC)
                state_ = State::SubIac;
            else
                sub_.push_back(ch);
            break;
        case State::SubIac:
            // sub_ now holds the option and its data without the IAC SB and IAC SE framing. A
            // terminal-type answer, for example, is 24, 0, then the name.
            if (b == SE) {
                state_ = State::Data;
                subnegotiation(sub_);
                sub_.clear();
            } else {
                // IAC IAC inside a sub-negotiation is one 255; anything else
                // after IAC is kept as it came.
                if (b != IAC) sub_.push_back(char(IAC));
                sub_.push_back(ch);
                state_ = State::Sub;
            }
            break;
        }
    }
    return data;
}

void TelnetServer::command(uint8_t verb, uint8_t option) {
    event("received " + verbName(verb) + " " + std::to_string(option));
    switch (verb) {
    case WILL:
        // The existing comment already explains this early return; the next line accepts only
        // BINARY, SGA and TTYPE from the client and refuses everything else with DONT.
        if (clientWill_[option]) return;  // already agreed: never acknowledge twice
        if (option == BINARY || option == SGA || option == TTYPE) {
            clientWill_[option] = true;
            // If requestTerminalType() already sent DO, this WILL is the client's answer to it, so
            // no second DO is sent.
            if (!(option == TTYPE && doSent_)) answer(DO, option);
            doSent_ = doSent_ || option == TTYPE;
            if (option == TTYPE && wantTerminalType_) sendTerminalTypeRequest();
        } else {
            answer(DONT, option);
        }
        break;
    case WONT:
        // A WONT for an agreed option is confirmed with DONT. A WONT for TTYPE after our DO, never
        // agreed, only sets refused_.
        if (clientWill_[option]) {
            clientWill_[option] = false;
            answer(DONT, option);
        } else if (option == TTYPE && doSent_) {
            refused_ = true;
        }
        break;
    case DO:
        if (serverWill_[option]) return;
        // The server itself offers only BINARY and SGA; ECHO and every other option get WONT.
        if (option == BINARY || option == SGA) {
            serverWill_[option] = true;
            answer(WILL, option);
        } else {
            answer(WONT, option);
        }
        break;
    case DONT:
        // A DONT for an option that is not on gets no reply.
        if (serverWill_[option]) {
            serverWill_[option] = false;
            answer(WONT, option);
        }
        break;
    default: break;
    }
}

void TelnetServer::subnegotiation(const Bytes& sub) {
    // At least the option byte and IS are required; the name after them may be empty, and a later
    // IS answer replaces it.
    if (sub.size() >= 2 && uint8_t(sub[0]) == TTYPE && uint8_t(sub[1]) == TTYPE_IS) {
        terminalType_ = sub.substr(2);
        hasTerminalType_ = true;
        event("terminal type is \"" + printable(terminalType_) + "\"");
    } else {
        event("ignored sub-negotiation " + printable(sub));
    }
}

void TelnetServer::answer(uint8_t verb, uint8_t option) {
    out_.push_back(char(IAC));
    out_.push_back(char(verb));
    out_.push_back(char(option));
    event("sent " + verbName(verb) + " " + std::to_string(option));
}

Bytes TelnetServer::takeOutput() {
    Bytes out;
    // Swapping hands over the queue and leaves it empty, so each byte is taken once.
    out.swap(out_);
    return out;
}

// For example, "A" followed by 0xFF becomes "A", 0xFF, 0xFF; the reserve is only a lower bound.
Bytes TelnetServer::escape(const Bytes& data) {
    Bytes out;
    out.reserve(data.size());
    for (char ch : data) {
        out.push_back(ch);
        if (uint8_t(ch) == IAC) out.push_back(ch);
    }
    return out;
}

std::vector<std::string> TelnetServer::takeEvents() {
    std::vector<std::string> events;
    events.swap(events_);
    return events;
}

void TelnetServer::event(const std::string& text) { events_.push_back(text); }

// For example, the bytes a, a double quote and 0x1B become a\"\x1B.
std::string printable(const Bytes& bytes) {
    std::string out;
    for (char ch : bytes) {
        const uint8_t b = uint8_t(ch);
        if (b == '\\' || b == '"') {
            out.push_back('\\');
            out.push_back(ch);
        } else if (b >= 0x20 && b < 0x7F) {
            out.push_back(ch);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        }
    }
    return out;
}

}  // namespace vxhost
