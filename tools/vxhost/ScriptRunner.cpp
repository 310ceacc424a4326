/*
 * Runs the parsed steps in order against one accepted connection at a time, using blocking Qt
 * socket waits instead of an event loop. pump gathers incoming bytes into two growing buffers: the
 * raw wire and the telnet-stripped data. expect and find each move their own read offset into
 * those buffers, so matched bytes are consumed and later steps see only what follows. pump also
 * writes back whatever the telnet object produced, so negotiation is answered during every waiting
 * step. A step that fails throws Failure; run catches it, drops the line and reports the script
 * name with the step's line.
 */
#include "ScriptRunner.h"

#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <sstream>

namespace vxhost {

namespace {
constexpr double kFirstTerminalSeconds = 60;
// Negative limits become 0 and anything above an hour is capped at 3600 s, so the result (at most
// 3,600,000 ms) fits an int; for example 1.5 gives 1500.
int millis(double seconds) { return int(std::clamp(seconds, 0.0, 3600.0) * 1000.0); }
std::string secondsText(double seconds) {
    std::ostringstream text;
    text << seconds << " s";
    return text.str();
}
}  // namespace

ScriptRunner::ScriptRunner(QTcpServer& server, const Script& script, std::ostream& log, bool verbose)
    : server_(server), script_(script), log_(log), verbose_(verbose) {}

ScriptRunner::~ScriptRunner() = default;

ScriptResult ScriptRunner::run() {
    for (const auto& s : script_.steps) {
        try {
            step(s);
        } catch (const Failure& failure) {
            // The line is dropped so the terminal sees the session end even on failure; the
            // remaining steps are skipped.
            dropLine();
            return {false, script_.name + ":" + std::to_string(s.line) + ": " + failure.what};
        }
    }
    dropLine();
    note("script done");
    return {true, {}};
}

void ScriptRunner::note(const std::string& text) {
    if (verbose_) log_ << "vxhost: " << text << std::endl;
}

bool ScriptRunner::connected() const {
    return socket_ && socket_->state() == QAbstractSocket::ConnectedState;
}

void ScriptRunner::step(const ScriptStep& s) {
    using K = ScriptStep::Kind;
    switch (s.kind) {
    // Accept, wait and print need no terminal, so they are handled before ensureLine; a wait with
    // no line just sleeps.
    case K::Accept: accept(s.seconds); return;
    case K::Wait: waitFor(s.seconds); return;
    case K::Print: log_ << s.text << std::endl; return;
    default: break;
    }
    // Only the first connection is made implicitly; once a line has been closed it is not reopened
    // here, so a later send fails and expect reports the close.
    ensureLine(s.seconds);
    switch (s.kind) {
    case K::TermType: termType(s); break;
    case K::Send:
        note("line " + std::to_string(s.line) + ": send \"" + printable(s.bytes) + "\"");
        // escape doubles every 255 byte so it is not read as a telnet command.
        write(TelnetServer::escape(s.bytes));
        break;
    case K::SendRaw:
        note("line " + std::to_string(s.line) + ": sendraw \"" + printable(s.bytes) + "\"");
        write(s.bytes);
        break;
    case K::Expect: expect(s, data_, dataPos_, "expect"); break;
    case K::ExpectRaw: expect(s, raw_, rawPos_, "expectraw"); break;
    case K::Find: find(s, data_, dataPos_, "find"); break;
    case K::FindRaw: find(s, raw_, rawPos_, "findraw"); break;
    case K::Close:
        note("line " + std::to_string(s.line) + ": dropping the line");
        dropLine();
        break;
    case K::ExpectClose: expectClose(s.seconds); break;
    default: break;
    }
}

void ScriptRunner::accept(double seconds) {
    dropLine();
    note("waiting for a terminal");
    // A connection already queued is taken at once without waiting.
    if (!server_.hasPendingConnections() && !server_.waitForNewConnection(millis(seconds)))
        throw Failure{"no terminal connected within " + secondsText(seconds)};
    socket_.reset(server_.nextPendingConnection());
    if (!socket_) throw Failure{"the connection could not be taken"};
    // socket_ owns it through unique_ptr, so it is detached from the server to keep two owners
    // from deleting it.
    socket_->setParent(nullptr);
    everConnected_ = true;
    // Each connection starts with fresh telnet state and empty buffers at offset 0, so bytes from
    // an earlier terminal can never match a later expect.
    telnet_ = TelnetServer();
    raw_.clear();
    data_.clear();
    rawPos_ = dataPos_ = 0;
    note("terminal connected from " + socket_->peerAddress().toString().toStdString());
}

void ScriptRunner::ensureLine(double seconds) {
    // The first terminal may be a program still starting on a busy machine.
    if (!everConnected_) accept(std::max(seconds, kFirstTerminalSeconds));
}

void ScriptRunner::dropLine() {
    if (!socket_) return;
    if (socket_->state() == QAbstractSocket::ConnectedState) {
        socket_->flush();
        socket_->disconnectFromHost();
        // Waits, at most 2 s, only when the disconnect did not complete at once.
        if (socket_->state() != QAbstractSocket::UnconnectedState) socket_->waitForDisconnected(2000);
    }
    socket_.reset();
}

bool ScriptRunner::pump(int milliseconds) {
    if (!socket_) return false;
    // Blocks only when nothing is buffered and the line is up; the minimum of 1 ms keeps an
    // expired deadline a quick poll.
    if (socket_->bytesAvailable() == 0 && socket_->state() == QAbstractSocket::ConnectedState)
        socket_->waitForReadyRead(std::max(milliseconds, 1));
    const QByteArray got = socket_->readAll();
    if (!got.isEmpty()) {
        const Bytes bytes(got.constData(), size_t(got.size()));
        raw_ += bytes;
        // raw_ gets every byte as received, while data_ gets only what the telnet side passes on
        // as data.
        data_ += telnet_.receive(bytes);
        for (const auto& event : telnet_.takeEvents()) note("telnet: " + event);
        const Bytes answers = telnet_.takeOutput();
        // Answers go out only while connected, because write throws on a closed line.
        if (!answers.empty() && connected()) write(answers);
    }
    // This stays true after the peer closed if unread bytes remain, so callers keep pumping until
    // the socket is drained.
    return connected() || socket_->bytesAvailable() > 0;
}

void ScriptRunner::write(const Bytes& bytes) {
    if (!connected()) throw Failure{"the line is closed; cannot send \"" + printable(bytes) + "\""};
    socket_->write(bytes.data(), qint64(bytes.size()));
    QDeadlineTimer deadline(10000);
    // Blocks until the bytes have left the socket buffer, for at most 10 s, and stops early if a
    // wait fails.
    while (socket_->bytesToWrite() > 0 && !deadline.hasExpired()) {
        if (!socket_->waitForBytesWritten(int(std::max<qint64>(deadline.remainingTime(), 1)))) break;
    }
}

void ScriptRunner::expect(const ScriptStep& s, const Bytes& stream, size_t& position, const char* what) {
    note("line " + std::to_string(s.line) + ": " + what + " \"" + printable(s.bytes) + "\"");
    const Bytes& want = s.bytes;
    QDeadlineTimer deadline(millis(s.seconds));
    for (;;) {
        const size_t available = stream.size() - position;
        // Only the part that has arrived is compared, so a wrong first byte fails at once. For
        // example, with want "OK\r" and only "O" in, n is 1 and it keeps waiting; with "X" in, it
        // fails immediately.
        const size_t n = std::min(available, want.size());
        // The reported text shows up to 16 bytes beyond the wanted length.
        const auto got = [&] { return stream.substr(position, std::min(available, want.size() + 16)); };
        if (stream.compare(position, n, want, 0, n) != 0)
            throw Failure{std::string(what) + " failed: wanted \"" + printable(want) + "\", got \"" +
                          printable(got()) + "\""};
        if (n == want.size()) {
            position += n;
            return;
        }
        if (deadline.hasExpired())
            throw Failure{std::string(what) + " failed: nothing more within " + secondsText(s.seconds) +
                          "; wanted \"" + printable(want) + "\", got \"" + printable(got()) + "\""};
        // A closed line fails the step only if too few bytes are buffered; otherwise the next pass
        // compares what did come.
        if (!pump(int(std::max<qint64>(deadline.remainingTime(), 1))) &&
            stream.size() - position < want.size())
            throw Failure{std::string(what) + " failed: the terminal closed the line; wanted \"" +
                          printable(want) + "\", got \"" + printable(got()) + "\""};
    }
}

void ScriptRunner::find(const ScriptStep& s, const Bytes& stream, size_t& position, const char* what) {
    note("line " + std::to_string(s.line) + ": " + what + " \"" + printable(s.bytes) + "\"");
    QDeadlineTimer deadline(millis(s.seconds));
    for (;;) {
        // The search starts at the read offset, and a hit moves the offset past the match,
        // consuming everything skipped.
        const size_t at = stream.find(s.bytes, position);
        if (at != Bytes::npos) {
            position = at + s.bytes.size();
            return;
        }
        // The message shows at most 64 bytes from the read offset.
        const std::string tail = printable(stream.substr(position, 64));
        if (deadline.hasExpired())
            throw Failure{std::string(what) + " failed: \"" + printable(s.bytes) + "\" did not come within " +
                          secondsText(s.seconds) + "; got \"" + tail + "\""};
        if (!pump(int(std::max<qint64>(deadline.remainingTime(), 1))) &&
            stream.find(s.bytes, position) == Bytes::npos)
            throw Failure{std::string(what) + " failed: the terminal closed the line; got \"" + tail + "\""};
    }
}

void ScriptRunner::termType(const ScriptStep& s) {
    note("line " + std::to_string(s.line) + ": asking for the terminal type");
    telnet_.requestTerminalType();
    // The terminal-type request goes out first; the reply is parsed by telnet_ inside pump.
    write(telnet_.takeOutput());
    QDeadlineTimer deadline(millis(s.seconds));
    while (!telnet_.hasTerminalType()) {
        // A WONT TERMINAL-TYPE may be the terminal's own announcement crossing
        // our DO on the line, so it only colours the message at the end.
        if (deadline.hasExpired())
            throw Failure{"no terminal type within " + secondsText(s.seconds) +
                          (telnet_.terminalTypeRefused() ? " (the terminal said WONT TERMINAL-TYPE)" : "")};
        if (!pump(int(std::max<qint64>(deadline.remainingTime(), 1))) && !telnet_.hasTerminalType())
            throw Failure{"the terminal closed the line before it told its type"};
    }
    note("terminal type \"" + printable(telnet_.terminalType()) + "\"");
    // An empty name accepts whatever type the terminal sent.
    if (!s.text.empty() && telnet_.terminalType() != s.text)
        throw Failure{"terminal type is \"" + printable(telnet_.terminalType()) + "\", wanted \"" +
                      printable(s.text) + "\""};
}

void ScriptRunner::waitFor(double seconds) {
    QDeadlineTimer deadline(millis(seconds));
    while (!deadline.hasExpired()) {
        // Pumping while waiting keeps negotiation answered; without a line it sleeps in slices of
        // at most 50 ms.
        if (connected())
            pump(int(std::max<qint64>(deadline.remainingTime(), 1)));
        else
            QThread::msleep(std::min<qint64>(deadline.remainingTime(), 50));
    }
}

void ScriptRunner::expectClose(double seconds) {
    QDeadlineTimer deadline(millis(seconds));
    // If the line is already closed, the step passes at once.
    while (connected()) {
        if (deadline.hasExpired())
            throw Failure{"the terminal kept the line open for " + secondsText(seconds)};
        pump(int(std::max<qint64>(deadline.remainingTime(), 1)));
    }
    note("the terminal closed the line");
}

}  // namespace vxhost
