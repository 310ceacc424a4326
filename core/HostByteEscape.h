// The host byte escape: how data bytes travel inside replies to the host
// (screen read-back, page images, aux byte counts) and back in page images
// the host sends. The escape byte depends on the protocol mode, given by the
// reply lead-in byte: 0xFC (LMR mode) escapes with 0xFB, any other lead-in
// (ITC mode, ESC) with 0x1E.
//
//   0x14                    -> escape, '0'
//   0xF0 .. 0xFF (LMR only) -> escape, byte + 0x30 (modulo 256)
//   any other byte          -> itself
//
// Knows nothing of the screen or the protocol engines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr uint8_t kLmrReplyLeadIn = 0xFC;
inline constexpr uint8_t kLmrEscapeByte = 0xFB;
inline constexpr uint8_t kItcEscapeByte = 0x1E;

// The escape byte of the mode that the reply lead-in byte selects.
uint8_t hostEscapeByte(uint8_t replyLeadIn);

// Appends b to out, escaped; returns the number of bytes appended (1 or 2).
int escapeHostByte(uint8_t b, uint8_t replyLeadIn, std::vector<uint8_t>& out);

// Appends count bytes from data, each escaped; returns the bytes appended.
int escapeHostBytes(const uint8_t* data, std::size_t count, uint8_t replyLeadIn, std::vector<uint8_t>& out);

// Writes the escaped form of b into dest (room for 2 bytes); returns 1 or 2.
int escapeHostByteTo(uint8_t b, uint8_t replyLeadIn, uint8_t* dest);

// The reverse: reads one data byte from data[position], moving position
// past every byte it takes. An escape byte followed by '0' is 0x14; in LMR
// mode an escape byte followed by b is b - 0x30 (modulo 256); in ITC mode an
// escape byte followed by any other byte is the escape byte itself, and the
// byte after it is consumed too. An escape byte that is the last byte of the
// data is taken as itself. Returns false, leaving out and position alone,
// when no byte is left (position >= length).
bool unescapeHostByte(const uint8_t* data, std::size_t length, std::size_t& position, uint8_t replyLeadIn,
                      uint8_t& out);
