// korvidctl's commands over a Transport: the command line is parsed, each
// command becomes requests on Korvid's IPC link, and the replies and events
// are printed for scripts. The Transport is the socket (Qt Network in the
// program, an in-process link in the tests) and the clock.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace ctl {

// Exit codes a script can rely on.
enum Exit : int {
    Done = 0,
    NoLink = 1,    // nothing listens, the link closed, or no reply in time
    Usage = 2,     // wrong command line
    NotFound = 3,  // value: the host recorded no such name
    TimedOut = 4,  // wait-text: the text did not appear in time
    Refused = 5,   // Korvid closed the connection at once: another user's
                   // session, or another program is connected
};

class Transport {
public:
    virtual ~Transport() = default;
    enum class Open { Connected, Refused, Failed };
    // One attempt to connect; error says why it failed.
    virtual Open open(const std::string& address, int port, std::string& error) = 0;
    // Writes every byte; false with error when the link is gone.
    virtual bool send(const std::vector<uint8_t>& bytes, std::string& error) = 0;
    enum class Wait { Data, Timeout, Closed };
    // Waits up to timeoutMs (-1: without limit) for bytes and appends what
    // arrived to bytes.
    virtual Wait receive(std::vector<uint8_t>& bytes, int timeoutMs) = 0;
    // Ends the link (after the last request has gone out).
    virtual void close() = 0;
    // Milliseconds from any fixed point, and a pause.
    virtual int64_t nowMs() = 0;
    virtual void sleepMs(int ms) = 0;
};

struct Options {
    int port = 5555;
    std::string address = "127.0.0.1";
    double timeoutSeconds = 30;  // wait-text
    int page = -1;               // -1: the page the operator sees
    long count = -1;             // events: stop after this many (-1: never)
    bool haveKeys = false;       // events: type these keys once connected
    std::string keys;
    bool help = false;
    std::vector<std::string> words;  // the command and its arguments
};

// Parses argv (without the program name). False with error on a bad option.
bool parseOptions(const std::vector<std::string>& args, Options& options, std::string& error);

std::string usageText();

// Runs the command line; the exit code.
int run(const std::vector<std::string>& args, Transport& transport, std::ostream& out, std::ostream& err);

// How long a reply may take, and how long a connection that nothing
// accepted, or that Korvid closed at once, is tried again (Korvid may be
// starting, or may not yet have seen the previous program leave).
constexpr int ReplyTimeoutMs = 5000;
constexpr int ConnectRetryMs = 3000;
constexpr int PollIntervalMs = 200;

}  // namespace ctl
