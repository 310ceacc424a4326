// TDIVuze: framing loop, dispatch and parameter readers; see DIVuze.h.
#include "protocol/DIVuze.h"
#include "protocol/DIVuzeReaders.h"

#include <bit>
#include <chrono>
#include <cstring>

#include "core/CmdBuffer.h"
#include "core/Globals.h"
#include "core/HostLink.h"
#include "core/IniKeys.h"
#include "core/Logger.h"
#include "ipc/IPC.h"
#include "keyin/Keyin.h"
#include "keyin/KeyinEvents.h"
#include "macros/Macros.h"
#include "platform/KeyPosting.h"
#include "platform/ProgramConsent.h"
#include "platform/ProtocolConfigDialog.h"
#include "platform/TaskPoster.h"
#include "platform/Texts.h"
#include "screen/EScreen.h"

namespace {
// Lead-in, every cell of the largest page with character and tag escaped
// (four bytes a cell), terminator.
constexpr size_t kReplyCapacity = 2 + 45 * 132 * 4;
}  // namespace

TDIVuze::TDIVuze(const TDIVuzePorts& ports, TGlobals& g, TAuxFiles auxFiles, AsyncSocketFactory* sockets)
    : TZizede(g), ports_(ports) {
    logger.AddLn("Constructing DIVuze protocol object..");
    cmd_ = cmdBuffer.get();
    macros_ = std::make_unique<TMacros>(g);
    if (sockets)
        ipc_ = std::make_unique<TIPC>(*escreen_, g, *sockets,
                                      TIPCPorts{ports.texts, ports.keys, ports.window});
    nullEvents_ = std::make_unique<TNullKeyinEvents>();
    keyin_ = std::make_unique<TKeyin>(g, *escreen_, ports.texts);
    keyin_->beep = [this] { soundBeep(); };
    setKeyinEvents(ipc_.get());  // the link hears of fields and replies
    aux_ = std::make_unique<TAux>(g, std::move(auxFiles), ports.texts);
    // A serial device in keyin mode types as the operator would.
    aux_->typeKey = [this](uint8_t ch) {
        if (ports_.keys) ports_.keys->postCharacter(ch);
    };
    escreen_->setSize(25, 80);
    // The mode defprotocol restores, from the configuration file as it is
    // now (start-up builds the engine before it reads its own copy).
    defaultMode_ = IniFile(g.iniPath).read(inikey::lmrIsDefaultProtocol) ? LMR : ITC;
    extendedKeyin_ = 0;
    setMode(LMR);  // whatever the configuration's default, a session starts in LMR
    reply_.reserve(kReplyCapacity);
}

TDIVuze::~TDIVuze() {
    alive_.reset();  // a replay's posted task does nothing now
    if (pendingStart_ && ports_.consent) ports_.consent->withdraw();
    aux_.reset();
    keyin_.reset();
    macros_.reset();
    ipc_.reset();
}

void TDIVuze::setKeyinEvents(KeyinEvents* events) {
    keyinEvents_ = events ? events : nullEvents_.get();
    keyin_->setEvents(events);
}

bool TDIVuze::keyinActive() const { return keyin_->isActive(); }

void TDIVuze::setAuxServices(PrintService* printService, SerialPort* serialPort) {
    aux_->setPrintService(printService);
    aux_->setSerialPort(serialPort);
}

std::string TDIVuze::protocolID() const { return "VX+"; }

// ---- framing -----------------------------------------------------------------

namespace {

// The bytes below 0x20 that processChar does not write as text: NUL, BEL,
// BS, LF, CR, 0x14 and the extended command's 0x1E (ESC ends a run in ITC
// mode as the lead-in).
constexpr uint32_t kControlBytes = (1u << 0) | (1u << 7) | (1u << 8) | (1u << 10) | (1u << 13) |
                                   (1u << 0x14) | (1u << 0x1E);

// The caret is placed, and the window told what to repaint, once the block
// has been interpreted.
struct UpdatesHeld {
    explicit UpdatesHeld(TEScreen& s) : screen(s) { screen.holdUpdates(); }
    ~UpdatesHeld() { screen.releaseUpdates(); }
    UpdatesHeld(const UpdatesHeld&) = delete;
    UpdatesHeld& operator=(const UpdatesHeld&) = delete;
    TEScreen& screen;
};

}  // namespace

inline bool TDIVuze::endsText(uint8_t b) const {
    return b == leadIn() || (b < 0x20 && ((kControlBytes >> b) & 1u) != 0);
}

