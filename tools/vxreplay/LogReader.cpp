#include "LogReader.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "core/CmdBuffer.h"

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Splits the trace into lines at LF, dropping the CR before it.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        pos = end + 1;
    }
    return lines;
}

// "Sent N bytes" and "Received N bytes" stand on a line of their own, the
// dump on the lines after it; traces of earlier versions wrote them without
// a line end, so the first dump line followed on the same line. Returns the
// count and where the dump starts on this line (the line's end when it
// starts on the next one), or -1. The count is untrusted (a trace may be
// edited or damaged): one too large for an int is taken as INT_MAX.
int countPrefix(const std::string& line, const char* word, size_t& dumpStart) {
    const size_t n = std::strlen(word);
    if (line.compare(0, n, word) != 0 || line.size() <= n || line[n] < '0' || line[n] > '9') return -1;
    int count = 0;
    size_t i = n;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        const int digit = line[i] - '0';
        count = count > (INT_MAX - digit) / 10 ? INT_MAX : count * 10 + digit;
    }
    if (line.compare(i, 6, " bytes") != 0) return -1;
    dumpStart = i + 6;
    return count;
}

// The dump lines of count bytes, 15 a line.
int dumpLines(int count) { return count / 15 + (count % 15 != 0 ? 1 : 0); }

int sentPrefix(const std::string& line, size_t& dumpStart) { return countPrefix(line, "Sent ", dumpStart); }

// Traces that announce every received dump: exactly those dumps. "Received
// block of N bytes" announces a block, "Received N bytes" (earlier
// versions) the whole command buffer.
std::vector<ReceivedDump> announcedDumps(const std::vector<std::string>& lines) {
    std::vector<ReceivedDump> dumps;
    for (size_t i = 0; i < lines.size(); ++i) {
        size_t start = 0;
        bool wholeBuffer = false;
        int count = countPrefix(lines[i], "Received block of ", start);
        if (count < 0) {
            count = countPrefix(lines[i], "Received ", start);
            wholeBuffer = true;
        }
        if (count <= 0) continue;
        std::string bytes;
        if (start < lines[i].size()) {
            if (!parseDumpLine(lines[i], start, bytes)) continue;
        } else if (i + 1 < lines.size() && parseDumpLine(lines[i + 1], 0, bytes)) {
            ++i;
        } else {
            continue;
        }
        while (static_cast<int>(bytes.size()) < count && i + 1 < lines.size() &&
               parseDumpLine(lines[i + 1], 0, bytes))
            ++i;
        bytes.resize(std::min(bytes.size(), static_cast<size_t>(count)));
        dumps.push_back(ReceivedDump{std::move(bytes), wholeBuffer});
    }
    return dumps;
}

}  // namespace

bool parseDumpLine(const std::string& line, size_t start, std::string& out) {
    // 1 to 15 "XX " groups, padding to 46 characters, then " | ".
    if (line.size() < start + 49 || line.compare(start + 46, 3, " | ") != 0) return false;
    std::string bytes;
    size_t i = start;
    while (i + 2 < start + 46 && bytes.size() < 15) {
        const int hi = hexValue(line[i]), lo = hexValue(line[i + 1]);
        if (hi < 0 || lo < 0 || line[i + 2] != ' ') break;
        bytes.push_back(static_cast<char>(hi * 16 + lo));
        i += 3;
    }
    if (bytes.empty()) return false;
    for (; i < start + 46; ++i)
        if (line[i] != ' ') return false;
    out += bytes;
    return true;
}

std::vector<ReceivedDump> readReceivedDumps(const std::string& logText) {
    const std::vector<std::string> lines = splitLines(logText);
    std::vector<ReceivedDump> dumps = announcedDumps(lines);
    if (!dumps.empty()) return dumps;
    // An older trace without the headers: every dump that is neither sent
    // data nor an announced macro. Two dumps with nothing between them, the
    // first a multiple of 15 bytes long, cannot be told apart there.
    std::string current;
    bool inDump = false;
    bool skipping = false;  // a sent or macro dump
    int sentLinesLeft = 0;  // lines of a sent dump still to come
    bool macroAnnounced = false;

    auto finish = [&] {
        if (inDump && !skipping && !current.empty()) dumps.push_back(ReceivedDump{current, true});
        current.clear();
        inDump = false;
        skipping = false;
    };

    for (const std::string& line : lines) {
        size_t start = 0;
        const int sent = sentPrefix(line, start);
        if (sent >= 0) {
            finish();
            std::string ignored;
            const bool onThisLine = start < line.size() && parseDumpLine(line, start, ignored);
            if (onThisLine || start == line.size()) {
                // The sent dump's lines (those still to come) are skipped.
                inDump = true;
                skipping = true;
                sentLinesLeft = dumpLines(sent) - (onThisLine ? 1 : 0);
                if (sentLinesLeft <= 0) finish();
            }
            macroAnnounced = false;
            continue;
        }
        std::string bytes;
        if (!parseDumpLine(line, 0, bytes)) {
            finish();
            macroAnnounced = line.find("TDIVuze::processMacroCmds..") != std::string::npos;
            continue;
        }
        if (inDump && skipping && sentLinesLeft > 0) {
            if (--sentLinesLeft == 0) finish();
            continue;
        }
        if (!inDump) {
            inDump = true;
            skipping = macroAnnounced;
            macroAnnounced = false;
        }
        current += bytes;
        // A line of fewer than 15 bytes is the last of its dump.
        if (bytes.size() < 15) finish();
    }
    finish();
    return dumps;
}

bool ReceivedBlocks::next(const TCmdBuffer& held, std::string& block) {
    if (index_ >= dumps_.size()) return false;
    const std::string& dump = dumps_[index_].bytes;
    const bool wholeBuffer = dumps_[index_++].wholeBuffer;
    block = dump;
    if (wholeBuffer && held.remaining() > 0) {
        const std::string heldBytes(reinterpret_cast<const char*>(held.data()),
                                    static_cast<size_t>(held.length()));
        if (dump.compare(0, heldBytes.size(), heldBytes) == 0)
            block = dump.substr(heldBytes.size());
        else if (!previous_.empty() && dump.compare(0, previous_.size(), previous_) == 0)
            block = dump.substr(previous_.size());
    }
    previous_ = dump;
    return true;
}
