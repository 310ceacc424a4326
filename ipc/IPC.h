// TIPC: the link through which one local program at a time reads the
// terminal (status, screen text, host name, named values the host stored),
// posts keystrokes as if the operator typed them, moves the main window, and
// hears of keyin fields and named values as they happen.
//
// Wire format: fixed-size byte records, text fields NUL-terminated, no
// length prefix. A request (at most 85 bytes) is taken from one receive; a
// reply is always 86 bytes and an event 162, zero-filled, each sent as one
// block. See the offsets below. TCP may cut a record in two on the way: a
// receive of fewer than 85 bytes waits RestWaitMs for the rest of the
// record (or for the program to finish sending) before it is taken as a
// short request. Whole records, and several in one go, are taken at once.
//
// Listens on [default] ipcaddress (127.0.0.1 unless a site opens another
// address on purpose; a name is looked up first, and a name that gives no
// address this machine can listen on falls back to 127.0.0.1, which the
// status bar says) from [default] ipcbaseport upwards, taking the first
// free port. It serves only programs of the user who runs Korvid (looked up
// through PeerIdentity) unless [default] ipcanyuser=1, and one at a time;
// every other connection is closed at once. It keeps listening while a
// program is connected, so that no other program can take the port and
// receive the next clients in Korvid's place. Knows the sockets and timers
// only through AsyncSocket and Timer, who owns a peer's socket through
// PeerIdentity, and the main window through the ports of TIPCPorts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/IniKeys.h"
#include "keyin/KeyinEvents.h"

class AsyncSocket;
class AsyncSocketFactory;
class KeyPosting;
class PeerIdentity;
class TEScreen;
class TGlobals;
class Timer;
class TimerFactory;
class Texts;
class WindowControl;

// What the IPC link asks of the main window; any may be null (tests): the
// link's texts then read "not found", and posted keys and window requests
// go nowhere.
struct TIPCPorts {
    Texts* texts = nullptr;
    KeyPosting* keys = nullptr;
    WindowControl* window = nullptr;
};

class TIPC : public KeyinEvents {
public:
    // Record sizes and layout.
    static constexpr int RequestSize = 85;  // largest request taken in one receive
    static constexpr int ReplySize = 86;
    static constexpr int EventSize = 162;
    static constexpr int TextSize = 80;  // a text field, its NUL included
    static constexpr int MaxText = TextSize - 1;
    // Request: 0 command, 1 page, 2 row, 3 column, 4 count, 5.. text.
    static constexpr int RequestText = 5;
    // The string command's byte 5 (zero in the records programs have always
    // sent) says which layer of the cells the reply holds: the characters
    // (a reply of type TextReply), or the line-drawing codes (GraphicsReply;
    // 0x20 for a cell without one) that korvidctl needs to show the page as
    // Copy Screen does.
    static constexpr int RequestLayer = 5;
    enum Layer : uint8_t { CharacterLayer = 0, GraphicsLayer = 1 };
    // Reply: 0 = 1, 1 type, 2 page, 3 row, 4 column, 5 field length, 6.. text.
    static constexpr int ReplyText = 6;
    // Event: 0 = 0, 1 type, 2.. name, 82.. value or text.
    static constexpr int EventName = 2;
    static constexpr int EventValue = 82;

    enum Command : uint8_t {
        Status = 0,
        String = 1,
        PostKeyin = 2,
        GetNamedValue = 3,
        GetHost = 4,
        Minimize = 5,
        Restore = 6,
        BringToFront = 7,
        Hide = 8,
    };
    enum ReplyType : uint8_t {
        StatusReply = 0,
        TextReply = 1,
        NamedValueReply = 2,
        HostReply = 3,
        GraphicsReply = 4,
    };
    enum EventType : uint8_t { KeyinStarted = 0, NamedValueRecorded = 1, KeyinResponse = 2 };

    static constexpr int DefaultBasePort = inikey::ipcbaseport.def;
    static constexpr const char* DefaultAddress = inikey::ipcaddress.def.data();  // a literal: NUL-terminated
    // How long a short receive waits for the rest of its record.
    static constexpr int RestWaitMs = 50;
    // Names the host may record; a new name beyond this is not recorded, so
    // that no host can grow the list without bound.
    static constexpr std::size_t MaxNameValues = 1024;

    // Reads [default] ipcbaseport and ipcaddress, starts listening, counts
    // this instance into [default] instancecount and shows that it waits.
    TIPC(TEScreen& screen, TGlobals& globals, AsyncSocketFactory& sockets, TIPCPorts ports = {});
    // Counts the instance out, ends a connection and stops listening.
    ~TIPC();
    TIPC(const TIPC&) = delete;
    TIPC& operator=(const TIPC&) = delete;

