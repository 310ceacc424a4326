// HostLink: the send side of the host connection as the globals see it.
// The connection implements it; the globals check isConnected before
// sending and log the outcome.
#pragma once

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
};
