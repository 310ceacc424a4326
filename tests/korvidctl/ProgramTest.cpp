// The korvidctl program against Korvid's IPC link on loopback sockets: the
// link runs in this process on Qt's sockets and event loop, korvidctl as a
// process of its own, as a script would start it; other programs are played
// by plain sockets.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#ifndef Q_OS_WIN
#include <sys/socket.h>
#include <unistd.h>
#endif

#include "core/Globals.h"
#include "core/TempDir.h"
#include "fakes/FakeKeyPosting.h"
#include "fakes/FakeStatusDisplay.h"
#include "fakes/FakeTexts.h"
#include "fakes/FakeTimer.h"
#include "ipc/IPC.h"
#include "platform/qt/QtAsyncSocket.h"
#include "screen/EScreen.h"

namespace {

constexpr int kWaitMs = 30000;  // generous: the machine may be loaded; nothing here measures speed

bool waitFor(const std::function<bool()>& cond) {
    QElapsedTimer clock;
    clock.start();
    while (!cond() && clock.elapsed() < kWaitMs) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return cond();
}

struct Outcome {
    int exit = -1;
    std::string out;
    std::string err;
};

// Runs a program while this process's event loop serves the link.
Outcome runProgram(const QString& program, const QStringList& args,
                   const std::function<void()>& whileRunning = {}) {
    QProcess process;
    process.start(program, args);
    Outcome o;
    if (!waitFor(
            [&] { return process.state() == QProcess::Running || process.state() == QProcess::NotRunning; }))
        return o;
    if (whileRunning) whileRunning();
    if (!waitFor([&] { return process.state() == QProcess::NotRunning; })) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "korvidctl did not finish";
        return o;
    }
    o.exit = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    o.out = process.readAllStandardOutput().toStdString();
    o.err = process.readAllStandardError().toStdString();
    return o;
}

Outcome korvidctl(const QStringList& args, const std::function<void()>& whileRunning = {}) {
    return runProgram(QStringLiteral(KORVIDCTL_PROGRAM), args, whileRunning);
}

std::string readText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class Program : public ::testing::Test {
protected:
    Program() {
        // The base port is taken by another program: the link takes a later one.
        taken.listen(QHostAddress::LocalHost, 0);
        basePort = taken.serverPort();
        std::ofstream(dir.file("Korvid.ini")) << "[default]\nipcbaseport=" << basePort << "\n";
        globals.iniPath = dir.file("Korvid.ini");
        language.texts[2012] = "IPC waiting for a client on port ";
        screen.setSize(25, 80);
        const std::string text = "Balance: 42";
        for (size_t i = 0; i < text.size(); ++i)
            screen.setchar(3, 5 + static_cast<int>(i), static_cast<uint8_t>(text[i]));
        globals.cursorRow = 3;
        globals.cursorColumn = 16;
        ipc = std::make_unique<TIPC>(screen, globals, sockets, TIPCPorts{&language, &keyPosting});
        port = QString::number(ipc->port());
    }

    TempDir dir;
    QTcpServer taken;
    int basePort = 0;
    FakeTexts language;
    FakeStatusDisplay statusBar;
    FakeKeyPosting keyPosting;
    TGlobals globals{&statusBar, &language};
    TEScreen screen{globals};
    QtAsyncSocketFactory sockets;
    std::unique_ptr<TIPC> ipc;
    QString port;
};

TEST_F(Program, TheLinkSkipsATakenBasePort) {
    ASSERT_TRUE(taken.isListening());
    EXPECT_TRUE(ipc->isListening());
    EXPECT_GT(ipc->port(), basePort);
    EXPECT_EQ(ipc->listeningPort(), ipc->port());
    EXPECT_EQ(ipc->address(), "127.0.0.1");
}

