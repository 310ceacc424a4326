// Line graphics as text; see LineGraphics.h.
#include "core/LineGraphics.h"

namespace {

// One entry per code from kFirstLineGraphic to kLastLineGraphic, 48 in code order; the size comes
// from those two constants.
constexpr char16_t kLineGraphics[kLastLineGraphic - kFirstLineGraphic + 1] = {
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
};

}  // namespace

char32_t lineGraphicChar(uint8_t code) {
    // Codes outside 0xB0 to 0xDF return 0 before indexing; 0xB0 reads entry 0.
    if (code < kFirstLineGraphic || code > kLastLineGraphic) return 0;
    return kLineGraphics[code - kFirstLineGraphic];
}

void appendUtf8(std::string& out, char32_t c) {
    // The byte count follows the value's size: 0xE9 takes two bytes, 0xC0|(0xE9>>6)=0xC3 and
    // 0x80|0x29=0xA9. Below 0x10000 it takes three bytes, otherwise four.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}
