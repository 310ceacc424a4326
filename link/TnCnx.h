// TTnCnx: the telnet client. Opens and closes the TCP session to the host,
// strips the telnet protocol (IAC commands, option negotiation and
// sub-negotiation) from what the host sends, answers the host's option
// requests, and hands the remaining data bytes on in blocks of at most
// 2,048 bytes, one per socket notification. It writes bytes to the host
// unchanged: callers escape IAC themselves. It interprets no data and echoes
// nothing. Knows the socket only through AsyncSocket.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/AsyncSocket.h"

class TLogger;

class TTnCnx {
public:
    // Telnet commands and options.
    static constexpr uint8_t IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240,
                             EOR = 239;
    static constexpr uint8_t TELOPT_BINARY = 0, TELOPT_ECHO = 1, TELOPT_SGA = 3, TELOPT_SNDLOC = 23,
                             TELOPT_TTYPE = 24, TELOPT_EOR = 25;
    static constexpr uint8_t TELQUAL_IS = 0, TELQUAL_SEND = 1;

    static constexpr int ReadSize = 2048;           // bytes read per notification
    static constexpr int DataBufferSize = 2049;     // data bytes held before delivery
    static constexpr size_t SubOptionLimit = 1024;  // sub-negotiation bytes kept

    // Creates the socket through the factory and binds its notifications.
    explicit TTnCnx(AsyncSocketFactory& sockets);
    ~TTnCnx();
    TTnCnx(const TTnCnx&) = delete;
    TTnCnx& operator=(const TTnCnx&) = delete;

    // Properties, set by the owner before Connect.
    std::string Port = "23";
    std::string Host;
    std::string Location = "TNCNX";
    std::string TermType = "VT100";
    bool LocalEcho = false;  // true while the host will not echo
    bool Secure = false;     // telnet inside a TLS session
    TlsSettings Tls;
    // Optional: receives a trace when host input had to be dropped.
    TLogger* Logger = nullptr;

    // Events; any may be unset.
    std::function<void(TTnCnx* sender, uint16_t error)> OnSessionConnected;
    std::function<void(TTnCnx* sender, uint16_t error)> OnSessionClosed;
    // The block is valid only during the call; a NUL follows its count bytes.
    std::function<void(TTnCnx* sender, const uint8_t* data, int count)> OnDataAvailable;
    // Instead of OnDataAvailable when set: the block itself (DataBufferSize
    // + 1 bytes, the count data bytes and a NUL), for the handler to keep,
    // so that the bytes the telnet layer collected reach their owner
    // without another copy. A block the handler leaves is used again.
    std::function<void(TTnCnx* sender, std::unique_ptr<uint8_t[]>& block, int count)> OnDataBlock;
    std::function<void(TTnCnx* sender, const std::string& text)> OnDisplay;
    std::function<void(TTnCnx* sender)> OnEndOfRecord;
    std::function<void(TTnCnx* sender)> OnSendLoc;
    std::function<void(TTnCnx* sender)> OnTermType;
    std::function<void(TTnCnx* sender)> OnLocalEcho;

    // Closes an open socket first, then connects to Host on Port with the
    // receive state cleared; over TLS with the Tls settings when Secure. The
    // outcome arrives through OnSessionConnected. False, with nothing
    // started, when there is no socket or it cannot make secure sessions.
    bool Connect();
    void Close();
    bool IsConnected() const;
    AsyncSocket::State GetState() const;

    // Writes the bytes unchanged. Bytes written, or -1.
    int Send(const uint8_t* data, int count);
    int Answer(uint8_t command, uint8_t option);  // IAC command option
    int WillOption(uint8_t option) { return Answer(WILL, option); }
    int WontOption(uint8_t option) { return Answer(WONT, option); }
    int DoOption(uint8_t option) { return Answer(DO, option); }
    int DontOption(uint8_t option) { return Answer(DONT, option); }

    // The socket, for the owner's name lookup; null if none could be made.
    AsyncSocket* socket() { return socket_.get(); }
    const AsyncSocket* socket() const { return socket_.get(); }

    // Bytes of the sub-negotiation being collected (at most SubOptionLimit).
    size_t subOptionSize() const { return subOption_.size(); }

private:
    void SocketDataAvailable(int error);
    void SocketSessionConnected(int error);
    void SocketSessionClosed(int error);
    void ReceiveChar(uint8_t ch);
    void AddChar(uint8_t ch);
    // n data bytes at once, as AddChar of each.
    void AddRun(const uint8_t* bytes, int n);
    // Makes the data block when there is none; false when it cannot.
    bool haveDataBlock();
    void FlushBuffer();
    void NegociateOption(uint8_t command, uint8_t option);
    void NegociateSubOption(const std::string& subOption);
    void SendSubNegotiation(uint8_t option, const uint8_t* lead, int leadCount, const std::string& text);
    void raise(const std::function<void(TTnCnx*)>& event);

    std::unique_ptr<AsyncSocket> socket_;

    // Receive state, carried from one block to the next; Connect starts
    // it afresh.
    bool iacSeen_ = false;
    uint8_t pendingCommand_ = 0;
    bool inSubNegotiation_ = false;
    std::string subOption_;
    size_t subOptionDropped_ = 0;
    // The data bytes not yet delivered (DataBufferSize + 1 bytes, made when
    // the first byte comes; null after a handler kept it).
    std::unique_ptr<uint8_t[]> dataBuffer_;
    int dataCount_ = 0;

    std::array<uint8_t, ReadSize> readBuffer_{};
};
