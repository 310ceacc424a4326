// TIPC: see IPC.h.
#include "ipc/IPC.h"

#include <algorithm>
#include <cstring>

#include "core/Globals.h"
#include "core/IniKeys.h"
#include "core/Logger.h"
#include "platform/AsyncSocket.h"
#include "platform/KeyPosting.h"
#include "platform/PeerIdentity.h"
#include "platform/Texts.h"
#include "platform/Timer.h"
#include "platform/WindowControl.h"
#include "screen/EScreen.h"

namespace {

constexpr int kWaitingText = 2012;     // "IPC waiting for a client on port " + port
constexpr int kConnectedText = 10010;  // "IPC " + text + peer address
constexpr int kLoopbackText = 2013;    // text + the configured address
constexpr int kHighestPort = 65535;

// What a Winsock error number means, for the log.
const char* errorText(int error) {
    switch (error) {
    case 0: return "No error";
    case WsaError::Interrupted: return "Interrupted function call";
    case WsaError::AccessDenied: return "Permission denied";
    case WsaError::InvalidArgument: return "Invalid argument";
    case WsaError::WouldBlock: return "Resource temporarily unavailable";
    case WsaError::InProgress: return "Operation now in progress";
    case WsaError::MessageTooLong: return "Message too long";
    case WsaError::NotSupported: return "Operation not supported";
    case WsaError::AddressInUse: return "Address already in use";
    case WsaError::AddressNotAvailable: return "Cannot assign requested address";
    case WsaError::NetworkDown: return "Network is down";
    case WsaError::NetworkUnreachable: return "Network is unreachable";
    case WsaError::ConnectionAborted: return "Software caused connection abort";
    case WsaError::ConnectionReset: return "Connection reset by peer";
    case WsaError::NoBuffers: return "No buffer space available";
    case WsaError::NotConnected: return "Socket is not connected";
    case WsaError::TimedOut: return "Connection timed out";
    case WsaError::ConnectionRefused: return "Connection refused";
    case WsaError::HostUnreachable: return "No route to host";
    case WsaError::HostNotFound: return "Host not found";
    case WsaError::TryAgain: return "Nonauthoritative host not found";
    case WsaError::NoRecovery: return "This is a nonrecoverable error";
    default: return "Unknown error";
    }
}

std::string numbered(int error) { return std::to_string(error) + " = " + errorText(error); }

// Copies text into a field of size TextSize: at most MaxText bytes, cut at
// a NUL, the rest of the field left zero.
void putText(uint8_t* field, std::string_view text) {
    const std::size_t count = std::min(
        {text.find('\0'), static_cast<std::size_t>(TIPC::MaxText), text.size()});
    // An empty view may have no data at all: memcpy must not see its null.
    if (count > 0) std::memcpy(field, text.data(), count);
}

// The text of a text field: up to the NUL or the end of the field.
std::string fieldText(const uint8_t* field, int size) {
    const uint8_t* end = std::find(field, field + size, uint8_t{0});
    return std::string(reinterpret_cast<const char*>(field), static_cast<std::size_t>(end - field));
}

// A taken port: try the next one. Any other failure will not go away by
// trying further ports.
bool portTaken(int error) { return error == WsaError::AddressInUse || error == WsaError::AccessDenied; }

// The line-drawing codes of count cells from (row, column) on, running on
// into the next rows up to the end of the page, as the screen's copyText
// copies characters; a page outside the screen's is the displayed page.
int copyGraphics(const TEScreen& screen, int page, int column, int row, int count, uint8_t* buffer) {
    const int rows = screen.getRows(), columns = screen.getColumns();
    if (page < 0 || page >= screen.getPages()) page = screen.getDisplayedPage();
    if (count <= 0 || row < 0 || row >= rows || column < 0 || column >= columns) return 0;
    const int first = row * columns + column;
    const int n = std::min(count, rows * columns - first);
    for (int i = 0; i < n; ++i)
        buffer[i] = screen.graphicAt(page, (first + i) / columns, (first + i) % columns);
    return n;
}

}  // namespace

