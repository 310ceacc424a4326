#include "link/Connection.h"

#include <algorithm>
#include <exception>

#include "core/CmdBuffer.h"
#include "core/Logger.h"
#include "link/TnCnx.h"

namespace {

// String identifiers of the connection's externalised texts.
constexpr int kLookupFailed = 10001;    // + host + " = " + error
constexpr int kConnectItem = 10002;     // connect menu item, not connected
constexpr int kDisconnectItem = 10003;  // connect menu item, connected
constexpr int kConnectFailed = 10004;   // + error
constexpr int kSessionClosed = 10006;   // + error
constexpr int kConnectedTo = 10007;     // + host
constexpr int kCaptionHost = 10010;     // caption: + host
constexpr int kNotConnected = 11005;
// What an error number means, in words, after the status text and ": ".
constexpr int kNothingListening = 10100;  // + address + kPortWord + port
constexpr int kPortWord = 10101;
constexpr int kNoSuchHost = 10102;
constexpr int kNameServerTryAgain = 10103;
constexpr int kNameServerFailed = 10104;
constexpr int kNoAnswerInTime = 10105;      // + address + kPortWord + port
constexpr int kNoRoute = 10106;             // + address
constexpr int kNetworkUnreachable = 10107;  // + address
constexpr int kNetworkDown = 10108;
constexpr int kResetByHost = 10109;  // + host
constexpr int kAbortedHere = 10110;
constexpr int kInvalidPort = 10111;  // + port
constexpr int kAccessDenied = 10112;
constexpr int kClosedByHost = 10113;  // + host
constexpr int kClosedHere = 10114;
constexpr int kAddressNotAvailable = 10115;  // + address
constexpr int kNoBuffers = 10116;
constexpr int kNotConnectedWords = 10117;
constexpr int kUnexpectedError = 10118;
constexpr int kNextAttempt = 10120;  // + seconds + kSeconds
constexpr int kSeconds = 10121;
// Secure (TLS) sessions.
constexpr int kNoSecureSession = 10140;  // + address + kPortWord + port + kNoSecureHint
constexpr int kNoSecureHint = 10141;
constexpr int kTlsNotAvailable = 10142;
constexpr int kCertificateOf = 10143;        // + host + kCertificateChanged + now + kTrustedWas + pin
constexpr int kCertificateChanged = 10144;   // + fingerprint now
constexpr int kTrustedWas = 10145;           // + fingerprint pinned
constexpr int kNotTrusted = 10146;           // kCertificateOf + host + kNotTrusted + problem
constexpr int kNotAskedOnReconnect = 10147;  // kCertificateOf + host + kNotAskedOnReconnect + problem
constexpr int kSecureSuffix = 10148;         // after the host in the status line and caption
constexpr int kSecureWord = 10150;           // after "on port N" while connecting
constexpr int kClosedBeforeData = 10151;     // after kClosedByHost + host
// The same for the outage band, which names the host before them.
constexpr int kClosedByTheHost = 3070;
constexpr int kResetByTheHost = 3071;
// The same for a host named by its address, which the band shows already.
constexpr int kNothingListeningOnPort = 3072;  // + port
constexpr int kNoAnswerOnPort = 3073;          // + port
constexpr int kNoRouteToTheHost = 3074;
constexpr int kNetworkCannotReachTheHost = 3075;
constexpr int kTheAddressIsNotAvailable = 3076;

constexpr uint8_t kBreak = 243;  // telnet BRK
constexpr uint8_t kSecondBreak = 0x1C;

// Options refused both ways when the session opens, each as WONT then DONT:
// terminal type, remote flow control, X display location, extended options
// list, timing mark, data entry terminal, send location, end of record,
// window size, terminal speed, timing mark again, status, approximate
// message size, reconnection, echo.
constexpr uint8_t kRefusedOptions[] = {24, 33, 35, 255, 6, 20, 23, 25, 31, 32, 6, 5, 4, 2, 1};

}  // namespace

