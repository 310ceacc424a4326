// End to end: the Korvid program, offscreen and with a base folder of its
// own, connects to vxhost playing a script on a loopback port. The script
// checks everything that crosses the wire; this driver checks what the
// program leaves behind (its trace log).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <string>
#include <vector>

#ifdef Q_OS_LINUX
#include <signal.h>
#include <sys/prctl.h>
#endif

namespace {

constexpr int kScriptLimitMs = 240000;  // the script's own steps time out well before

struct Outcome {
    int hostExit = -1;
    std::string hostOutput;  // stdout and stderr of vxhost
    std::string korvidOutput;
    std::string traceLog;            // VX32.log when the program wrote one
    std::vector<std::string> files;  // the files asked for, from the base folder
};

std::string readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

// The programs a test starts are stopped by the test, and by QProcess when
// the test gives up; this also takes them down when the test program itself
// is killed or crashes, so that no Korvid or demo host is left running.
void stopWithThisProgram(QProcess& process) {
#ifdef Q_OS_LINUX
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
#else
    (void)process;
#endif
}

// Starts vxhost with args and waits for the port it tells; empty on failure.
QByteArray startHost(QProcess& host, const QTemporaryDir& home, QStringList args) {
    const QString portFile = home.filePath(QStringLiteral("vxhost.port"));
    host.setProcessChannelMode(QProcess::MergedChannels);
    args << QStringLiteral("--port-file") << portFile;
    stopWithThisProgram(host);
    host.start(QStringLiteral(VXHOST_PROGRAM), args);
    if (!host.waitForStarted(30000)) {
        ADD_FAILURE() << "vxhost did not start";
        return {};
    }
    QElapsedTimer clock;
    clock.start();
    QByteArray port;
    while (port.isEmpty() && host.state() == QProcess::Running && clock.elapsed() < 30000) {
        host.waitForReadyRead(100);
        QFile file(portFile);
        if (file.open(QIODevice::ReadOnly)) port = file.readAll().trimmed();
    }
    if (port.isEmpty()) {
        host.kill();
        host.waitForFinished();
        ADD_FAILURE() << "vxhost did not tell its port:\n" << host.readAll().toStdString();
    }
    return port;
}

// Seeds the base folder and starts the program offscreen, connected to port;
// ini is added to the [default] section.
void startKorvid(QProcess& korvid, const QTemporaryDir& home, const QByteArray& port,
                 const std::vector<std::string>& korvidArgs, const std::string& ini) {
    QFile iniFile(home.filePath(QStringLiteral("Korvid.ini")));
    if (!iniFile.open(QIODevice::WriteOnly)) {
        ADD_FAILURE() << "cannot write Korvid.ini";
        return;
    }
    const std::string text = "[default]\r\nautoconnect=1\r\ntracelevel=2\r\ninstancelimit=2\r\n" + ini +
                             "[hosts]\r\ncount=1\r\nhostname0=127.0.0.1\r\nhostport0=" + port.toStdString() +
                             "\r\n[Protocol]\r\nprotocol=0\r\n";
    iniFile.write(text.data(), qint64(text.size()));
    iniFile.close();

    korvid.setProcessChannelMode(QProcess::MergedChannels);
    korvid.setWorkingDirectory(home.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KORVID_HOME"), home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    korvid.setProcessEnvironment(env);
    QStringList args{QStringLiteral("-c127.0.0.1:") + QString::fromLatin1(port)};
    for (const auto& arg : korvidArgs) args << QString::fromStdString(arg);
    stopWithThisProgram(korvid);
    korvid.start(QStringLiteral(KORVID_PROGRAM), args);
    if (!korvid.waitForStarted(30000)) ADD_FAILURE() << "Korvid did not start";
}

void stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished();
    }
}

