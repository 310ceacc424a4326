// End to end: the real window, offscreen, against vxhost playing a script
// on loopback. The host starts smart keyin fields; keys typed into the
// window's edit box arrive at the host as one reply each, with the right
// terminator, which the script checks on the wire.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "AppSession.h"
#include "app/KeyinEdit.h"
#include "link/Connection.h"

#ifndef VXHOST_PROGRAM
#define VXHOST_PROGRAM ""
#endif

namespace {

template <typename Pred>
bool waitFor(Pred pred, int ms = 60000) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void key(QWidget* w, int k, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &press);
}

const char* const kScript = R"(# Two fields: a price typed as digits, then one left with F5.
termtype DIVUZE
send clearallpages setcurspos 3 3 "Price:" fkeymask 0x40 0 0 0
send smartkeyin 3 11 6 0 0x10 0 0 "999.99" NUL
expect LEAD "0" "12345" TERM within 60
send readscreenline 3
expect LEAD "  Price:  123.45" 64*" " TERM within 60
send smartkeyin 5 11 4 0 0 0 0 NUL
expect LEAD 101 TERM within 60
)";

}  // namespace

TEST(KeyinEndToEnd, FieldsTypedInTheWindowReachTheHostWhole) {
    if (std::string(VXHOST_PROGRAM).empty()) GTEST_SKIP() << "vxhost is not built";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString script = dir.filePath("keyin.vx");
    const QString portFile = dir.filePath("port");
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kScript);
    }
    QProcess host;
    host.setProcessChannelMode(QProcess::MergedChannels);
    host.start(VXHOST_PROGRAM, {"--port", "0", "--port-file", portFile, "--script", script});
    ASSERT_TRUE(host.waitForStarted(30000));
    QByteArray port;
    ASSERT_TRUE(waitFor([&] {
        QFile file(portFile);
        if (file.open(QIODevice::ReadOnly)) port = file.readAll().trimmed();
        return !port.isEmpty() || host.state() != QProcess::Running;
    }));
    ASSERT_FALSE(port.isEmpty()) << host.readAll().toStdString();

    AppSession s;
    s.realSockets = true;
    TForm1& f = s.start({QString("-c127.0.0.1:") + QString::fromLatin1(port)});
    f.show();
    TKeyinEdit* box = f.keyinEdit();

    ASSERT_TRUE(waitFor([&] { return box->isVisible(); })) << host.readAll().toStdString();
    ASSERT_EQ(QApplication::focusWidget(), box);
    for (QChar c : QString("12345")) key(box, Qt::Key_0 + (c.unicode() - '0'), QString(c));
    key(box, Qt::Key_Return, "\r");
    EXPECT_FALSE(box->isVisible());

    ASSERT_TRUE(waitFor([&] { return box->isVisible(); })) << host.readAll().toStdString();
    key(box, Qt::Key_F5, "");

    ASSERT_TRUE(waitFor([&] { return host.state() == QProcess::NotRunning; }));
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host.exitCode(), 0) << host.readAll().toStdString();
    f.Exit1Click();
    AppSession::pump();
}