TConnection::TConnection(TConnectionPorts ports, TLogger* logger, AsyncSocketFactory& sockets,
                         TimerFactory& timers)
    : ports_(ports),
      telnet_(std::make_unique<TTnCnx>(sockets)),
      logger_(logger),
      reconnectTimer_(timers.createTimer()) {
    telnet_->Logger = logger;
    telnet_->OnSessionConnected = [this](TTnCnx*, uint16_t error) { sessionConnected(error); };
    telnet_->OnSessionClosed = [this](TTnCnx*, uint16_t error) { sessionClosed(error); };
    telnet_->OnDataBlock = [this](TTnCnx*, std::unique_ptr<uint8_t[]>& block, int count) {
        dataAvailable(block, count);
    };
    telnet_->OnTermType = [](TTnCnx*) {};
    if (AsyncSocket* socket = telnet_->socket()) {
        socket->onDnsLookupDone = [this](int error) { lookupDone(error); };
        socket->onCertificate = [this](const PeerCertificate& certificate) {
            certificateArrived(certificate);
        };
    }
    // The window stays responsive during the wait, so the operator may turn
    // reconnect off meanwhile; the wait then ends without a reconnect.
    if (reconnectTimer_)
        reconnectTimer_->onTimer = [this] {
            if (!reconnect) {
                reconnecting_ = false;
                return;
            }
            reconnectDue_ = true;
            ports_.messages.postMessage(WindowMessages::WM_RECONNECT);
        };
}

TConnection::~TConnection() {
    // Nothing may call back into a half-destroyed connection.
    if (reconnectTimer_) reconnectTimer_->onTimer = nullptr;
    telnet_->OnSessionConnected = nullptr;
    telnet_->OnSessionClosed = nullptr;
    telnet_->OnDataBlock = nullptr;
}

void TConnection::addLn(const std::string& text) {
    if (logger_) logger_->AddLn(text);
}

void TConnection::connect(const std::string& host, const std::string& port) {
    // An attempt still connecting is abandoned too: finishing later, it
    // would open a session with the old host under the new host's name.
    // The old session's end schedules no reconnect: this connect replaces it.
    if (telnet_->GetState() != AsyncSocket::State::Closed) {
        replacingSession_ = true;
        closingHere_ = true;
        telnet_->Close();
        closingHere_ = false;
        replacingSession_ = false;
    }
    // A reconnect that was waiting is overtaken by this connection; left
    // running, it would tear the new session down a second later.
    if (reconnectTimer_) reconnectTimer_->stop();
    // Only the connect that answers the reconnect message is a reconnect
    // attempt; any other (the operator's) starts afresh.
    attemptIsReconnect_ = reconnectDue_ && reconnecting_;
    reconnectDue_ = false;
    if (!attemptIsReconnect_) {
        reconnecting_ = false;
        reconnectDelay_ = ReconnectDelayMs;
        reconnectAttempts_ = 0;
    } else {
        ++reconnectAttempts_;
    }
    host_ = host;
    port_ = port;
    ++attempt_;
    attemptSecure_ = secure;
    refusal_.clear();
    refusalStopsReconnecting_ = false;
    plainStart_ = false;
    if (onNewSession) onNewSession();
    ports_.status.showStatus(ports_.texts.loadStr(kConnectedTo) + host_);
    if (AsyncSocket* socket = telnet_->socket()) {
        lookingUp_ = true;
        socket->dnsLookup(host_);
    }
}