TEST_F(Program, CommandsOneAfterAnother) {
    const Outcome status = korvidctl({"--port", port, "status"});
    EXPECT_EQ(status.exit, 0);
    EXPECT_EQ(status.out, "row 3 column 16 field 0\n");
    const Outcome text = korvidctl({"--port", port, "text", "0", "3", "5", "11"});
    EXPECT_EQ(text.exit, 0);
    EXPECT_EQ(text.out, "Balance: 42\n");
    EXPECT_EQ(korvidctl({"--port", port, "keys", "ok^CR"}).exit, 0);
    EXPECT_TRUE(waitFor([&] { return keyPosting.keys.size() == 3; }));
    EXPECT_EQ(keyPosting.keys, (std::vector<std::string>{"char o", "char k", "char #13"}));
    const Outcome wait = korvidctl({"--port", port, "wait-text", "Balance", "--timeout", "10"});
    EXPECT_EQ(wait.exit, 0);
    EXPECT_EQ(wait.out, "3 5\n");
    EXPECT_EQ(korvidctl({"--port", port, "value", "NOSUCH"}).exit, 3);
}

TEST_F(Program, EventsArePrintedAsTheyHappen) {
    const Outcome o = korvidctl({"--port", port, "events", "--count", "2"}, [&] {
        ASSERT_TRUE(waitFor([&] { return ipc->isClientConnected(); }));
        ipc->fireKeyinEvent();
        ipc->recordNameValue("ORDER=1234");
    });
    EXPECT_EQ(o.exit, 0);
    EXPECT_EQ(o.out, "keyin\nvalue ORDER=1234\n");
}

// Regression: while a program was connected nothing listened, and another
// program could take the port and receive the next clients in Korvid's place.
TEST_F(Program, OneProgramAtATimeAndThePortStaysOwned) {
    QTcpSocket first;
    first.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(ipc->port()));
    ASSERT_TRUE(waitFor([&] { return ipc->isClientConnected(); }));
    // A second program is taken and closed at once.
    QTcpSocket second;
    second.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(ipc->port()));
    EXPECT_TRUE(waitFor([&] { return second.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_NE(second.error(), QAbstractSocket::ConnectionRefusedError);
    // The port stays Korvid's.
    QTcpServer impostor;
    EXPECT_FALSE(impostor.listen(QHostAddress::LocalHost, static_cast<quint16>(ipc->port())));
    EXPECT_TRUE(ipc->isListening());
    // korvidctl says what happened.
    const Outcome refused = korvidctl({"--port", port, "status"});
    EXPECT_EQ(refused.exit, 5);
    EXPECT_NE(
        refused.err.find("refused this connection (another user's session, or another program is connected)"),
        std::string::npos)
        << refused.err;
    // The first is still served.
    QByteArray request(85, '\0');
    request[0] = 4;
    first.write(request);
    ASSERT_TRUE(waitFor([&] { return first.bytesAvailable() >= 86; }));
    const QByteArray reply = first.readAll();
    EXPECT_EQ(reply.size(), 86);
    EXPECT_EQ(reply.at(0), 1);
    EXPECT_EQ(reply.at(1), 3);
    // When it leaves, the next program is taken.
    first.disconnectFromHost();
    ASSERT_TRUE(waitFor([&] { return !ipc->isClientConnected(); }));
    EXPECT_EQ(korvidctl({"--port", port, "host"}).out, "no connection object\n");
}

TEST_F(Program, NothingListeningIsNotARefusal) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString free = QString::number(closed.serverPort());
    closed.close();
    const Outcome o = korvidctl({"--port", free, "status"});
    EXPECT_EQ(o.exit, 1);
    EXPECT_NE(o.err.find("nothing listens there"), std::string::npos) << o.err;
}

#ifdef Q_OS_LINUX
// korvidctl run as another user (nobody, through setpriv) is refused and
// the refusal traced with its uid; the operator's own korvidctl is served;
// ipcanyuser=1 serves nobody's too.
TEST_F(Program, AProgramOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "running korvidctl as another user (setpriv) needs root";
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty()) GTEST_SKIP() << "setpriv is not installed";
    const QStringList asNobody{"--reuid=65534", "--regid=65534", "--clear-groups",
                               QStringLiteral(KORVIDCTL_PROGRAM)};
    if (runProgram(setpriv, asNobody + QStringList{"--help"}).exit != 0)
        GTEST_SKIP() << "nobody cannot run " KORVIDCTL_PROGRAM " (a folder on its path is closed to others)";
    globals.logger().traceOn(true);
    globals.logger().settraceLevel(2);
    globals.logger().Open(dir.file("VX32.log"));

    const Outcome refused = runProgram(setpriv, asNobody + QStringList{"--port", port, "status"});
    EXPECT_EQ(refused.exit, 5) << refused.err;
    EXPECT_NE(refused.err.find("refused this connection"), std::string::npos) << refused.err;
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(
        readText(dir.file("VX32.log")).find("its socket belongs to uid 65534, this session runs as uid 0"),
        std::string::npos)
        << readText(dir.file("VX32.log"));
    EXPECT_FALSE(ipc->isClientConnected());
    EXPECT_TRUE(ipc->isListening());
    const Outcome own = korvidctl({"--port", port, "status"});
    EXPECT_EQ(own.exit, 0) << own.err;
    EXPECT_EQ(own.out, "row 3 column 16 field 0\n");
    globals.logger().Close();

    // An administrator opens the link to every user on purpose.
    TempDir open;
    std::ofstream(open.file("Korvid.ini")) << "[default]\nipcbaseport=" << basePort << "\nipcanyuser=1\n";
    FakeTexts openTexts;
    FakeStatusDisplay openStatusBar;
    TGlobals openGlobals{&openStatusBar, &openTexts};
    openGlobals.iniPath = open.file("Korvid.ini");
    TEScreen openScreen{openGlobals};
    TIPC anyUser(openScreen, openGlobals, sockets, TIPCPorts{&openTexts});
    ASSERT_TRUE(anyUser.isListening());
    const Outcome served = runProgram(
        setpriv, asNobody + QStringList{"--port", QString::number(anyUser.port()), "host"});
    EXPECT_EQ(served.exit, 0) << served.err;
    EXPECT_EQ(served.out, "no connection object\n");
}
#endif

