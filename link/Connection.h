// TConnection: the one host session of the emulator. Looks the host up,
// connects through the telnet client, announces the client's telnet options,
// keeps the operator informed (status line, caption, connect menu item,
// application title), turns every received block into a TCmdBuffer for the
// protocol engine, reconnects after a close when asked to, and is the way
// out for every byte sent to the host (IAC doubled) and for the break.
// Knows the main window only through the ports of TConnectionPorts, the
// socket and the timer only through the platform interfaces.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/HostLink.h"
#include "platform/AsyncSocket.h"
#include "platform/CertificateTrust.h"
#include "platform/DataArrival.h"
#include "platform/StatusDisplay.h"
#include "platform/Texts.h"
#include "platform/Timer.h"
#include "platform/WindowMessages.h"

class TCmdBuffer;
class TLogger;
class TTnCnx;

// What the connection asks of the main window: its texts, the status bar
// and captions, the posted reconnect, the news that a block arrived, and
// (for secure hosts) the pins and the operator's word on a certificate;
// without trust, a certificate that does not verify is refused.
struct TConnectionPorts {
    Texts& texts;
    StatusDisplay& status;
    WindowMessages& messages;
    DataArrival& dataArrival;
    CertificateTrust* trust = nullptr;
};

class TConnection : public HostLink {
public:
    static constexpr int StagingSize = 4096;       // escaped bytes per socket write
    static constexpr int ReconnectDelayMs = 1000;  // after a close, before WM_RECONNECT
    // A reconnect attempt that fails is tried again after twice the wait
    // before it, up to this.
    static constexpr int MaxReconnectDelayMs = 30000;
    static constexpr const char* CaptionPrefix = "Korvid VX+ ";
    static constexpr const char* TitleSuffix = " on Korvid";
    static constexpr const char* DefaultSecurePort = "992";  // telnet over TLS

    // The telnet client's socket comes from the factory, the reconnect
    // delay's timer from the timer factory. The logger may be null.
    TConnection(TConnectionPorts ports, TLogger* logger, AsyncSocketFactory& sockets, TimerFactory& timers);
    ~TConnection() override;
    TConnection(const TConnection&) = delete;
    TConnection& operator=(const TConnection&) = delete;

    // Closes an open session (or abandons a connect attempt), tells
    // onNewSession, then looks host up and connects to port.
    void connect(const std::string& host, const std::string& port);
    // Called by every connect (the operator's, the settings dialog's, each
    // reconnect attempt) once the last session is closed and before the
    // new host can send a byte: nothing the last host left half done may
    // reach the new one. The window starts the engine's new session here.
    std::function<void()> onNewSession;
    // The operator's view of an outage, told after the status text: the
    // session was lost or an attempt failed (why: what happened, in
    // words that do not name the host again, since the view shows it;
    // retryMs: the wait before the next attempt, 0 when none comes), and
    // a session opened.
    std::function<void(const std::string& why, int retryMs)> onSessionLost;
    std::function<void()> onSessionOpened;
    // Ends the session; the session-closed handling still runs (and
    // reconnects when reconnect is set).
    void close();
    bool isConnected() const override;

    // Reconnecting: after a session closed with reconnect set, until a
    // reconnect attempt opens a session, stopReconnecting() or connect()
    // is called from anywhere but the reconnect message. A reconnect
    // attempt that fails is scheduled again, each wait twice the one
    // before (1 s, 2 s, 4 s, ... 30 s); the operator sees the next
    // attempt in the status message, and the connect menu item offers to
    // stop.
    bool isReconnecting() const { return reconnecting_; }
    // The reconnect message was posted and no connect or stop came since.
    bool reconnectDue() const { return reconnectDue_; }
    // The wait before the next reconnect attempt, in milliseconds.
    int reconnectDelay() const { return reconnectDelay_; }
    // The operator's stop: the waiting attempt is dropped, an attempt
    // under way abandoned (without texts), and the next wait is 1 s again.
    void stopReconnecting();

    // Hands the buffer of the last received block to the caller, who now
    // owns it; null when it was already taken. A block that nobody took is
    // freed when the next one arrives.
    std::unique_ptr<TCmdBuffer> received();

