// TLogger: see Logger.h. Every write goes straight to the file and is
// flushed; nothing is buffered in the logger.
#include "core/Logger.h"

#include "platform/SharedFile.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <mutex>

#include "platform/Clock.h"

namespace {

// The local time as the C library's locale writes it, for a logger that
// has no clock of the platform's.
std::string localTimeWithoutClock() {
    static std::mutex localtimeGuard;  // std::localtime shares one result
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    char text[64] = {};
    std::lock_guard<std::mutex> lock(localtimeGuard);
    if (const std::tm* t = std::localtime(&now)) std::strftime(text, sizeof text, "%X", t);
    return text;
}

std::string indented(int level, std::string_view text) {
    std::string line(level > 0 ? static_cast<size_t>(level) : 0u, ' ');
    line.append(text);
    return line;
}

}  // namespace

TLogger::TLogger() = default;

TLogger::~TLogger() { Close(); }

void TLogger::Open(const std::string& fileName) {
    Close();
    // "wb" replaces an earlier log; other programs may read it meanwhile.
    // Only a regular file: a named pipe of that name would hold start-up.
    file_ = openRegularFile(fileName, "wb");
    updateWanted();
}

void TLogger::Close() {
    if (file_) std::fclose(file_);
    // Forget the handle so that a stray write after closing is dropped.
    file_ = nullptr;
    updateWanted();
}

void TLogger::Add(std::string_view text) {
    if (!file_ || !traceOn_) return;
    std::fwrite(text.data(), 1, text.size(), file_);
    std::fflush(file_);
}

void TLogger::AddLn(std::string_view text) {
    if (!file_ || !traceOn_) return;
    std::fwrite(text.data(), 1, text.size(), file_);
    std::fwrite("\r\n", 1, 2, file_);
    std::fflush(file_);
}

void TLogger::AddTLn(std::string_view text) {
    if (!file_ || !traceOn_) return;
    std::string line = clock_ ? clock_->localTimeText(false) : localTimeWithoutClock();
    line += " - ";
    line.append(text);
    AddLn(line);
}

void TLogger::Trace(int level, std::string_view text) {
    if (level <= traceLevel_) Add(indented(level, text));
}

void TLogger::TraceLn(int level, std::string_view text) {
    if (level <= traceLevel_) AddLn(indented(level, text));
}

void TLogger::TraceTLn(int level, std::string_view text) {
    if (level <= traceLevel_ && file_ && traceOn_) AddTLn(indented(level, text));
}

void TLogger::TraceLnV(int level, bool timed, const char* format, va_list args) {
    if (!wants(level)) return;
    char text[512];
    const int n = std::vsnprintf(text, sizeof text, format, args);
    if (n < 0) return;
    const std::string_view line(text, std::min(static_cast<std::size_t>(n), sizeof text - 1));
    if (timed)
        TraceTLn(level, line);
    else
        TraceLn(level, line);
}

void TLogger::TraceLnF(int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    TraceLnV(level, false, format, args);
    va_end(args);
}

void TLogger::TraceTLnF(int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    TraceLnV(level, true, format, args);
    va_end(args);
}

void TLogger::Data(const uint8_t* bytes, int32_t length) {
    if (!file_ || !traceOn_ || !bytes || length <= 0) return;
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    char chars[18] = {};
    int count = 0;
    for (int32_t i = 0; i < length; ++i) {
        const uint8_t b = bytes[i];
        hex += digits[b >> 4];
        hex += digits[b & 0x0F];
        hex += ' ';
        chars[count++] = b >= 0x20 ? static_cast<char>(b) : '.';
        if (count == 15 || i == length - 1) {
            char line[96];
            const int n = std::snprintf(line, sizeof line, "%-46s | %s", hex.c_str(), chars);
            if (n > 0) std::fwrite(line, 1, static_cast<size_t>(n), file_);
            std::fwrite("\r\n", 1, 2, file_);
            std::fflush(file_);
            for (char& c : chars) c = 0;
            hex.clear();
            count = 0;
        }
    }
}

void TLogger::settraceLevel(int level) {
    traceLevel_ = level <= 10 ? level : 2;
    updateWanted();
}
