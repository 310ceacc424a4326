// Serial input: readauxport's reply once the announced bytes have arrived,
// and keyin mode, in which the device types into the terminal.
#include "AuxFixture.h"

namespace {
// Port 1, SCANNER, has its own ini section with device, baud and handshaking, while port 0, PRT,
// has none and gets the defaults.
class SerialTest : public AuxTest {
protected:
    void SetUp() override {
        ports({"PRT", "SCANNER"});
        IniFile f = ini();
        f.writeString("SCANNER", "Port", "/dev/ttyS1");
        f.writeString("SCANNER", "Baud Rate", "19200");
        f.writeString("SCANNER", "Handshaking", "CTS/RTS");
        start();
    }
};
}  // namespace

TEST_F(SerialTest, DeviceSettingsFromThePortsSection) {
    // readAux opens the device with the settings of the port's own section.
    aux->readAux(1, 4);
    EXPECT_EQ(serial.device, "/dev/ttyS1");
    EXPECT_EQ(serial.baudRate, 19200);
    EXPECT_EQ(serial.flow, SerialPort::FlowControl::Hardware);
    EXPECT_TRUE(serial.isOpen());
    // Defaults, and any handshaking but CTS/RTS is none.
    ini().writeString("PRT", "handshaking", "XON");
    aux->readAux(0, 4);
    EXPECT_EQ(serial.device, "COM1");
    EXPECT_EQ(serial.baudRate, 9600);
    EXPECT_EQ(serial.flow, SerialPort::FlowControl::None);
}

TEST_F(SerialTest, ReadRepliesOnceTheBytesHaveArrived) {
    // A read of 5 bytes makes port 1 the current port until the reply is sent.
    aux->readAux(1, 5);
    EXPECT_EQ(aux->currentPort(), 1);
    // Host bytes meanwhile are ordinary host data.
    EXPECT_EQ(aux->OpInProgress('x'), TAux::AUX_READING);
    // Two bytes are fewer than announced, so no reply yet.
    serial.receive("AB");
    EXPECT_EQ(sent(), "");
    serial.receive("CDEFG");  // F and G are left for the next read
    // The reply carries exactly the 5 announced bytes (41 to 45), between the lead-in, status and
    // count and the 0x14 terminator.
    EXPECT_EQ(hex(sent()), "FC 00 00 05 41 42 43 44 45 14");
    EXPECT_EQ(aux->currentPort(), -1);
    EXPECT_FALSE(serial.isOpen());
    EXPECT_EQ(serial.incoming.size(), 2u);
    EXPECT_EQ(aux->OpInProgress('x'), TAux::NOT_AUX);
    EXPECT_NE(auxLog().find("Read Block Done"), std::string::npos);
}

TEST_F(SerialTest, ReadReplyIsEscaped) {
    struct Case {
        uint8_t leadIn;
        std::string data;
        const char* reply;
    };
    // In LMR mode (0xFC) 0x14, 0xF0 and 0xFF are each sent as FB plus a second byte. In ITC mode
    // 0x14 becomes 1E 30 and 0xF0 goes as is. The third case shows the count byte itself being
    // escaped.
    const Case cases[] = {
        {0xFC, std::string("\x14\xF0\xFF", 3), "FC 00 00 03 FB 30 FB 20 FB 2F 14"},
        {0x1B, std::string("\x14\xF0", 2), "1B 00 00 02 1E 30 F0 14"},
        {0xFC, std::string(0x14, 'z'), nullptr},
    };
    for (const Case& c : cases) {
        globals.replyLeadIn = c.leadIn;
        aux->readAux(1, static_cast<int>(c.data.size()));
        serial.receive(c.data);
        const std::string reply = sent();
        if (c.reply)
            EXPECT_EQ(hex(reply), c.reply);
        else
            EXPECT_EQ(hex(reply.substr(0, 6)), "FC 00 00 FB 30 7A");  // a count of 0x14
    }
}

