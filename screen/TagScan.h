// Fast searches for colour tags (bytes other than 255) in a stretch of the
// tag array, eight cells at a time. Most cells hold no tag, so the searches
// mostly compare whole words of 0xFF bytes.
#pragma once

#include <cstdint>
#include <cstring>

// The last byte in [begin, end) that is not 255, or null.
inline const uint8_t* findLastTag(const uint8_t* begin, const uint8_t* end) {
    const uint8_t* p = end;
    while (p - begin >= 8) {
        uint64_t word;
        std::memcpy(&word, p - 8, 8);
        if (word != ~uint64_t{0}) break;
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
        if (word != ~uint64_t{0}) break;
        p += 8;
    }
    for (; p < end; ++p)
        if (*p != 255) return p;
    return nullptr;
}
