// SoakSession: the host side of vxhost's soak mode, as VX+ bytes
// in and out, without sockets or timers (SoakServer feeds it). On each tick
// it sends one of: a random valid screen (text, colour strings, boxes,
// windows, repeats, pages, the user status line, a macro defined and
// replayed), random garbage (any bytes, lead-ins and commands among them,
// except the commands that reach outside the emulator: programs, aux ports,
// smart keyin, caps lock, the screen size; the terminal is brought back to
// a known state right after it), a valid screen cut at a random
// point whose rest follows on the next tick, or a read-back check. A check
// first brings the terminal back to a known state (every string and
// parameter a garbage burst left open is ended, LMR mode, windows closed,
// pages cleared), writes a marker text of its own at a random place and
// asks for that row back; the reply must come within kCheckTicks ticks and
// hold the marker where it was written. Now and then, after a check
// passed, the session asks for the line to be dropped (the terminal is to
// reconnect).
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "VxCommands.h"

namespace vxhost {

struct SoakStats {
    long screens = 0, garbage = 0, cuts = 0, checksPassed = 0, checksFailed = 0, drops = 0;
    long bytesSent = 0;
};

class SoakSession {
public:
    static constexpr int kCheckTicks = 750;  // ticks a check's reply may take (15 s at 20 ms)

    explicit SoakSession(uint32_t seed, SoakStats& stats) : rng_(seed), stats_(stats) {}

    // A terminal connected: a check first, so that it starts from a known state.
    Bytes start();
    // One step on the clock: the bytes to send now (may be empty while a
    // check's reply is awaited).
    Bytes tick();
    // Data from the terminal (replies, keys).
    void receive(const Bytes& data);
    // True once: the line should be dropped now.
    bool takeDropRequest();

    bool checkPending() const { return !expected_.empty(); }
    const std::string& lastFailure() const { return lastFailure_; }

private:
    int uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
    std::string text(int length);
    Bytes randomScreen();
    Bytes garbage();
    Bytes check();
    Bytes resync() const;

    std::mt19937 rng_;
    SoakStats& stats_;
    VxWriter vx_;
    Bytes cutRest_;   // the second part of a cut command, sent on the next tick
    Bytes expected_;  // the reply a check waits for
    Bytes received_;  // terminal data since the check was sent
    int waited_ = 0;
    long serial_ = 0;
    bool dropRequested_ = false;
    std::string lastFailure_;
};

}  // namespace vxhost
