// AsyncSocket: an asynchronous TCP socket as the host link and the IPC link
// need it: name lookup, connect, send, receive, close, listen and accept.
// Standard C++ only; the toolkit implements it below platform/qt/, the tests
// with a recording fake.
//
// Contract
// - Nothing blocks. Every outcome arrives as a notification on the
//   user-interface thread, from its event loop, never from inside a call,
//   with one exception: close() of a connected socket raises
//   onSessionClosed(0) before it returns, so that the owner sees the end of
//   its session in order with its own actions.
// - Error numbers are Winsock numbers (see WsaError below) on every platform,
//   so that traces and status texts read the same everywhere.
// - A notification may destroy the socket; an implementation touches nothing
//   of itself after a callback that did so.
// - Destroying a socket closes it silently (no notification).
//
// Getting sockets: code below the toolkit line never names an
// implementation. Whoever needs sockets is given an AsyncSocketFactory at
// construction and creates (and owns) its sockets through it; accept()
// hands out a new connected socket the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Winsock error numbers used by every implementation.
namespace WsaError {
constexpr int Interrupted = 10004;          // WSAEINTR
constexpr int AccessDenied = 10013;         // WSAEACCES
constexpr int InvalidArgument = 10022;      // WSAEINVAL
constexpr int WouldBlock = 10035;           // WSAEWOULDBLOCK: nothing to read yet
constexpr int InProgress = 10036;           // WSAEINPROGRESS
constexpr int MessageTooLong = 10040;       // WSAEMSGSIZE
constexpr int NotSupported = 10045;         // WSAEOPNOTSUPP
constexpr int AddressInUse = 10048;         // WSAEADDRINUSE
constexpr int AddressNotAvailable = 10049;  // WSAEADDRNOTAVAIL
constexpr int NetworkDown = 10050;          // WSAENETDOWN
constexpr int NetworkUnreachable = 10051;   // WSAENETUNREACH
constexpr int ConnectionAborted = 10053;    // WSAECONNABORTED
constexpr int ConnectionReset = 10054;      // WSAECONNRESET
constexpr int NoBuffers = 10055;            // WSAENOBUFS
constexpr int NotConnected = 10057;         // WSAENOTCONN
constexpr int TimedOut = 10060;             // WSAETIMEDOUT
constexpr int ConnectionRefused = 10061;    // WSAECONNREFUSED
constexpr int HostUnreachable = 10065;      // WSAEHOSTUNREACH
constexpr int HostNotFound = 11001;         // WSAHOST_NOT_FOUND
constexpr int TryAgain = 11002;             // WSATRY_AGAIN
constexpr int NoRecovery = 11003;           // WSANO_RECOVERY
}  // namespace WsaError

// Error numbers of a secure (TLS) session, beside the Winsock numbers above;
// the first two are the numbers Windows (WinInet) gives these failures.
namespace TlsError {
// No secure session came about: the host does not speak TLS on that port,
// has no protocol version in common (TLS 1.2 is the least accepted), or
// broke the handshake off.
constexpr int HandshakeFailed = 12157;  // ERROR_INTERNET_SECURITY_CHANNEL_ERROR
// The owner refused the host's certificate (acceptCertificate(false)).
constexpr int CertificateRefused = 12045;  // ERROR_INTERNET_INVALID_CA
// This computer cannot make secure sessions (no TLS support installed).
constexpr int NotAvailable = 12199;
}  // namespace TlsError

// What a secure connect checks the host against.
struct TlsSettings {
    // A PEM file of the certificate authorities to trust instead of the
    // system's store; empty: the system's store.
    std::string caFile;
};

// The certificate a host presented, as the operator is shown it.
struct PeerCertificate {
    std::string subject;     // "CN=host, O=organisation, ..."
    std::string issuer;      // likewise
    std::string validFrom;   // "YYYY-MM-DD hh:mm:ss UTC"
    std::string validUntil;  // likewise
    // The SHA-256 fingerprint of the certificate: 32 bytes as upper-case
    // hexadecimal pairs joined by ':'.
    std::string sha256;
    // Why it does not verify, in words (several reasons joined by "; ");
    // empty when it verifies against the trusted authorities and names the
    // host.
    std::string problem;
};

class AsyncSocket {
public:
    enum class State {
        Invalid,     // no socket (reported by owners that have none)
        Closed,      // initial, after close(), after the session ended
        Connecting,  // connect() called, outcome not yet known
        Connected,   // session open (also a socket handed out by accept())
        Listening,   // listen() succeeded
    };

    virtual ~AsyncSocket() = default;