#ifndef Q_OS_WIN
// A program that sends its request and then ends its side of the session,
// as "printf '\\0' | socat - TCP:127.0.0.1:5555" and "nc -N" do, gets its
// reply: a short request is taken at the end without waiting for the rest
// of a record (the test's timer never ends the wait).
TEST_F(Program, AProgramThatEndsItsSideAfterItsRequestGetsTheReply) {
    FakeTimerFactory timers;
    ipc->setTimerFactory(&timers);
    for (const int size : {1, TIPC::RequestSize}) {
        SCOPED_TRACE(size);
        ASSERT_TRUE(waitFor([&] { return ipc->isListening(); }));
        QTcpSocket program;
        QByteArray reply;
        QObject::connect(&program, &QTcpSocket::readyRead, [&] { reply += program.readAll(); });
        program.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(ipc->port()));
        ASSERT_TRUE(waitFor([&] { return program.state() == QAbstractSocket::ConnectedState; }));
        program.write(QByteArray(size, '\0'));  // status
        ASSERT_TRUE(program.flush());
        ASSERT_EQ(::shutdown(static_cast<int>(program.socketDescriptor()), SHUT_WR), 0);
        ASSERT_TRUE(waitFor([&] { return program.state() == QAbstractSocket::UnconnectedState; }));
        reply += program.readAll();
        ASSERT_EQ(reply.size(), TIPC::ReplySize);
        EXPECT_EQ(reply.at(0), 1);
        EXPECT_EQ(reply.at(1), 0);   // status
        EXPECT_EQ(reply.at(3), 3);   // cursor row
        EXPECT_EQ(reply.at(4), 16);  // cursor column
    }
}
#endif