TIPC::Reply TIPC::makeReply(ReplyType type, std::string_view text) {
    Reply reply{};
    reply[0] = 1;
    reply[1] = type;
    putText(reply.data() + ReplyText, text);
    return reply;
}

TIPC::Event TIPC::makeEvent(EventType type, std::string_view name, std::string_view value) {
    Event event{};
    event[0] = 0;
    event[1] = type;
    putText(event.data() + EventName, name);
    putText(event.data() + EventValue, value);
    return event;
}

TIPC::TIPC(TEScreen& screen, TGlobals& globals, AsyncSocketFactory& sockets, TIPCPorts ports)
    : screen_(screen), globals_(globals), ports_(ports), peers_(&systemPeerIdentity()) {
    port_ = DefaultBasePort;
    globals_.ipcFlag = false;
    const bool haveIni = !globals_.iniPath.empty();
    IniFile ini(globals_.iniPath);
    if (haveIni) {
        anyUser_ = ini.read(inikey::ipcanyuser);
        if (anyUser_) log(" IPC serves programs of every user (ipcanyuser=1)");
        const int stored = ini.read(inikey::ipcbaseport.asStored());
        const int base = inikey::ipcbaseport.fit(stored);
        if (base != stored)
            log("IPC base port " + std::to_string(stored) + " is not a port; using " + std::to_string(base));
        basePort_ = base;
        port_ = base;
        address_ = ini.read(inikey::ipcaddress);
        if (address_.empty()) address_ = DefaultAddress;
    }
    configuredAddress_ = address_;
    server_ = sockets.createSocket();
    openSrv();
    if (haveIni) ini.write(inikey::instancecount, ini.read(inikey::instancecount) + 1);
    if (isListening()) announceListening();
}

TIPC::~TIPC() {
    destroying_ = true;
    if (!globals_.iniPath.empty()) {
        IniFile ini(globals_.iniPath);
        const int count = ini.read(inikey::instancecount);
        ini.write(inikey::instancecount, count < 1 ? 0 : count - 1);
    }
    // Nothing of this object may be called back while it goes.
    if (client_) {
        client_->onDataAvailable = nullptr;
        client_->onSessionClosed = nullptr;
    }
    if (server_) {
        server_->onSessionAvailable = nullptr;
        server_->onDnsLookupDone = nullptr;
    }
    // A request still waiting for its rest is dropped.
    requestCount_ = 0;
    restWait_.reset();
    closeClient();
    closeSrv();
    globals_.ipcFlag = false;
}

// ---- listening ---------------------------------------------------------------

int TIPC::openSrv() {
    if (!server_) {
        log("Error - call to openSrv on invalid Srv object");
        return WsaError::InvalidArgument;
    }
    // While the address is looked up, the lookup's end listens.
    if (server_->state() != AsyncSocket::State::Closed || lookingUp_) return 0;
    server_->onSessionAvailable = [this](int) { sessionAvailable(); };
    // Each emulator on the machine takes the next free port. The search
    // ends at the last port, and at once on a failure that another port
    // would not cure (an address this machine does not have).
    for (;;) {
        if (server_->listen(address_, std::to_string(port_))) break;
        const int error = server_->lastError();
        if (error == WsaError::HostNotFound && !lookedUp_) {
            // A name, not an address: it is looked up first.
            lookingUp_ = true;
            server_->onDnsLookupDone = [this](int e) { addressLookedUp(e); };
            log(" IPC looking up the address " + address_);
            server_->dnsLookup(address_);
            return error;
        }
        if (!portTaken(error) || port_ >= kHighestPort) {
            log(" IPC server socket cannot listen on " + address_ + " port " + std::to_string(port_) + " : " +
                numbered(error));
            return error;
        }
        ++port_;
    }
    listeningPort_ = port_;
    log(" IPC server socket listening on port " + std::to_string(port_));
    return 0;
}

