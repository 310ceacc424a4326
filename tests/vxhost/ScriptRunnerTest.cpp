// The script runner over real loopback sockets, against a terminal that
// negotiates as the emulator does, running in its own thread.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <memory>
#include <sstream>

#include "FakeTerminal.h"
#include "Script.h"
#include "ScriptRunner.h"

using namespace vxhost;
using vxhost::testing::FakeTerminal;

namespace {

// Bounds every socket wait in the terminal thread, so a stuck exchange ends the loop instead of
// hanging the test.
constexpr int kPatienceMs = 30000;  // generous: nothing here should take long

// Each connection answers at most once. The trigger is searched for in all the data received so
// far on that connection, so it still fires when it arrives split across reads. An empty trigger
// never fires, so the terminal then only negotiates and records data.
struct TerminalPlan {
    Bytes trigger;            // once this data has arrived ...
    Bytes answer;             // ... send this (255 doubled) ...
    bool closeAfter = false;  // ... and maybe close the line
    // A new connection starts only after the previous loop ends, which happens on a closed line, a
    // failed read wait or closeAfter.
    int connections = 1;      // connect again after the host closed the line
};

// Runs the fake terminal in a thread of its own; data() is valid after join().
class TerminalThread {
public:
    // The thread starts at once and connects to the fixture's listening port, while the test
    // thread goes on to run the script.
    TerminalThread(quint16 port, TerminalPlan plan) : port_(port), plan_(std::move(plan)) {
        thread_.reset(QThread::create([this] { run(); }));
        thread_->start();
    }
    // Joining in the destructor keeps run() from touching members of a destroyed object when a
    // test returns early.
    ~TerminalThread() { join(); }
    void join() { thread_->wait(); }
    const std::vector<Bytes>& data() const { return data_; }

private:
    // Each connection gets a new socket, a new data entry and a new FakeTerminal, so telnet parse
    // state never carries over between connections. The announcement is sent before anything is
    // read.
    void run() {
        for (int c = 0; c < plan_.connections; ++c) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port_);
            // Returning here leaves data_ with fewer entries, which the tests' size assertions
            // catch.
            if (!socket.waitForConnected(kPatienceMs)) return;
            data_.emplace_back();
            FakeTerminal terminal;
            const Bytes hello = FakeTerminal::announcement();
            socket.write(hello.data(), qint64(hello.size()));
            socket.waitForBytesWritten(kPatienceMs);
            bool answered = false;
            while (socket.state() == QAbstractSocket::ConnectedState) {
                // Waits only when nothing is buffered; a timeout or a closed line ends this
                // connection.
                if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(kPatienceMs)) break;
                const QByteArray got = socket.readAll();
                // FakeTerminal strips telnet commands and undoes doubled 255s, so data_ holds only
                // the host's data bytes.
                data_.back() += terminal.receive(Bytes(got.constData(), size_t(got.size())));
                Bytes out = terminal.output;
                terminal.output.clear();
                const bool fire = !answered && !plan_.trigger.empty() &&
                                  data_.back().find(plan_.trigger) != Bytes::npos;
                if (fire) {
                    answered = true;
                    // 255s in the answer are doubled so the host reads them as data; "ok\xFF\x14"
                    // goes on the wire as ok, 255, 255, 0x14.
                    out += TelnetServer::escape(plan_.answer);
                }
                // Negotiation answers and the planned answer go out together in a single write.
                if (!out.empty()) {
                    socket.write(out.data(), qint64(out.size()));
                    socket.waitForBytesWritten(kPatienceMs);
                }
                if (fire && plan_.closeAfter) {
                    socket.disconnectFromHost();
                    // Waits for the close to finish before the next connection, but only while the
                    // socket is still not unconnected.
                    if (socket.state() != QAbstractSocket::UnconnectedState)
                        socket.waitForDisconnected(kPatienceMs);
                    break;
                }
            }
        }
    }

    quint16 port_;
    TerminalPlan plan_;
    std::vector<Bytes> data_;
    std::unique_ptr<QThread> thread_;
};

