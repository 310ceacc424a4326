// Taking a fuzz input apart: numbers and choices from its front, the rest
// as bytes. Every read is defined for any input (zeros past the end), so a
// harness never reads outside the data libFuzzer hands it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool empty() const { return pos_ >= size_; }
    size_t left() const { return size_ - pos_; }

    uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint16_t u16() {
        const uint16_t lo = byte();
        return static_cast<uint16_t>(lo | byte() << 8);
    }
    uint32_t u32() {
        const uint32_t lo = u16();
        return lo | static_cast<uint32_t>(u16()) << 16;
    }
    // A number in [0, n), n > 0.
    size_t pick(size_t n) { return n <= 256 ? byte() % n : u16() % n; }
    // The next count bytes (fewer at the end).
    std::string_view take(size_t count) {
        if (count > left()) count = left();
        std::string_view out(reinterpret_cast<const char*>(data_ + pos_), count);
        pos_ += count;
        return out;
    }
    // Bytes up to the next stop byte (dropped) or the end.
    std::string_view until(uint8_t stop) {
        size_t end = pos_;
        while (end < size_ && data_[end] != stop) ++end;
        std::string_view out(reinterpret_cast<const char*>(data_ + pos_), end - pos_);
        pos_ = end < size_ ? end + 1 : end;
        return out;
    }
    std::string_view rest() { return take(left()); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// Block sizes for a stream cut into pieces: the choice byte picks a fixed
// size (1, 2, 3, 7, 16, 64, 2048 or the whole stream) or, with its high
// bit set, sizes from 1 to 16 drawn from a generator seeded by it, so that
// commands are split at every kind of point.
class BlockSplitter {
public:
    explicit BlockSplitter(uint8_t choice) : choice_(choice), state_(choice * 2654435761u + 1u) {}
    size_t next(size_t left) {
        size_t n;
        if (choice_ & 0x80) {
            state_ ^= state_ << 13;
            state_ ^= state_ >> 17;
            state_ ^= state_ << 5;
            n = 1 + state_ % 16;
        } else {
            static constexpr size_t sizes[8] = {1, 2, 3, 7, 16, 64, 2048, SIZE_MAX};
            n = sizes[choice_ & 7];
        }
        return n < left ? n : left;
    }

private:
    uint8_t choice_;
    uint32_t state_;
};