void TIPC::addressLookedUp(int error) {
    lookingUp_ = false;
    lookedUp_ = true;
    const std::string found = server_->dnsResult();
    if (error != 0 || found.empty()) {
        listenOnLoopback("not found: " + numbered(error != 0 ? error : int{WsaError::HostNotFound}));
        return;
    }
    log(" IPC address " + configuredAddress_ + " is " + found);
    address_ = found;
    const int failure = openSrv();
    if (isListening()) {
        announceListening();
    } else if (!portTaken(failure)) {
        // The name gives an address of another machine.
        listenOnLoopback("gives " + found + ": " + numbered(failure));
    }
}

// Rather than no link at all: the configured address is a name that gives
// nothing to listen on here, so the link listens where it does by default,
// and the operator is told.
void TIPC::listenOnLoopback(const std::string& why) {
    log(" IPC address " + configuredAddress_ + " " + why + "; listening on " + DefaultAddress + " instead");
    address_ = DefaultAddress;
    globals_.showErrorMessage(loadStr(kLoopbackText) + configuredAddress_);
    openSrv();
    if (isListening()) announceListening();
}

void TIPC::announceListening() {
    showWaiting();
    log("IPC waiting on port " + std::to_string(port_));
}

void TIPC::closeSrv() {
    if (server_ && server_->state() == AsyncSocket::State::Listening) {
        server_->close();
        log(" IPC server socket closed");
    }
}

void TIPC::closeClient() {
    if (client_ && client_->state() == AsyncSocket::State::Connected) client_->close();
}

bool TIPC::isListening() const { return server_ && server_->state() == AsyncSocket::State::Listening; }

bool TIPC::isClientConnected() const { return client_ && client_->state() == AsyncSocket::State::Connected; }

bool TIPC::mayServe(const AsyncSocket& incoming) {
    if (anyUser_) return true;
    const PeerIdentity::Ends ends{incoming.peerAddress(), incoming.peerPort(), incoming.localAddress(),
                                  incoming.localPort()};
    const PeerIdentity::Owner owner = peers_->ownerOf(ends);
    if (owner.verdict == PeerIdentity::Verdict::SameUser) return true;
    const std::string from = ends.peerAddress + " port " + std::to_string(ends.peerPort);
    if (owner.verdict == PeerIdentity::Verdict::OtherUser)
        trace(2, "IPC client refused from " + from + ": its socket belongs to " + owner.user +
                     ", this session runs as " + peers_->thisUser());
    else
        trace(2,
              "IPC client refused from " + from + ": who owns its socket is unknown (" + owner.reason + ")");
    return false;
}

void TIPC::sessionAvailable() {
    // Every waiting connection is taken off the queue at once: the one
    // program served, the others closed.
    while (server_) {
        std::unique_ptr<AsyncSocket> incoming = server_->accept();
        if (!incoming) return;
        if (isClientConnected()) {
            // One program at a time: the newcomer is turned away and the
            // program already connected keeps its session and its data.
            log(" IPC second client refused from " + incoming->peerAddress());
            incoming->close();
            continue;
        }
        if (!mayServe(*incoming)) {
            incoming->close();
            continue;
        }
        takeClient(std::move(incoming));
    }
}

void TIPC::takeClient(std::unique_ptr<AsyncSocket> incoming) {
    client_ = std::move(incoming);
    requestCount_ = 0;
    client_->onDataAvailable = [this](int error) { dataAvailable(error); };
    client_->onSessionClosed = [this](int error) { clientClosed(error); };
    peer_ = client_->peerAddress();
    log("IPC client connection established to " + peer_);
    connected_ = true;
    globals_.ipcFlag = true;
    waiting_ = false;
    globals_.setModeIndicator("IPC");
    globals_.setPanel5("IPC " + loadStr(kConnectedText) + peer_);
    // The link goes on listening: a port left free while a program is
    // connected could be taken by any program on the machine, which would
    // then receive the next clients in Korvid's place.
}

