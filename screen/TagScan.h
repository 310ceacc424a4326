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

// True when none of the n cells (n >= 1) from p holds a tag: the test of a
// short span before it is written over, a few word loads, the last one
// overlapping the one before.
inline bool noTagIn(const uint8_t* p, int n) {
    if (n >= 8) {
        uint64_t all = ~uint64_t{0}, word;
        for (int i = 0; i + 8 < n; i += 8) {
            std::memcpy(&word, p + i, 8);
            all &= word;
        }
        std::memcpy(&word, p + n - 8, 8);
        return (all & word) == ~uint64_t{0};
    }
    if (n >= 4) {
        uint32_t head, tail;
        std::memcpy(&head, p, 4);
        std::memcpy(&tail, p + n - 4, 4);
        return (head & tail) == ~uint32_t{0};
    }
    return (p[0] & p[n / 2] & p[n - 1]) == 255;
}