// A record cut in two on the way is one request: the keys are typed once,
// and nothing of it is taken for a request of its own.
TEST_F(Program, ARecordCutInTwoOnTheWayIsOneRequest) {
    FakeTimerFactory timers;
    ipc->setTimerFactory(&timers);
    globals.logger().traceOn(true);
    globals.logger().settraceLevel(6);
    globals.logger().Open(dir.file("VX32.log"));
    const auto received = [&] {
        std::ifstream log(dir.file("VX32.log"), std::ios::binary);
        std::stringstream text;
        text << log.rdbuf();
        return text.str().find("IPC Client data recvd") != std::string::npos;
    };
    QTcpSocket program;
    program.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(ipc->port()));
    ASSERT_TRUE(waitFor([&] { return ipc->isClientConnected(); }));
    QByteArray keys(TIPC::RequestSize, '\0');
    keys[0] = 2;  // PostKeyin
    keys.replace(TIPC::RequestText, 7, "(ab^CR)");
    program.write(keys.left(7));
    ASSERT_TRUE(waitFor(received));
    program.write(keys.mid(7));
    QByteArray host(TIPC::RequestSize, '\0');
    host[0] = 4;  // getHost
    program.write(host);
    ASSERT_TRUE(waitFor([&] { return program.bytesAvailable() >= TIPC::ReplySize; }));
    const QByteArray reply = program.read(TIPC::ReplySize);
    EXPECT_EQ(reply.at(1), 3) << "the first reply answers getHost";
    EXPECT_EQ(keyPosting.keys, (std::vector<std::string>{"char a", "char b", "char #13"}));
    globals.logger().Close();
}

// [default] ipcaddress may name the address instead of giving it.
TEST_F(Program, ANameForTheAddressIsLookedUp) {
    TempDir named;
    std::ofstream(named.file("Korvid.ini"))
        << "[default]\nipcbaseport=" << basePort << "\nipcaddress=localhost\n";
    FakeTexts namedTexts;
    FakeStatusDisplay namedStatusBar;
    TGlobals namedGlobals{&namedStatusBar, &namedTexts};
    namedGlobals.iniPath = named.file("Korvid.ini");
    TEScreen namedScreen{namedGlobals};
    TIPC link(namedScreen, namedGlobals, sockets, TIPCPorts{&namedTexts});
    ASSERT_TRUE(waitFor([&] { return link.isListening(); }));
    EXPECT_EQ(link.address(), "127.0.0.1");
    EXPECT_TRUE(namedStatusBar.messages.empty());
    EXPECT_EQ(korvidctl({"--port", QString::number(link.port()), "host"}).out, "no connection object\n");
}

// korvidctl's screen shows the page as Copy Screen puts it on the
// clipboard: line graphics as box-drawing characters.
TEST_F(Program, ScreenShowsLineGraphicsAsCopyScreenDoes) {
    // A frame around "Balance: 42" (row 3, columns 5 to 15).
    for (int column = 4; column <= 16; ++column) {
        const bool end = column == 4 || column == 16;
        screen.setgraphic(end ? (column == 4 ? 0xDA : 0xBF) : 0xC4, 2, column);
        screen.setgraphic(end ? (column == 4 ? 0xC0 : 0xD9) : 0xC4, 4, column);
    }
    screen.setgraphic(0xB3, 3, 4);
    screen.setgraphic(0xB3, 3, 16);
    const Outcome o = korvidctl({"--port", port, "screen"});
    ASSERT_EQ(o.exit, 0);
    std::istringstream printed(o.out);
    std::string rows;
    for (std::string line; std::getline(printed, line);)
        rows += line.erase(line.find_last_not_of(' ') + 1) + "\n";
    EXPECT_EQ(rows, screen.screenText());
    EXPECT_NE(rows.find("\u2502Balance: 42\u2502"), std::string::npos) << rows;
}

TEST_F(Program, AProgramThatLeavesWhileEventsGoOutDoesNotStopTheLink) {
    auto leaving = std::make_unique<QTcpSocket>();
    leaving->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(ipc->port()));
    ASSERT_TRUE(waitFor([&] { return ipc->isClientConnected(); }));
    leaving->abort();
    leaving.reset();
    for (int i = 0; i < 50; ++i) ipc->recordNameValue("N=" + std::to_string(i));
    ASSERT_TRUE(waitFor([&] { return ipc->isListening(); }));
    EXPECT_EQ(korvidctl({"--port", port, "status"}).exit, 0);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
