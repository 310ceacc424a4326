// TCmdBuffer: see CmdBuffer.h. Growth is by exactly the appended amount; a
// failed growth leaves the buffer as it was.
#include "core/CmdBuffer.h"

#include "core/Logger.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace {

// A zero-filled block, or nullptr when it cannot be had.
uint8_t* newBlock(int32_t capacity) { return new (std::nothrow) uint8_t[static_cast<size_t>(capacity)](); }

}  // namespace

TCmdBuffer::TCmdBuffer(TLogger* logger) : logger_(logger) {
    block_ = newBlock(DefaultCmdBufferSize);
    if (!block_) throw ECmdBufferGrowException();
    capacity_ = DefaultCmdBufferSize;
    if (logger_) logger_->TraceTLn(9, "New cmdbuffer built");
}

TCmdBuffer::TCmdBuffer(TLogger* logger, const uint8_t* data, int32_t n) : logger_(logger) {
    if (n < 0 || (n > 0 && !data)) n = 0;
    const int32_t capacity = n < DefaultCmdBufferSize + 1 ? DefaultCmdBufferSize : n;
    block_ = newBlock(capacity);
    if (!block_) throw ECmdBufferGrowException();
    capacity_ = capacity;
    if (n > 0) std::memcpy(block_, data, static_cast<size_t>(n));
    length_ = n;
    if (logger_) logger_->TraceTLn(9, "New cmdbuffer built from passed buffer and length");
}

TCmdBuffer::TCmdBuffer(TLogger* logger, std::unique_ptr<uint8_t[]> block, int32_t n, int32_t capacity)
    : logger_(logger) {
    if (block && capacity > 0 && n >= 0 && n <= capacity) {
        block_ = block.release();
        capacity_ = capacity;
        length_ = n;
    }
    if (logger_) logger_->TraceTLn(9, "New cmdbuffer built from passed buffer and length");
}

TCmdBuffer::~TCmdBuffer() { delete[] block_; }

void TCmdBuffer::reserve(int32_t capacity) {
    if (capacity <= capacity_) return;
    uint8_t* grown = newBlock(capacity);
    if (!grown) throw ECmdBufferGrowException();
    if (length_ > 0) std::memcpy(grown, block_, static_cast<size_t>(length_));
    delete[] block_;
    block_ = grown;
    capacity_ = capacity;
    if (logger_ && logger_->wants(9))
        logger_->TraceTLn(9, "New cmdbuffer built with capacity = " + std::to_string(capacity_));
}

void TCmdBuffer::dropRead() {
    const int32_t from = readPos_ < length_ ? readPos_ : length_;
    if (from <= 0) return;
    const int32_t left = length_ - from;
    if (left > 0) std::memmove(block_, block_ + from, static_cast<size_t>(left));
    length_ = left;
    readPos_ -= from;
    mark_ = mark_ > from ? mark_ - from : 0;
    if (searchByte_ >= 0 && searchTo_ > from) {
        searchFrom_ = searchFrom_ > from ? searchFrom_ - from : 0;
        searchTo_ -= from;
    } else {
        searchByte_ = -1;
    }
}

void TCmdBuffer::add(const uint8_t* data, int32_t n) {
    // Called for every received block: the text is built only when level 9
    // is traced.
    if (logger_ && logger_->wants(9)) logger_->TraceTLn(9, "adding to the cmdbuffer " + std::to_string(n));
    if (n <= 0 || !data) return;
    if (n > capacity_ - length_) {
        // Past the largest block a signed 32-bit capacity can describe.
        if (capacity_ > std::numeric_limits<int32_t>::max() - n) throw ECmdBufferGrowException();
        const int32_t newCapacity = capacity_ + n;
        uint8_t* grown = newBlock(newCapacity);
        if (!grown) throw ECmdBufferGrowException();
        if (length_ > 0) std::memcpy(grown, block_, static_cast<size_t>(length_));
        // The new bytes go in before the old block is freed: they may come
        // from it (a buffer appended to itself, or a part of its own data).
        std::memcpy(grown + length_, data, static_cast<size_t>(n));
        delete[] block_;
        block_ = grown;
        capacity_ = newCapacity;
        if (logger_ && logger_->wants(9))
            logger_->TraceTLn(9, "New cmdbuffer built with capacity = " + std::to_string(capacity_));
    } else {
        // memmove: the bytes may come from this very buffer.
        std::memmove(block_ + length_, data, static_cast<size_t>(n));
    }
    length_ += n;
}

void TCmdBuffer::add(const TCmdBuffer& other) {
    if (logger_) logger_->TraceTLn(9, "adding cmdbuffer to existing");
    add(other.block_, other.length_);
}

int32_t TCmdBuffer::find(uint8_t b, int32_t from) { return findFrom(b, from); }

inline int32_t TCmdBuffer::findFrom(uint8_t b, int32_t from) {
    if (from < 0) from = 0;
    if (from >= length_) return -1;
    int32_t start = from;
    // Resume a failed search for the same byte over bytes already seen.
    if (resumesSearch(b, from)) start = searchTo_;
    if (start < length_) {
        scanned_ += length_ - start;
        const void* hit = std::memchr(block_ + start, b, static_cast<size_t>(length_ - start));
        if (hit) return static_cast<int32_t>(static_cast<const uint8_t*>(hit) - block_);
    }
    if (resumesSearch(b, from)) {
        searchFrom_ = std::min(searchFrom_, from);
    } else {
        searchByte_ = b;
        searchFrom_ = from;
    }
    searchTo_ = length_;
    return -1;
}

const char* TCmdBuffer::strSearch(int32_t& length) {
    // The level is asked inline: an untraced string costs no call here.
    const bool traced = logger_ && logger_->wants(9);
    if (traced) logger_->TraceTLn(9, "TCmdBuffer::str - getting string");
    const int32_t nul = findFrom(0, readPos_);
    if (nul >= 0) {
        const char* result = reinterpret_cast<const char*>(block_ + readPos_);
        length = nul - readPos_;
        readPos_ = nul + 1;
        return result;
    }
    length = 0;
    if (traced) logger_->TraceTLn(9, "TCmdBuffer::str - string not complete!!");
    if (readPos_ < length_) readPos_ = length_;
    return nullptr;
}

const uint8_t* TCmdBuffer::marked(int32_t& count) const {
    count = readPos_ - mark_;
    return block_ + mark_;
}

void TCmdBuffer::dump() const {
    if (logger_) logger_->Data(block_, length_);
}

std::string TCmdBuffer::lastline() const {
    int32_t start = 0;
    for (int32_t i = length_ - 1; i >= 0; --i) {
        if (block_[i] == 13 || block_[i] == 10) {
            start = i + 1;
            break;
        }
    }
    return std::string(reinterpret_cast<const char*>(block_ + start), static_cast<size_t>(length_ - start));
}

void TCmdBuffer::clear() {
    length_ = 0;
    readPos_ = 0;
    mark_ = 0;
    searchByte_ = -1;
}