    // Doubles every 255 and writes; escaped data beyond 4,096 bytes goes out
    // in several writes, nothing is cut. The bytes written (escaped count),
    // or -1 when a write fails (earlier pieces stay sent).
    int sendData(const uint8_t* bytes, int count) override;
    int sendByte(uint8_t byte);
    // secondKind false: IAC BRK (255 243); true: the single byte 0x1C.
    int sendBreak(bool secondKind) override;
    std::string lastErrorText() const override;
    std::string hostName() const override { return host_; }
    // The telnet socket's queue toward the host.
    SendQueue sendQueue() const override;

    // Shows the connection texts again after a language change.
    void refreshTexts();

    // Records the host and port of the session without connecting, so that
    // they are known (to the IPC link, a later reconnect) before the first
    // connect.
    void setHost(const std::string& host, const std::string& port) {
        host_ = host;
        port_ = port;
    }
    const std::string& host() const { return host_; }
    const std::string& port() const { return port_; }
    TTnCnx& telnet() { return *telnet_; }

    bool autoconnect = false;  // connect at start-up
    bool reconnect = false;    // connect again after the session closes
    // The next connect (and its reconnects) runs telnet inside TLS. The
    // host's certificate must verify against the system's authorities (or
    // those of caFile) and name the host, or match the fingerprint pinned
    // for host and port; one that does not verify is put to the operator
    // (never during an automatic reconnect); a pinned one that changed is
    // refused.
    bool secure = false;
    std::string caFile;
    // The session open, or being opened, is secure.
    bool isSecure() const;

private:
    void lookupDone(int error);
    void sessionConnected(uint16_t error);
    void sessionClosed(uint16_t error);
    // Takes the telnet layer's block (DataBufferSize + 1 bytes, count of
    // them data) as the received buffer.
    void dataAvailable(std::unique_ptr<uint8_t[]>& block, int count);
    // A secure connect's certificate: accepted or refused here.
    void certificateArrived(const PeerCertificate& certificate);
    void refuseCertificate(const std::string& words, bool stopReconnecting);
    // The secure status suffix while the session is secure.
    std::string secureText() const;
    void addLn(const std::string& text);
    // What an error number means, in the operator's words.
    struct ErrorWords {
        // For the status text: ": " and the words, with the host, address
        // and port they concern.
        std::string status;
        // For the operator's view of an outage, which names the host
        // itself: what happened, without naming the host again.
        std::string why;
    };
    ErrorWords errorWords(int error);
    // After a failed attempt: schedules the next one when it was a
    // reconnect attempt; true when it did.
    bool retryAfterFailure(const std::string& message, const ErrorWords& words);
    void scheduleReconnect(int delayMs, const std::string& message, const ErrorWords& words);
    // Tells onSessionLost.
    void tellLost(const ErrorWords& words, int retryMs);

    TConnectionPorts ports_;
    std::unique_ptr<TTnCnx> telnet_;
    std::unique_ptr<TCmdBuffer> received_;
    TLogger* logger_;
    std::string host_;
    std::string port_;
    std::unique_ptr<Timer> reconnectTimer_;
    bool reconnecting_ = false;  // see isReconnecting()
    bool reconnectDue_ = false;  // the timer posted WM_RECONNECT; its connect is a reconnect attempt
    bool attemptIsReconnect_ = false;
    bool lookingUp_ = false;
    bool replacingSession_ = false;  // connect() is closing the old session
    bool closingHere_ =
        false;  // close() or connect() is ending the session      // a lookup of ours is under way
    int reconnectDelay_ = ReconnectDelayMs;
    int reconnectAttempts_ = 0;
    bool attemptSecure_ = false;  // the attempt under way (or the session) is secure
    // Why the certificate was refused, in words, for the failed connect.
    std::string refusal_;
    bool refusalStopsReconnecting_ = false;
    // "host:port fingerprint" the operator let through once: automatic
    // reconnects to the same host may meet the same certificate again
    // without a question; any other certificate is refused there.
    std::string trustedOnce_;
    unsigned attempt_ = 0;
    bool plainStart_ = false;  // a plain session's host has sent nothing yet  // counts connect attempts, to
                               // notice one replaced during a question
};
