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
#include "app/TerminalArea.h"
#include "core/Globals.h"
#include "link/Connection.h"
#include "protocol/CustomProtocol.h"
#include "screen/CustomScreen.h"

#ifndef VXHOST_PROGRAM
// An empty program path is the sign that vxhost was not built; both tests below then skip rather
// than fail.
#define VXHOST_PROGRAM ""
#endif

namespace {

// Types letters, digits and Enter ("\r") as the keyboard would.
void typeText(QWidget* w, const QString& text) {
    // Enter, digits and letters are each mapped to their own Qt key code; any other character is
    // sent as though it were a letter.
    for (QChar c : text) {
        if (c == '\r')
            pressKey(w, Qt::Key_Return, "\r");
        else if (c.isDigit())
            pressKey(w, Qt::Key_0 + (c.unicode() - '0'), QString(c));
        else
            pressKey(w, Qt::Key_A + (c.toUpper().unicode() - 'A'), QString(c));
    }
}

// Starts vxhost with args and a port file; the port it listens on, or empty.
QByteArray startHost(QProcess& host, const QTemporaryDir& dir, QStringList args) {
    const QString portFile = dir.filePath("port");
    host.setProcessChannelMode(QProcess::MergedChannels);
    // Port 0 lets vxhost choose a free port, which it then writes to the port file; the caller's
    // own arguments follow.
    host.start(VXHOST_PROGRAM, QStringList{"--port", "0", "--port-file", portFile} + args);
    if (!host.waitForStarted(30000)) return {};
    QByteArray port;
    // The loop polls until the file holds text or the host has stopped, so a host that dies early
    // ends the wait with an empty port.
    waitFor([&] {
        QFile file(portFile);
        if (file.open(QIODevice::ReadOnly)) port = file.readAll().trimmed();
        return !port.isEmpty() || host.state() != QProcess::Running;
    });
    return port;
}

// The second field is left with F5, which the mask on the first send line enables; the last expect
// checks the reply the host gets for that key.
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
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kScript);
    }
    QProcess host;
    const QByteArray port = startHost(host, dir, {"--script", script});
    ASSERT_FALSE(port.isEmpty()) << host.readAll().toStdString();

    AppSession s;
    s.realSockets = true;
    // The -c option connects the window to the loopback port the host reported.
    TForm1& f = s.start({QString("-c127.0.0.1:") + QString::fromLatin1(port)});
    f.show();
    TKeyinEdit* box = f.keyinEdit();

    // The box appears only once the host's first smartkeyin has arrived.
    ASSERT_TRUE(waitFor([&] { return box->isVisible(); })) << host.readAll().toStdString();
    ASSERT_EQ(QApplication::focusWidget(), box);
    for (QChar c : QString("12345")) pressKey(box, Qt::Key_0 + (c.unicode() - '0'), QString(c));
    pressKey(box, Qt::Key_Return, "\r");
    // The box hides as soon as Return sends the reply, before the host answers with its next
    // field.
    EXPECT_FALSE(box->isVisible());

    ASSERT_TRUE(waitFor([&] { return box->isVisible(); })) << host.readAll().toStdString();
    pressKey(box, Qt::Key_F5, "");

    // vxhost exits after the script's last expect, and a zero exit code shows that every expected
    // reply matched on the wire.
    ASSERT_TRUE(waitFor([&] { return host.state() == QProcess::NotRunning; }));
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(host.exitCode(), 0) << host.readAll().toStdString();
    // The session is closed and the event loop pumped, so the window tears down before the test
    // ends.
    f.Exit1Click();
    AppSession::pump();
}

// Without a script, vxhost runs its own order-form demo.
TEST(KeyinEndToEnd, DemoOrderFormIsFilledInAndAccepted) {
    if (std::string(VXHOST_PROGRAM).empty()) GTEST_SKIP() << "vxhost is not built";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess host;
    const QByteArray port = startHost(host, dir, {});
    ASSERT_FALSE(port.isEmpty()) << host.readAll().toStdString();

    AppSession s;
    s.realSockets = true;
    TForm1& f = s.start({QString("-c127.0.0.1:") + QString::fromLatin1(port)});
    f.show();
    TKeyinEdit* box = f.keyinEdit();
    TCustomScreen& screen = f.protocol()->displayScreen();
    // The menu is up once the host has checked it.
    ASSERT_TRUE(waitFor([&] {
        return screen.rowText(screen.getRows() - 1).find("check OK") != std::string::npos;
    })) << screen.rowText(screen.getRows() - 1);
    // The menu choice is typed into the terminal area; the field boxes come later.
    typeText(f.terminalArea(), "6");

    // Each field in turn: wait for the box on its row, then fill it in.
    const int h = f.globals().cellHeight;
    const struct {
        int row;  // 1-based
        const char* keys;
    } fields[] = {{5, "acme\r"},  {7, "abc1234\r"},   {9, "3\r"},
                  {11, "1250\r"}, {13, "12312026\r"}, {15, "secret\r"}};
    for (const auto& field : fields) {
        // The box's top edge must match the field's row, so a box still shown for the previous
        // field is not mistaken for the next one.
        ASSERT_TRUE(waitFor([&] { return box->isVisible() && box->geometry().top() == (field.row - 1) * h; }))
            << "field on row " << field.row;
        typeText(box, field.keys);
    }
    // The form is on page 2.
    auto formRow = [&](int row) {
        // Rows are read from page 2 with a 0-based index; when there is no row data, the result is
        // an empty string.
        const uint8_t* chars = screen.rowChars(2, row - 1);
        return chars ? std::string(reinterpret_cast<const char*>(chars), size_t(screen.getColumns()))
                     : std::string();
    };
    const std::string accepted = "Accepted: ACME orders 3 x ABC1234 at 12.50 = 37.50, delivery 12/31/2026";
    ASSERT_TRUE(waitFor([&] { return formRow(20).find(accepted) != std::string::npos; })) << formRow(20);
    EXPECT_NE(formRow(11).find("   12.50"), std::string::npos) << formRow(11);
    EXPECT_NE(formRow(13).find("12/31/2026"), std::string::npos) << formRow(13);
    // The last field's text is shown as X's, and the typed word appears nowhere on that row.
    EXPECT_NE(formRow(15).find("XXXXXXXX"), std::string::npos) << formRow(15);
    EXPECT_EQ(formRow(15).find("secret"), std::string::npos);
    f.Exit1Click();
    AppSession::pump();
    // The demo host keeps running by itself, so it is killed and waited for.
    host.kill();
    host.waitForFinished();
}