// Qt sockets need a QCoreApplication; it is made once, static, and kept for the whole test suite.
class ScriptRunnerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "tests_vxhost";
            static char* argv[] = {name, nullptr};
            static QCoreApplication app(argc, argv);
        }
    }
    // Port 0 lets the system choose a free port, and port() reads the chosen one back.
    void SetUp() override { ASSERT_TRUE(server_.listen(QHostAddress::LocalHost, 0)); }

    // Scripts are parsed as "t.vx", which is why failure messages begin "t.vx:<line>:"; the log is
    // discarded.
    ScriptResult run(const std::string& text) {
        const Script script = parseScript(text, "t.vx");
        std::ostringstream log;
        ScriptRunner runner(server_, script, log, true);
        return runner.run();
    }
    quint16 port() const { return server_.serverPort(); }

    QTcpServer server_;
};

}  // namespace

TEST_F(ScriptRunnerTest, PassesWhenTheTerminalAnswersAsExpected) {
    // The trigger is what the terminal sees after `send "hello" 255`: the host doubles the 255,
    // and FakeTerminal turns it back into one byte.
    TerminalThread terminal(port(), {Bytes("hello\xFF", 6), Bytes("ok\xFF\x14", 4)});
    // expectraw matches the start of the announcement, and findraw finds the terminal's WILL 24,
    // its answer to the host's DO 24. The expected reply ok, 255, TERM is the planned answer,
    // since TERM is \x14.
    const ScriptResult result = run(
        "expectraw IAC DO 0 IAC WILL 0 IAC DO 3 IAC WILL 3 IAC WONT 24 IAC DONT 24\n"
        "termtype DIVUZE\n"
        "findraw IAC WILL 24\n"
        "send \"hello\" 255\n"
        "expect \"ok\" 255 TERM\n");
    terminal.join();
    EXPECT_TRUE(result.ok) << result.message;
    ASSERT_EQ(terminal.data().size(), 1u);
    EXPECT_EQ(terminal.data()[0], Bytes("hello\xFF", 6));
}

TEST_F(ScriptRunnerTest, NamesTheLineAndTheBytesOfAFailedExpectation) {
    // The terminal answers "no" where "ok" plus TERM is expected, so step 3 fails and shows both
    // sides in printable form.
    TerminalThread terminal(port(), {"hello", "no"});
    const ScriptResult result = run("termtype\nsend \"hello\"\nexpect \"ok\" TERM\n");
    terminal.join();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, "t.vx:3: expect failed: wanted \"ok\\x14\", got \"no\"");
}

TEST_F(ScriptRunnerTest, FailsWhenTheTerminalClosesTheLineFirst) {
    TerminalThread terminal(port(), {"hello", "o", true});
    const ScriptResult result = run("send \"hello\"\nexpect \"ok\"\n");
    terminal.join();
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.message.find("t.vx:2: expect failed: the terminal closed the line"), std::string::npos)
        << result.message;
}

TEST_F(ScriptRunnerTest, FindSkipsToTheBytesAndExpectCloseSeesTheTerminalGo) {
    // find discards "noise noise " together with MARK, so expect must match exactly " rest".
    // expectclose then passes because the plan closes the line after answering.
    TerminalThread terminal(port(), {"go", "noise noise MARK rest", true});
    const ScriptResult result = run("send \"go\"\nfind \"MARK\"\nexpect \" rest\"\nexpectclose\n");
    terminal.join();
    EXPECT_TRUE(result.ok) << result.message;
}

// With no trigger, the terminal only records data. The host's close ends the first connection and
// the terminal connects again. The new connection's expectraw IAC DO 0 matches the first command
// of the fresh announcement.
TEST_F(ScriptRunnerTest, DropsTheLineAndTakesTheTerminalAgainWhenItReconnects) {
    TerminalPlan plan;
    plan.connections = 2;
    TerminalThread terminal(port(), plan);
    const ScriptResult result = run(
        "termtype DIVUZE\n"
        "send \"first\"\n"
        "close\n"
        "accept within 30\n"
        "expectraw IAC DO 0\n"
        "termtype DIVUZE\n"
        "send \"second\"\n");
    terminal.join();
    EXPECT_TRUE(result.ok) << result.message;
    ASSERT_EQ(terminal.data().size(), 2u);
    EXPECT_EQ(terminal.data()[0], "first");
    EXPECT_EQ(terminal.data()[1], "second");
}

// No terminal thread runs here, so accept waits 0.2 s and fails, and the message repeats the
// duration as written.
TEST_F(ScriptRunnerTest, ReportsATerminalThatNeverCame) {
    const ScriptResult result = run("accept within 0.2\n");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.message, "t.vx:1: no terminal connected within 0.2 s");
}