// Plays the script against the program.
// collect: files of the base folder (also the working folder) to keep.
Outcome play(const std::string& script, const std::vector<std::string>& korvidArgs = {},
             const std::string& ini = {}, const std::vector<std::string>& collect = {}) {
    Outcome outcome;
    QTemporaryDir home;
    if (!home.isValid()) {
        ADD_FAILURE() << "no temporary folder";
        return outcome;
    }
    QProcess host;
    const QByteArray port = startHost(
        host, home,
        {QStringLiteral("--script"), QStringLiteral(E2E_SCRIPTS "/") + QString::fromStdString(script),
         QStringLiteral("--verbose")});
    if (port.isEmpty()) return outcome;
    QProcess korvid;
    startKorvid(korvid, home, port, korvidArgs, ini);

    // Both outputs are drained while the script runs, so neither blocks.
    QElapsedTimer clock;
    clock.start();
    while (host.state() != QProcess::NotRunning && clock.elapsed() < kScriptLimitMs) {
        host.waitForFinished(200);
        outcome.korvidOutput += korvid.readAll().toStdString();
    }
    if (host.state() != QProcess::NotRunning) {
        stop(host);
        ADD_FAILURE() << "the script did not finish";
    }
    outcome.hostOutput = host.readAll().toStdString();
    outcome.hostExit = host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -1;
    stop(korvid);
    outcome.korvidOutput += korvid.readAll().toStdString();
    outcome.traceLog = readAll(home.filePath(QStringLiteral("VX32.log")));
    for (const auto& name : collect)
        outcome.files.push_back(readAll(home.filePath(QString::fromStdString(name))));
    return outcome;
}

std::string report(const Outcome& outcome) {
    return "--- vxhost:\n" + outcome.hostOutput + "--- Korvid:\n" + outcome.korvidOutput;
}

// A dump line of the trace log: up to 15 bytes as "%-46s | %s" and CR LF.
std::string dumpLine(const std::string& bytes) {
    std::string hex, chars;
    for (char ch : bytes) {
        char two[4];
        std::snprintf(two, sizeof two, "%02X ", unsigned(uint8_t(ch)));
        hex += two;
        chars.push_back(uint8_t(ch) >= 0x20 ? ch : '.');
    }
    hex.resize(std::max<size_t>(hex.size(), 46), ' ');
    return hex + " | " + chars + "\r\n";
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        out.push_back(text.substr(start, end - start));
    return out;
}

}  // namespace

TEST(EndToEnd, AnnouncesTelnetOptionsAndTellsItsTerminalType) {
    const Outcome outcome = play("announce.vx");
    EXPECT_EQ(outcome.hostExit, 0) << report(outcome);
}

TEST(EndToEnd, ScreensReadBackAfterCommandsInLmrMode) {
    const Outcome outcome = play("screens_lmr.vx");
    EXPECT_EQ(outcome.hostExit, 0) << report(outcome);
}

TEST(EndToEnd, ScreensReadBackAfterCommandsInItcMode) {
    const Outcome outcome = play("screens_itc.vx");
    EXPECT_EQ(outcome.hostExit, 0) << report(outcome);
}

TEST(EndToEnd, MacrosAreRecordedAndReplayedByNameAndNumber) {
    const Outcome outcome = play("macros.vx");
    EXPECT_EQ(outcome.hostExit, 0) << report(outcome);
}

TEST(EndToEnd, ReconnectsAfterTheHostDropsTheLineWhenAutoReconnectIsOn) {
    const Outcome outcome = play("reconnect.vx", {}, "reconnect=1\r\n");
    EXPECT_EQ(outcome.hostExit, 0) << report(outcome);
}

TEST(EndToEnd, AutoLoginScriptAnswersTheHostsPrompts) {
    const Outcome outcome = play("autologin.vx", {"-xlogin:|demo|password:| secret "});
    EXPECT_EQ(outcome.hostExit, 0) << report(outcome);
}

