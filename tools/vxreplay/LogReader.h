// Reading the host's bytes back out of a VX32.log trace. The trace holds
// hex dumps ("XX XX ... | chars", 15 bytes a line) of three kinds: what was
// sent to the host (after a "Sent N bytes" text), a macro being replayed
// (after the "TDIVuze::processMacroCmds.." trace, when the level shows it)
// and the host's data: each received block once (after a "Received block
// of N bytes" text), or, in traces of earlier versions, the engine's whole
// command buffer after each received block (after a "Received N bytes"
// text). Only the last kind is host data; both forms are read, also mixed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TCmdBuffer;

// One received-data dump: a block as it arrived, or (older traces) the
// engine's whole command buffer at the time, which may begin with bytes of
// an earlier dump that were still waiting to be read.
struct ReceivedDump {
    std::string bytes;
    bool wholeBuffer = true;
    bool operator==(const ReceivedDump& other) const {
        return bytes == other.bytes && wholeBuffer == other.wholeBuffer;
    }
};

// The received-data dumps of a trace, in order.
std::vector<ReceivedDump> readReceivedDumps(const std::string& logText);

// Parses one dump line starting at position start ("XX XX ... | ...");
// appends its bytes to out and returns true when it is one.
bool parseDumpLine(const std::string& line, size_t start, std::string& out);

// The host's blocks recovered from the dumps of a trace, one at a time. A
// block dump is the block. A whole-buffer dump begins with whatever the
// engine still held unread (the buffer as it was, or only its waiting
// command once the finished part was dropped); replaying through an engine
// of the same kind, that part is known and is taken off, so that each block
// is what the host sent.
class ReceivedBlocks {
public:
    explicit ReceivedBlocks(std::vector<ReceivedDump> dumps) : dumps_(std::move(dumps)) {}
    // The next block, given the replay engine's command buffer.
    bool next(const TCmdBuffer& held, std::string& block);
    size_t count() const { return dumps_.size(); }

private:
    std::vector<ReceivedDump> dumps_;
    size_t index_ = 0;
    std::string previous_;
};