TConnection::ErrorWords TConnection::errorWords(int error) {
    const AsyncSocket* socket = telnet_->socket();
    std::string address = socket ? socket->dnsResult() : std::string();
    if (address.empty()) address = host_;
    const std::string where = address + ports_.texts.loadStr(kPortWord) + port_;
    const bool namedByAddress = address == host_;
    std::string words;
    std::string why;  // when the words name the host: the same without it
    switch (error) {
    case 0:
        if (closingHere_) {
            words = ports_.texts.loadStr(kClosedHere);
            break;
        }
        words = ports_.texts.loadStr(kClosedByHost) + host_;
        why = ports_.texts.loadStr(kClosedByTheHost);
        // A secure host drops a plain terminal without a word: TLS hosts
        // wait for the terminal to speak TLS first.
        if (plainStart_) {
            words += ports_.texts.loadStr(kClosedBeforeData);
            why += ports_.texts.loadStr(kClosedBeforeData);
        }
        break;
    case WsaError::ConnectionRefused:
        words = ports_.texts.loadStr(kNothingListening) + where;
        if (namedByAddress) why = ports_.texts.loadStr(kNothingListeningOnPort) + port_;
        break;
    case WsaError::HostNotFound: words = ports_.texts.loadStr(kNoSuchHost); break;
    case WsaError::TryAgain: words = ports_.texts.loadStr(kNameServerTryAgain); break;
    case WsaError::NoRecovery: words = ports_.texts.loadStr(kNameServerFailed); break;
    case WsaError::TimedOut:
        words = ports_.texts.loadStr(kNoAnswerInTime) + where;
        if (namedByAddress) why = ports_.texts.loadStr(kNoAnswerOnPort) + port_;
        break;
    case WsaError::HostUnreachable:
        words = ports_.texts.loadStr(kNoRoute) + address;
        if (namedByAddress) why = ports_.texts.loadStr(kNoRouteToTheHost);
        break;
    case WsaError::NetworkUnreachable:
        words = ports_.texts.loadStr(kNetworkUnreachable) + address;
        if (namedByAddress) why = ports_.texts.loadStr(kNetworkCannotReachTheHost);
        break;
    case WsaError::NetworkDown: words = ports_.texts.loadStr(kNetworkDown); break;
    case WsaError::ConnectionReset:
        words = ports_.texts.loadStr(kResetByHost) + host_;
        why = ports_.texts.loadStr(kResetByTheHost);
        break;
    case WsaError::ConnectionAborted: words = ports_.texts.loadStr(kAbortedHere); break;
    case WsaError::InvalidArgument: words = ports_.texts.loadStr(kInvalidPort) + port_; break;
    case WsaError::AccessDenied: words = ports_.texts.loadStr(kAccessDenied); break;
    case WsaError::AddressNotAvailable:
        words = ports_.texts.loadStr(kAddressNotAvailable) + address;
        if (namedByAddress) why = ports_.texts.loadStr(kTheAddressIsNotAvailable);
        break;
    case WsaError::NoBuffers: words = ports_.texts.loadStr(kNoBuffers); break;
    case WsaError::NotConnected: words = ports_.texts.loadStr(kNotConnectedWords); break;
    case TlsError::HandshakeFailed:
        words = ports_.texts.loadStr(kNoSecureSession) + where + ports_.texts.loadStr(kNoSecureHint);
        break;
    case TlsError::NotAvailable: words = ports_.texts.loadStr(kTlsNotAvailable); break;
    case TlsError::CertificateRefused: words = refusal_; break;
    default: words = ports_.texts.loadStr(kUnexpectedError); break;
    }
    return {": " + words, why.empty() ? words : why};
}

void TConnection::stopReconnecting() {
    if (reconnectTimer_) reconnectTimer_->stop();
    const bool attemptUnderWay = reconnecting_ && !isConnected();
    reconnecting_ = false;
    reconnectDue_ = false;
    attemptIsReconnect_ = false;
    reconnectDelay_ = ReconnectDelayMs;
    reconnectAttempts_ = 0;
    if (attemptUnderWay) {
        // A lookup still running is ignored when it ends; a connect under
        // way is dropped (no session opened, so none ends).
        lookingUp_ = false;
        if (telnet_->GetState() == AsyncSocket::State::Connecting) telnet_->Close();
    }
}

bool TConnection::retryAfterFailure(const std::string& message, const ErrorWords& words) {
    if (!attemptIsReconnect_ || !reconnecting_ || !reconnect) {
        reconnecting_ = false;
        return false;
    }
    attemptIsReconnect_ = false;
    scheduleReconnect(std::min(reconnectDelay_ * 2, MaxReconnectDelayMs), message, words);
    return true;
}

void TConnection::tellLost(const ErrorWords& words, int retryMs) {
    if (onSessionLost) onSessionLost(words.why, retryMs);
}