TEST(EndToEnd, TraceLogHasTheBannerAndDumpsOfWhatCrossedTheWire) {
    const Outcome outcome = play("tracelog.vx", {"-l"});
    ASSERT_EQ(outcome.hostExit, 0) << report(outcome);
    const std::string& log = outcome.traceLog;
    ASSERT_FALSE(log.empty()) << "no VX32.log in the working folder\n" << report(outcome);

    // The banner: four lines at the top.
    const std::vector<std::string> all = lines(log);
    ASSERT_GE(all.size(), 4u) << log;
    EXPECT_EQ(all[0], "Tarragon Plus 32 bit ");
    EXPECT_FALSE(all[1].empty());
    EXPECT_EQ(all[2].rfind("Version:", 0), 0u) << all[2];
    EXPECT_EQ(all[3].rfind("keyboard codepage = ", 0), 0u) << all[3];
    EXPECT_GT(all[3].size(), std::string("keyboard codepage = ").size()) << all[3];

    // The 19-byte block the host sent: 15 bytes to a dump line.
    const std::string block = "ABCDEFGHIJKLMNOPQ\xFC\"";
    const std::string received = dumpLine(block.substr(0, 15)) + dumpLine(block.substr(15));
    EXPECT_NE(log.find(received), std::string::npos) << "no dump of the received block in\n" << log;

    // The cursor report sent back: the count, then its dump.
    const std::string reply("\xFC\x00\x01\x12\x14", 5);
    EXPECT_NE(log.find("\r\nSent 5 bytes\r\n" + dumpLine(reply)), std::string::npos)
        << "no header line and dump of the reply in\n"
        << log;
}

TEST(EndToEnd, AuxPortReportsArePrintedIntoAPdfAndSpooled) {
    const std::string aux =
        "[Aux]\r\ncount=2\r\nconfigdialog=0\r\nName0=REPORT\r\nUsePrePrintSetup0=1\r\n"
        "printtofile0=1\r\nprinttofilepath0=out.pdf\r\nName1=LABEL\r\n";
    const Outcome outcome = play("aux.vx", {}, aux,
                                 {"out.pdf", "print/REPORT.txt", "print/LABEL.txt", "Auxport.log"});
    ASSERT_EQ(outcome.hostExit, 0) << report(outcome);
    // The name as it stands (it was free), in Korvid's folder.
    const std::string& pdf = outcome.files[0];
    EXPECT_EQ(pdf.rfind("%PDF", 0), 0u) << "no out.pdf\n" << report(outcome);
    EXPECT_EQ(outcome.files[1], std::string("REPORT DATE 1\r\nLINE 2\xFC%\r\n\fPAGE TWO   X\r\n\f"));
    EXPECT_EQ(outcome.files[2], "ABCD");
    EXPECT_NE(outcome.files[3].find("Print complete.."), std::string::npos) << outcome.files[3];
}

TEST(EndToEnd, AuxJobsPastTheSpoolFileBoundAreRefused) {
    const std::string aux = "[Aux]\r\ncount=1\r\nconfigdialog=0\r\ndefaultprinter=0\r\nName0=REPORT\r\n";
    const Outcome outcome = play("aux_bounds.vx", {}, aux,
                                 {"print/REPORT998.txt", "print/REPORT999.txt", "Auxport.log"});
    ASSERT_EQ(outcome.hostExit, 0) << report(outcome);
    EXPECT_EQ(outcome.files[0], "X");  // the 1,000th spool file
    EXPECT_EQ(outcome.files[1], "");   // no 1,001st
    EXPECT_NE(outcome.files[2].find("port 0 refused: the print folder holds 1000 spool files"),
              std::string::npos);
}

