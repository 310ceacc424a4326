// Script: the steps of a scripted host session, read from a text file with
// one step per line. The file is parsed whole before the host listens, so a
// mistake in it is reported with its line before anything runs.
//
//   # a comment (outside quotes)
//   timeout 20                   default limit in seconds for the waiting steps below
//   mode lmr | itc               which lead-in LEAD and command names stand for
//   accept [within S]            wait for the terminal to connect (the first one is implicit,
//                                with at least 60 s)
//   termtype [NAME] [within S]   ask for the terminal type; with NAME it must be NAME
//   send BYTES...                data to the terminal (every 255 doubled on the wire)
//   sendraw BYTES...             bytes for the wire as they stand (telnet commands)
//   expect BYTES... [within S]   the next data from the terminal is exactly these bytes
//   expectraw BYTES... [within S]  the same on the raw wire, telnet commands included
//   find BYTES... [within S]     skip data from the terminal up to and including these bytes
//   findraw BYTES... [within S]  the same on the raw wire
//   wait DURATION                let time pass (500ms, 2s, 1.5), answering negotiation
//   close                        drop the line
//   expectclose [within S]       the terminal closes the line
//   print TEXT                   write TEXT to standard output
//
// BYTES are tokens: "text" with \\ \" \n \r \t \e \0 \xHH; numbers 0 to 255 in
// decimal or 0xHH; names NUL CR LF ESC TERM (0x14) LEAD (the mode's lead-in)
// ACK (0xF0 0x14) NAK (0xF1 0x14) IAC DO DONT WILL WONT SB SE BRK; a VX+
// command name (setcurspos, readscreenline, ...) for its lead-in and code,
// or for 0x1E and the sub-code of an extended command (newprotocol, ...);
// N*TOKEN for N copies; and N*[ TOKENS... ] for N copies of a group. Sending newprotocol or oldprotocol
// switches the mode for every later token, as it switches the terminal.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "VxCommands.h"

namespace vxhost {

struct ScriptStep {
    enum class Kind {
        Accept,
        TermType,
        Send,
        SendRaw,
        Expect,
        ExpectRaw,
        Find,
        FindRaw,
        Wait,
        Close,
        ExpectClose,
        Print
    };
    Kind kind;
    int line = 0;
    Bytes bytes;         // send, sendraw, expect, expectraw, find, findraw
    std::string text;    // termtype name (empty: any), print text
    double seconds = 0;  // the limit of a waiting step, or the length of a wait
};

struct Script {
    std::string name;  // for messages: usually the file name
    std::vector<ScriptStep> steps;
};

class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

constexpr double kDefaultScriptTimeout = 20.0;

// Parses a whole script; throws ScriptError("name:line: what is wrong").
Script parseScript(const std::string& text, const std::string& name);
Script loadScript(const std::string& path);

// One token as bytes, with the mode the next token sees; throws
// std::invalid_argument with the reason. Exposed for tests.
Bytes tokenBytes(const std::string& token, VxMode& mode, bool sending);
// Splits a line into tokens: quoted strings stay whole (quotes included),
// a # outside quotes ends the line. Throws std::invalid_argument.
std::vector<std::string> splitTokens(const std::string& line);

}  // namespace vxhost