    // Notifications; any may be unset. The argument is an error number, 0
    // for success.
    // dnsLookup() finished; on success dnsResult() holds the address text.
    std::function<void(int error)> onDnsLookupDone;
    // connect() finished: 0 and Connected, or an error and Closed.
    std::function<void(int error)> onSessionConnected;
    // The session ended (peer closed it, the network failed, or close()).
    // All data that arrived before the end has been offered through
    // onDataAvailable first, and after an orderly end by the peer the end
    // itself (receive() returns 0) unless the owner had read it already;
    // what the owner sends from those notifications still reaches a peer
    // that has only finished sending. 0 for an orderly close.
    std::function<void(int error)> onSessionClosed;
    // Bytes are waiting for receive(). Raised again, from the event loop,
    // while bytes remain after the handler returns.
    std::function<void(int error)> onDataAvailable;
    // A listening socket has a connection waiting for accept().
    std::function<void(int error)> onSessionAvailable;
    // A secure connect received the host's certificate, verified or not.
    // The handshake waits (nothing reaches the owner, onSessionConnected is
    // not raised) until the owner calls acceptCertificate(), from the
    // handler or later.
    std::function<void(const PeerCertificate& certificate)> onCertificate;

    // Starts an asynchronous lookup of a host name or address text; a lookup
    // still running is abandoned (its notification never comes).
    virtual void dnsLookup(const std::string& host) = 0;
    // The address (dotted decimal for IPv4) of the last successful lookup,
    // empty after a failed one.
    virtual std::string dnsResult() const = 0;

    // Starts a TCP connection to a host name or address and a port given as
    // decimal text; the name is resolved by the socket. Closes an open
    // session first. A port that is not a number in 1..65535 fails with
    // InvalidArgument through onSessionConnected.
    virtual void connect(const std::string& host, const std::string& port) = 0;

    // connect() with a TLS session over the TCP connection: TLS 1.2 at
    // least, the certificate checked against the settings' authorities and
    // against host as a name. onCertificate comes first; after the owner's
    // acceptCertificate(true) and the end of the handshake,
    // onSessionConnected(0), and send() and receive() carry the bytes
    // inside the TLS stream. A handshake that fails, or does not finish in
    // a bounded time, raises onSessionConnected(TlsError::HandshakeFailed)
    // (lastErrorDetail() tells more). False, with nothing started, when
    // this socket cannot make secure sessions.
    virtual bool connectSecure(const std::string& host, const std::string& port,
                               const TlsSettings& settings) {
        (void)host;
        (void)port;
        (void)settings;
        return false;
    }
    // The owner's decision on the certificate of onCertificate: true goes
    // on with the handshake; false ends the attempt, which then raises
    // onSessionConnected(TlsError::CertificateRefused). Ignored when no
    // certificate is waiting.
    virtual void acceptCertificate(bool accept) { (void)accept; }
    // The session in progress or open is secure (TLS).
    virtual bool isSecure() const { return false; }
    // More about the last error, in the toolkit's words (the TLS library's
    // reason for a failed handshake); may be empty.
    virtual std::string lastErrorDetail() const { return {}; }

    // Ends the session, stops a connect attempt or stops listening. The
    // state becomes Closed. See the contract above for onSessionClosed.
    virtual void close() = 0;

    // Queues the bytes for the peer. The count written, or -1 with
    // lastError() set (NotConnected when there is no session; NoBuffers
    // when the peer has left so much unread that nothing more is queued,
    // so that a peer that never reads cannot make us hold memory without
    // bound).
    virtual int send(const uint8_t* bytes, int count) = 0;
    // The bytes send() took that the peer has not taken yet, and the most
    // that may be held before send() refuses more (NoBuffers). An
    // implementation that holds nothing back says 0 of no limit.
    virtual size_t bytesQueued() const { return 0; }
    virtual size_t sendQueueLimit() const { return static_cast<size_t>(-1); }

    // Copies up to max waiting bytes into buffer. The count read; 0 when the
    // peer has closed and nothing is left; -1 with lastError() set
    // (WouldBlock when the session is open but nothing is waiting).
    virtual int receive(uint8_t* buffer, int max) = 0;

    virtual State state() const = 0;
    virtual int lastError() const = 0;

    // Listens on an address ("127.0.0.1", "0.0.0.0") and a decimal port
    // ("0" picks a free one). False with lastError() set when the address
    // cannot be bound (AddressInUse, AddressNotAvailable, AccessDenied, ...),
    // HostNotFound when it is a name and no address (look it up first).
    virtual bool listen(const std::string& address, const std::string& port) = 0;
    // The local port of a listening or connected socket, 0 otherwise.
    virtual int localPort() const = 0;
    // Takes the next waiting connection as a new Connected socket, or null
    // when none is waiting. The new socket raises its own notifications.
    virtual std::unique_ptr<AsyncSocket> accept() = 0;
    // The peer's address text of a connected socket, empty otherwise.
    virtual std::string peerAddress() const = 0;
    // The peer's port and this end's address of a connected socket (0 and
    // empty otherwise, and where an implementation cannot tell): with
    // peerAddress and localPort the four that name the session on this
    // machine.
    virtual int peerPort() const { return 0; }
    virtual std::string localAddress() const { return {}; }
};

class AsyncSocketFactory {
public:
    virtual ~AsyncSocketFactory() = default;
    // A new socket in the Closed state.
    virtual std::unique_ptr<AsyncSocket> createSocket() = 0;
};