TEST(EndToEnd, DemoApplicationDrawsItsMenuAndFindsItOnTheScreen) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess host;
    const QByteArray port = startHost(host, home, {});
    ASSERT_FALSE(port.isEmpty());
    QProcess korvid;
    startKorvid(korvid, home, port, {}, {});

    // The demo reports its read-back check once the program has drawn the menu.
    Outcome outcome;
    QElapsedTimer clock;
    clock.start();
    while (outcome.hostOutput.find("screen check OK") == std::string::npos &&
           outcome.hostOutput.find("screen check FAILED") == std::string::npos &&
           host.state() == QProcess::Running && clock.elapsed() < kScriptLimitMs) {
        host.waitForReadyRead(200);
        outcome.hostOutput += host.readAll().toStdString();
        outcome.korvidOutput += korvid.readAll().toStdString();
    }
    stop(korvid);
    stop(host);
    outcome.hostOutput += host.readAll().toStdString();
    outcome.korvidOutput += korvid.readAll().toStdString();
    EXPECT_NE(outcome.hostOutput.find("terminal type \"DIVUZE\""), std::string::npos) << report(outcome);
    EXPECT_NE(outcome.hostOutput.find("screen check OK"), std::string::npos) << report(outcome);
}

namespace {

// Plays script with the [exeprog] section given, waits until the base
// folder holds the file wanted (a program the host started made it) or
// the trace log the text wanted, then stops both programs. Returns what
// happened and the base folder's files asked for.
struct ExeprogOutcome {
    Outcome outcome;
    bool wantedSeen = false;
    std::vector<bool> exists;
};
ExeprogOutcome playExeprog(const std::string& script, const std::string& exeprogSection,
                           const std::string& wantedFile, const std::string& wantedLogText,
                           const std::vector<std::string>& files) {
    ExeprogOutcome r;
    QTemporaryDir home;
    if (!home.isValid()) {
        ADD_FAILURE() << "no temporary folder";
        return r;
    }
    QProcess host;
    const QByteArray port = startHost(
        host, home,
        {QStringLiteral("--script"), QStringLiteral(E2E_SCRIPTS "/") + QString::fromStdString(script),
         QStringLiteral("--verbose")});
    if (port.isEmpty()) return r;
    QProcess korvid;
    startKorvid(korvid, home, port, {"-l"}, exeprogSection);
    QElapsedTimer clock;
    clock.start();
    while (!r.wantedSeen && korvid.state() == QProcess::Running && clock.elapsed() < kScriptLimitMs) {
        korvid.waitForFinished(100);
        r.outcome.korvidOutput += korvid.readAll().toStdString();
        if (!wantedFile.empty())
            r.wantedSeen = QFile::exists(home.filePath(QString::fromStdString(wantedFile)));
        if (!wantedLogText.empty())
            r.wantedSeen = readAll(home.filePath(QStringLiteral("VX32.log"))).find(wantedLogText) !=
                           std::string::npos;
    }
    stop(korvid);
    host.waitForFinished(60000);
    stop(host);
    r.outcome.hostOutput = host.readAll().toStdString();
    r.outcome.hostExit = host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -1;
    r.outcome.korvidOutput += korvid.readAll().toStdString();
    r.outcome.traceLog = readAll(home.filePath(QStringLiteral("VX32.log")));
    for (const auto& name : files)
        r.exists.push_back(QFile::exists(home.filePath(QString::fromStdString(name))));
    return r;
}

}  // namespace

// A hostile host's exeprog starts nothing without the operator's yes: the
// question opens, the program does not start and the host hears nothing.
TEST(EndToEnd, AHostsProgramWaitsForTheOperatorsYes) {
    const ExeprogOutcome r = playExeprog("exeprog_ask.vx", "", "", "TDIVuze::exeprog - asking the operator",
                                         {"started_without_consent"});
    ASSERT_TRUE(r.wantedSeen) << "no question in the trace log\n" << r.outcome.traceLog << report(r.outcome);
    EXPECT_EQ(r.outcome.hostExit, 0) << report(r.outcome);
    EXPECT_FALSE(r.exists[0]) << "the program started without a yes";
    EXPECT_NE(r.outcome.traceLog.find("host 127.0.0.1 wants to start program touch"), std::string::npos)
        << r.outcome.traceLog;
    EXPECT_EQ(r.outcome.traceLog.find(dumpLine("\xF0\x14")), std::string::npos) << "a reply went out\n"
                                                                                << r.outcome.traceLog;
}