void TConnection::scheduleReconnect(int delayMs, const std::string& message, const ErrorWords& words) {
    reconnecting_ = true;
    reconnectDelay_ = delayMs;
    ports_.status.showError(message + ports_.texts.loadStr(kNextAttempt) + std::to_string(delayMs / 1000) +
                            ports_.texts.loadStr(kSeconds));
    if (logger_)
        logger_->TraceTLn(3, "TConnection::reconnect attempt " + std::to_string(reconnectAttempts_ + 1) +
                                 " to " + host_ + " in " + std::to_string(delayMs) + " ms");
    ports_.status.setConnectCaption(ports_.texts.loadStr(kDisconnectItem));
    if (reconnectTimer_) reconnectTimer_->start(delayMs, true);
    tellLost(words, delayMs);
}

void TConnection::lookupDone(int error) {
    // The operator stopped reconnecting while this lookup ran.
    if (!lookingUp_) return;
    lookingUp_ = false;
    const AsyncSocket* socket = telnet_->socket();
    addLn("  DNS Lookup complete - " + host_ + " = " + (socket ? socket->dnsResult() : std::string()));
    if (error != 0) {
        const ErrorWords words = errorWords(error);
        const std::string message = ports_.texts.loadStr(kLookupFailed) + host_ + " = " +
                                    std::to_string(error) + words.status;
        if (retryAfterFailure(message, words)) return;
        ports_.status.showError(message);
        ports_.status.setConnectCaption("Connect");
        tellLost(words, 0);
        return;
    }
    telnet_->Host = host_;
    telnet_->Port = port_;
    telnet_->TermType = "DIVUZE";
    telnet_->LocalEcho = false;
    telnet_->Secure = attemptSecure_;
    telnet_->Tls.caFile = caFile;
    ports_.status.showStatus("  Connecting to " + host_ + " on port " + port_ +
                             (attemptSecure_ ? ports_.texts.loadStr(kSecureWord) : std::string()));
    if (!telnet_->Connect() && attemptSecure_) {
        // Never a plain session instead of the secure one asked for.
        const int error = TlsError::NotAvailable;
        addLn("Connection to " + host_ + " failed Err=" + std::to_string(error));
        reconnecting_ = false;
        ports_.status.showError(ports_.texts.loadStr(kConnectFailed) + std::to_string(error) +
                                errorWords(error).status);
        ports_.status.setConnectCaption(ports_.texts.loadStr(kConnectItem));
    }
}

void TConnection::certificateArrived(const PeerCertificate& certificate) {
    AsyncSocket* socket = telnet_->socket();
    if (!socket || !attemptSecure_) return;
    const std::string who = host_ + ":" + port_;
    const std::string pin = ports_.trust ? ports_.trust->pinnedFingerprint(host_, port_) : std::string();
    const auto trace = [this, &who, &certificate](const std::string& what) {
        if (logger_)
            logger_->TraceTLn(2, "TConnection::certificate of " + who + " (" + certificate.subject +
                                     ", SHA-256 " + certificate.sha256 + "): " + what);
    };
    // A pin decides alone: the certificate the operator trusted, or none.
    if (!pin.empty()) {
        if (pin == certificate.sha256) {
            trace("pinned, accepted");
            socket->acceptCertificate(true);
        } else {
            trace("differs from the pinned " + pin + ", refused");
            refuseCertificate(ports_.texts.loadStr(kCertificateOf) + host_ +
                                  ports_.texts.loadStr(kCertificateChanged) + certificate.sha256 +
                                  ports_.texts.loadStr(kTrustedWas) + pin,
                              true);
        }
        return;
    }
    if (certificate.problem.empty()) {
        trace("verified");
        socket->acceptCertificate(true);
        return;
    }
    const std::string once = who + " " + certificate.sha256;
    // Nobody is asked while the line comes back on its own: the operator
    // may be away, and a question per attempt would never end.
    if (attemptIsReconnect_) {
        if (once == trustedOnce_) {
            trace("does not verify (" + certificate.problem + "), accepted once before for this host");
            socket->acceptCertificate(true);
        } else {
            trace("does not verify (" + certificate.problem + "), refused during a reconnect");
            refuseCertificate(ports_.texts.loadStr(kCertificateOf) + host_ +
                                  ports_.texts.loadStr(kNotAskedOnReconnect) + certificate.problem,
                              true);
        }
        return;
    }
    CertificateTrust::Answer answer = CertificateTrust::Answer::Cancel;
    const unsigned attempt = attempt_;
    if (ports_.trust) answer = ports_.trust->askAboutCertificate(host_, port_, certificate);
    // The question may have waited in a dialog: the attempt may have ended
    // or been replaced meanwhile.
    if (attempt != attempt_ || telnet_->GetState() != AsyncSocket::State::Connecting) return;
    switch (answer) {
    case CertificateTrust::Answer::AlwaysTrust:
        if (ports_.trust->pinFingerprint(host_, port_, certificate.sha256))
            trace("does not verify (" + certificate.problem + "), trusted and pinned by the operator");
        else
            trace("does not verify (" + certificate.problem +
                  "), trusted by the operator; the pin could not be saved");
        trustedOnce_ = once;
        socket->acceptCertificate(true);
        break;
    case CertificateTrust::Answer::ConnectOnce:
        trace("does not verify (" + certificate.problem + "), accepted once by the operator");
        trustedOnce_ = once;
        socket->acceptCertificate(true);
        break;
    case CertificateTrust::Answer::Cancel:
        trace("does not verify (" + certificate.problem + "), refused by the operator");
        refuseCertificate(ports_.texts.loadStr(kCertificateOf) + host_ + ports_.texts.loadStr(kNotTrusted) +
                              certificate.problem,
                          true);
        break;
    }
}

