// The aux commands through the interpreter: every host byte offered to the
// aux engine first, the replies, serial input and Ctrl+Break.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "Harness.h"
#include "core/IniFile.h"
#include "core/TempDir.h"
#include "fakes/FakePrintService.h"
#include "fakes/FakeSerialPort.h"

namespace {

constexpr int L = 0xFC;

// A harness whose aux engine has ports PRT (0), LABEL (1) and SCANNER (2),
// printing to the default printer.
struct AuxHarness {
    AuxHarness() : h(prepare(dir)) { h.engine.setAuxServices(&printer, &serial); }
    static TAuxFiles prepare(const TempDir& dir) {
        std::filesystem::create_directories(dir.path() / "print");
        IniFile ini(dir.file("Korvid.ini"));
        ini.writeInteger("Aux", "count", 3);
        ini.writeString("Aux", "Name0", "PRT");
        ini.writeString("Aux", "Name1", "LABEL");
        ini.writeString("Aux", "Name2", "SCANNER");
        ini.writeBool("Aux", "configdialog", false);
        ini.writeString("SCANNER", "port", "/dev/ttyUSB0");
        return TAuxFiles{dir.path().string(), dir.file("Auxport.log")};
    }
    std::string spool(const std::string& name) {
        return readFileBytes((dir.path() / "print" / name).string());
    }

    TempDir dir;
    FakePrintService printer;
    FakeSerialPort serial;
    Harness h;
};

B openPort(int port) { return B{L, 0x45, port, 0, 0, 1, 3} + "cfg"; }
B closePort(int port) { return B{L, 0x45, port, 0xFF, 0xFF, 1, 255}; }
B writePort(int port, const std::string& data) {
    const int n = static_cast<int>(data.size());
    return B{L, 0x48, port, n >> 8, n & 0xFF} + B(data);
}

// A report whose data holds bytes that would be commands as host data.
std::string report() {
    return std::string(B{'1'} + "REPORT DATE 1" + B{13, ' '} + "TOTAL" + B{L, 0x25, 13, '1'} + "END");
}

}  // namespace

TEST(AuxCommands, AReportFromOpenToPaper) {
    AuxHarness a;
    a.h.window.texts = {{3030, "Printed "}, {3031, " to printer "}};
    a.h.feed(B{L, 0x21, 1, 1} + "before" + openPort(0) + writePort(0, report()) + "after" + closePort(0));
    EXPECT_EQ(hex(a.h.sent()), "F0 14 FC 00 00 1C 14 F0 14");
    // The data never reached the screen.
    EXPECT_EQ(a.h.text(0), "beforeafter");
    EXPECT_EQ(a.printer.pageTexts(), (std::vector<std::string>{"REPORT DATE 1\nTOTAL\xFC%\n", "END\n"}));
    EXPECT_EQ(a.h.window.messages.back(), "I:Printed print/PRT.txt to printer Office");
}

TEST(AuxCommands, SplitAtEveryPositionGivesTheSameRepliesAndSpoolFile) {
    const std::string stream = std::string(openPort(1) + writePort(1, report()) + writePort(1, "") +
                                           writePort(1, std::string(B{13, '-'}) + "X") + "after" +
                                           B{L, 0x4A, 1});
    AuxHarness whole;
    whole.h.feed(stream);
    const std::string replies = hex(whole.h.sent());
    const std::string file = whole.spool("LABEL.txt");
    EXPECT_EQ(replies, "F0 14 FC 00 00 1C 14 FC 00 00 00 14 FC 00 00 03 14");
    for (size_t cut = 1; cut < stream.size(); ++cut) {
        AuxHarness split;
        split.h.feed(stream.substr(0, cut));
        split.h.feed(stream.substr(cut));
        ASSERT_EQ(hex(split.h.sent()), replies) << "cut at " << cut;
        ASSERT_EQ(split.spool("LABEL.txt"), file) << "cut at " << cut;
        ASSERT_EQ(split.h.text(0), "after") << "cut at " << cut;
    }
}

TEST(AuxCommands, RepliesTakeTheSessionsLeadIn) {
    AuxHarness a;
    a.h.feed(B{0x1E, 1} + B{0x1B, 0x45, 0, 0, 0, 1, 1} + "x" + B{0x1B, 0x48, 0, 0, 0x14} +
             std::string(0x14, 'd') + B{0x1B, 0x46});
    EXPECT_EQ(hex(a.h.sent()), "F0 14 1B 00 00 1E 30 14 " +
                                   hex(B{0x1B} + "PRT" + B{0} + "LABEL" + B{0} + "SCANNER" + B{0, 0x14}));
}

TEST(AuxCommands, SendAuxNames) {
    AuxHarness a;
    a.h.feed(B{L, 0x46});
    EXPECT_EQ(a.h.sent(), std::string(B{L} + "PRT" + B{0} + "LABEL" + B{0} + "SCANNER" + B{0, 0x14}));
}

