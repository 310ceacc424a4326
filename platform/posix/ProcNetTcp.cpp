// ProcNetTcp: see ProcNetTcp.h.
#include "platform/posix/ProcNetTcp.h"

#include <arpa/inet.h>

#include <bit>
#include <charconv>
#include <cstring>
#include <vector>

namespace procnet {

namespace {

// The next field of a line separated by blanks; empty at the end.
std::string_view nextField(std::string_view& rest) {
    // Skips leading blanks; when only blanks remain, rest is emptied so every later call also
    // returns an empty field.
    const std::size_t start = rest.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) {
        rest = {};
        return {};
    }
    rest.remove_prefix(start);
    // The last field has no blank after it, so find_first_of gives npos; the min clamps that to
    // the rest's size, and the field takes the whole rest.
    const std::size_t end = std::min(rest.find_first_of(" \t\r\n"), rest.size());
    const std::string_view field = rest.substr(0, end);
    rest.remove_prefix(end);
    return field;
}

template <typename T>
bool parseNumber(std::string_view text, int base, T& value) {
    if (text.empty()) return false;
    // The whole text must be consumed and the value must fit T: "12x" fails, and so does a number
    // too large for T.
    const auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return ec == std::errc() && p == text.data() + text.size();
}

// "0100007F:15B3": 8 or 32 hex digits of 32-bit words, a colon, the port.
bool parseEnd(std::string_view text, bool littleEndian, Address& address, int& port) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string_view hex = text.substr(0, colon);
    // Eight digits are one IPv4 word; thirty-two are the four words of an IPv6 address.
    if (hex.size() != 8 && hex.size() != 32) return false;
    unsigned portValue = 0;
    if (!parseNumber(text.substr(colon + 1), 16, portValue) || portValue > 65535) return false;
    std::vector<uint8_t> bytes;
    for (std::size_t at = 0; at < hex.size(); at += 8) {
        uint32_t word = 0;
        if (!parseNumber(hex.substr(at, 8), 16, word)) return false;
        // The word as it lay in the machine's memory.
        for (int i = 0; i < 4; ++i) {
            // Example: "0100007F" on a little-endian host is the word 0x0100007F; shifts 0, 8, 16
            // and 24 give bytes 7F 00 00 01, which is 127.0.0.1.
            const int shift = littleEndian ? 8 * i : 8 * (3 - i);
            bytes.push_back(static_cast<uint8_t>(word >> shift));
        }
    }
    address = {};
    if (bytes.size() == 4) {
        // IPv4 is stored as ::ffff:a.b.c.d, so it compares equal with the same address seen
        // through an IPv6 socket.
        address[10] = address[11] = 0xFF;
        std::memcpy(address.data() + 12, bytes.data(), 4);
    } else {
        std::memcpy(address.data(), bytes.data(), 16);
    }
    port = static_cast<int>(portValue);
    return true;
}

}  // namespace

bool parseTcpLine(std::string_view line, bool littleEndian, TcpEntry& entry) {
    std::string_view rest = line;
    const std::string_view slot = nextField(rest);
    // A socket's line starts with its slot number and a colon, as "0:"; the heading line fails
    // here.
    if (slot.size() < 2 || slot.back() != ':') return false;
    unsigned slotNumber = 0;
    if (!parseNumber(slot.substr(0, slot.size() - 1), 10, slotNumber)) return false;
    TcpEntry e;
    if (!parseEnd(nextField(rest), littleEndian, e.local, e.localPort)) return false;
    if (!parseEnd(nextField(rest), littleEndian, e.remote, e.remotePort)) return false;
    if (!parseNumber(nextField(rest), 16, e.state)) return false;
    // tx_queue:rx_queue, tr:tm->when, retrnsmt, then the uid.
    for (int skip = 0; skip < 3; ++skip)
        if (nextField(rest).empty()) return false;
    if (!parseNumber(nextField(rest), 10, e.uid)) return false;
    // entry is written only once the whole line has parsed, so a failed line leaves the caller's
    // entry as it was.
    entry = e;
    return true;
}

bool parseAddress(const std::string& text, Address& address) {
    in_addr v4{};
    if (::inet_pton(AF_INET, text.c_str(), &v4) == 1) {
        address = {};
        address[10] = address[11] = 0xFF;
        std::memcpy(address.data() + 12, &v4, 4);
        return true;
    }
    in6_addr v6{};
    // inet_pton gives the bytes in network order, which is the order Address keeps.
    if (::inet_pton(AF_INET6, text.c_str(), &v6) == 1) {
        std::memcpy(address.data(), &v6, 16);
        return true;
    }
    return false;
}

std::optional<unsigned long> ownerOf(std::istream& table, bool littleEndian, const Address& peer,
                                     int peerPort, const std::optional<Address>& local, int localPort) {
    std::string line;
    while (std::getline(table, line)) {
        TcpEntry e;
        if (!parseTcpLine(line, littleEndian, e)) continue;
        // The line describes the peer's own socket, so the peer is its local end and our end is
        // its remote end.
        if (e.local != peer || e.localPort != peerPort) continue;
        if (local && (e.remote != *local || e.remotePort != localPort)) continue;
        return e.uid;
    }
    return std::nullopt;
}

bool hostIsLittleEndian() { return std::endian::native == std::endian::little; }

}  // namespace procnet
