// HostLink: the send side of the host connection as the globals see it.
// The connection implements it; the globals check isConnected before
// sending and log the outcome.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class HostLink {
public:
    virtual ~HostLink() = default;
    virtual bool isConnected() const = 0;
    // Bytes written, or -1; 255 bytes are doubled on the wire.
    virtual int sendData(const uint8_t* bytes, int count) = 0;
    // secondKind false: IAC BRK; true: the single byte 0x1C.
    virtual int sendBreak(bool secondKind) = 0;
    virtual std::string lastErrorText() const = 0;
    // The host the session is for (what IPC programs are told); empty when
    // unknown.
    virtual std::string hostName() const { return {}; }

    // The bytes sent that the host has not taken yet (held on this side),
    // and the most that may be held: a send that would go past it is
    // refused. Cheap enough to ask before every reply. A link that holds
    // nothing back says 0 of no limit.
    struct SendQueue {
        size_t queued = 0;
        size_t limit = static_cast<size_t>(-1);
    };
    virtual SendQueue sendQueue() const { return {}; }
};
