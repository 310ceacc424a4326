// ProcNetTcp: Linux's table of TCP sockets as /proc/net/tcp and
// /proc/net/tcp6 show it: one line per socket with its two ends, its state
// and the uid of its owner. Used by the POSIX PeerIdentity to find who owns
// the other end of a session taken on this machine.
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

namespace procnet {

// An address as 16 bytes: IPv6, with IPv4 as ::ffff:a.b.c.d, so that an
// IPv4 session seen through an IPv6 socket compares equal.
using Address = std::array<uint8_t, 16>;

struct TcpEntry {
    Address local{};
    int localPort = 0;
    Address remote{};
    int remotePort = 0;
    int state = 0;  // 1 established, 10 listening, ...
    unsigned long uid = 0;
};

// One line of the table. The kernel prints each address as 32-bit words in
// the machine's byte order, so littleEndian says how to read them back.
// False for the heading line and anything that is not a socket's line.
bool parseTcpLine(std::string_view line, bool littleEndian, TcpEntry& entry);

// "127.0.0.1", "::1", "::ffff:127.0.0.1" as an Address; false when the text
// is no address.
bool parseAddress(const std::string& text, Address& address);

// The owner of the socket whose own end is (peer, peerPort) and whose other
// end is (local, localPort) in a table's text; local unset compares the
// peer's end only. Nothing when no line matches.
std::optional<unsigned long> ownerOf(std::istream& table, bool littleEndian, const Address& peer,
                                     int peerPort, const std::optional<Address>& local, int localPort);

// The byte order of this machine.
bool hostIsLittleEndian();

}  // namespace procnet
