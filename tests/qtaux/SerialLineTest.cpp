// A real serial line: QtSerialPort on one end of a pseudo-terminal pair, the
// test writing as the device at the other; readauxport's reply and
// auxkeyin's keys through the aux engine.
#include <gtest/gtest.h>

#ifndef _WIN32

#include <QCoreApplication>
#include <QElapsedTimer>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "auxports/Aux.h"
#include "core/Globals.h"
#include "core/IniFile.h"
#include "core/TempDir.h"
#include "fakes/FakeStatusDisplay.h"
#include "fakes/FakeTexts.h"
#include "platform/qt/QtSerialPort.h"
#include "protocol/Recorders.h"

namespace {

// The device's end of the line and the name of the terminal's end.
struct PtyPair {
    // Zeroing the termios before cfmakeraw gives both ends raw mode, so bytes such as \r and 0x14
    // pass through with no echo or translation. If openpty fails, ok stays false and terminalName
    // is empty because name was zero-filled.
    PtyPair() {
        char name[256] = {};
        termios raw{};
        cfmakeraw(&raw);
        ok = openpty(&device, &terminal, name, &raw, nullptr) == 0;
        terminalName = name;
    }
    // The descriptors are closed only when openpty succeeded; otherwise both are still -1.
    ~PtyPair() {
        if (ok) {
            close(device);
            close(terminal);
        }
    }
    // ASSERT_EQ may be used here because send returns void. A short or failed write fails the test
    // at this point rather than leaving the device side half-sent.
    void send(const std::string& bytes) const {
        ASSERT_EQ(::write(device, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    bool ok = false;
    int device = -1, terminal = -1;
    std::string terminalName;
};

// Runs the event loop until done() or a generous limit (a failure then).
template <typename Done>
bool waitFor(Done done) {
    // Each pass runs queued events for up to 20 ms. The 10,000 ms limit is the only way out if
    // done() never turns true, and the final done() call makes a timeout return false.
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

class SerialLine : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping here leaves aux unset, so no test body runs without a pseudo-terminal.
        if (!pty.ok) GTEST_SKIP() << "no pseudo-terminals on this system";
        std::filesystem::create_directories(dir.path() / "print");
        // The ini describes one aux port, index 0 named SCANNER, whose port is the terminal end of
        // the pair. The device end stays with the test.
        IniFile ini(dir.file("Korvid.ini"));
        ini.writeInteger("Aux", "count", 1);
        ini.writeString("Aux", "Name0", "SCANNER");
        ini.writeString("SCANNER", "port", pty.terminalName);
        ini.writeString("SCANNER", "baud rate", "9600");
        // Replies that the aux engine sends to the host land in the recording link, which is what
        // sent() reads back.
        globals.connection = &link;
        aux = std::make_unique<TAux>(globals, TAuxFiles{dir.path().string(), dir.file("Auxport.log")},
                                     &language);
        aux->setSerialPort(&serial);
        aux->typeKey = [this](uint8_t c) { typed.push_back(static_cast<char>(c)); };
    }
    std::string sent() const { return std::string(link.sent.begin(), link.sent.end()); }

    // Members are destroyed in reverse order, so aux goes before the serial port, texts and
    // globals it was given. The pseudo-terminal pair outlives them all.
    PtyPair pty;
    TempDir dir;
    FakeTexts language;
    FakeStatusDisplay statusBar;
    RecordingLink link;
    TGlobals globals{&statusBar, &language};
    QtSerialPort serial;
    std::unique_ptr<TAux> aux;
    std::string typed;
};

}  // namespace

// The expected reply is built with an explicit length of 13 (4 + 4 + 5 bytes) because it holds
// 0x00 bytes, and a plain C-string constructor would stop at the first of them.
TEST_F(SerialLine, ReadAuxPortRepliesWithTheDevicesBytes) {
    aux->readAux(0, 6);
    ASSERT_TRUE(serial.isOpen()) << serial.lastErrorText();
    pty.send("ABC");
    pty.send(std::string("\x14\xF1Z", 3));
    ASSERT_TRUE(waitFor([&] { return !link.sent.empty(); }));
    EXPECT_EQ(sent(), std::string("\xFC\x00\x00\x06"
                                  "ABC\xFB"
                                  "0\xFB\x21Z\x14",
                                  13));
    // The port is open only for the one read: after the reply it is closed again.
    EXPECT_FALSE(serial.isOpen());
}

TEST_F(SerialLine, AuxKeyinTypesTheDevicesBytes) {
    aux->keyorAuxin(0);
    ASSERT_TRUE(serial.isOpen()) << serial.lastErrorText();
    pty.send("4006381333931\r");
    // Fourteen keys are the 13 digits plus the \r, each passed to typeKey. Nothing goes to the
    // link.
    ASSERT_TRUE(waitFor([&] { return typed.size() == 14; }));
    EXPECT_EQ(typed, "4006381333931\r");
    EXPECT_TRUE(link.sent.empty());
}

TEST_F(SerialLine, AMissingDeviceIsReported) {
    // The port is rewritten after aux was built, and the open still uses the new path. The
    // rfind(…, 0) == 0 test below checks only the message's prefix.
    IniFile(dir.file("Korvid.ini")).writeString("SCANNER", "port", dir.file("no-such-tty"));
    aux->readAux(0, 1);
    EXPECT_FALSE(serial.isOpen());
    ASSERT_FALSE(statusBar.messages.empty());
    EXPECT_EQ(statusBar.messages.back().rfind("E:Unable to open serial port ", 0), 0u);
}

#endif
