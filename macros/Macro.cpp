#include "macros/Macro.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "core/CmdBuffer.h"
#include "core/Logger.h"

TMacro::TMacro(TLogger* logger) : data_(GrowStep, 0), logger_(logger) {}

bool TMacro::addtobuffer(uint8_t c) {
    if (logger_ && logger_->wants(8)) {
        char line[64];
        std::snprintf(line, sizeof line, "in TMacro::addtobuffer  adding char %c", c);
        logger_->TraceTLn(8, line);
    }
    if (length_ + 1 >= capacity_) {
        // One byte must always stay free for the terminating NUL.
        if (capacity_ + GrowStep > maxCapacity) {
            if (logger_ && !overflowLogged_) logger_->AddLn("reallocation error in TMacro::addtobuffer");
            overflowLogged_ = true;
            return false;
        }
        const int32_t newCapacity = capacity_ + GrowStep;
        if (logger_ && logger_->wants(9)) {
            char line[96];
            std::snprintf(line, sizeof line, "in TMacro::addtobuffer  allocating larger buffer size = %d",
                          newCapacity);
            logger_->TraceTLn(9, line);
        }
        // The buffer grows in steps of 100 bytes; the storage behind it
        // doubles, so that a long macro is not copied once per step.
        if (static_cast<size_t>(newCapacity) > data_.size()) {
            const size_t doubled = std::max(static_cast<size_t>(newCapacity), data_.size() * 2);
            try {
                data_.resize(std::min(doubled, static_cast<size_t>(maxCapacity)));
            } catch (const std::bad_alloc&) {
                if (logger_) logger_->AddLn("reallocation error in TMacro::addtobuffer");
                return false;
            }
        }
        capacity_ = newCapacity;
    }
    data_[static_cast<size_t>(length_++)] = c;
    return true;
}

void TMacro::finishDefinition() {
    if (logger_) logger_->TraceTLn(8, "in TMacro::finishDefinition ");
    data_[static_cast<size_t>(length_)] = 0;
    complete_ = true;
}

void TMacro::exeInit() {
    if (logger_) logger_->TraceTLn(8, "in TMacro::exeInit - initializing macro for execution");
    readPos_ = 0;
    ++executions_;
}

TCmdBuffer* TMacro::getMac() const {
    if (logger_) logger_->TraceTLn(8, "in TMacro::getMac - converting macro to cmdbuffer");
    // A block of the macro's own size, not a cleared 32 KB one: a short
    // macro replayed often costs in proportion to its length.
    const int32_t n = length_ > 0 ? length_ : 0;
    std::unique_ptr<uint8_t[]> block(new uint8_t[static_cast<size_t>(n) + 1]);
    if (n > 0) std::memcpy(block.get(), data_.data(), static_cast<size_t>(n));
    block[n] = 0;
    return new TCmdBuffer(logger_, std::move(block), n, n + 1);
}
