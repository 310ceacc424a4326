/*
 * Implements the host byte escape: escapeHostByteTo is the one encoder, which escapeHostByte and
 * escapeHostBytes wrap to append to a vector, and unescapeHostByte decodes one byte and advances
 * the caller's position. Each call picks the mode by comparing replyLeadIn with kLmrReplyLeadIn.
 */
#include "core/HostByteEscape.h"

uint8_t hostEscapeByte(uint8_t replyLeadIn) {
    return replyLeadIn == kLmrReplyLeadIn ? kLmrEscapeByte : kItcEscapeByte;
}

int escapeHostByteTo(uint8_t b, uint8_t replyLeadIn, uint8_t* dest) {
    const bool lmr = replyLeadIn == kLmrReplyLeadIn;
    const uint8_t escape = lmr ? kLmrEscapeByte : kItcEscapeByte;
    if (b == 0x14) {
        dest[0] = escape;
        dest[1] = '0';
        return 2;
    }
    // Adding 0x30 wraps modulo 256, so 0xFC is sent as 0xFB, 0x2C and unescapes back to 0xFC.
    if (lmr && b >= 0xF0) {
        dest[0] = escape;
        dest[1] = static_cast<uint8_t>(b + 0x30);
        return 2;
    }
    dest[0] = b;
    return 1;
}

int escapeHostByte(uint8_t b, uint8_t replyLeadIn, std::vector<uint8_t>& out) {
    // Two bytes is the most escapeHostByteTo writes.
    uint8_t bytes[2];
    const int n = escapeHostByteTo(b, replyLeadIn, bytes);
    out.insert(out.end(), bytes, bytes + n);
    return n;
}

int escapeHostBytes(const uint8_t* data, std::size_t count, uint8_t replyLeadIn, std::vector<uint8_t>& out) {
    int total = 0;
    for (std::size_t i = 0; i < count; ++i) total += escapeHostByte(data[i], replyLeadIn, out);
    return total;
}

bool unescapeHostByte(const uint8_t* data, std::size_t length, std::size_t& position, uint8_t replyLeadIn,
                      uint8_t& out) {
    if (data == nullptr || position >= length) return false;
    const bool lmr = replyLeadIn == kLmrReplyLeadIn;
    const uint8_t escape = lmr ? kLmrEscapeByte : kItcEscapeByte;
    const uint8_t b = data[position++];
    // A lone trailing escape byte is taken as itself, with position already past it.
    if (b != escape || position >= length) {
        out = b;
        return true;
    }
    const uint8_t next = data[position++];
    if (next == '0')
        out = 0x14;
    else if (lmr)
        out = static_cast<uint8_t>(next - 0x30);
    else
        out = escape;
    return true;
}
