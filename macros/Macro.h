// TMacro: one host-defined macro, the recorded bytes of a stretch of the
// host stream (text and complete commands). Grows in steps of 100 bytes and
// keeps room for a terminating NUL. Knows nothing of the interpreter.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class TCmdBuffer;
class TLogger;

class TMacro {
public:
    static constexpr int32_t GrowStep = 100;

    explicit TMacro(TLogger* logger);
    TMacro(const TMacro&) = delete;
    TMacro& operator=(const TMacro&) = delete;

    // Appends one byte. Returns false when the byte was dropped because the
    // buffer could not grow (out of memory or past maxCapacity).
    bool addtobuffer(uint8_t c);
    void finishDefinition();
    void exeInit();
    // A new buffer holding a copy of the recorded bytes; the caller owns it.
    TCmdBuffer* getMac() const;

    int32_t length() const { return length_; }
    int32_t capacity() const { return capacity_; }
    int32_t executions() const { return executions_; }
    bool complete() const { return complete_; }
    const uint8_t* data() const { return data_.data(); }

    // The largest the buffer may grow to; bytes that no longer fit (with
    // room for the NUL) are dropped.
    int32_t maxCapacity = 1 << 20;

private:
    std::vector<uint8_t> data_;
    int32_t length_ = 0;
    int32_t capacity_ = GrowStep;
    int32_t readPos_ = 0;
    int32_t executions_ = 0;
    bool complete_ = false;
    bool overflowLogged_ = false;
    TLogger* logger_;
};
