// TDIVuze: the VX+ commands that do not draw: smart keyin and its options,
// macros, aux ports, protocol and SQL modes, terminal identification,
// local programs, locale, name/value pairs (recorded by the IPC link) and
// caps lock.
//
// The smart keyin commands go to TKeyin and the aux commands to TAux; what
// the protocol itself decides (field placement) is done here.
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/CmdBuffer.h"
#include "core/Globals.h"
#include "core/HostLink.h"
#include "core/Logger.h"
#include "core/StringTable.h"
#include "core/Text.h"
#include "ipc/IPC.h"
#include "keyin/Keyin.h"
#include "keyin/KeyinEvents.h"
#include "macros/Macros.h"
#include "platform/LanguageLoader.h"
#include "platform/ProgramConsent.h"
#include "platform/Shell.h"
#include "platform/Texts.h"
#include "platform/WindowMessages.h"
#include "protocol/DIVuze.h"
#include "protocol/DIVuzeReaders.h"
#include "protocol/ExeprogPolicy.h"
#include "screen/EScreen.h"

namespace {
// Language text of an exeprog failure, by shell result number.
int exeprogMessage(int result) {
    switch (result) {
    case 0:
    case 8: return 2000;
    case 2: return 2001;
    case 3: return 2002;
    case 11: return 2003;
    case 5: return 2004;
    case 27: return 2005;
    case 28:
    case 29:
    case 30: return 2006;
    case 32: return 2007;
    case 31: return 2008;
    case 26: return 2009;
    default: return 2010;
    }
}
}  // namespace

// ---- smart keyin -----------------------------------------------------------------

uint8_t TDIVuze::smartkeyin() {
    trace(5, "TDIVuze::smartkeyin - starting smart keyin");
    uint8_t rowByte, columnByte, length, maxLength = 0, mask[3], timeout;
    if (!readByte(rowByte) || !readByte(columnByte) || !readByte(length)) return INCOMPLETE;
    if (extendedKeyin_ && !readByte(maxLength)) return INCOMPLETE;
    if (!readByte(mask[0]) || !readByte(mask[1]) || !readByte(mask[2]) || !readByte(timeout))
        return INCOMPLETE;
    std::string_view fieldMask;
    if (!readString(fieldMask, FieldMaskLimit)) return INCOMPLETE;

    int cursorColumn, cursorRow;
    escreen_->getCursor(cursorColumn, cursorRow);
    int column = columnByte == 255 ? cursorColumn : clampColumn(columnByte);
    const int row = rowByte == 255 ? cursorRow : clampRow(rowByte);
    int fieldLength = length;
    // The field is moved left until it ends before the last column; a field
    // too long for that is cut to columns - 1 and starts at column 0.
    if (fieldLength > globals.columns - 1) fieldLength = globals.columns - 1;
    while (column + fieldLength > globals.columns - 1 && column > 0) --column;
    globals.cursorColumn = column;
    globals.cursorRow = row;
    globals.keyinFieldLength = fieldLength;
    keyinEvents_->fireKeyinEvent();
    escreen_->toggleCursor(0);
    // From here the keyin engine owns the keyboard until the field is sent.
    keyin_->setStretch(extendedKeyin_ != 0);
    extendedKeyin_ = 0;
    const uint32_t attributes = (static_cast<uint32_t>(mask[0]) << 16) |
                                (static_cast<uint32_t>(mask[1]) << 8) | mask[2];
    keyin_->smartKeyin(column, row, fieldLength, maxLength, attributes, timeout, fieldMask);
    return DONE;
}

uint8_t TDIVuze::extendedKeyinCmd() {
    trace(5, "TDIVuze::extendedKeyin");
    const uint8_t saved = extendedKeyin_;
    extendedKeyin_ = 1;
    const uint8_t result = smartkeyin();
    if (result == INCOMPLETE) extendedKeyin_ = saved;  // re-read whole later
    return result;
}