void TIPC::clientClosed(int error) {
    // What the program sent before it went is its last request.
    if (requestCount_ > 0 && !destroying_) takeRequest();
    const int last = client_ ? client_->lastError() : 0;
    log(" IPC Client socket closed event; error code = " + std::to_string(error) +
        "; Last Error : " + numbered(last));
    connected_ = false;
    globals_.ipcFlag = false;
    if (destroying_) return;
    const bool fieldActive = ports_.keys && ports_.keys->controlHasFocus();
    globals_.setModeIndicator(fieldActive ? "Smart" : "");
    openSrv();
    if (isListening()) showWaiting();
}

void TIPC::showWaiting() {
    waiting_ = true;
    globals_.setPanel5(loadStr(kWaitingText) + std::to_string(port_));
}

void TIPC::refreshTexts() {
    if (isClientConnected())
        globals_.setPanel5("IPC " + loadStr(kConnectedText) + peer_);
    else if (isListening())
        showWaiting();
}

// ---- requests -------------------------------------------------------------------

void TIPC::setPeerIdentity(PeerIdentity* peers) { peers_ = peers ? peers : &systemPeerIdentity(); }

void TIPC::setTimerFactory(TimerFactory* timers) {
    restWait_ = timers ? timers->createTimer() : nullptr;
    if (!restWait_) return;
    restWait_->onTimer = [this] {
        if (globals_.logger().wants(6))
            trace(6, "IPC request of " + std::to_string(requestCount_) +
                         " bytes taken without the rest of its record");
        takeRequest();
    };
}

// A request record is taken whole, or as far as it came: after RestWaitMs
// without the rest, or when the program has finished sending.
void TIPC::dataAvailable(int event) {
    if (!client_) return;
    for (;;) {
        const int n = client_->receive(request_.data() + requestCount_, RequestSize - requestCount_);
        if (n < 0) {
            const int error = client_->lastError();
            if (error != WsaError::WouldBlock) log(" IPC error in recv Client data : " + numbered(error));
            // The rest of a short request may still be on its way.
            if (requestCount_ > 0 && restWait_) restWait_->start(RestWaitMs, true);
            return;
        }
        if (n == 0) {
            // Nothing more will come: what came is the request.
            if (requestCount_ > 0) takeRequest();
            log("IPC socket closed by Peer!!!!");
            const int last = client_->lastError();
            log(std::string(" IPC Client session closed : Error = ") + errorText(event) +
                "; Last Error : " + numbered(last));
            closeClient();
            return;
        }
        trace(6, "IPC Client data recvd");
        requestCount_ += n;
        // The socket tells again while more bytes wait.
        if (requestCount_ == RequestSize || !restWait_) {
            takeRequest();
            return;
        }
    }
}

void TIPC::takeRequest() {
    if (restWait_) restWait_->stop();
    const int count = requestCount_;
    requestCount_ = 0;
    if (count <= 0) return;
    const std::array<uint8_t, RequestSize> request = request_;
    handleRequest(request.data(), count);
}

