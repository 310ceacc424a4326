// TGlobals: shared engine state, host sending with its log lines, the status
// bar through the window's StatusDisplay, and the key name table. Knows the
// connection only as a HostLink and the window only as StatusDisplay and Texts.
#include "core/Globals.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "core/HostLink.h"
#include "core/Text.h"
#include "platform/CodePage.h"
#include "platform/StatusDisplay.h"
#include "platform/Texts.h"

namespace {
constexpr int kFromTableText = 12001;
constexpr int kToTableText = 12002;
}  // namespace

TGlobals::TGlobals(StatusDisplay* status, Texts* texts)
    : status_(status), logger_(std::make_unique<TLogger>()) {
    logger_->traceOn(false);
    if (texts) {
        std::string from = texts->loadStr(kFromTableText);
        std::string to = texts->loadStr(kToTableText);
        // A text missing from the language file reads "not found": that is
        // no table at all, not a table of those letters.
        if (from == "not found") from.clear();
        if (to == "not found") to.clear();
        loadTranslationTables(from, to);
    }
}

TGlobals::~TGlobals() = default;

void TGlobals::setPanel(int panel, const std::string& text) {
    if (status_) status_->setPanelText(panel, text);
}

void TGlobals::setCapsIndicator(bool on) { setPanel(2, on ? "CAPS" : ""); }

void TGlobals::setNumIndicator(bool on) { setPanel(3, on ? "NUM" : ""); }

void TGlobals::showCursorPosition(int column, int row) {
    // Called for every cursor move the host makes: nothing is formatted
    // when there is no window to show it.
    if (!status_) return;
    char text[32];
    char* end = std::to_chars(text, text + 12, row).ptr;
    *end++ = ',';
    end = std::to_chars(end, text + sizeof text, column).ptr;
    status_->setPanelText(1, std::string(text, end));
}

void TGlobals::showInfoMessage(const std::string& text) {
    if (status_) status_->showMessage(text, false);
}

void TGlobals::showErrorMessage(const std::string& text) {
    if (status_) status_->showMessage(text, true);
}

void TGlobals::setModeIndicator(const std::string& text) { setPanel(4, text); }
void TGlobals::setPanel5(const std::string& text) { setPanel(5, text); }
void TGlobals::setPanel6(const std::string& text) { setPanel(6, text); }
void TGlobals::setInsertIndicator(bool on) { setPanel(7, on ? "INS" : ""); }

void TGlobals::send(const uint8_t* bytes, int count) {
    // A connection that exists but is not connected cannot take the bytes
    // either: both are logged as sending without a connection.
    if (!connection || !connection->isConnected()) {
        logger_->AddLn("\r\nprotocol attempted to send without connection");
        return;
    }
    if (connection->sendData(bytes, count) >= 0) {
        char line[48];
        int n = std::snprintf(line, sizeof line, "\r\nSent %d bytes", count);
        logger_->AddLn(std::string_view(line, static_cast<size_t>(n)));
        logger_->Data(bytes, count);
    } else {
        logger_->AddLn("\r\nError in send " + connection->lastErrorText());
    }
}

bool TGlobals::sendBreak() {
    if (!connection || !connection->isConnected()) {
        logger_->AddLn("\r\nprotocol attempted to send break without connection");
        return false;
    }
    int sent = connection->sendBreak(replyLeadIn != 252);
    if (sent >= 0) {
        logger_->AddLn("\r\nSent break of " + std::to_string(sent) + " bytes");
        return true;
    }
    logger_->AddLn("\r\nError in sending break " + connection->lastErrorText());
    return false;
}

bool TGlobals::sameAnsiText(const std::string& a, const std::string& b) const {
    if (a.size() != b.size()) return false;
    if (!codePage) return sameTextIgnoringCase(a, b);
    const int ansi = codePage->ansiCodePage();
    return codePage->upperCase(ansi, a) == codePage->upperCase(ansi, b);
}

uint8_t TGlobals::translate(uint8_t ch, int direction) const {
    if (fromTable[0] == 0) return ch;
    const auto& search = direction == 0 ? fromTable : toTable;
    const auto& result = direction == 0 ? toTable : fromTable;
    for (size_t i = 0; i < search.size() && search[i] != 0; ++i) {
        if (search[i] == ch) {
            // Tables of unequal length: a position the other table does not
            // reach has no replacement, so the character stays as it is.
            for (size_t j = 0; j <= i; ++j)
                if (result[j] == 0) return ch;
            return result[i];
        }
    }
    return ch;
}

void TGlobals::loadTranslationTables(const std::string& from, const std::string& to) {
    fromTable.fill(0);
    toTable.fill(0);
    if (from.empty()) return;
    std::memcpy(fromTable.data(), from.data(), std::min(from.size(), fromTable.size() - 1));
    std::memcpy(toTable.data(), to.data(), std::min(to.size(), toTable.size() - 1));
}

const TKeyName keyNames[34] = {
    {"CR", 0, 0, 0x0D},        {"F1", 0, 0, 0x70},       {"F2", 0, 0, 0x71},        {"F3", 0, 0, 0x72},
    {"F4", 0, 0, 0x73},        {"F5", 0, 0, 0x74},       {"F6", 0, 0, 0x75},        {"F7", 0, 0, 0x76},
    {"F8", 0, 0, 0x77},        {"F9", 0, 0, 0x78},       {"F10", 0, 0, 0x79},       {"F11", 0, 0, 0x7A},
    {"F12", 0, 0, 0x7B},       {"SF1", 0x8000, 0, 0x70}, {"SF2", 0x8000, 0, 0x71},  {"SF3", 0x8000, 0, 0x72},
    {"SF4", 0x8000, 0, 0x73},  {"SF5", 0x8000, 0, 0x74}, {"SF6", 0x8000, 0, 0x75},  {"SF7", 0x8000, 0, 0x76},
    {"SF8", 0x8000, 0, 0x77},  {"SF9", 0x8000, 0, 0x78}, {"SF10", 0x8000, 0, 0x79}, {"SF11", 0x8000, 0, 0x7A},
    {"SF12", 0x8000, 0, 0x7B}, {"P", 0, 0x8000, 0x50},   {"HOME", 0, 0, 0x24},      {"END", 0, 0, 0x23},
    {"RA", 0, 0, 0x27},        {"LA", 0, 0, 0x25},       {"UA", 0, 0, 0x26},        {"DA", 0, 0, 0x28},
    {"PU", 0, 0, 0x21},        {"PD", 0, 0, 0x22},
};

const TKeyName* findKeyName(const std::string& name) {
    for (const auto& entry : keyNames)
        if (name == entry.name) return &entry;
    return nullptr;
}