uint8_t TDIVuze::fkeymask() {
    trace(5, "TDIVuze::fkeymask");
    uint8_t b[4];
    for (uint8_t& byte : b)
        if (!readByte(byte)) return INCOMPLETE;
    keyin_->fkeymask((static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
                     (static_cast<uint32_t>(b[2]) << 8) | b[3]);
    return DONE;
}

uint8_t TDIVuze::keystretch() {
    trace(5, "TDIVuze::keystretch");
    uint8_t b;
    if (!readByte(b)) return INCOMPLETE;
    keyin_->setKeyStretch(b);
    return DONE;
}

uint8_t TDIVuze::securitytimeout() {
    trace(5, "TDIVuze::securitytimeout");
    uint8_t b;
    if (!readByte(b)) return INCOMPLETE;
    keyin_->setSecurity(b);
    return DONE;
}

uint8_t TDIVuze::f2ftimerstart() {
    trace(5, "TDIVuze::f2ftimerstart");
    uint8_t b;
    if (!readByte(b)) return INCOMPLETE;
    if (b != 0) keyin_->f2ftimerstart();
    return DONE;
}

uint8_t TDIVuze::f2ftimerstop() {
    trace(5, "TDIVuze::f2ftimerstop");
    keyin_->f2ftimerstop();
    return DONE;
}

uint8_t TDIVuze::f2fdumptimes() {
    trace(5, "TDIVuze::f2fdumptimes");
    uint8_t bytes[26];
    bytes[0] = 0xF0;
    keyin_->f2fdumptimes(bytes + 1);
    bytes[25] = REPLY_END;
    reply(bytes, 26);
    return DONE;
}

// ---- macros ----------------------------------------------------------------------

uint8_t TDIVuze::exemacro() {
    TCmdBuffer* buffer = nullptr;
    if (sqlMode_ != 0) {
        uint8_t number;
        if (!readByte(number)) return INCOMPLETE;
        tracef(5, "TDIVuze::exemacro - executing macro #%d", number);
        // A macro never starts another while it replays.
        if (!replaying_) buffer = macros_->executeMacro(static_cast<int>(number));
    } else {
        std::string_view name;
        if (!readString(name, MacroNameLimit)) return INCOMPLETE;
        if (tracing(5)) trace(5, "TDIVuze::exemacro - executing macro " + std::string(name));
        if (!replaying_) buffer = macros_->executeMacro(std::string(name));
    }
    if (!buffer) {
        if (sqlMode_ == 0) acknowledge(0xF1);
        return MACRO_NOT_FOUND;
    }
    if (sqlMode_ == 0) acknowledge(0xF0);
    if (buffer->length() > 0) {
        // Traces "macro executed" when the replay has ended (it may go on
        // from a posted task).
        processMacroCmds(buffer);
    } else {
        trace(6, "macro returned zero length");
        macros_->resetMacroState();
        delete buffer;
    }
    return DONE;
}

uint8_t TDIVuze::definemacro() {
    trace(5, "TDIVuze::definemacro - defining macro");
    macros_->defineMacro();
    return DONE;
}

uint8_t TDIVuze::definenamedmacro() {
    std::string_view name;
    // Read uncut: a name over the limit is refused, not shortened.
    if (!readString(name, std::string_view::npos)) return INCOMPLETE;
    if (name.size() > NamedMacroLimit) {
        if (tracing(2)) trace(2, "TDIVuze::definenamedmacro - name Too long " + std::string(name));
        return DONE;
    }
    if (tracing(5)) trace(5, "TDIVuze::definenamedmacro - defining macro " + std::string(name));
    macros_->defineMacro(std::string(name));
    return DONE;
}

uint8_t TDIVuze::endmacro() {
    trace(5, "TDIVuze::endmacro");
    macros_->endMacro();
    return DONE;
}

uint8_t TDIVuze::flushmacros() {
    trace(5, "TDIVuze::flushmacros");
    macros_->flushMacros();
    return DONE;
}

// ---- aux ports -------------------------------------------------------------------

uint8_t TDIVuze::configauxport() {
    trace(5, "TDIVuze::configauxport");
    uint8_t port, setting1, setting2, flag, n;
    if (!readByte(port) || !readByte(setting1) || !readByte(setting2) || !readByte(flag) || !readByte(n))
        return INCOMPLETE;
    if (n == 0 || port > MaxAuxPort) {
        // The name bytes, if any, are not read: they follow as stream bytes.
        acknowledge(0xF1);
        return DONE;
    }
    uint8_t name[AuxNameLimit];
    int kept = 0;
    if (n != 255) {
        // Every announced name byte is consumed; the first AuxNameLimit of
        // them are kept.
        uint8_t b;
        for (int i = 0; i < n; ++i) {
            if (!readByte(b)) return INCOMPLETE;
            if (kept < AuxNameLimit) name[kept++] = b;
        }
    }
    // Port 16 passes the check above and is refused by the aux engine.
    const uint8_t status = aux_->config(port, setting1, setting2, flag != 0 ? 1 : 0, n == 255 ? 255 : kept,
                                        name);
    acknowledge(status);
    return DONE;
}

uint8_t TDIVuze::sendauxnames() {
    trace(5, "TDIVuze::sendauxnames - sending aux port names to host");
    if (!hostTakesReplies()) return DONE;  // the host reads nothing: nothing built
    reply_.clear();
    reply_.push_back(globals.replyLeadIn);
    aux_->getAuxNames(reply_);
    sendReplyBuffer();
    return DONE;
}

uint8_t TDIVuze::readauxport() {
    uint8_t port, high, low;
    if (!readByte(port) || !readByte(high) || !readByte(low)) return INCOMPLETE;
    trace(5, "TDIVuze::readauxport");
    // The reply comes from the aux engine once the device has sent the bytes.
    aux_->readAux(port, (high << 8) | low);
    return DONE;
}

uint8_t TDIVuze::writeauxport() {
    uint8_t port, high, low;
    if (!readByte(port) || !readByte(high) || !readByte(low)) return INCOMPLETE;
    trace(5, "TDIVuze::writeauxport");
    // The data bytes that follow belong to the port, not to the screen.
    const int length = (high << 8) | low;
    aux_->writeAux(port, length);
    if (length == 0) sendAuxReturn();
    return DONE;
}

uint8_t TDIVuze::auxkeyin() {
    uint8_t port;
    if (!readByte(port)) return INCOMPLETE;
    trace(5, "TDIVuze::auxkeyin");
    aux_->keyorAuxin(port);
    return DONE;
}

uint8_t TDIVuze::resetaux() {
    uint8_t port;
    if (!readByte(port)) return INCOMPLETE;
    trace(5, "TDIVuze::resetaux");
    aux_->reset(port);
    return DONE;
}

uint8_t TDIVuze::getauxstatus() {
    uint8_t unused;
    if (!readByte(unused)) return INCOMPLETE;
    trace(5, "TDIVuze::getauxstatus");
    const uint8_t bytes[3] = {globals.replyLeadIn, '1', REPLY_END};
    reply(bytes, 3);
    return DONE;
}

// ---- modes, identification and environment ------------------------------------------

uint8_t TDIVuze::rtnterm() {
    trace(5, "TDIVuze::rtnterm");
    if (sqlMode_ != 0) {
        const uint8_t bytes[12] = {
            globals.replyLeadIn, 0x06, 0x00, '6', '.', '1', '0', 0xFF, 0xFF, 0xFF, 0xFF, REPLY_END};
        reply(bytes, 12);
        globals.setPanel6("SQLver 2.5");
    } else {
        const uint8_t bytes[8] = {globals.replyLeadIn, 0x06, 0x00, '6', '.', '1', '0', REPLY_END};
        reply(bytes, 8);
        globals.setPanel6("SQLver 2.0");
    }
    return DONE;
}

uint8_t TDIVuze::setlmrsqlmode() {
    uint8_t newMode;
    if (!readByte(newMode)) return INCOMPLETE;
    trace(5, "TDIVuze::setlmrsqlmode");
    const uint8_t normalised = newMode != 0 ? 1 : 0;
    if (normalised != sqlMode_) {
        // Macros are addressed by name in one mode and by number in the other.
        sqlMode_ = normalised;
        macros_->flushMacros();
        macros_->setAddressedByNumber(sqlMode_ != 0);
    }
    globals.setPanel6(sqlMode_ ? "SQLver 2.5" : "SQLver 2.0");
    tracef(6, "lmr sql mode set %d", sqlMode_);
    return DONE;
}

uint8_t TDIVuze::exeprog() {
    std::string_view line;
    if (!readString(line, std::string_view::npos)) return INCOMPLETE;
    const size_t space = line.find(' ');
    std::string program(line.substr(0, std::min(space, line.size())));
    std::string arguments(space == std::string_view::npos ? std::string_view() : line.substr(space + 1));
    if (program.size() > ProgramLimit) program.resize(ProgramLimit);
    if (arguments.size() > ProgramLimit) arguments.resize(ProgramLimit);

    uint8_t answer = 0xF0;
    if (!program.empty()) {
        // A program never starts without the operator's consent: given
        // once in the list or by the policy, or now, to a question.
        TExeprogPolicy::Reason reason = TExeprogPolicy::Reason::Policy;
        switch (TExeprogPolicy(globals.iniPath).decide(program, arguments, &reason)) {
        case TExeprogPolicy::Decision::Start:
            answer = startProgram(program, arguments,
                                  reason == TExeprogPolicy::Reason::List ? "listed" : "policy allow");
            break;
        case TExeprogPolicy::Decision::Refuse: refuseProgram(program, arguments, "policy deny"); break;
        case TExeprogPolicy::Decision::Ask:
            // The reply goes out with the answer; the host's later bytes
            // wait for it.
            if (askOperator(program, arguments)) return DONE;
            refuseProgram(program, arguments, "nobody to ask");
            break;
        }
    }
    acknowledge(answer);
    return DONE;
}

std::string TDIVuze::exeprogHost() const {
    std::string host = connection ? connection->hostName() : std::string();
    return host.empty() ? "(no host name)" : host;
}

uint8_t TDIVuze::startProgram(const std::string& program, const std::string& arguments, const char* how) {
    if (tracing(5)) trace(5, "TDIVuze::exeprog-executing program " + program + " " + arguments);
    if (tracing(2))
        trace(2, "TDIVuze::exeprog - host " + exeprogHost() + " starts program " + program +
                     " with arguments \"" + arguments + "\" (" + how + ")");
    // The program is started directly with its argument text: nothing
    // of the host's string reaches a command interpreter.
    const int result = shell_ ? shell_->open(program, arguments) : Shell::OutOfMemory;
    if (result > 32) return 0xF0;
    std::string text = ports_.texts ? ports_.texts->loadStr(exeprogMessage(result)) : "not found";
    text += program;
    trace(4, text);
    globals.showErrorMessage(text);
    return result == Shell::BadFormat ? 0xF3 : 0xF0;
}

void TDIVuze::refuseProgram(const std::string& program, const std::string& arguments, const char* why) {
    // Written whatever the trace level: the operator or an administrator
    // finds every refused request in the log.
    logger.AddTLn("TDIVuze::exeprog - refused (" + std::string(why) + "): host " + exeprogHost() +
                  " asked to start program " + program + " with arguments \"" + arguments + "\"");
    std::string text = ports_.texts ? ports_.texts->loadStr(exeprogMessage(Shell::AccessDenied))
                                    : "not found";
    globals.showErrorMessage(text + program);
}

bool TDIVuze::askOperator(const std::string& program, const std::string& arguments) {
    if (!ports_.consent) return false;
    std::weak_ptr<int> alive = alive_;
    pendingStart_ = std::make_unique<PendingStart>(PendingStart{program, arguments});
    const ProgramConsent::Question question{exeprogHost(), program, arguments};
    if (!ports_.consent->ask(question, [this, alive](ProgramConsent::Answer a) {
            if (!alive.expired()) programAnswered(static_cast<int>(a));
        })) {
        pendingStart_.reset();
        return false;
    }
    if (tracing(2))
        trace(2, "TDIVuze::exeprog - asking the operator: host " + question.host +
                     " wants to start program " + program + " with arguments \"" + arguments + "\"");
    suspendInput();
    return true;
}

void TDIVuze::programAnswered(int answer) {
    const std::unique_ptr<PendingStart> request = std::move(pendingStart_);
    if (!request) return;
    uint8_t code = 0xF0;
    switch (static_cast<ProgramConsent::Answer>(answer)) {
    case ProgramConsent::Answer::AlwaysAllow:
        if (!TExeprogPolicy(globals.iniPath).remember(request->program, request->arguments))
            logger.AddTLn("TDIVuze::exeprog - program " + request->program +
                          " could not be added to the list in Korvid.ini");
        code = startProgram(request->program, request->arguments, "always allowed by the operator");
        break;
    case ProgramConsent::Answer::AllowOnce:
        code = startProgram(request->program, request->arguments, "allowed once by the operator");
        break;
    case ProgramConsent::Answer::Deny:
        refuseProgram(request->program, request->arguments, "the operator said no");
        break;
    }
    acknowledge(code);
    // What waited: the rest of a macro replay, then the host's bytes.
    if (pendingMacro_)
        continueReplay();
    else
        resumeInput();
}

std::string TDIVuze::currentLocale() const {
    return ports_.language ? ports_.language->currentLocale() : std::string("EN_US");
}

uint8_t TDIVuze::returnLocale() {
    trace(5, "TDIVuze::returnLocale");
    char text[64];
    const int n = std::snprintf(text, sizeof text, "%s %d", currentLocale().c_str(), globals.oemCodePage);
    reply_.clear();
    reply_.push_back(ITC_LEAD_IN);  // ESC in both modes
    if (n > 0)
        reply_.insert(reply_.end(), text, text + std::min<size_t>(static_cast<size_t>(n), sizeof text - 1));
    sendReplyBuffer();
    return DONE;
}

uint8_t TDIVuze::nameValue() {
    std::string_view text;
    if (!readString(text, NameValueLimit)) return INCOMPLETE;
    trace(5, "TDIVuze::nameValue");
    if (ipc_) ipc_->recordNameValue(text);
    return DONE;
}

uint8_t TDIVuze::capslockon() {
    trace(5, "TDIVuze::capslockon");
    if (globals.capsLockOn || globals.lmrIsDefaultProtocol)
        if (ports_.messages) ports_.messages->postMessage(WindowMessages::WM_CAPSON);
    globals.setCapsIndicator(globals.keyboardCapsLock);
    return DONE;
}

uint8_t TDIVuze::capslockoff() {
    trace(5, "TDIVuze::capslockoff");
    if (ports_.messages) ports_.messages->postMessage(WindowMessages::WM_CAPSOFF);
    return DONE;
}

// ---- extended commands -------------------------------------------------------------

uint8_t TDIVuze::oldprotocol() {
    setMode(LMR);
    trace(3, "TDIVuze::oldprotocol-protocol set to LMR");
    return DONE;
}

uint8_t TDIVuze::newprotocol() {
    setMode(ITC);
    trace(3, "TDIVuze::newprotocol-protocol set to ITC");
    return DONE;
}

uint8_t TDIVuze::defprotocol() {
    setMode(defaultMode_);
    trace(3, "TDIVuze::defprotocol-protocol set to default");
    return DONE;
}

uint8_t TDIVuze::rtnprotocol() {
    trace(3, "TDIVuze::rtnprotocol");
    const uint8_t bytes[3] = {EXTENDED, static_cast<uint8_t>(mode_ == ITC ? 1 : 0), REPLY_END};
    reply(bytes, 3);
    return DONE;
}

uint8_t TDIVuze::setlocale() {
    std::string_view name;
    if (!readString(name, LocaleLimit)) return INCOMPLETE;
    if (tracing(3)) trace(3, "TDIVuze::setlocale called with " + std::string(name));
    if (!isPlainLocaleName(name)) {
        // The name would become part of a file path: only plain names are
        // taken, so no host can load texts from outside the program's folders.
        if (tracing(2)) trace(2, "TDIVuze::setlocale - locale name refused: " + std::string(name));
        return DONE;
    }
    if (sameTextIgnoringCase(name, currentLocale())) return DONE;
    if (name.size() == 1) {
        if (name == "C" && ports_.language) ports_.language->useDefaultLocale();
        return DONE;
    }
    if (ports_.language && ports_.language->reloadLanguage(upperCase(name))) {
        if (ipc_) ipc_->refreshTexts();
        return DONE;
    }
    // The texts in use stay those of the previous locale, and so does the
    // locale the host is told about.
    logger.AddLn("Opening the resource file failed on startup.");
    trace(6, "Setlocale cmd 0x08 failed.");
    return DONE;
}