void TConnection::refuseCertificate(const std::string& words, bool stopReconnecting) {
    refusal_ = words;
    refusalStopsReconnecting_ = stopReconnecting;
    if (AsyncSocket* socket = telnet_->socket()) socket->acceptCertificate(false);
}

bool TConnection::isSecure() const {
    const AsyncSocket* socket = telnet_->socket();
    return attemptSecure_ && socket && socket->isSecure();
}

std::string TConnection::secureText() const {
    return isSecure() && isConnected() ? ports_.texts.loadStr(kSecureSuffix) : std::string();
}

void TConnection::sessionConnected(uint16_t error) {
    if (error != 0) {
        const ErrorWords words = errorWords(error);
        const std::string message = ports_.texts.loadStr(kConnectFailed) + std::to_string(error) +
                                    words.status;
        addLn("Connection to " + host_ + " failed Err=" + std::to_string(error));
        const AsyncSocket* socket = telnet_->socket();
        if (attemptSecure_ && socket && !socket->lastErrorDetail().empty())
            addLn("  " + socket->lastErrorDetail());
        // A refused certificate is not tried again on its own.
        if (!(error == TlsError::CertificateRefused && refusalStopsReconnecting_) &&
            retryAfterFailure(message, words))
            return;
        reconnecting_ = false;
        ports_.status.showError(message);
        ports_.status.setConnectCaption(ports_.texts.loadStr(kConnectItem));
        tellLost(words, 0);
        return;
    }
    reconnecting_ = false;
    attemptIsReconnect_ = false;
    reconnectDelay_ = ReconnectDelayMs;
    reconnectAttempts_ = 0;
    plainStart_ = !attemptSecure_;
    telnet_->DoOption(TTnCnx::TELOPT_BINARY);
    telnet_->WillOption(TTnCnx::TELOPT_BINARY);
    telnet_->DoOption(TTnCnx::TELOPT_SGA);
    telnet_->WillOption(TTnCnx::TELOPT_SGA);
    for (uint8_t option : kRefusedOptions) {
        telnet_->WontOption(option);
        telnet_->DontOption(option);
    }
    ports_.status.showStatus(ports_.texts.loadStr(kConnectedTo) + host_ + secureText());
    ports_.status.setCaption(CaptionPrefix + ports_.texts.loadStr(kCaptionHost) + host_ + secureText());
    ports_.status.setApplicationTitle(host_ + TitleSuffix);
    ports_.status.setConnectCaption(ports_.texts.loadStr(kDisconnectItem));
    if (onSessionOpened) onSessionOpened();
}

