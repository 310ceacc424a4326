// The port table from Korvid.ini, the names for the host, the aux log and
// the clean-up of old print files.
#include <chrono>

#include "AuxFixture.h"

// The three names include an empty one. Keys ending in 1 belong to port 1 ("OUT DEFAULT"), so port
// 0 shows the defaults.
TEST_F(AuxTest, PortTableFromTheIniFile) {
    ports({"PRT", "OUT DEFAULT", ""});
    IniFile f = ini();
    f.writeString("Aux", "cleanupdays", "9");
    f.writeString("Aux", "preview", "1");
    f.writeString("Aux", "configdialog", "0");
    f.writeString("Aux", "defaultprinter", "0");
    f.writeString("Aux", "Fontname1", "Courier");
    f.writeString("Aux", "Fontsize1", "11");
    f.writeString("Aux", "RawPrint1", "1");
    f.writeString("Aux", "UsePrePrintSetup1", "1");
    f.writeString("Aux", "printtofile1", "1");
    f.writeString("Aux", "selectedprinter1", "2");
    f.writeString("Aux", "LinesPerPage1", "60");
    f.writeString("Aux", "Number of Copies1", "3");
    f.writeString("Aux", "printtofilepath1", "/tmp/out.txt");
    f.writeString("Aux", "devicename1", "Labels");
    start();
    // The empty name is kept as a table entry, so positions still match port numbers.
    EXPECT_EQ(aux->portNames(), (std::vector<std::string>{"PRT", "OUT DEFAULT", ""}));
    EXPECT_EQ(aux->cleanupDays(), 9);
    EXPECT_TRUE(aux->previewOn());
    EXPECT_FALSE(aux->configDialogOn());
    EXPECT_FALSE(aux->defaultPrinterOn());
    const TAuxPort& p = aux->port(1);
    EXPECT_EQ(p.font, (PrinterFont{"Courier", 11}));
    EXPECT_TRUE(p.rawPrint);
    EXPECT_TRUE(p.usePresetSetup);
    EXPECT_TRUE(p.printToFile);
    EXPECT_EQ(p.selectedPrinter, 2);
    EXPECT_EQ(p.linesPerPage, 60);
    EXPECT_EQ(p.copies, 3);
    EXPECT_EQ(p.printToFilePath, "/tmp/out.txt");
    EXPECT_EQ(p.deviceName, "Labels");
    // Defaults of a port with no keys.
    EXPECT_EQ(aux->port(0).font, (PrinterFont{"Lucidia Console", 8}));
    EXPECT_EQ(aux->port(0).copies, 1);
    EXPECT_EQ(aux->port(0).selectedPrinter, -1);
#ifdef _WIN32
    EXPECT_EQ(aux->port(0).printToFilePath, "c:\\MyDocuments\\report.txt");
#else
    EXPECT_EQ(aux->port(0).printToFilePath, "reports/report.pdf");
#endif
    // The count in the log includes the port with the empty name.
    EXPECT_NE(auxLog().find("initializing 3 auxports"), std::string::npos);
}

TEST_F(AuxTest, AuxLogStartsWithItsHeaderAndEndsWithTheClosingLine) {
    start();
    // rfind with position 0 only matches at the start, so this checks that the header is the log's
    // first line.
    EXPECT_EQ(auxLog().rfind("VXP32 auxport log file - version 1.4.5.444\r\n", 0), 0u);
    // Destroying the aux object is what writes the closing line.
    aux.reset();
    EXPECT_NE(auxLog().find("closing auxport log\r\n"), std::string::npos);
}

TEST_F(AuxTest, MissingIniFileLeavesTheTableEmpty) {
    start();
    EXPECT_TRUE(aux->portNames().empty());
    // With no ini file the config dialog is on by default.
    EXPECT_TRUE(aux->configDialogOn());
    EXPECT_EQ(open(0), 0xF1);  // nothing says where port 0 prints
}

