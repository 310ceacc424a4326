// TCmdBuffer: the byte buffer that carries host data from the connection to
// a protocol engine, and macro text back into one. It holds raw bytes (NUL
// included), grows by exactly what is appended, and keeps a read position
// and a mark so that an engine can rewind an incomplete command.
// Knows nothing of sockets, screens or the toolkit.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

class TLogger;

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
    ~TCmdBuffer();
    TCmdBuffer(const TCmdBuffer&) = delete;
    TCmdBuffer& operator=(const TCmdBuffer&) = delete;

    void add(const uint8_t* data, int32_t n);  // may throw ECmdBufferGrowException
    void add(const TCmdBuffer& other);

    int32_t length() const { return length_; }
    int32_t capacity() const { return capacity_; }
    int32_t readPosition() const { return readPos_; }

    // NUL-terminated string at the read position, or nullptr when no NUL
    // is among the unread bytes (the read position then stands at length).
    const char* str();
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
    uint8_t* block_ = nullptr;
    int32_t length_ = 0;
    int32_t capacity_ = 0;
    int32_t readPos_ = 0;
    int32_t mark_ = 0;
    TLogger* logger_;
};