inline int32_t TDIVuze::plainTextRun(const uint8_t* bytes, int32_t count) const {
    int32_t n = 1;
    if constexpr (std::endian::native == std::endian::little) {
        // Eight bytes at a time up to the first one below 0x20 or equal to
        // the lead-in: every byte that may end the run is one of those.
        constexpr uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
        const uint64_t leads = ones * leadIn();
        while (count - n >= 8) {
            uint64_t word;
            std::memcpy(&word, bytes + n, 8);
            const uint64_t other = word ^ leads;
            // The lowest flag of each is exact (a borrow only runs upwards).
            const uint64_t flags = (((word - ones * 0x20) & ~word) | ((other - ones) & ~other)) & highs;
            if (flags != 0) {
                n += std::countr_zero(flags) >> 3;
                break;
            }
            n += 8;
        }
    }
    while (n < count && !endsText(bytes[n])) ++n;
    return n;
}

// Most calls meet a command: that is told before any call is made.
inline bool TDIVuze::writePlainText(TCmdBuffer& buffer) {
    return buffer.remaining() > 0 && !endsText(*buffer.curptr()) && writeTextRun(buffer);
}

bool TDIVuze::writeTextRun(TCmdBuffer& buffer) {
    // Cell by cell traces (level 7 on) keep the byte by byte way.
    if (tracing(7)) return false;
    const uint8_t* text = buffer.curptr();
    const int32_t n = plainTextRun(text, buffer.remaining());
    if (macros_->state() == TMacros::DEFINING)
        for (int32_t i = 0; i < n; ++i) macros_->addtomacro(text[i]);
    buffer.skip(n);
    escreen_->writeText(text, n, true);
    return true;
}

int TDIVuze::processBuffer() {
    trace(5, "TDIVuze::processBuffer");
    TCmdBuffer& cmd = *cmdBuffer;
    cmd_ = &cmd;
    UpdatesHeld held(*escreen_);
    uint8_t b = 0;
    while (cmd.remaining() > 0) {
        // A run of plain text, unless an aux write is taking the bytes.
        const bool auxIdle = aux_->currentPort() < 0;
        if ((auxIdle || aux_->keyinMode()) && writePlainText(cmd)) continue;
        cmd.mark();
        cmd.getch(b);
        const int auxState = auxIdle ? TAux::NOT_AUX : aux_->OpInProgress(b);
        if (auxState == TAux::AUX_DONE) {
            // The last byte of an aux write: the write's reply goes out.
            sendAuxReturn();
            continue;
        }
        if (auxState == TAux::AUX_WRITING) continue;  // the byte is the port's
        if (!terminatorMissing(cmd, b) && processChar(b) != INCOMPLETE) {
            // A macro replay goes on from a posted task: the rest waits.
            // A new session began while the command ran: the rest is the
            // last host's.
            if (inputSuspended() || newSessionPending()) break;
            continue;
        }
        cmd.reset();
        const int32_t waiting = cmd.remaining();
        if (waiting > MaxIncompleteCommand) {
            tracef(2, "TDIVuze::processBuffer - incomplete command of %d bytes dropped", waiting);
            cmd.clear();
        }
        break;
    }
    return cmd.remaining();
}

bool TDIVuze::terminatorMissingAfter(TCmdBuffer& cmd, int32_t from) {
    // The commands that end with a 0x14 (graphicstring, and recvpageimage
    // after its page byte) look for it with every block while it has not
    // come; the buffer's search resumes where the last one stopped, so that
    // a long block arriving in pieces is scanned once in all.
    return cmd.find(REPLY_END, from) < 0;
}

inline uint8_t TDIVuze::processChar(uint8_t b) {
    TCmdBuffer& cmd = *cmd_;
    if (b == leadIn()) {
        if (cmd.remaining() <= 0) return INCOMPLETE;
        const uint8_t result = dispatchCommand();
        if (result == DONE && macros_->state() == TMacros::DEFINING) {
            int32_t count = 0;
            const uint8_t* bytes = cmd_->marked(count);
            // The macro commands themselves are never recorded.
            const bool macroCommand = count >= 2 && bytes[1] >= 0x3C && bytes[1] <= 0x3F;
            if (!macroCommand)
                for (int32_t i = 0; i < count; ++i) macros_->addtomacro(bytes[i]);
        }
        return result;
    }
    if (b == EXTENDED) {
        if (cmd.remaining() <= 0) return INCOMPLETE;
        return dispatchExtended();
    }
    if (macros_->state() == TMacros::DEFINING) macros_->addtomacro(b);
    switch (b) {
    case 10: escreen_->lineFeed(); break;
    case 13: escreen_->carriageReturn(); break;
    case 8: escreen_->backSpace(); break;
    case 7: soundBeep(); break;
    case 0x14:
    case 0: break;
    default: escreen_->setchar(globals.translate(b, 1)); break;
    }
    return DONE;
}