TEST_F(AuxTest, PortsBeyondSixteenAreIgnored) {
    std::vector<std::string> names;
    // Builds 20 names, P0 to P19, of which only the first 16 are kept.
    for (int i = 0; i < 20; ++i) names.push_back("P" + std::to_string(i));
    ports(names);
    traceAt(2);
    start();
    ASSERT_EQ(aux->portNames().size(), 16u);
    EXPECT_EQ(aux->portNames().back(), "P15");
    EXPECT_NE(traceLog().find("ports from 16 on are ignored"), std::string::npos);
    std::vector<uint8_t> out;
    aux->getAuxNames(out);
    // getAuxNames ends each name with a NUL, so 16 zeros means 16 names were sent.
    EXPECT_EQ(std::count(out.begin(), out.end(), 0), 16);
}

TEST_F(AuxTest, GetAuxNamesReloadsTheTable) {
    start();
    std::vector<uint8_t> out;
    // The result is the byte count plus one: later "PRT\0LABEL\0" is 10 bytes and gives 11.
    EXPECT_EQ(aux->getAuxNames(out), 1);  // the terminator's position
    EXPECT_TRUE(out.empty());
    // Changing the ini after start is seen without a restart, because getAuxNames reads the table
    // again.
    ports({"PRT", "LABEL"});
    EXPECT_EQ(aux->getAuxNames(out), 11);
    EXPECT_EQ(std::string(out.begin(), out.end()), std::string("PRT\0LABEL\0", 10));
}

TEST_F(AuxTest, PortFonts) {
    ports({"PRT"});
    start();
    aux->setPortFont(0, {"Mono", 12});
    EXPECT_EQ(aux->getPortFont(0), (PrinterFont{"Mono", 12}));
    // Port 16 is past the table, so the set is ignored and the get returns a default font.
    aux->setPortFont(16, {"Nope", 1});  // no such port: nothing changes
    EXPECT_EQ(aux->getPortFont(16), PrinterFont{});
}

// cleanupdays 2 is 48 hours: the 49-hour files go and the 24-hour files stay. The extension match
// ignores case (OLD2.TXT goes), and .log files stay at any age.
TEST_F(AuxTest, CleanupDeletesOldPrtAndSpoolFilesOnly) {
    set("cleanupdays", "2");
    const auto now = std::filesystem::file_time_type::clock::now();
    struct File {
        const char* name;
        int ageHours;
        bool kept;
    };
    const File files[] = {{"old.prt", 72, false},  {"new.prt", 24, true}, {"edge.prt", 49, false},
                          {"old.txt", 72, false},  {"new.txt", 24, true}, {"OLD2.TXT", 72, false},
                          {"edge.txt", 49, false}, {"old.log", 72, true}};
    for (const File& f : files) {
        const auto path = dir.path() / "print" / f.name;
        writeFileBytes(path.string(), "x");
        // Ages are set through the write time, counted back from a single "now".
        std::filesystem::last_write_time(path, now - std::chrono::hours(f.ageHours));
    }
    // Clean-up runs during start, so the files must exist before it.
    start();
    for (const File& f : files) EXPECT_EQ(inPrint(f.name), f.kept) << f.name;
}

// A hand-edited age the file clock cannot reach back to keeps every file:
// none is that old, however new.
TEST_F(AuxTest, CleanupOfAnAgeBeyondTheFileClockDeletesNothing) {
    const auto now = std::filesystem::file_time_type::clock::now();
    // 2147483647 is the largest int. All three ages are meant to lie beyond the file clock's
    // range.
    for (const char* days : {"60000", "1000000", "2147483647"}) {
        struct File {
            const char* name;
            int ageHours;
        };
        // The files are written again on each pass, since a wrong clean-up on one pass would hide
        // a fault on the next.
        for (const File& f : {File{"new.prt", 0}, File{"old.prt", 72}}) {
            const auto path = dir.path() / "print" / f.name;
            writeFileBytes(path.string(), "x");
            std::filesystem::last_write_time(path, now - std::chrono::hours(f.ageHours));
        }
        set("cleanupdays", days);
        // start runs again for each value and rereads cleanupdays.
        start();
        EXPECT_TRUE(inPrint("new.prt")) << days;
        EXPECT_TRUE(inPrint("old.prt")) << days;
    }
}
