// Fast searches for colour tags (bytes other than 255) in a stretch of the
// tag array, eight cells at a time. Most cells hold no tag, so the searches
// mostly compare whole words of 0xFF bytes.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// The last byte in [begin, end) that is not 255, or null.
inline const uint8_t* findLastTag(const uint8_t* begin, const uint8_t* end) {
    const uint8_t* p = end;
    while (p - begin >= 8) {
        uint64_t word;
        std::memcpy(&word, p - 8, 8);
        if (word != ~uint64_t{0}) {
            // On a little-endian machine the highest address is the most
            // significant byte; elsewhere the byte loop below finds it.
            if constexpr (std::endian::native == std::endian::little)
                return p - 8 + ((63 - std::countl_zero(~word)) >> 3);
            break;
        }
        p -= 8;
    }
    while (p > begin) {
        --p;
        if (*p != 255) return p;
    }
    return nullptr;
}

// The first byte in [begin, end) that is not 255, or null.
inline const uint8_t* findFirstTag(const uint8_t* begin, const uint8_t* end) {
    const uint8_t* p = begin;
    while (end - p >= 8) {
        uint64_t word;
        std::memcpy(&word, p, 8);
        if (word != ~uint64_t{0}) {
            if constexpr (std::endian::native == std::endian::little)
                return p + (std::countr_zero(~word) >> 3);
            break;
        }
        p += 8;
    }
    for (; p < end; ++p)
        if (*p != 255) return p;
    return nullptr;
}
