// TLogger: the trace writer. Writes straight to its file and flushes after
// every write, so the log is complete up to the last message if the program
// dies. A message is written only when tracing is on, a file is open and the
// message's level is not above the trace level. Lines end in CR LF; all text
// is bytes in the ANSI code page, written as it stands.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

class Clock;

// Marks a printf-style function so that the compiler checks its callers'
// formats: format is argument number f, the values start at v (members
// count `this` as argument 1).
#if defined(__GNUC__)
#define KORVID_PRINTF(f, v) __attribute__((format(printf, f, v)))
#else
#define KORVID_PRINTF(f, v)
#endif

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
    // A printf-style line, formatted only when the level is wanted and cut
    // at 511 bytes: TraceLnF as TraceLn, TraceTLnF as TraceTLn. TraceLnV
    // takes the arguments of a caller's own printf-style function; timed
    // starts the line with the time, as TraceTLn does.
    void TraceLnF(int level, const char* format, ...) KORVID_PRINTF(3, 4);
    void TraceTLnF(int level, const char* format, ...) KORVID_PRINTF(3, 4);
    void TraceLnV(int level, bool timed, const char* format, va_list args);
    // Hex dump in lines of 15 bytes; ignores the trace level.
    void Data(const uint8_t* bytes, int32_t length);

    int gettraceLevel() const { return traceLevel_; }
    void settraceLevel(int level);  // above 10 stores 2
    void traceOn(bool on) {
        traceOn_ = on;
        updateWanted();
    }
    bool isTraceOn() const { return traceOn_; }

    // Where AddTLn takes the local time from; without a clock (headless
    // tools) the C library's time in its locale's format.
    void setClock(const Clock* clock) { clock_ = clock; }

    // Callers that format costly text ask first.
    bool wants(int level) const { return level <= wanted_; }

private:
    std::FILE* file_ = nullptr;
    const Clock* clock_ = nullptr;
    bool traceOn_ = true;
    int traceLevel_ = 2;
    // The highest level written now: the trace level while tracing is on
    // and a file is open, otherwise below every level (wants() is asked
    // before most commands the host sends: one comparison).
    int wanted_ = -1000;
    void updateWanted() { wanted_ = traceOn_ && file_ ? traceLevel_ : -1000; }
};
