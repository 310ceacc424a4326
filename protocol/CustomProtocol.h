// TCustomProtocol: the base of the host protocol engines. It owns the
// command buffer into which the host's blocks are collected, lets the
// concrete engine interpret it, writes every reply (and a break) to the host
// through the globals, and answers the auto-login script while the session
// starts. Knows the connection only as HostLink, which may be absent
// (headless replay, tests); asks nothing of the main window itself.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Logger.h"

class HostLink;
class TAux;
class TCmdBuffer;
class TCustomScreen;
class TEScreen;
class TMacros;
class TGlobals;
class WindowSurface;
struct TPaintMessage;

// Modifier keys held with a key press.
struct TShiftState {
    bool shift = false;
    bool alt = false;
    bool ctrl = false;
};

class TCustomProtocol {
public:
    // Handler results of the command interpreters.
    static constexpr uint8_t DONE = 0;
    static constexpr uint8_t MACRO_NOT_FOUND = 0xFD;
    static constexpr uint8_t INCOMPLETE = 0xFF;

    explicit TCustomProtocol(TGlobals& globals);
    virtual ~TCustomProtocol();
    TCustomProtocol(const TCustomProtocol&) = delete;
    TCustomProtocol& operator=(const TCustomProtocol&) = delete;

    // A block received from the host (the connection's received()); the
    // engine takes ownership of it. A block that arrives while the engine is
    // still interpreting an earlier one (a modal window's message loop
    // delivers socket events) is queued and interpreted after it, in order.
    void dataAvailable(TCmdBuffer* block);
    void dataAvailable(std::unique_ptr<TCmdBuffer> block) { dataAvailable(block.release()); }
    // The same for bytes that are not in a buffer of their own.
    void dataAvailable(const uint8_t* bytes, int count);

    // ---- operations the main window calls --------------------------------
    // Interprets the unread bytes; returns how many are left unread.
    virtual int processBuffer();
    // Paints the screen the window shows.
    void paint(const TPaintMessage& message);
    virtual std::string protocolID() const;
    virtual void configure();
    virtual void setConnection(HostLink* connection);
    // A key press that no input field took; may change or consume (0) key.
    virtual void handleDumbKeyin(uint32_t& key, TShiftState shift);
    // A typed character: true when the engine took it (a smart keyin field
    // is open), false when it goes to the host as usual.
    virtual bool handleKeyPress(uint8_t ch);
    virtual void hideCaret();
    virtual void showCaret();
    virtual void resetKeyin();
    virtual void copyScreenToClipboard();
    virtual void resetScreenSize();
    // Starts the auto-login script (the -x switch): "prompt|answer" pairs;
    // each answer is sent, with a carriage return, when the host's last
    // received line shows its prompt, and the script ends after the last
    // one. An empty script starts nothing.
    void startAutoLogin(const std::string& script) { autoLoginScript_ = script; }
    // What is left of the script; empty once it has ended.
    const std::string& autoLoginScript() const { return autoLoginScript_; }
    // A new host session begins (every connect, the automatic reconnect
    // included): nothing the last host left half done carries over. The
    // bytes of a command whose rest never came and the blocks still
    // waiting are dropped, and the engine ends what the last host had
    // under way (clearSessionState). Called while a command runs (a modal
    // dialog's message loop delivers the reconnect), it takes effect when
    // that command returns: the command's reply is not sent, and the last
    // host's bytes after it are not interpreted.
    void newSession();

    // Binds the window the engine's screen paints into (may be null).
    void setOwnerWindow(WindowSurface* window);
    // The screen the window shows. An engine with a screen model of its own
    // returns that; the base engine makes a plain screen when first asked.
    virtual TCustomScreen& displayScreen();

    // ---- parts some engines have; null where the engine has none --------
    // The VX+ screen model (the window's selection reads words and text
    // from it).
    virtual TEScreen* vxScreen() { return nullptr; }
    // The host-defined macros and the aux ports (the protocol
    // configuration dialog edits them).
    virtual TMacros* macroTable() { return nullptr; }
    virtual TAux* auxPorts() { return nullptr; }

    // Every reply of every engine leaves through here; while the host's
    // send queue is full (hostTakesReplies) the reply is dropped.
    void sendToHost(const uint8_t* bytes, int length);