// The two most frequent commands after text: their handlers are inline in
// the dispatch below (the other screen commands are in DIVuzeScreenCmds.cpp).
inline uint8_t TDIVuze::colorstring() {
    uint8_t tag, closing;
    std::string_view text;
    if (!readByte(tag) || !readByte(closing) || !readString(text, ColorStringLimit)) return INCOMPLETE;
    trace(5, "TDIVuze::colorstring ");
    escreen_->colorstring(tag, text, closing);
    return DONE;
}

inline uint8_t TDIVuze::colortag() {
    uint8_t tag;
    if (!readByte(tag)) return INCOMPLETE;
    trace(5, "TDIVuze::colortag ");
    escreen_->setcolortag(tag);
    return DONE;
}

inline uint8_t TDIVuze::dispatchCommand() {
    uint8_t code;
    if (!readByte(code)) return INCOMPLETE;
    uint8_t result = DONE;
    switch (code) {
    case 0x20: result = setcurpage(); break;              // setcurpage
    case 0x21: result = setcurspos(); break;              // setcurspos
    case 0x22: result = retncurspos(); break;             // retncurspos
    case 0x23: result = togglecursor(); break;            // togglecursor
    case 0x24: result = pageclear(); break;               // pageclear
    case 0x25: result = clearallpages(); break;           // clearallpages
    case 0x26: result = cleararea(); break;               // cleararea
    case 0x27: result = clearforwardpageunprot(); break;  // clearforwardpageunprot
    case 0x28: result = clearforwardlineunprot(); break;  // clearforwardlineunprot
    case 0x29: result = addline(); break;                 // addline
    case 0x2A: result = delline(); break;                 // delline
    case 0x2B: result = displaybox(); break;              // displaybox
    case 0x2C: result = winopen(); break;                 // winopen
    case 0x2D: result = winclose(); break;                // winclose
    case 0x2E: result = framearea(); break;               // framearea
    case 0x2F: result = scrolldown(); break;              // scrolldown
    case 0x30: result = scrollup(); break;                // scrollup
    case 0x31: result = repeathoriz(); break;             // repeathoriz
    case 0x32: result = repeatvert(); break;              // repeatvert
    case 0x33: result = colorstring(); break;             // colorstring
    case 0x34: result = sethalfintensity(); break;        // sethalfintensity
    case 0x35: result = colortag(); break;                // colortag
    case 0x36: result = readscreenline(); break;          // readscreenline
    case 0x37: result = readscreenpage(); break;          // readscreenpage
    case 0x38: result = uslclear(); break;                // uslclear
    case 0x39: result = uslcurspos(); break;              // uslcurspos
    case 0x3A: result = uslstring(); break;               // uslstring
    case 0x3B: result = uslcolorstring(); break;          // uslcolorstring
    case 0x3C: result = exemacro(); break;                // exemacro
    case 0x3D: result = definemacro(); break;             // definemacro
    case 0x3E: result = definenamedmacro(); break;        // definenamedmacro
    case 0x3F: result = endmacro(); break;                // endmacro
    case 0x40: result = rtnterm(); break;                 // rtnterm
    case 0x41: result = smartkeyin(); break;              // smartkeyin
    case 0x42: result = uslcolortag(); break;             // uslcolortag
    case 0x43: break;                                     // (none)
    case 0x44: result = fkeymask(); break;                // fkeymask
    case 0x45: result = configauxport(); break;           // configauxport
    case 0x46: result = sendauxnames(); break;            // sendauxnames
    case 0x47: result = readauxport(); break;             // readauxport
    case 0x48: result = writeauxport(); break;            // writeauxport
    case 0x49: result = auxkeyin(); break;                // auxkeyin
    case 0x4A: result = resetaux(); break;                // resetaux
    case 0x4B: result = exeprog(); break;                 // exeprog
    case 0x4C: result = keystretch(); break;              // keystretch
    case 0x4D: result = setprotection(); break;           // setprotection
    case 0x4E: result = clearpageunprot(); break;         // clearpageunprot
    case 0x4F: result = sendpageimage(); break;           // sendpageimage
    case 0x50: result = recvpageimage(); break;           // recvpageimage
    case 0x51: result = flushmacros(); break;             // flushmacros
    case 0x52: result = f2ftimerstart(); break;           // f2ftimerstart
    case 0x53: result = f2ftimerstop(); break;            // f2ftimerstop
    case 0x54: result = f2fdumptimes(); break;            // f2fdumptimes
    case 0x55: result = capslockon(); break;              // capslockon
    case 0x56: result = capslockoff(); break;             // capslockoff
    case 0x57: result = setlmrsqlmode(); break;           // setlmrsqlmode
    case 0x58: result = getauxstatus(); break;            // getauxstatus
    case 0x59: result = graphicstring(); break;           // graphicstring
    case 0x5A: break;                                     // (none)
    case 0x5B: result = extendedKeyinCmd(); break;        // extendedKeyin
    case 0x5C: result = returnLocale(); break;            // returnLocale
    case 0x5D: result = nameValue(); break;               // nameValue
    case 0x5E: result = securitytimeout(); break;         // securitytimeout
    case 0x5F: result = setscreensize(); break;           // setscreensize
    default: tracef(5, "TDIVuze::dispatchCommand - unknown command code 0x%2.2X ignored", code); break;
    }
    // The host reads the cursor position from the globals after every
    // command, complete or not.
    escreen_->getCursor(globals.cursorColumn, globals.cursorRow);
    return result;
}

