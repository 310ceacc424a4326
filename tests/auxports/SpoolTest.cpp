// Opening ports for output, their spool files, writes and their replies.
#include "AuxFixture.h"

TEST_F(AuxTest, ConfigRefusals) {
    ports({"PRT"});
    start();
    // Port 16 is outside the table, so config answers 0xF1.
    EXPECT_EQ(aux->config(16, 0, 0, 1, 3, reinterpret_cast<const uint8_t*>("abc")), 0xF1);
    // A length of 0 with no data is also refused for port 0, and no spool file is opened.
    EXPECT_EQ(aux->config(0, 0, 0, 1, 0, nullptr), 0xF1);
    EXPECT_FALSE(aux->port(0).spoolFile);
}

TEST_F(AuxTest, OpenCreatesTheSpoolFileAndKeepsTheHostData) {
    ports({"PRT"});
    start();
    // The helper's open passes "abc" as host data, which the check below finds kept on the port.
    EXPECT_EQ(open(0), 0xF0);
    EXPECT_TRUE(std::filesystem::path(aux->port(0).spoolFileName) == dir.path() / "print" / "PRT.txt")
        << aux->port(0).spoolFileName;
    EXPECT_TRUE(inPrint("PRT.txt"));
    EXPECT_EQ(std::string(aux->port(0).hostConfig.begin(), aux->port(0).hostConfig.end()), "abc");
    EXPECT_EQ(statusBar.messages.back(), "I:Spooling printer data...");
    const std::string log = auxLog();
    for (const char* line : {"------------------------------------\r\nOpening aux port\r\n",
                             "    using file ", "exiting OpenAux\r\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    // Length 0xFF carries no data: the earlier data stays.
    EXPECT_EQ(aux->config(0, 1, 1, 0, 0xFF, nullptr), 0xF0);
    // Still the 3 bytes of "abc" from the first config.
    EXPECT_EQ(aux->port(0).hostConfig.size(), 3u);
}

TEST_F(AuxTest, SpoolFileNames) {
    ports({"LABEL", "OUT DEFAULT", ""});
    // Existing files under the ports' own names test how a new name is chosen.
    writeFileBytes((dir.path() / "print" / "LABEL.txt").string(), "older");
    writeFileBytes((dir.path() / "print" / "OUT DEFAULT.txt").string(), "older");
    start();
    ASSERT_EQ(open(0), 0xF0);
    // LABEL.txt exists, so the first free numbered name is used and the old file is left alone.
    EXPECT_EQ(std::filesystem::path(aux->port(0).spoolFileName).filename(), "LABEL0.txt");
    ASSERT_EQ(open(0), 0xF0);  // again, the first job's file kept
    EXPECT_EQ(std::filesystem::path(aux->port(0).spoolFileName).filename(), "LABEL1.txt");
    EXPECT_TRUE(inPrint("LABEL0.txt"));
    EXPECT_EQ(printFile("LABEL.txt"), "older");
    // The print file port always reuses its name, deleting the old one.
    std::filesystem::permissions(dir.path() / "print" / "OUT DEFAULT.txt",
                                 std::filesystem::perms::owner_read);
    ASSERT_EQ(open(1), 0xF0);
    EXPECT_EQ(std::filesystem::path(aux->port(1).spoolFileName).filename(), "OUT DEFAULT.txt");
    EXPECT_EQ(printFile("OUT DEFAULT.txt"), "");
    EXPECT_NE(auxLog().find("deleting fctb print file "), std::string::npos);
    // An empty name spools to temp.txt.
    ASSERT_EQ(open(2), 0xF0);
    EXPECT_EQ(std::filesystem::path(aux->port(2).spoolFileName).filename(), "temp.txt");
}

TEST_F(AuxTest, OpenFailureIsReportedAndRefused) {
    ports({"PRT"});
    traceAt(2);
    start();
    // Removing the folder after start makes the spool file's open fail.
    std::filesystem::remove_all(dir.path() / "print");
    EXPECT_EQ(open(0), 0xF1);
    EXPECT_FALSE(aux->port(0).spoolFile);
    ASSERT_FALSE(statusBar.messages.empty());
    // The message starts with the error code 2, which the log also records.
    EXPECT_EQ(statusBar.messages.back().rfind("E:2 = ", 0), 0u) << statusBar.messages.back();
    EXPECT_NE(statusBar.messages.back().find(" :  Error in TAux::openAux()"), std::string::npos);
    const std::string log = auxLog();
    size_t attempts = 0;
    for (size_t at = log.find("(50 max file handles)"); at != std::string::npos;
         at = log.find("(50 max file handles)", at + 1))
        ++attempts;
    // Five open attempts are logged before the port is refused.
    EXPECT_EQ(attempts, 5u);
    EXPECT_NE(log.find(" space remaining on disk"), std::string::npos);
    EXPECT_NE(log.find(" : GetLastError code = 2"), std::string::npos);
    EXPECT_NE(traceLog().find("on fopen call for "), std::string::npos);
}

TEST_F(AuxTest, WriteReplies) {
    ports({"PRT"});
    start();
    ASSERT_EQ(open(0), 0xF0);
    struct Case {
        const char* name;
        size_t length;
        uint8_t leadIn;
        const char* reply;
    };
    // 300 is 0x012C, sent high byte first as "01 2C". The first reply byte stays FC in both modes;
    // only the escaping changes: in LMR mode 0x14, 0xF0 and 0xFF are escaped, and in ITC mode only
    // 0x14 is, as 1E 30.
    const Case cases[] = {
        {"length 0 answers at once", 0, 0xFC, "FC 00 00 00 14"},
        {"300 bytes", 300, 0xFC, "FC 00 01 2C 14"},
        {"0x14 in the low byte", 0x14, 0xFC, "FC 00 00 FB 30 14"},
        {"0xF0 in LMR mode", 0xF0, 0xFC, "FC 00 00 FB 20 14"},
        {"0xFF in the high byte", 0xFF00, 0xFC, "FC 00 FB 2F 00 14"},
        {"0xF0 in ITC mode stays", 0xF0, 0x1B, "FC 00 00 F0 14"},
        {"0x14 in ITC mode", 0x1400, 0x1B, "FC 00 1E 30 00 14"},
    };
    for (const Case& c : cases) {
        globals.replyLeadIn = c.leadIn;
        EXPECT_EQ(hex(write(0, std::string(c.length, 'x'))), c.reply) << c.name;
        // Each write completes, so no port is left current.
        EXPECT_EQ(aux->currentPort(), -1) << c.name;
    }
    EXPECT_NE(auxLog().find("Entering TAux::writeAux with port = 0 & len = 300\r\n"), std::string::npos);
    EXPECT_NE(auxLog().find("Write Block Done"), std::string::npos);
}

TEST_F(AuxTest, HostBytesAreNotAuxBytesWithoutAnOperation) {
    ports({"PRT"});
    start();
    EXPECT_EQ(aux->OpInProgress('x'), TAux::NOT_AUX);
    EXPECT_FALSE(aux->abortOp());
}

TEST_F(AuxTest, BreakDuringAWriteMakesTheReplyCancelled) {
    ports({"PRT"});
    start();
    ASSERT_EQ(open(0), 0xF0);
    // Announces 3 bytes, which the host then feeds one at a time through OpInProgress.
    aux->writeAux(0, 3);
    EXPECT_EQ(aux->OpInProgress('1'), TAux::AUX_WRITING);
    EXPECT_TRUE(aux->abortOp());
    // After a break the announced bytes are still taken, so the host stream stays in step, and the
    // third byte ends the write.
    EXPECT_EQ(aux->OpInProgress('a'), TAux::AUX_WRITING);
    EXPECT_EQ(aux->OpInProgress('b'), TAux::AUX_DONE);
    std::vector<uint8_t> reply;
    aux->getAuxReturn(reply);
    // F5 is the cancelled status, and the count is still the full 3.
    EXPECT_EQ(hex(std::string(reply.begin(), reply.end())), "FC F5 00 03 14");
    EXPECT_FALSE(aux->cancelled());
    // The next write gets status 00, because the cancel was cleared once reported.
    EXPECT_EQ(hex(write(0, "c")), "FC 00 00 01 14");  // the next one is normal
}

TEST_F(AuxTest, WritesToPortsThatCannotTakeThemAreTakenAndDropped) {
    ports({"PRT"});
    traceAt(2);
    start();
    EXPECT_EQ(hex(write(200, "abc")), "FC 00 00 03 14");  // no such port
    // Port 0 is configured but never opened, and the write is still answered with its full count.
    EXPECT_EQ(hex(write(0, "1abc")), "FC 00 00 04 14");   // configured, never opened
    EXPECT_NE(traceLog().find("there is no aux port 200"), std::string::npos);
    EXPECT_NE(traceLog().find("aux port 0 is not open"), std::string::npos);
    // Neither write creates a spool file.
    EXPECT_FALSE(inPrint("PRT.txt"));
}

TEST_F(AuxTest, ResetClosesTheSpoolFileUnprinted) {
    ports({"PRT"});
    start();
    ASSERT_EQ(open(0), 0xF0);
    // 10 bytes are announced, but only '1', which writes nothing as a first new page, and 'A' are
    // given.
    aux->writeAux(0, 10);
    aux->OpInProgress('1');
    aux->OpInProgress('A');
    aux->reset(0);
    EXPECT_EQ(aux->currentPort(), -1);
    EXPECT_FALSE(aux->port(0).spoolFile);
    EXPECT_EQ(aux->port(0).bytesTransferred, 0);
    EXPECT_EQ(aux->OpInProgress('x'), TAux::NOT_AUX);
    // The file keeps what was decoded before the reset, and the printer is never called.
    EXPECT_EQ(printFile("PRT.txt"), "A");
    EXPECT_TRUE(printer.calls.empty());
    // Closing now has nothing to print.
    EXPECT_EQ(close(0), 0xF0);
    EXPECT_EQ(statusBar.messages.back(), "I:Unable to print..");
}

TEST_F(AuxTest, SpoolWriteFailureIsShown) {
    ports({"PRT"});
    start();
    ASSERT_EQ(open(0), 0xF0);
    // Swap the spool file for one that cannot be written.
    TAuxPort& p = const_cast<TAuxPort&>(aux->port(0));
    std::fclose(p.spoolFile);
    // Reopened read-only, so the decoder's writes to it fail.
    p.spoolFile = std::fopen(p.spoolFileName.c_str(), "rb");
    // The host is told its data did not all reach the spool file.
    EXPECT_EQ(hex(write(0, "1ABC")), "FC F1 00 04 14");
    // The port records the failure, and the status bar shows it.
    EXPECT_TRUE(p.writeFailed);
    EXPECT_EQ(statusBar.messages.back().rfind("E:Unable to spool printer data: ", 0), 0u);
    EXPECT_NE(auxLog().find("error writing "), std::string::npos);
}