TEST(AuxCommands, ConfigAuxPort) {
    AuxHarness a;
    // Port 16 passes the interpreter's check and is refused by the engine;
    // its name bytes are read.
    a.h.feed(B{L, 0x45, 16, 0, 0, 1, 2} + "ab" + "after");
    EXPECT_EQ(hex(a.h.sent()), "F1 14");
    EXPECT_EQ(a.h.text(0), "after");
    // A long name is read whole; the engine keeps 20 bytes of it.
    a.h.feed(B{L, 0x45, 0, 0, 0, 1, 30} + std::string(30, 'n'));
    EXPECT_EQ(hex(a.h.sent()), "F0 14");
    EXPECT_EQ(a.h.engine.aux().port(0).hostConfig.size(), 20u);
    // Closing a port that was never opened answers done.
    a.h.feed(closePort(1));
    EXPECT_EQ(hex(a.h.sent()), "F0 14");
    EXPECT_EQ(a.h.window.messages.back(), "I:Unable to print..");
}

TEST(AuxCommands, ResetAuxKeepsTheSpoolFileUnprinted) {
    AuxHarness a;
    // A reset inside a write's data is data.
    a.h.feed(openPort(0) + B{L, 0x48, 0, 0, 10} + "1ABC" + B{L, 0x4A, 0});
    EXPECT_EQ(hex(a.h.sent()), "F0 14");
    a.h.feed("123");
    EXPECT_EQ(hex(a.h.sent()), "FC 00 00 0A 14");
    a.h.feed(B{L, 0x4A, 0} + "after");
    EXPECT_EQ(a.h.text(0), "after");
    EXPECT_EQ(a.spool("PRT.txt"), std::string(B{'A', 'B', 'C', L, 0x4A, 0} + "123"));
    EXPECT_TRUE(a.printer.calls.empty());
    a.h.feed(closePort(0));
    EXPECT_EQ(a.h.window.messages.back(), "I:Unable to print..");
}

TEST(AuxCommands, ReadAuxPort) {
    AuxHarness a;
    a.h.feed(B{L, 0x47, 2, 0, 3} + "typing");
    EXPECT_EQ(a.serial.device, "/dev/ttyUSB0");
    EXPECT_EQ(a.h.text(0), "typing");  // host data goes on while the read waits
    a.serial.receive("\xFC\x14Z");
    EXPECT_EQ(hex(a.h.sent()), "FC 00 00 03 FB 2C FB 30 5A 14");
    a.h.feed("!");
    EXPECT_EQ(a.h.text(0), "typing!");
}

TEST(AuxCommands, AuxKeyinTypesIntoTheTerminal) {
    AuxHarness a;
    a.h.feed(B{L, 0x49, 2} + "host");
    a.serial.receive("4006381333931\r");
    EXPECT_EQ(a.h.window.postedChars, "4006381333931\r");
    EXPECT_EQ(a.h.text(0), "host");
    EXPECT_EQ(a.h.sent(), "");
}

TEST(AuxCommands, CtrlBreakCancelsAnAuxOperation) {
    AuxHarness a;
    a.h.feed(openPort(0) + B{L, 0x48, 0, 0, 4} + "1A");
    uint32_t key = 3;
    a.h.engine.handleDumbKeyin(key, TShiftState{false, false, true});
    EXPECT_EQ(key, 0u);
    EXPECT_TRUE(a.h.link.breaks.empty());  // not sent to the host
    EXPECT_EQ(a.h.window.messages.back(), "I:Sent break");
    a.h.feed("BC");
    EXPECT_EQ(hex(a.h.sent()), "F0 14 FC F5 00 04 14");
    // With no aux operation the break goes to the host.
    key = 3;
    a.h.engine.handleDumbKeyin(key, TShiftState{false, false, true});
    EXPECT_EQ(a.h.link.breaks.size(), 1u);
    // A pending read is answered at once.
    a.h.feed(B{L, 0x47, 2, 0, 9});
    a.serial.receive("12");
    key = 3;
    a.h.engine.handleDumbKeyin(key, TShiftState{false, false, true});
    EXPECT_EQ(hex(a.h.sent()), "FC F5 00 02 31 32 14");
    EXPECT_EQ(a.h.link.breaks.size(), 1u);
}

// A host that opens job after job: 2,000 jobs leave at most the spool file
// bound ([Aux] maxspoolfiles, here 100) in the print folder, and every job
// past it is refused and its data answered as a failed write.
TEST(AuxCommands, TwoThousandJobsLeaveAtMostTheSpoolFileBound) {
    AuxHarness a;
    IniFile(a.dir.file("Korvid.ini")).writeInteger("Aux", "maxspoolfiles", 100);
    a.h.engine.aux().initAuxNames();
    for (int job = 0; job < 2000; ++job) {
        a.h.feed(openPort(1) + writePort(1, "1X") + closePort(1));
        ASSERT_EQ(hex(a.h.sent()), job < 100 ? "F0 14 FC 00 00 02 14 F0 14" : "F1 14 FC F1 00 02 14 F0 14")
            << "job " << job;
    }
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(a.dir.path() / "print")) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 100u);
    EXPECT_EQ(a.spool("LABEL98.txt"), "X");
    const std::string refusal =
        "E:Unable to spool printer data: the print folder holds 100 spool files, "
        "the limit set by [Aux] maxspoolfiles is 100";
    EXPECT_NE(std::find(a.h.window.messages.begin(), a.h.window.messages.end(), refusal),
              a.h.window.messages.end());
}
