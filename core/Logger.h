// TLogger: the trace writer. Writes straight to its file and flushes after
// every write, so the log is complete up to the last message if the program
// dies. A message is written only when tracing is on, a file is open and the
// message's level is not above the trace level. Lines end in CR LF; all text
// is bytes in the ANSI code page, written as it stands.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

class Clock;

class TLogger {
public:
    TLogger();
    ~TLogger();
    TLogger(const TLogger&) = delete;
    TLogger& operator=(const TLogger&) = delete;

    // Creates (replacing) the file; readable by other programs while written.
    void Open(const std::string& fileName);
    void Close();

    void Add(std::string_view text);
    void AddLn(std::string_view text);
    void AddTLn(std::string_view text);  // "<local long time> - text" CR LF
    void Trace(int level, std::string_view text);
    void TraceLn(int level, std::string_view text);
    void TraceTLn(int level, std::string_view text);
    // Hex dump in lines of 15 bytes; ignores the trace level.
    void Data(const uint8_t* bytes, int32_t length);

    int gettraceLevel() const { return traceLevel_; }
    void settraceLevel(int level);  // above 10 stores 2
    void traceOn(bool on) { traceOn_ = on; }
    bool isTraceOn() const { return traceOn_; }

    // Where AddTLn takes the local time from; without a clock (headless
    // tools) the C library's time in its locale's format.
    void setClock(const Clock* clock) { clock_ = clock; }

    // Callers that format costly text ask first.
    bool wants(int level) const { return traceOn_ && file_ && level <= traceLevel_; }

private:
    std::FILE* file_ = nullptr;
    const Clock* clock_ = nullptr;
    bool traceOn_ = true;
    int traceLevel_ = 2;
};