TEST_F(SerialTest, ReadOfPortZeroAndOfNoBytes) {
    aux->readAux(0, 1);
    // Port 0 has no device keys and still reads, using the defaults.
    serial.receive("Q");
    EXPECT_EQ(hex(sent()), "FC 00 00 01 51 14");
    // A read of 0 bytes answers at once and leaves no port current.
    aux->readAux(1, 0);
    EXPECT_EQ(hex(sent()), "FC 00 00 00 14");
    EXPECT_EQ(aux->currentPort(), -1);
}

TEST_F(SerialTest, ReadLongerThanTheBufferEndsWhenItIsFull) {
    aux->readAux(1, 10000);
    serial.receive(std::string(9000, 'r'));
    const std::string reply = sent();
    // The reply is 5 framing bytes plus a full 8192-byte buffer. 8192 is 0x2000, hence the count
    // "20 00".
    ASSERT_EQ(reply.size(), 5u + 8192u);
    EXPECT_EQ(hex(reply.substr(0, 4)), "FC 00 20 00");
    // The 808 bytes beyond the buffer stay queued on the device.
    EXPECT_EQ(serial.incoming.size(), 9000u - 8192u);
}

TEST_F(SerialTest, BreakEndsAPendingRead) {
    aux->readAux(1, 10);
    serial.receive("AB");
    EXPECT_TRUE(aux->abortOp());
    // Status F5 marks a read ended by a break, and it still carries the 2 bytes received.
    EXPECT_EQ(hex(sent()), "FC F5 00 02 41 42 14");
    EXPECT_EQ(aux->currentPort(), -1);
    // The cancelled flag is cleared once the reply has gone, so the next operation starts clean.
    EXPECT_FALSE(aux->cancelled());
}

TEST_F(SerialTest, DeviceThatCannotBeOpened) {
    // Level 8 is set so the openPort trace lines appear.
    traceAt(8);
    serial.openResult = false;
    aux->readAux(1, 3);
    EXPECT_EQ(aux->currentPort(), 1);  // the read is still current
    EXPECT_EQ(statusBar.messages.back(), "E:Unable to open serial port /dev/ttyS1: device not found");
    EXPECT_NE(traceLog().find("TAux::openPort  /dev/ttyS1 1 open error"), std::string::npos);
    EXPECT_NE(auxLog().find("serial port /dev/ttyS1 open error: device not found"), std::string::npos);
    serial.openResult = true;
    // A second readAux retries the open, which now succeeds.
    aux->readAux(1, 3);
    EXPECT_NE(traceLog().find("TAux::openPort /dev/ttyS1 1 opened"), std::string::npos);
}

TEST_F(SerialTest, KeyinModeTypesEveryByte) {
    aux->keyorAuxin(1);
    EXPECT_TRUE(aux->keyinMode());
    // Host bytes are not taken, and a break goes to the host.
    EXPECT_EQ(aux->OpInProgress('h'), TAux::NOT_AUX);
    EXPECT_FALSE(aux->abortOp());
    serial.receive("12345\r");
    serial.receive(std::string(9000, 'k'));
    // All 9006 bytes are typed, with no 8192-byte buffer limit, and no reply or transfer count
    // goes to the host.
    EXPECT_EQ(typed, "12345\r" + std::string(9000, 'k'));
    EXPECT_EQ(sent(), "");
    EXPECT_EQ(aux->port(1).bytesTransferred, 0);
    // A write ends keyin mode and closes the device.
    write(0, "");
    EXPECT_FALSE(aux->keyinMode());
    EXPECT_FALSE(serial.isOpen());
    serial.receive("late");
    // "late" arrives after the device closed, so the typed total stays 6 + 9000.
    EXPECT_EQ(typed.size(), 9006u);
}

TEST_F(SerialTest, ResetEndsKeyinMode) {
    aux->keyorAuxin(1);
    aux->reset(1);
    EXPECT_FALSE(aux->keyinMode());
    EXPECT_FALSE(serial.isOpen());
}

TEST_F(SerialTest, NoSuchPort) {
    // Ports 16 and 200 lie outside the table: neither call makes a port current, enters keyin mode
    // or opens the device.
    aux->readAux(16, 3);
    aux->keyorAuxin(200);
    EXPECT_EQ(aux->currentPort(), -1);
    EXPECT_FALSE(aux->keyinMode());
    EXPECT_EQ(serial.opens, 0);
}