uint8_t TDIVuze::dispatchExtended() {
    uint8_t code;
    if (!readByte(code)) return INCOMPLETE;
    switch (code) {
    case 0: return oldprotocol();  // oldprotocol
    case 1: return newprotocol();  // newprotocol
    case 2: return defprotocol();  // defprotocol
    case 4: return rtnprotocol();  // rtnprotocol
    case 8: return setlocale();    // setlocale
    default: tracef(5, "TDIVuze::dispatchExtended - unknown sub-code %d ignored", code); return DONE;
    }
}

void TDIVuze::processMacroCmds(TCmdBuffer* buffer) {
    std::unique_ptr<TCmdBuffer> macro(buffer);
    trace(5, "TDIVuze::processMacroCmds..");
    // The macro's bytes are dumped at its first replay; later replays say
    // so in a line, so that a short exemacro of a long macro does not
    // write the whole macro to the trace every time (the host sent those
    // bytes once, and they were dumped when they arrived).
    const TMacro* replayed = macros_->current();
    if (!replayed || replayed->executions() <= 1)
        macro->dump();
    else
        tracef(5, "TDIVuze::processMacroCmds - macro of %d bytes, dumped at its first replay",
               macro->length());
    pendingMacro_ = std::move(macro);
    replaying_ = true;
    if (replaySlice(true)) {
        finishReplay();
        return;
    }
    if (pendingStart_) {
        // An exeprog of the macro waits for the operator: the answer goes
        // on with the replay, and the host's bytes wait meanwhile.
        suspendInput();
        return;
    }
    if (!postReplay()) {
        // No window to go on from (a headless replay): the rest at once,
        // up to a question to the operator.
        if (!replaySlice(false) && pendingStart_) {
            suspendInput();
            return;
        }
        finishReplay();
        return;
    }
    // The bytes after the exemacro, and the blocks that arrive, wait.
    suspendInput();
}

bool TDIVuze::replaySlice(bool mayYield) {
    TCmdBuffer& macro = *pendingMacro_;
    TCmdBuffer* parked = cmd_;
    cmd_ = &macro;
    macroBuffer_ = &macro;
    const auto start = std::chrono::steady_clock::now();
    int sinceCheck = 0;
    bool ended = false;
    uint8_t b;
    while (true) {
        // The clock is read every few commands: a repeat writes up to 255
        // cells, so a slice overruns by microseconds at most.
        if (mayYield && ++sinceCheck >= 32) {
            sinceCheck = 0;
            if (std::chrono::steady_clock::now() - start >= replaySlice_) break;
        }
        // A new session began while a command ran: the rest of the replay
        // was the last host's.
        if (newSessionPending()) {
            ended = true;
            break;
        }
        if (writePlainText(macro)) continue;
        macro.mark();
        if (!macro.getch(b)) {
            ended = true;
            break;
        }
        processChar(b);            // an incomplete command at the end is simply left
        if (pendingStart_) break;  // the operator's answer goes on with it
    }
    macroBuffer_ = nullptr;
    cmd_ = parked;
    return ended;
}

bool TDIVuze::postReplay() {
    if (!ports_.tasks) return false;
    std::weak_ptr<int> alive = alive_;
    return ports_.tasks->postTask([this, alive] {
        if (!alive.expired()) continueReplay();
    });
}