    // The host started a smart keyin field: event 0.
    void fireKeyinEvent() override;
    // The keyin engine sent a field's reply to the host: event 2 with those
    // bytes as its text (the first 79, up to a NUL).
    void fireKeyinResponseEvent(const uint8_t* bytes, int count) override;
    void fireKeyinResponseEvent(std::string_view text);
    // The host's nameValue command: "name=value" is recorded (a name seen
    // before gets the new value) and announced as event 1. A text without
    // a name or without a value is ignored.
    void recordNameValue(std::string_view text);
    // The host name that getHost answers; an empty name keeps the last one.
    void setHostName(const std::string& name);
    // Shows the link's status text again (after a language change).
    void refreshTexts();
    // The timer a short receive waits with. Without one a short receive is
    // taken at once.
    void setTimerFactory(TimerFactory* timers);
    // Who owns a connecting program's socket; null: the system's own (the
    // default).
    void setPeerIdentity(PeerIdentity* peers);

    // ---- state, for the engine, the window and tests --------------------------
    int port() const { return port_; }
    // [default] ipcbaseport as read (5555 without one or without the file).
    int basePort() const { return basePort_; }
    // The port the server last listened on (the base port before any).
    int listeningPort() const { return listeningPort_; }
    // A program's connection was taken and has not closed since.
    bool connected() const { return connected_; }
    // The status bar says the link waits for a program.
    bool waiting() const { return waiting_; }
    // [default] ipcanyuser: programs of every user are served.
    bool servesAnyUser() const { return anyUser_; }
    // The address listened on (a name of the configuration looked up).
    const std::string& address() const { return address_; }
    bool isListening() const;
    bool isClientConnected() const;
    const std::string& hostName() const { return hostName_; }
    const std::vector<std::string>& nameValues() const { return nameValues_; }

    // Records as they go on the wire, for the program's own tools and tests.
    using Reply = std::array<uint8_t, ReplySize>;
    using Event = std::array<uint8_t, EventSize>;
    static Reply makeReply(ReplyType type, std::string_view text = {});
    static Event makeEvent(EventType type, std::string_view name, std::string_view value);

private:
    // Listens on address_ from port_ upwards; the error of the last listen
    // when it could not (0 when listening).
    int openSrv();
    void closeSrv();
    void addressLookedUp(int error);
    void listenOnLoopback(const std::string& why);
    void announceListening();
    void closeClient();
    void sendReply(const Reply& reply);
    void fireEvent(const Event& event);
    // Writes the whole record; false (with the error number) on failure.
    bool sendAll(const uint8_t* bytes, int count, int& error);

    // Socket notifications.
    void sessionAvailable();
    // The connecting program runs as the operator (or any user may
    // connect); a refusal is traced with the owner found.
    bool mayServe(const AsyncSocket& incoming);
    void takeClient(std::unique_ptr<AsyncSocket> incoming);
    void dataAvailable(int event);
    void clientClosed(int error);

    // The request received so far, taken as it is.
    void takeRequest();
    // Request handlers; request holds count received bytes.
    void handleRequest(const uint8_t* request, int count);
    void sendStatus();
    void sendString(const uint8_t* request, int received);
    void postKeyin(std::string_view text);
    void getNamedValue(std::string_view name);
    void getHost();

    void showWaiting();
    void trace(int level, std::string_view text) const;
    void log(std::string_view text) const;
    std::string loadStr(int id) const;

    TEScreen& screen_;
    TGlobals& globals_;
    TIPCPorts ports_;
    std::unique_ptr<AsyncSocket> server_;
    std::unique_ptr<AsyncSocket> client_;
    std::unique_ptr<Timer> restWait_;
    PeerIdentity* peers_ = nullptr;
    bool anyUser_ = false;
    // A request as far as it has arrived.
    std::array<uint8_t, RequestSize> request_{};
    int requestCount_ = 0;
    int port_ = DefaultBasePort;
    int basePort_ = DefaultBasePort;
    int listeningPort_ = DefaultBasePort;
    bool connected_ = false;
    bool waiting_ = false;
    std::string address_ = DefaultAddress;
    std::string configuredAddress_ = DefaultAddress;
    bool lookingUp_ = false;
    bool lookedUp_ = false;
    std::string peer_;
    std::string hostName_ = "no connection object";
    std::vector<std::string> nameValues_;
    bool destroying_ = false;
};