void TConnection::sessionClosed(uint16_t error) {
    std::string message = ports_.texts.loadStr(kSessionClosed) + std::to_string(error);
    if (error == 0) message += " : " + lastErrorText();
    const ErrorWords words = errorWords(error);
    message += words.status;
    if (telnet_->GetState() != AsyncSocket::State::Closed) telnet_->Close();
    if (!reconnect || replacingSession_) {
        ports_.status.showError(message);
        ports_.status.setConnectCaption(ports_.texts.loadStr(kConnectItem));
        ports_.status.setCaption(CaptionPrefix);
        // A session replaced by the operator's connect is no outage.
        if (!replacingSession_) tellLost(words, 0);
        return;
    }
    ports_.status.setCaption(CaptionPrefix);
    // The wait runs on a timer so that the window stays responsive; the
    // reconnect itself is a posted message handled after this event. The
    // connect item offers to stop reconnecting meanwhile.
    reconnectAttempts_ = 0;
    scheduleReconnect(ReconnectDelayMs, message, words);
}

void TConnection::dataAvailable(std::unique_ptr<uint8_t[]>& block, int count) {
    plainStart_ = false;
    // The telnet layer's block becomes the received buffer as it is: the
    // bytes were copied once (out of the socket's read into it) and are
    // copied once more, into the engine's command buffer.
    try {
        received_ = std::make_unique<TCmdBuffer>(logger_, std::move(block), count,
                                                 TTnCnx::DataBufferSize + 1);
    } catch (const std::exception& e) {
        if (logger_)
            logger_->TraceTLn(2, "TConnection::dataAvailable " + std::to_string(count) +
                                     " bytes from the host dropped: " + e.what());
        return;
    }
    ports_.dataArrival.dataArrived();
}

std::unique_ptr<TCmdBuffer> TConnection::received() { return std::move(received_); }

void TConnection::close() {
    // The session-closed handling, run from inside Close, says who ended it.
    closingHere_ = true;
    telnet_->Close();
    closingHere_ = false;
}

bool TConnection::isConnected() const { return telnet_ && telnet_->IsConnected(); }

int TConnection::sendData(const uint8_t* bytes, int count) {
    if (count < 0 || (count > 0 && !bytes)) return -1;
    uint8_t staging[StagingSize];
    int used = 0;
    int written = 0;
    for (int i = 0; i < count; ++i) {
        const int need = bytes[i] == TTnCnx::IAC ? 2 : 1;
        if (used + need > StagingSize) {
            const int n = telnet_->Send(staging, used);
            if (n < 0) return -1;
            written += n;
            used = 0;
        }
        staging[used++] = bytes[i];
        if (need == 2) staging[used++] = TTnCnx::IAC;
    }
    if (used == 0) return written;
    const int n = telnet_->Send(staging, used);
    if (n < 0) return -1;
    return written + n;
}

int TConnection::sendByte(uint8_t byte) { return sendData(&byte, 1); }

int TConnection::sendBreak(bool secondKind) {
    if (secondKind) return telnet_->Send(&kSecondBreak, 1);
    const uint8_t bytes[2] = {TTnCnx::IAC, kBreak};
    return telnet_->Send(bytes, 2);
}

HostLink::SendQueue TConnection::sendQueue() const {
    const AsyncSocket* socket = telnet_->socket();
    if (!socket) return {};
    return {socket->bytesQueued(), socket->sendQueueLimit()};
}

std::string TConnection::lastErrorText() const {
    const AsyncSocket* socket = telnet_->socket();
    return std::to_string(socket ? socket->lastError() : 0);
}

void TConnection::refreshTexts() {
    if (isConnected()) {
        ports_.status.showStatus(ports_.texts.loadStr(kConnectedTo) + host_ + secureText());
        ports_.status.setCaption(CaptionPrefix + ports_.texts.loadStr(kCaptionHost) + host_ + secureText());
    } else {
        ports_.status.showStatus(ports_.texts.loadStr(kNotConnected));
        ports_.status.setCaption(CaptionPrefix);
    }
    ports_.status.setApplicationTitle(telnet_->Host + TitleSuffix);
}