void TDIVuze::continueReplay() {
    if (!pendingMacro_) return;
    {
        // What the slice drew is painted once, after it.
        UpdatesHeld held(*escreen_);
        if (!replaySlice(true)) {
            if (pendingStart_ || postReplay()) return;
            // No window to go on from: the rest at once, up to a question.
            if (!replaySlice(false) && pendingStart_) return;
        }
        finishReplay();
    }
    // The host's bytes that waited, then the blocks queued meanwhile.
    resumeInput();
}

void TDIVuze::finishReplay() {
    replaying_ = false;
    macros_->resetMacroState();
    pendingMacro_.reset();
    trace(6, "macro executed");
}

// ---- replies -----------------------------------------------------------------

void TDIVuze::acknowledge(uint8_t code) {
    const uint8_t bytes[2] = {code, REPLY_END};
    reply(bytes, 2);
}

void TDIVuze::sendReplyBuffer() {
    reply_.push_back(REPLY_END);
    replyBytesBuilt_ += reply_.size();
    reply(reply_.data(), static_cast<int>(reply_.size()));
}

void TDIVuze::sendAuxReturn() {
    if (!hostTakesReplies()) return;
    reply_.clear();
    aux_->getAuxReturn(reply_);
    reply_[0] = globals.replyLeadIn;
    replyBytesBuilt_ += reply_.size();
    reply(reply_.data(), static_cast<int>(reply_.size()));
}

void TDIVuze::setMode(uint8_t newMode) {
    mode_ = newMode == ITC ? ITC : LMR;
    leadIn_ = mode_ == LMR ? LMR_LEAD_IN : ITC_LEAD_IN;
    globals.replyLeadIn = leadIn();
}

// ---- engine operations the main window calls ------------------------------------

void TDIVuze::configure() {
    if (ports_.protocolConfig) ports_.protocolConfig->runProtocolConfig();
}

void TDIVuze::setConnection(HostLink* link) {
    connection = link;
    // The IPC link answers getHost with the connection's host name.
    if (link) {
        if (ipc_) ipc_->setHostName(link->hostName());
        trace(5, "in TDIVuze::setConnection - set connection and informed IPC");
    } else {
        if (ipc_) ipc_->setHostName("no connection object");
        trace(5, "in TDIVuze::setConnection - no connection object!! ");
    }
}

void TDIVuze::handleDumbKeyin(uint32_t& key, TShiftState shift) {
    constexpr uint32_t VK_CANCEL = 3, VK_HOME = 36, VK_F11 = 122;
    if (key == VK_CANCEL) {
        // Ctrl+Break: cancels an aux operation in progress (its reply tells
        // the host) or else sends a break to the host. A break that could
        // not go out is not reported as sent.
        if (aux_->abortOp() || sendBreak())
            globals.showInfoMessage("Sent break");
        else if (ports_.texts)
            globals.showErrorMessage(ports_.texts->loadStr(NotConnectedText));
        key = 0;
        return;
    }
    if (keyin_->isActive()) {
        // A key that reached the window while a field is open (posted by
        // an IPC client, or typed while the terminal had the focus) belongs
        // to the field.
        keyin_->keyinEditKeyDown(key, shift.shift, shift.ctrl, shift.alt);
        key = 0;
        return;
    }
    if (shift.alt || shift.ctrl) return;
    if (key == VK_HOME) key = VK_F11;
}

bool TDIVuze::handleKeyPress(uint8_t ch) {
    if (!keyin_->isActive()) return false;
    keyin_->keyinEditKeyPress(ch);
    return true;
}

void TDIVuze::hideCaret() {
    if (!keyin_->isActive()) escreen_->showCaret(false);
}

void TDIVuze::showCaret() {
    if (!keyin_->isActive()) escreen_->showCaret(true);
}

void TDIVuze::resetKeyin() { keyin_->reset(); }

void TDIVuze::clearSessionState() {
    trace(5, "TDIVuze::clearSessionState");
    if (pendingStart_) {
        // The host that asked is gone: its program does not start, the
        // question goes away and the new session's bytes do not wait.
        logger.AddTLn("TDIVuze::exeprog - the session ended before the operator answered; program " +
                      pendingStart_->program + " not started");
        pendingStart_.reset();
        if (ports_.consent) ports_.consent->withdraw();
        if (pendingMacro_) finishReplay();
        dropSuspension();
    }
    keyin_->reset();
    aux_->newSession();
    macros_->abandonDefinition();
}

void TDIVuze::copyScreenToClipboard() {
    trace(7, "copying screen to clipboard");
    escreen_->copyToClipboard();
}

void TDIVuze::resetScreenSize() {
    globals.rows = 25;
    globals.columns = 80;
    escreen_->setSize(25, 80);
}