void TIPC::handleRequest(const uint8_t* request, int count) {
    const uint8_t command = request[0];
    // A request shorter than its command needs is refused: its fields were
    // never sent, and nothing is read past what arrived.
    int needed = 1;
    bool hasText = false;
    switch (command) {
    case String: needed = RequestText; break;
    case PostKeyin:
    case GetNamedValue:
        needed = RequestText + 1;
        hasText = true;
        break;
    default: break;
    }
    const uint8_t* textEnd = request + count;
    if (hasText && count >= needed) textEnd = std::find(request + RequestText, request + count, uint8_t{0});
    if (count < needed || (hasText && textEnd == request + count)) {
        if (globals_.logger().wants(2))
            trace(2, "IPC request refused: command " + std::to_string(command) + " needs " +
                         (hasText ? "a NUL-terminated text" : std::to_string(needed) + " bytes") + ", " +
                         std::to_string(count) + " received");
        return;
    }
    const std::string_view text = hasText ? std::string_view(
                                                reinterpret_cast<const char*>(request + RequestText),
                                                static_cast<std::size_t>(textEnd - (request + RequestText)))
                                          : std::string_view();
    WindowControl* window = ports_.window;
    switch (command) {
    case Status: sendStatus(); break;                // status
    case String: sendString(request, count); break;  // string
    case PostKeyin: postKeyin(text); break;          // PostKeyin
    case GetNamedValue: getNamedValue(text); break;  // getNamedValue
    case GetHost: getHost(); break;                  // getHost
    case Minimize:
        if (window) window->minimizeWindow();
        break;  // minimize
    case Restore:
        if (window) window->restoreWindow();
        break;  // restore
    case BringToFront:
        if (window) window->bringToFront();
        break;  // bringToFront
    case Hide:
        if (window) window->hideWindow();
        break;  // hide
    default: trace(3, "unknown cmd recvd"); break;
    }
}

void TIPC::sendStatus() {
    trace(3, "IPC sending status");
    Reply reply = makeReply(StatusReply);
    reply[3] = static_cast<uint8_t>(std::clamp(globals_.cursorRow, 0, 255));
    reply[4] = static_cast<uint8_t>(std::clamp(globals_.cursorColumn, 0, 255));
    reply[5] = static_cast<uint8_t>(std::clamp(globals_.keyinFieldLength, 0, 255));
    sendReply(reply);
}

void TIPC::sendString(const uint8_t* request, int received) {
    trace(3, "IPC sending string");
    const int page = request[1], row = request[2], column = request[3];
    // The text field holds 79 characters and its NUL.
    const int count = std::min<int>(request[4], MaxText);
    const bool graphics = received > RequestLayer && request[RequestLayer] == GraphicsLayer;
    uint8_t text[TextSize] = {};
    const int copied = graphics ? copyGraphics(screen_, page, column, row, count, text)
                                : screen_.copyText(page, column, row, count, text);
    Reply reply = makeReply(graphics ? GraphicsReply : TextReply);
    reply[2] = request[1];
    reply[3] = request[2];
    reply[4] = request[3];
    // Raw cells, as the screen holds them.
    std::memcpy(reply.data() + ReplyText, text, static_cast<std::size_t>(std::clamp(copied, 0, MaxText)));
    sendReply(reply);
}

void TIPC::postKeyin(std::string_view text) {
    trace(3, "posting keyin by IPC -" + std::string(text));
    const std::size_t close = text.rfind(')');
    if (close == std::string_view::npos) {
        trace(2, "Error in PostKeyin string - terminator ')' not found");
        return;
    }
    const std::size_t open = text.find('(');
    if (open == std::string_view::npos || open > close) {
        // Without its opening "(" the text holds no keys.
        trace(2, "Error in PostKeyin string - '(' not found before ')'");
        return;
    }
    const std::string_view keys = text.substr(open + 1, close - open - 1);
    trace(3, "IPC keyin string = " + std::string(keys));
    KeyPosting* poster = ports_.keys;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const uint8_t ch = static_cast<uint8_t>(keys[i]);
        if (ch != '^') {
            if (poster) poster->postCharacter(ch);
            continue;
        }
        // The rest of the keys names one special key.
        const TKeyName* key = findKeyName(std::string(keys.substr(i + 1)));
        if (!key) {
            trace(3, "Error in keyin posting by IPC - unknown command following ^");
        } else if (poster) {
            if (key->virtualKey == 13)
                poster->postCharacter(13);
            else
                poster->postKeyDown(key->virtualKey, false, false);
        }
        break;
    }
}

