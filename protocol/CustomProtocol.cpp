#include "protocol/CustomProtocol.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "core/CmdBuffer.h"
#include "core/Globals.h"
#include "core/HostLink.h"
#include "core/Logger.h"
#include "screen/CustomScreen.h"

TCustomProtocol::TCustomProtocol(TGlobals& g)
    : globals(g), logger(g.logger()), cmdBuffer(std::make_unique<TCmdBuffer>(&g.logger())) {}

TCustomProtocol::~TCustomProtocol() {
    plainScreen_.reset();
    cmdBuffer.reset();
}

void TCustomProtocol::dumpReceived(const uint8_t* bytes, int32_t count) {
    // What arrived, once: the bytes still waiting in the command buffer
    // were dumped when they arrived, so the trace grows with what the host
    // sends and not with how long a command waits. The header tells this
    // dump from the older whole-buffer dump ("Received N bytes"), which
    // vxreplay still reads, and says where the dump ends.
    if (!logger.isTraceOn()) return;
    char line[64];
    const int n = std::snprintf(line, sizeof line, "\r\n%s%d bytes", ReceivedBlockHeader, count);
    logger.AddLn(std::string_view(line, static_cast<size_t>(n)));
    logger.Data(bytes, count);
}

void TCustomProtocol::dataAvailable(TCmdBuffer* block) {
    std::unique_ptr<TCmdBuffer> received(block);
    if (interpreting_ || suspended_) {
        // The block itself waits in the queue: no copy.
        if (received && received->length() > 0) queue(std::move(received), nullptr, 0);
        return;
    }
    const bool added = !received || append(received.get(), nullptr, 0);
    received.reset();
    if (added) interpret();
}

void TCustomProtocol::dataAvailable(const uint8_t* bytes, int count) {
    if (interpreting_ || suspended_) {
        if (bytes && count > 0) queue(nullptr, bytes, count);
        return;
    }
    if (bytes && count > 0 && !append(nullptr, bytes, count)) return;
    interpret();
}

bool TCustomProtocol::append(const TCmdBuffer* block, const uint8_t* bytes, int32_t count) {
    if (block) {
        bytes = block->data();
        count = block->length();
    }
    if (!bytes || count <= 0) return true;
    try {
        // A command that waits for its rest while small blocks arrive would
        // grow the buffer by each block, copying all it holds every time:
        // grow geometrically instead (add then finds the room).
        const int32_t need = cmdBuffer->length() + count;
        if (count > cmdBuffer->capacity() - cmdBuffer->length()) {
            if (cmdBuffer->length() > std::numeric_limits<int32_t>::max() - count)
                throw ECmdBufferGrowException();
            const int32_t doubled = cmdBuffer->capacity() > std::numeric_limits<int32_t>::max() / 2
                                        ? std::numeric_limits<int32_t>::max()
                                        : cmdBuffer->capacity() * 2;
            try {
                cmdBuffer->reserve(std::max(need, doubled));
            } catch (const ECmdBufferGrowException&) {
                cmdBuffer->reserve(need);  // the exact size may still be had
            }
        }
        if (block)
            cmdBuffer->add(*block);
        else
            cmdBuffer->add(bytes, count);
    } catch (const ECmdBufferGrowException&) {
        logger.AddLn("Fatal Error in CmdBuffer addition - data is lost.");
        return false;
    }
    dumpReceived(bytes, count);
    return true;
}

void TCustomProtocol::queue(std::unique_ptr<TCmdBuffer> block, const uint8_t* bytes, int32_t count) {
    // The handler that is running may hold pointers into the command
    // buffer, so nothing is appended to it until the handler is done.
    const size_t size = static_cast<size_t>(block ? block->length() : count);
    if (size > MaxQueuedBytes - queuedBytes_) {
        logger.AddLn("Fatal Error in CmdBuffer addition - data is lost.");
        return;
    }
    if (!block) {
        try {
            block = std::make_unique<TCmdBuffer>(&logger, std::unique_ptr<uint8_t[]>(new uint8_t[size]), 0,
                                                 static_cast<int32_t>(size));
            block->add(bytes, count);
        } catch (const std::exception&) {
            logger.AddLn("Fatal Error in CmdBuffer addition - data is lost.");
            return;
        }
    }
    queued_.push_back(std::move(block));
    queuedBytes_ += size;
}

void TCustomProtocol::interpret() {
    struct Busy {
        bool& flag;
        explicit Busy(bool& f) : flag(f) { flag = true; }
        ~Busy() { flag = false; }
    } busy(interpreting_);
    while (true) {
        // A new session asked for while a replay's command ran.
        if (newSessionPending_) startNewSession();
        int left = processBuffer();
        if (newSessionPending_) {
            // The last host's unread bytes go with its session.
            startNewSession();
            left = 0;
        }
        // The engine goes on later (resumeInput): what is unread stays.
        if (suspended_) return;
        if (left > 0) {
            compact();
        } else {
            autoLogin();
            cmdBuffer->clear();
        }
        // The blocks that arrived meanwhile, in order. One that cannot be
        // added is lost, as any received block that cannot be.
        bool added = false;
        while (!added && !queued_.empty()) {
            const std::unique_ptr<TCmdBuffer> next = std::move(queued_.front());
            queued_.pop_front();
            queuedBytes_ -= static_cast<size_t>(next->length());
            added = append(next.get(), nullptr, 0);
        }
        if (!added) break;
    }
}