    // A host that asks for replies and does not read them: once its send
    // queue has less room than ReplyHeadroom (or half its limit, when that
    // is smaller), replies are neither built nor sent, only counted, until
    // the host has taken the queue down to half its limit. The trace tells
    // when such a stretch begins and, when it ends, how many replies it
    // dropped. An engine asks before it builds a reply: false means the
    // reply is dropped (and counted) now.
    static constexpr size_t ReplyHeadroom = 64u << 10;
    bool hostTakesReplies();
    // Replies dropped so far because the host did not read (every stretch).
    uint64_t repliesDropped() const { return repliesDropped_; }
    bool sendBreak();

    // The system's default beep (BEL). Nothing happens when unset.
    std::function<void()> beep;

    TCmdBuffer& commandBuffer() { return *cmdBuffer; }
    HostLink* connectionLink() const { return connection; }

    // Unread bytes of the compacted buffer kept while a command waits for
    // its remaining bytes: the consumed part before it is dropped once it
    // is this large, so a stream cut mid-command block after block does not
    // grow the buffer.
    static constexpr int32_t CompactThreshold = 32767;
    // The most host data queued while the engine is busy; a block that
    // would go past it is dropped and logged.
    static constexpr size_t MaxQueuedBytes = 16u << 20;
    // The header of each received block's dump in the trace, before the
    // count: "Received block of N bytes", then the block's bytes.
    static constexpr const char* ReceivedBlockHeader = "Received block of ";

protected:
    // While an engine's work is suspended (a long macro replay that goes on
    // from posted tasks), blocks that arrive are queued and the command
    // buffer is left as it stands, its unread bytes included; resumeInput
    // interprets them and then the queue, in order.
    void suspendInput() { suspended_ = true; }
    void resumeInput();
    bool inputSuspended() const { return suspended_; }
    // The suspended work was dropped with its session (called from
    // clearSessionState): input goes on as it arrives, without resumeInput.
    void dropSuspension() { suspended_ = false; }
    // A new session was asked for while a command ran: the interpreter
    // stops after that command.
    bool newSessionPending() const { return newSessionPending_; }
    // What an engine keeps of the host's session besides the command
    // buffer; newSession clears it. Never called while a command runs.
    virtual void clearSessionState();
    // True while the engine runs commands from outside the interpreter's
    // loop (a macro replay going on from a posted task).
    virtual bool runningCommands() const { return false; }

    // Traces text at a level. The level is checked inline, so that a
    // level that is off costs no call and formats nothing.
    bool tracing(int level) const { return logger.wants(level); }
    void trace(int level, std::string_view text) const {
        if (logger.wants(level)) logger.TraceTLn(level, text);
    }
    template <typename... Args>
    void tracef(int level, const char* format, Args... args) const {
        if (logger.wants(level)) logger.TraceTLnF(level, format, args...);
    }
    void soundBeep() const {
        if (beep) beep();
    }

    TGlobals& globals;
    TLogger& logger;
    std::unique_ptr<TCmdBuffer> cmdBuffer;
    HostLink* connection = nullptr;

private:
    std::unique_ptr<TCustomScreen> plainScreen_;  // the base engine's own, made when first asked
    std::string autoLoginScript_;

    void autoLogin();
    void dumpReceived(const uint8_t* bytes, int32_t count);
    void compact();
    // Appends a received block (block, or else bytes) to the command
    // buffer and dumps it.
    bool append(const TCmdBuffer* block, const uint8_t* bytes, int32_t count);
    // Interprets the command buffer, then every block queued meanwhile.
    void interpret();
    // Queues block, or else a copy of the bytes.
    void queue(std::unique_ptr<TCmdBuffer> block, const uint8_t* bytes, int32_t count);
    void startNewSession();
    bool interpreting_ = false;
    bool suspended_ = false;
    bool newSessionPending_ = false;
    std::deque<std::unique_ptr<TCmdBuffer>> queued_;
    size_t queuedBytes_ = 0;
    bool holdingReplies_ = false;  // the host's send queue is full
    uint64_t heldReplies_ = 0;     // dropped in this stretch
    uint64_t repliesDropped_ = 0;
};
