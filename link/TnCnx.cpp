#include "link/TnCnx.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/Logger.h"

TTnCnx::TTnCnx(AsyncSocketFactory& sockets) : socket_(sockets.createSocket()) {
    if (!socket_) return;
    socket_->onSessionConnected = [this](int error) { SocketSessionConnected(error); };
    socket_->onSessionClosed = [this](int error) { SocketSessionClosed(error); };
    socket_->onDataAvailable = [this](int error) { SocketDataAvailable(error); };
}

TTnCnx::~TTnCnx() = default;

bool TTnCnx::Connect() {
    if (!socket_) return false;
    if (socket_->state() != AsyncSocket::State::Closed) socket_->close();
    // A command the last session left unfinished is not carried into the
    // new one: the new host's first bytes would be taken as its option
    // byte or swallowed as sub-negotiation until a byte 240 came by.
    iacSeen_ = false;
    pendingCommand_ = 0;
    inSubNegotiation_ = false;
    subOption_.clear();
    subOptionDropped_ = 0;
    // Inside a secure session the telnet protocol runs unchanged.
    if (Secure) return socket_->connectSecure(Host, Port, Tls);
    socket_->connect(Host, Port);
    return true;
}

void TTnCnx::Close() {
    if (socket_) socket_->close();
}

bool TTnCnx::IsConnected() const { return socket_ && socket_->state() == AsyncSocket::State::Connected; }

AsyncSocket::State TTnCnx::GetState() const {
    return socket_ ? socket_->state() : AsyncSocket::State::Invalid;
}

int TTnCnx::Send(const uint8_t* data, int count) {
    if (!socket_) return -1;
    return socket_->send(data, count);
}

int TTnCnx::Answer(uint8_t command, uint8_t option) {
    const uint8_t bytes[3] = {IAC, command, option};
    return Send(bytes, 3);
}

void TTnCnx::raise(const std::function<void(TTnCnx*)>& event) {
    if (event) event(this);
}

void TTnCnx::SocketSessionConnected(int error) {
    if (OnSessionConnected) OnSessionConnected(this, static_cast<uint16_t>(error));
}

void TTnCnx::SocketSessionClosed(int error) {
    if (socket_ && socket_->state() != AsyncSocket::State::Closed) socket_->close();
    if (OnSessionClosed) OnSessionClosed(this, static_cast<uint16_t>(error));
}

void TTnCnx::SocketDataAvailable(int) {
    if (!socket_) return;
    const int count = socket_->receive(readBuffer_.data(), ReadSize);
    if (count == 0) {
        if (OnDisplay) OnDisplay(this, "\r\n**** Remote has closed ****\r\n");
        return;
    }
    if (count < 0) {
        const int error = socket_->lastError();
        if (error != WsaError::WouldBlock && OnDisplay)
            OnDisplay(this, "\r\n**** ERROR: " + std::to_string(error) + " ****\r\n");
        return;
    }
    // Runs of plain data (no telnet command under way, up to the next IAC)
    // are copied into the data block whole; the rest byte by byte.
    const uint8_t* p = readBuffer_.data();
    const uint8_t* const end = p + count;
    while (p < end) {
        if (!iacSeen_ && pendingCommand_ == 0 && !inSubNegotiation_) {
            const void* iac = std::memchr(p, IAC, static_cast<size_t>(end - p));
            const uint8_t* runEnd = iac ? static_cast<const uint8_t*>(iac) : end;
            AddRun(p, static_cast<int>(runEnd - p));
            p = runEnd;
            if (p == end) break;
        }
        ReceiveChar(*p++);
    }
    FlushBuffer();
}

bool TTnCnx::haveDataBlock() {
    if (dataBuffer_) return true;
    // Not cleared: only the bytes stored are ever read.
    dataBuffer_.reset(new (std::nothrow) uint8_t[DataBufferSize + 1]);
    if (dataBuffer_) return true;
    if (Logger) Logger->TraceTLn(2, "TTnCnx: no memory for the data block, host data dropped");
    return false;
}

void TTnCnx::AddRun(const uint8_t* bytes, int n) {
    // As AddChar for each byte.
    while (n > 0) {
        if (!haveDataBlock()) return;
        const int take = std::min(n, DataBufferSize - dataCount_);
        std::memcpy(dataBuffer_.get() + dataCount_, bytes, static_cast<size_t>(take));
        dataCount_ += take;
        bytes += take;
        n -= take;
        if (dataCount_ >= DataBufferSize) FlushBuffer();
    }
}