void TCustomProtocol::resumeInput() {
    suspended_ = false;
    if (!interpreting_) interpret();
}

void TCustomProtocol::compact() {
    // The bytes before the read position are done with; keep only the
    // waiting command once they have piled up.
    if (cmdBuffer->readPosition() < CompactThreshold) return;
    cmdBuffer->dropRead();
}

void TCustomProtocol::autoLogin() {
    if (autoLoginScript_.empty()) return;
    const std::string last = cmdBuffer->lastline();
    std::string& script = autoLoginScript_;
    const size_t bar = script.find('|');
    const std::string prompt = script.substr(0, bar);
    if (prompt.empty() || last.find(prompt) == std::string::npos) return;

    std::string rest = bar == std::string::npos ? std::string() : script.substr(bar + 1);
    const size_t next = rest.find('|');
    std::string answer = rest.substr(0, next);
    size_t first = 0, end = answer.size();
    while (first < end && static_cast<uint8_t>(answer[first]) <= ' ') ++first;
    while (end > first && static_cast<uint8_t>(answer[end - 1]) <= ' ') --end;
    answer = answer.substr(first, end - first) + "\r";
    sendToHost(reinterpret_cast<const uint8_t*>(answer.data()), static_cast<int>(answer.size()));

    // What follows the answer is the rest of the script; nothing ends it.
    script = next != std::string::npos && next + 1 < rest.size() ? rest.substr(next + 1) : std::string();
}

int TCustomProtocol::processBuffer() {
    trace(6, "TCustomProtocol::processingBuffer");
    TCmdBuffer& cmd = *cmdBuffer;
    if (cmd.remaining() > 0) logger.Data(cmd.curptr(), cmd.remaining());
    TCustomScreen& screen = displayScreen();
    uint8_t b;
    while (cmd.getch(b)) {
        if (b >= 32 && b <= 127) {
            screen.putChar(b);
        } else {
            switch (b) {
            case 7: soundBeep(); break;
            case 8: screen.backSpace(); break;
            case 10: screen.lineFeed(); break;
            case 13: screen.carriageReturn(); break;
            default: break;
            }
        }
    }
    return 0;
}

void TCustomProtocol::paint(const TPaintMessage& message) { displayScreen().paint(message); }

std::string TCustomProtocol::protocolID() const { return "noID"; }

void TCustomProtocol::configure() {}

void TCustomProtocol::setConnection(HostLink* link) { connection = link; }

void TCustomProtocol::handleDumbKeyin(uint32_t&, TShiftState) {}

bool TCustomProtocol::handleKeyPress(uint8_t) { return false; }

void TCustomProtocol::hideCaret() { displayScreen().showCaret(false); }

void TCustomProtocol::showCaret() { displayScreen().showCaret(true); }

void TCustomProtocol::resetKeyin() {}

void TCustomProtocol::newSession() {
    trace(5, "TCustomProtocol::newSession");
    // The blocks waiting came from the last host. Those that arrive from
    // here on are the new host's and wait their turn as usual.
    queued_.clear();
    queuedBytes_ = 0;
    if (interpreting_ || runningCommands()) {
        // A handler is running and may hold pointers into the command
        // buffer: the interpreter stops after it and starts the session.
        newSessionPending_ = true;
        return;
    }
    startNewSession();
}

void TCustomProtocol::startNewSession() {
    newSessionPending_ = false;
    cmdBuffer->clear();
    clearSessionState();
}

void TCustomProtocol::clearSessionState() {}

void TCustomProtocol::copyScreenToClipboard() {}

void TCustomProtocol::resetScreenSize() {}

void TCustomProtocol::setOwnerWindow(WindowSurface* window) { displayScreen().setOwnerWindow(window); }

TCustomScreen& TCustomProtocol::displayScreen() {
    if (!plainScreen_) plainScreen_ = std::make_unique<TCustomScreen>(&logger);
    return *plainScreen_;
}

void TCustomProtocol::sendToHost(const uint8_t* bytes, int length) {
    // A command of the last host that ends after the new session began
    // answers nobody: the new host never asked.
    if (newSessionPending_) {
        trace(5, "TCustomProtocol::sendToHost - reply of the last session not sent");
        return;
    }
    if (!hostTakesReplies()) return;
    globals.send(bytes, length);
}

bool TCustomProtocol::hostTakesReplies() {
    if (!connection) return true;
    const HostLink::SendQueue queue = connection->sendQueue();
    if (!holdingReplies_) {
        const size_t room = queue.queued < queue.limit ? queue.limit - queue.queued : 0;
        if (room >= std::min(ReplyHeadroom, queue.limit / 2)) return true;
        holdingReplies_ = true;
        heldReplies_ = 0;
        tracef(1, "Replies to the host held back: %zu bytes wait in its send queue", queue.queued);
    } else if (queue.queued <= queue.limit / 2) {
        holdingReplies_ = false;
        tracef(1, "Replies to the host go out again: %llu dropped while its send queue was full",
               static_cast<unsigned long long>(heldReplies_));
        return true;
    }
    ++heldReplies_;
    ++repliesDropped_;
    return false;
}

bool TCustomProtocol::sendBreak() { return globals.sendBreak(); }
