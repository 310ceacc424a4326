// PeerIdentity: who is at the other end of a TCP session taken on this
// machine. The IPC link serves only programs of the operator who runs
// Korvid: another user's program on the same machine (a terminal server has
// many) must not read this session's screen or type into it.
//
// The answer comes from the system's table of TCP sockets: the entry whose
// own end is the peer's address and port (and whose other end is ours) is
// the peer's socket, and its owner is the user who made it. A peer that has
// no entry on this machine (another machine, or a socket already gone) is
// Unknown; the link refuses Unknown as it refuses OtherUser.
// The implementation is an operating-system service below the toolkit line:
// it lives in platform/posix/ (Linux) and platform/win/.
#pragma once

#include <string>

class PeerIdentity {
public:
    enum class Verdict { SameUser, OtherUser, Unknown };

    // The two ends of an accepted session, as the accepting socket sees them.
    struct Ends {
        std::string peerAddress;  // dotted decimal, or IPv6 text
        int peerPort = 0;
        std::string localAddress;  // empty: not known, not compared
        int localPort = 0;
    };

    struct Owner {
        Verdict verdict = Verdict::Unknown;
        // The owner as the system names it, for the trace ("uid 1000", a
        // Windows SID); empty when unknown.
        std::string user;
        // Why the owner is unknown, for the trace.
        std::string reason;
    };

    virtual ~PeerIdentity() = default;
    // Looks the peer up now; a few hundred microseconds, nothing waits.
    virtual Owner ownerOf(const Ends& ends) = 0;
    // This program's user, named as in Owner::user.
    virtual std::string thisUser() = 0;
};

// The system's own: the socket table of this machine, this process's user.
PeerIdentity& systemPeerIdentity();
