// FakeTerminal: the terminal's side of telnet as the emulator does it: its
// announcement when the session opens and its fixed answers to the host's
// option commands (it keeps no option state), terminal type "DIVUZE".
#pragma once

#include "TelnetServer.h"

namespace vxhost::testing {

class FakeTerminal {
public:
    // The announcement: DO/WILL binary and suppress-go-ahead, then WONT and
    // DONT for fifteen options.
    static Bytes announcement() {
        Bytes out;
        const auto cmd = [&](uint8_t verb, uint8_t option) {
            out += Bytes{char(telnet::IAC), char(verb), char(option)};
        };
        cmd(telnet::DO, 0);
        cmd(telnet::WILL, 0);
        cmd(telnet::DO, 3);
        cmd(telnet::WILL, 3);
        for (int option : {24, 33, 35, 255, 6, 20, 23, 25, 31, 32, 6, 5, 4, 2, 1}) {
            cmd(telnet::WONT, uint8_t(option));
            cmd(telnet::DONT, uint8_t(option));
        }
        return out;
    }

    // Host bytes in, data out; answers collect in output.
    Bytes receive(const Bytes& raw) {
        Bytes data;
        for (char ch : raw) {
            const uint8_t b = uint8_t(ch);
            if (pending_) {
                negotiate(pending_, b);
                pending_ = 0;
            } else if (inSub_) {
                if (b == telnet::SE) {
                    inSub_ = false;
                    if (sub_.size() >= 2 && uint8_t(sub_[0]) == 24 && sub_[1] == 1)
                        output += Bytes{char(255), char(250), 24, 0} + "DIVUZE" + Bytes{char(255), char(240)};
                    sub_.clear();
                } else {
                    sub_.push_back(ch);
                }
            } else if (iac_) {
                iac_ = false;
                if (b == telnet::SB)
                    inSub_ = true;
                else if (b >= telnet::WILL && b <= telnet::DONT)
                    pending_ = b;
                else if (b == telnet::IAC)
                    data.push_back(ch);
            } else if (b == telnet::IAC) {
                iac_ = true;
            } else {
                data.push_back(ch);
            }
        }
        return data;
    }

    Bytes output;
    int answers = 0;

private:
    void answer(uint8_t verb, uint8_t option) {
        ++answers;
        output += Bytes{char(telnet::IAC), char(verb), char(option)};
    }
    void negotiate(uint8_t verb, uint8_t option) {
        using namespace telnet;
        switch (option) {
        case 0:
            if (verb == WILL) answer(DO, 0);
            return;
        case 1:
            if (verb == WILL) answer(DO, 1);
            return;
        case 3:
            if (verb == WILL) answer(DO, 3);
            return;
        case 23:
        case 24:
        case 25:
            if (verb == DO) answer(WILL, option);
            return;
        default: answer(verb == WILL ? DONT : WONT, option);
        }
    }
    uint8_t pending_ = 0;
    bool iac_ = false, inSub_ = false;
    Bytes sub_;
};

}  // namespace vxhost::testing