// policy=deny starts only the listed program; policy=allow starts what the
// host asks for, as hosts that rely on it expect.
TEST(EndToEnd, TheExeprogPolicyStartsTheListedOrEveryProgram) {
    const ExeprogOutcome deny = playExeprog("exeprog_policy.vx",
                                            "[exeprog]\r\npolicy=deny\r\nallow0=touch listed_program\r\n",
                                            "listed_program", "", {"refused_program"});
    EXPECT_TRUE(deny.wantedSeen) << report(deny.outcome) << deny.outcome.traceLog;
    EXPECT_EQ(deny.outcome.hostExit, 0) << report(deny.outcome);
    EXPECT_FALSE(deny.exists[0]);
    EXPECT_NE(
        deny.outcome.traceLog.find("refused (policy deny): host 127.0.0.1 asked to start program touch"),
        std::string::npos)
        << deny.outcome.traceLog;

    const ExeprogOutcome allow = playExeprog("exeprog_policy.vx", "[exeprog]\r\npolicy=allow\r\n",
                                             "listed_program", "", {});
    EXPECT_TRUE(allow.wantedSeen) << report(allow.outcome) << allow.outcome.traceLog;
    EXPECT_EQ(allow.outcome.hostExit, 0) << report(allow.outcome);
    EXPECT_NE(
        allow.outcome.traceLog.find("starts program touch with arguments \"refused_program\" (policy allow)"),
        std::string::npos)
        << allow.outcome.traceLog;
}

#ifdef KORVIDCTL_PROGRAM
namespace {

struct CtlOutcome {
    int exit = -1;
    std::string out, err;
};

// Runs korvidctl to its end, as a script would.
CtlOutcome korvidctl(QStringList args) {
    QProcess process;
    stopWithThisProgram(process);
    process.start(QStringLiteral(KORVIDCTL_PROGRAM), args);
    CtlOutcome o;
    if (!process.waitForFinished(kScriptLimitMs)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "korvidctl " << args.join(' ').toStdString() << " did not finish";
        return o;
    }
    o.exit = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    o.out = process.readAllStandardOutput().toStdString();
    o.err = process.readAllStandardError().toStdString();
    return o;
}

// Waits for the host's script to end, then stops both programs and keeps
// what they printed.
Outcome finishScript(QProcess& host, QProcess& korvid) {
    QElapsedTimer clock;
    clock.start();
    Outcome outcome;
    while (host.state() != QProcess::NotRunning && clock.elapsed() < kScriptLimitMs)
        host.waitForFinished(200);
    outcome.hostOutput = host.readAll().toStdString();
    outcome.hostExit = host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -1;
    stop(host);
    stop(korvid);
    outcome.korvidOutput = korvid.readAll().toStdString();
    return outcome;
}

// The port the program's IPC link listens on, from its trace log.
QString ipcPort(const QTemporaryDir& home, QProcess& korvid) {
    QElapsedTimer clock;
    clock.start();
    const std::string marker = "IPC waiting on port ";
    while (korvid.state() == QProcess::Running && clock.elapsed() < 60000) {
        const std::string log = readAll(home.filePath(QStringLiteral("VX32.log")));
        const size_t at = log.find(marker);
        const size_t end = at == std::string::npos ? at : log.find("\r\n", at);
        if (end != std::string::npos)
            return QString::fromStdString(log.substr(at + marker.size(), end - at - marker.size()));
        QThread::msleep(50);
    }
    return {};
}

}  // namespace