void TIPC::getNamedValue(std::string_view name) {
    if (globals_.logger().wants(3)) trace(3, "IPC processing getNamedValue name=" + std::string(name));
    std::string result = "not found";
    for (const std::string& entry : nameValues_) {
        const std::size_t eq = entry.find('=');
        if (std::string_view(entry).substr(0, eq) == name) {
            result = entry.substr(eq + 1);
            break;
        }
    }
    trace(3, "  returning " + result);
    sendReply(makeReply(NamedValueReply, result));
}

void TIPC::getHost() {
    trace(3, "IPC processing getHost");
    sendReply(makeReply(HostReply, hostName_));
}

void TIPC::setHostName(const std::string& name) {
    if (!name.empty()) hostName_ = name;
}

// ---- replies and events --------------------------------------------------------------

bool TIPC::sendAll(const uint8_t* bytes, int count, int& error) {
    int sent = 0;
    while (sent < count) {
        const int n = client_->send(bytes + sent, count - sent);
        if (n <= 0) {
            error = n < 0 ? client_->lastError() : WsaError::NoBuffers;
            return false;
        }
        sent += n;
    }
    return true;
}

void TIPC::sendReply(const Reply& reply) {
    trace(3, "IPC reply xmit");
    if (!isClientConnected()) return;
    if (globals_.logger().wants(3)) trace(3, " sending - " + fieldText(reply.data() + ReplyText, TextSize));
    int error = 0;
    if (!sendAll(reply.data(), ReplySize, error)) log(" IPC reply xmit error " + numbered(error));
}

void TIPC::fireEvent(const Event& event) {
    trace(3, "IPC event xmit");
    // Without a program connected the event is dropped, not queued.
    if (!isClientConnected()) return;
    int error = 0;
    if (!sendAll(event.data(), EventSize, error)) log(" IPC fireEvent xmit error " + numbered(error));
}

void TIPC::fireKeyinEvent() {
    trace(3, "IPC firing Keyin event");
    fireEvent(makeEvent(KeyinStarted, {}, {}));
}

void TIPC::fireKeyinResponseEvent(std::string_view text) {
    trace(3, "IPC firing Keyin response event");
    fireEvent(makeEvent(KeyinResponse, {}, text));
}

void TIPC::fireKeyinResponseEvent(const uint8_t* bytes, int count) {
    if (!bytes || count < 0) count = 0;
    fireKeyinResponseEvent(
        std::string_view(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(count)));
}

void TIPC::recordNameValue(std::string_view text) {
    if (globals_.logger().wants(3)) trace(3, "recording name value pair - " + std::string(text));
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos || eq == 0 || eq + 1 == text.size()) return;
    const std::string_view name = text.substr(0, eq);
    const std::string_view value = text.substr(eq + 1);
    std::size_t index = nameValues_.size();
    for (std::size_t i = 0; i < nameValues_.size(); ++i) {
        if (std::string_view(nameValues_[i]).substr(0, nameValues_[i].find('=')) == name) {
            index = i;
            break;
        }
    }
    if (index < nameValues_.size()) {
        nameValues_[index] = std::string(text);
        trace(3, " recorded at index " + std::to_string(index));
    } else if (nameValues_.size() < MaxNameValues) {
        nameValues_.emplace_back(text);
        trace(3, " recorded at index " + std::to_string(index));
    } else {
        trace(3, "add failed..");
    }
    fireEvent(makeEvent(NamedValueRecorded, name, value));
}

// ---- logging ------------------------------------------------------------------------

void TIPC::trace(int level, std::string_view text) const {
    TLogger& logger = globals_.logger();
    if (logger.wants(level)) logger.TraceTLn(level, text);
}

void TIPC::log(std::string_view text) const { globals_.logger().AddLn(text); }

std::string TIPC::loadStr(int id) const {
    return ports_.texts ? ports_.texts->loadStr(id) : std::string("not found");
}