void TTnCnx::ReceiveChar(uint8_t ch) {
    if (pendingCommand_ != 0) {
        const uint8_t command = pendingCommand_;
        pendingCommand_ = 0;
        subOption_.clear();
        NegociateOption(command, ch);
        return;
    }
    if (inSubNegotiation_) {
        if (ch != SE) {
            // A host that never ends its sub-negotiation must not make us
            // hold its bytes without limit: keep the head, count the rest.
            if (subOption_.size() < SubOptionLimit) {
                subOption_.push_back(static_cast<char>(ch));
            } else {
                if (subOptionDropped_ == 0 && Logger)
                    Logger->TraceTLn(2, "TTnCnx::ReceiveChar sub-negotiation longer than " +
                                            std::to_string(SubOptionLimit) + " bytes, dropping the rest");
                ++subOptionDropped_;
            }
            return;
        }
        inSubNegotiation_ = false;
        if (subOptionDropped_ != 0) {
            if (Logger)
                Logger->TraceTLn(2, "TTnCnx::ReceiveChar sub-negotiation ended, " +
                                        std::to_string(subOptionDropped_) + " bytes dropped");
            subOptionDropped_ = 0;
        }
        const std::string subOption = std::move(subOption_);
        subOption_.clear();
        NegociateSubOption(subOption);
        return;
    }
    if (iacSeen_) {
        iacSeen_ = false;
        switch (ch) {
        case EOR: raise(OnEndOfRecord); break;
        case SB:
            inSubNegotiation_ = true;
            subOption_.clear();
            subOptionDropped_ = 0;
            break;
        case WILL:
        case WONT:
        case DO:
        case DONT: pendingCommand_ = ch; break;
        case IAC: AddChar(IAC); break;
        default: break;  // NOP, data mark, break, interrupt, go-ahead, ...
        }
        return;
    }
    if (ch == IAC) {
        iacSeen_ = true;
        return;
    }
    // 240 to 254 without an IAC before them are data: the host's own
    // protocol uses lead-in bytes in that range.
    AddChar(ch);
}

void TTnCnx::AddChar(uint8_t ch) {
    if (!haveDataBlock()) return;
    dataBuffer_[dataCount_++] = ch;
    if (dataCount_ >= DataBufferSize) FlushBuffer();
}

void TTnCnx::FlushBuffer() {
    // The bytes were copied once, out of the read buffer into the data
    // block; the block itself is delivered, NUL-terminated.
    if (dataCount_ < 1) return;
    const int count = dataCount_;
    dataCount_ = 0;
    dataBuffer_[count] = 0;
    if (OnDataBlock) {
        OnDataBlock(this, dataBuffer_, count);
        return;
    }
    if (!OnDataAvailable) return;
    OnDataAvailable(this, dataBuffer_.get(), count);
}

void TTnCnx::NegociateOption(uint8_t command, uint8_t option) {
    switch (option) {
    case TELOPT_BINARY:
        if (command == WILL) DoOption(option);
        break;
    case TELOPT_ECHO:
        if (command == WILL) {
            DoOption(option);
            LocalEcho = false;
        } else if (command == WONT) {
            LocalEcho = true;
        }
        raise(OnLocalEcho);
        break;
    case TELOPT_SGA:
        if (command == WILL) DoOption(option);
        break;
    case TELOPT_SNDLOC:
        if (command == DO) {
            WillOption(option);
            raise(OnSendLoc);
            SendSubNegotiation(TELOPT_SNDLOC, nullptr, 0, Location);
        }
        break;
    case TELOPT_TTYPE:
    case TELOPT_EOR:
        if (command == DO) WillOption(option);
        break;
    default:
        if (command == WILL)
            DontOption(option);
        else
            WontOption(option);
        break;
    }
}

void TTnCnx::NegociateSubOption(const std::string& subOption) {
    if (subOption.size() >= 2 && static_cast<uint8_t>(subOption[0]) == TELOPT_TTYPE &&
        static_cast<uint8_t>(subOption[1]) == TELQUAL_SEND) {
        raise(OnTermType);
        const uint8_t is = TELQUAL_IS;
        SendSubNegotiation(TELOPT_TTYPE, &is, 1, TermType);
    }
}

// IAC SB option [lead bytes] text IAC SE, in one write.
void TTnCnx::SendSubNegotiation(uint8_t option, const uint8_t* lead, int leadCount, const std::string& text) {
    std::string bytes;
    bytes.reserve(text.size() + 6);
    bytes.push_back(static_cast<char>(IAC));
    bytes.push_back(static_cast<char>(SB));
    bytes.push_back(static_cast<char>(option));
    for (int i = 0; i < leadCount; ++i) bytes.push_back(static_cast<char>(lead[i]));
    bytes += text;
    bytes.push_back(static_cast<char>(IAC));
    bytes.push_back(static_cast<char>(SE));
    Send(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
}