TEST(EndToEnd, AProgramReadsTheScreenAndTypesThroughKorvidctl) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess host;
    const QByteArray port = startHost(
        host, home,
        {QStringLiteral("--script"), QStringLiteral(E2E_SCRIPTS "/ipc.vx"), QStringLiteral("--verbose")});
    ASSERT_FALSE(port.isEmpty());
    QProcess korvid;
    // A base port of this test's own; the link takes the next free one from there.
    const int base = 30000 + static_cast<int>(QCoreApplication::applicationPid() % 20000);
    startKorvid(korvid, home, port, {"-l"}, "ipcbaseport=" + std::to_string(base) + "\r\n");
    const QString ipc = ipcPort(home, korvid);
    ASSERT_FALSE(ipc.isEmpty()) << "the IPC link did not say its port";
    EXPECT_GE(ipc.toInt(), base);

    auto ctl = [&](QStringList args) { return korvidctl(QStringList{"--port", ipc} + args); };
    CtlOutcome o = ctl({"wait-text", "ORDER ENTRY", "--timeout", "120"});
    EXPECT_EQ(o.exit, 0) << o.err;
    EXPECT_EQ(o.out, "1 0\n");
    o = ctl({"value", "ORDER"});
    EXPECT_EQ(o.exit, 0) << o.err;
    EXPECT_EQ(o.out, "1234\n");
    o = ctl({"value", "NOSUCH"});
    EXPECT_EQ(o.exit, 3) << o.err;
    o = ctl({"host"});
    EXPECT_EQ(o.out, "127.0.0.1\n") << o.err;
    o = ctl({"text", "0", "1", "0", "11"});
    EXPECT_EQ(o.out, "ORDER ENTRY\n") << o.err;
    o = ctl({"status"});
    EXPECT_EQ(o.exit, 0) << o.err;
    EXPECT_EQ(o.out.rfind("row ", 0), 0u) << o.out;
    o = ctl({"keys", "user1^CR"});
    EXPECT_EQ(o.exit, 0) << o.err;
    o = ctl({"wait-text", "Order accepted", "--timeout", "120"});
    EXPECT_EQ(o.exit, 0) << o.err;
    EXPECT_EQ(o.out, "6 0\n");
    o = ctl({"events", "--keys", "go^CR", "--count", "1"});
    EXPECT_EQ(o.exit, 0) << o.err;
    EXPECT_EQ(o.out, "value STATUS=done\n");

    const Outcome outcome = finishScript(host, korvid);
    EXPECT_EQ(outcome.hostExit, 0) << report(outcome);
}

TEST(EndToEnd, AReconnectStartsCleanAfterTheLineDropsInAnAuxWriteWithAFieldOpen) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcess host;
    const QByteArray port = startHost(
        host, home,
        {QStringLiteral("--script"), QStringLiteral(E2E_SCRIPTS "/reconnect_clean.vx"),
         QStringLiteral("--verbose")});
    ASSERT_FALSE(port.isEmpty());
    QProcess korvid;
    const int base = 30000 + static_cast<int>(QCoreApplication::applicationPid() % 20000);
    startKorvid(korvid, home, port, {"-l"},
                "reconnect=1\r\nipcbaseport=" + std::to_string(base) +
                    "\r\n[Aux]\r\ncount=1\r\nconfigdialog=0\r\nName0=SPOOL\r\n");
    const QString ipc = ipcPort(home, korvid);
    ASSERT_FALSE(ipc.isEmpty()) << "the IPC link did not say its port";

    // The operator, once the new host's screen is up: a menu key and Enter.
    CtlOutcome o = korvidctl({"--port", ipc, "wait-text", "NEW SCREEN", "--timeout", "120"});
    EXPECT_EQ(o.out, "0 0\n") << o.err;
    o = korvidctl({"--port", ipc, "keys", "7^CR"});
    EXPECT_EQ(o.exit, 0) << o.err;

    const Outcome outcome = finishScript(host, korvid);
    EXPECT_EQ(outcome.hostExit, 0) << report(outcome);
    // The cut report holds what the first host wrote, and nothing after it.
    EXPECT_EQ(readAll(home.filePath(QStringLiteral("print/SPOOL.txt"))), "PARTIAL");
}
#endif
