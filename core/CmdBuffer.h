// TCmdBuffer: the byte buffer that carries host data from the connection to
// a protocol engine, and macro text back into one. It holds raw bytes (NUL
// included), grows by exactly what is appended, and keeps a read position
// and a mark so that an engine can rewind an incomplete command.
// Knows nothing of sockets, screens or the toolkit.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/Logger.h"

// Thrown when the buffer's block cannot be grown; the buffer is unchanged.
class ECmdBufferGrowException : public std::runtime_error {
public:
    ECmdBufferGrowException() : std::runtime_error("Unable to Expand CmdBuffer") {}
};

class TCmdBuffer {
public:
    static constexpr int32_t DefaultCmdBufferSize = 32767;

    explicit TCmdBuffer(TLogger* logger);
    TCmdBuffer(TLogger* logger, const uint8_t* data, int32_t n);
    // Takes a block of capacity bytes whose first n are the data, without
    // copying or clearing it: a received block, or a macro's bytes, costs
    // in proportion to its size (the other constructors allocate and clear
    // 32,767 bytes). Traces as the constructor from data. An empty or
    // inconsistent block gives an empty buffer of capacity 0.
    TCmdBuffer(TLogger* logger, std::unique_ptr<uint8_t[]> block, int32_t n, int32_t capacity);
    ~TCmdBuffer();
    TCmdBuffer(const TCmdBuffer&) = delete;
    TCmdBuffer& operator=(const TCmdBuffer&) = delete;

    void add(const uint8_t* data, int32_t n);  // may throw ECmdBufferGrowException
    void add(const TCmdBuffer& other);

    int32_t length() const { return length_; }
    int32_t capacity() const { return capacity_; }
    int32_t readPosition() const { return readPos_; }

    // Makes room for at least capacity bytes in one growth (traced as add's
    // growth), so that an owner that appends many small pieces can grow
    // geometrically; add itself grows by exactly what it appends. May throw
    // ECmdBufferGrowException (the buffer is then unchanged).
    void reserve(int32_t capacity);
    // Drops the bytes before the read position, moving the unread ones to
    // the start of the block in place (the mark moves with them; a mark
    // before the read position goes to 0). Nothing is allocated.
    void dropRead();

    // NUL-terminated string at the read position, or nullptr when no NUL
    // is among the unread bytes (the read position then stands at length).
    // A scan that found no NUL is remembered: the next call, from a read
    // position inside the bytes already scanned, resumes where it stopped,
    // so a string that arrives in pieces is scanned once in all.
    const char* str() {
        int32_t length;
        return str(length);
    }
    // The same, giving the string's length (the bytes before its NUL). The
    // usual string parameter, untraced and whole among the unread bytes,
    // is found inline; the rest go through strSearch, which does the same.
    const char* str(int32_t& length) {
        const int32_t from = readPos_;
        if (from < length_ && !resumesSearch(0, from) && !(logger_ && logger_->wants(9))) {
            const void* nul = std::memchr(block_ + from, 0, static_cast<size_t>(length_ - from));
            if (nul) {
                scanned_ += length_ - from;
                const auto* result = reinterpret_cast<const char*>(block_ + from);
                length = static_cast<int32_t>(static_cast<const char*>(nul) - result);
                readPos_ = from + length + 1;
                return result;
            }
        }
        return strSearch(length);
    }
    // The position of the first byte b at or after from (an index into the
    // data), or -1 when none has arrived; resumes a failed search for the
    // same byte as str() does.
    int32_t find(uint8_t b, int32_t from);
    // Bytes examined by str() and find() since the buffer was made: a
    // measure of the scanning work, for tests.
    int64_t scanned() const { return scanned_; }
    const uint8_t* curptr() const { return block_ + readPos_; }
    // The reads of the interpreter's inner loop, inline.
    int32_t remaining() const { return readPos_ < length_ ? length_ - readPos_ : 0; }
    bool getch(uint8_t& c) {
        if (readPos_ >= length_) return false;
        c = block_[readPos_++];
        return true;
    }
    // Moves the read position over n unread bytes (at most remaining()).
    void skip(int32_t n) { readPos_ += n; }
    void mark() { mark_ = readPos_; }
    void reset() { readPos_ = mark_; }
    const uint8_t* marked(int32_t& count) const;
    void dump() const;
    std::string lastline() const;
    void clear();

    const uint8_t* data() const { return block_; }

private:
    // find, inlined into it and into strSearch.
    inline int32_t findFrom(uint8_t b, int32_t from);
    // True when a search for b from from resumes the failed one remembered.
    bool resumesSearch(uint8_t b, int32_t from) const {
        return searchByte_ == b && from >= searchFrom_ && from <= searchTo_;
    }
    const char* strSearch(int32_t& length);

    uint8_t* block_ = nullptr;
    int32_t length_ = 0;
    int32_t capacity_ = 0;
    int32_t readPos_ = 0;
    int32_t mark_ = 0;
    TLogger* logger_;
    // The failed search remembered by find(): no byte searchByte_ lies in
    // [searchFrom_, searchTo_). The data never changes below length, so it
    // stays true until clear() or dropRead().
    int32_t searchFrom_ = 0;
    int32_t searchTo_ = 0;
    int searchByte_ = -1;
    int64_t scanned_ = 0;
};
