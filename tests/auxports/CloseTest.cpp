// Closing a port: every way its spool file can go (preview, print dialog,
// default and preset printers, files, raw jobs), what the driver is asked to
// draw, and that nothing the host wrote is lost when printing fails.
#include <sstream>

#include "AuxFixture.h"
#include "fakes/LeadByteCodePage.h"

namespace {

// A path with the system's own separators, as the ports spell the files
// they resolve.
std::string nativePath(const std::string& path) {
    return std::filesystem::path(path).make_preferred().string();
}

class CloseTest : public AuxTest {
protected:
    // A port "PRT" (0) and the print file port (1), with the aux options.
    void setUpPorts(const std::string& configdialog, const std::string& defaultprinter,
                    const std::string& preview = "0") {
        ports({"PRT", "OUT DEFAULT"});
        set("configdialog", configdialog);
        set("defaultprinter", defaultprinter);
        set("preview", preview);
    }
    // Opens the port, writes one job, closes it.
    void job(int port, const std::string& data) {
        ASSERT_EQ(open(port), 0xF0);
        spoolName = aux->port(port).spoolFileName;
        write(port, data);
        ASSERT_EQ(close(port), 0xF0);
    }
    bool called(const std::string& call) {
        return std::find(printer.calls.begin(), printer.calls.end(), call) != printer.calls.end();
    }
    std::string spoolName;
};

}  // namespace

TEST_F(CloseTest, NeverOpenedPrintsNothing) {
    setUpPorts("1", "1");
    start();
    EXPECT_EQ(close(0), 0xF0);
    EXPECT_EQ(statusBar.messages.back(), "I:Unable to print..");
    EXPECT_TRUE(printer.calls.empty());
    const std::string log = auxLog();
    EXPECT_NE(
        log.find("closing auxport..\r\n aux file is invalid - close not possible!!\r\nUnable to print..\r\n"),
        std::string::npos);
}

TEST_F(CloseTest, DefaultPrinter) {
    setUpPorts("0", "1");
    printer.defaultPrinter = 1;
    start();
    job(0, "1REPORT\r LINE 2\r1");
    EXPECT_EQ(printer.calls.front(), "selectDefaultPrinter");
    ASSERT_EQ(printer.documents.size(), 1u);
    EXPECT_EQ(printer.documents[0].printer, "Labels");
    EXPECT_EQ(printer.documents[0].title, spoolName);
    EXPECT_EQ(printer.documents[0].font, (PrinterFont{"Lucidia Console", 8}));
    EXPECT_TRUE(printer.documents[0].ended);
    // Lines at the left margin, one line height apart; the final page
    // advance leaves no blank page.
    ASSERT_EQ(printer.documents[0].pages.size(), 1u);
    const auto& lines = printer.documents[0].pages[0];
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].x, 20);
    EXPECT_EQ(lines[0].y, 10);
    EXPECT_EQ(lines[0].text, "REPORT");
    EXPECT_EQ(lines[1].y, 20);
    EXPECT_EQ(lines[1].text, "LINE 2");
    EXPECT_EQ(statusBar.messages.back(), "I:Printed print/PRT.txt to printer Labels");
    EXPECT_TRUE(inPrint("PRT.txt"));  // other ports' spool files stay
    const std::string log = auxLog();
    EXPECT_NE(log.find("aux file closed\r\n"), std::string::npos);
    EXPECT_NE(log.find("printing to default printer..\r\n"), std::string::npos);
    EXPECT_NE(log.find("in print function..\r\n"), std::string::npos);
    EXPECT_NE(log.find("Print complete.. \r\n"), std::string::npos);
    // The printer's settings are kept for the port.
    EXPECT_EQ(ini().readString("Aux", "LastDeviceName0", "missing"), "");
    EXPECT_EQ(ini().readInteger("Aux", "PageHeight0", -1), 0);
}

TEST_F(CloseTest, PreviewComesFirstAndItsFailureIsOnlyLogged) {
    setUpPorts("0", "1", "1");
    start();
    job(0, "1A");
    ASSERT_EQ(printer.previews.size(), 1u);
    EXPECT_EQ(printer.previews[0], spoolName);
    EXPECT_EQ(printer.calls[0], "preview");
    EXPECT_EQ(printer.documents.size(), 1u);
    printer.previewAnswer = PreviewAnswer::NotShown;
    job(0, "1B");
    EXPECT_NE(auxLog().find("could not construct preview form"), std::string::npos);
    EXPECT_EQ(printer.documents.size(), 2u);  // printed all the same
}

TEST_F(CloseTest, NoDialogNoDefaultPrinterPrintsNothingButCompletes) {
    setUpPorts("0", "0");
    start();
    job(0, "1A");
    EXPECT_TRUE(printer.documents.empty());
    EXPECT_TRUE(printer.rawJobs.empty());
    EXPECT_EQ(statusBar.messages.back(), "I:Print complete..");
}

TEST_F(CloseTest, PrintDialogPrints) {
    setUpPorts("1", "0");
    ini().writeInteger("Aux", "Number of Copies0", 2);
    ini().writeBool("Aux", "printtofile0", false);
    printer.dialogChoice = FakePrintService::choice(true, false, 1);
    printer.mode.pageHeight = 2970;
    printer.mode.pageWidth = 2100;
    start();
    job(0, "1A");
    EXPECT_EQ(printer.copiesAtDialog, std::vector<int>{2});
    EXPECT_EQ(printer.dialogPrintToFile, std::vector<bool>{false});
    ASSERT_EQ(printer.documents.size(), 1u);
    EXPECT_EQ(printer.documents[0].printer, "Labels");
    EXPECT_EQ(ini().readInteger("Aux", "selectedprinter0", -5), 1);
    EXPECT_FALSE(ini().readBool("Aux", "printtofile0", true));
    EXPECT_EQ(aux->port(0).height, 2970);
    EXPECT_EQ(aux->port(0).width, 2100);
    EXPECT_EQ(ini().readInteger("Aux", "PageHeight0", 0), 2970);
    EXPECT_NE(auxLog().find("starting print dialog..\r\n"), std::string::npos);
}

TEST_F(CloseTest, PrintDialogCancelled) {
    setUpPorts("1", "1");
    printer.dialogChoice.accepted = false;
    start();
    job(0, "1A");
    EXPECT_TRUE(printer.documents.empty());
    EXPECT_TRUE(inPrint("PRT.txt"));
    EXPECT_EQ(statusBar.messages.back(), "I:Print complete..");
}

TEST_F(CloseTest, PrintDialogToFile) {
    setUpPorts("1", "0");
    ini().writeBool("Aux", "printtofile0", true);
    ini().writeString("Aux", "printtofilepath0", dir.file("start.txt"));
    printer.dialogChoice = FakePrintService::choice(true, true, 0);
    printer.saveAnswer = dir.file("report.txt");
    start();
    job(0, "1DATA");
    EXPECT_EQ(printer.dialogPrintToFile, std::vector<bool>{true});
    EXPECT_EQ(printer.dialogFiles, std::vector<std::string>{dir.file("start.txt")});
    // The dialog named no file: a save dialog asks for it.
    EXPECT_TRUE(called("saveDialog Print to File: " + dir.file("start.txt")));
    // A free name is used as it stands.
    EXPECT_EQ(readFileBytes(dir.file("report.txt")), "DATA");
    EXPECT_FALSE(std::filesystem::exists(dir.file("report1.txt")));
    EXPECT_FALSE(inPrint("PRT.txt"));
    // In Korvid's folder, the path is kept relative to it.
    EXPECT_EQ(aux->port(0).printToFilePath, "report.txt");
    EXPECT_EQ(ini().readString("Aux", "printtofilepath0", ""), "report.txt");
    EXPECT_EQ(statusBar.messages.back(), "I:Saved print/PRT.txt as report.txt");
    EXPECT_TRUE(ini().readBool("Aux", "printtofile0", false));
    EXPECT_TRUE(printer.documents.empty());
}

TEST_F(CloseTest, PrintDialogToAnExistingFile) {
    setUpPorts("1", "0");
    printer.dialogChoice = FakePrintService::choice(true, true, 0);
    printer.saveAnswer = dir.file("report.txt");
    writeFileBytes(dir.file("report.txt"), "old");
    start();
    printer.yesNoAnswer = false;  // No: the name gets a number
    job(0, "1FIRST");
    EXPECT_EQ(printer.messages.back(), "Replace File: Replace?");
    EXPECT_EQ(readFileBytes(dir.file("report.txt")), "old");
    EXPECT_EQ(readFileBytes(dir.file("report1.txt")), "FIRST");
    EXPECT_FALSE(inPrint("PRT.txt"));
    printer.yesNoAnswer = true;  // Yes: replaced
    job(0, "1SECOND");
    EXPECT_EQ(readFileBytes(dir.file("report.txt")), "SECOND");
    EXPECT_EQ(readFileBytes(dir.file("report1.txt")), "FIRST");
    EXPECT_FALSE(inPrint("PRT.txt"));
}

TEST_F(CloseTest, SaveDialogCancelled) {
    setUpPorts("1", "0");
    printer.dialogChoice = FakePrintService::choice(true, true, 0);
    start();
    job(0, "1A");
    EXPECT_TRUE(inPrint("PRT.txt"));
    EXPECT_TRUE(printer.documents.empty());
}

TEST_F(CloseTest, PresetPrinterByName) {
    setUpPorts("1", "1");
    ini().writeBool("Aux", "UsePrePrintSetup0", true);
    ini().writeString("Aux", "devicename0", "Labels");
    ini().writeInteger("Aux", "Number of Copies0", 4);
    start();
    job(0, "1A");
    EXPECT_FALSE(called("printDialog"));
    EXPECT_TRUE(called("selectPrinter 1"));
    EXPECT_EQ(printer.copyCount, 4);
    ASSERT_EQ(printer.documents.size(), 1u);
    EXPECT_EQ(printer.documents[0].printer, "Labels");
    // A name that is not installed keeps the printer selected.
    ini().writeString("Aux", "devicename0", "Gone");
    aux->initAuxNames();
    printer.calls.clear();
    job(0, "1B");
    EXPECT_FALSE(called("selectPrinter 1"));
    EXPECT_EQ(printer.documents.back().printer, "Labels");
}

TEST_F(CloseTest, PresetPrintToFileIsNumberedAndNeverReplaces) {
    setUpPorts("1", "1");
    ini().writeBool("Aux", "UsePrePrintSetup0", true);
    ini().writeBool("Aux", "printtofile0", true);
    ini().writeString("Aux", "printtofilepath0", dir.file("out.log"));
    writeFileBytes(dir.file("out1.log"), "taken");
    start();
    job(0, "1ONE");
    job(0, "1TWO");
    job(0, "1THREE");
    EXPECT_EQ(readFileBytes(dir.file("out.log")), "ONE");  // free: the name as it stands
    EXPECT_EQ(readFileBytes(dir.file("out1.log")), "taken");
    EXPECT_EQ(readFileBytes(dir.file("out2.log")), "TWO");
    EXPECT_EQ(readFileBytes(dir.file("out3.log")), "THREE");
    EXPECT_TRUE(printer.messages.empty());  // never asked
}

TEST_F(CloseTest, FileMoveFailureKeepsTheSpoolFile) {
    setUpPorts("1", "1");
    ini().writeBool("Aux", "UsePrePrintSetup0", true);
    ini().writeBool("Aux", "printtofile0", true);
    // A folder that cannot be made: a file stands where it would be.
    writeFileBytes(dir.file("taken"), "a file");
    ini().writeString("Aux", "printtofilepath0", dir.file("taken/out.txt"));
    start();
    job(0, "1KEEP");
    EXPECT_EQ(printFile("PRT.txt"), "KEEP");
    EXPECT_EQ(statusBar.messages.back().rfind("E:TAux::printToFile - ", 0), 0u);
    EXPECT_NE(auxLog().find("print data kept in "), std::string::npos);
}

TEST_F(CloseTest, RawPrintSendsEveryByteIncludingNuls) {
    setUpPorts("0", "1");
    ini().writeBool("Aux", "RawPrint0", true);
    printer.copyCount = 1;
    start();
    std::string data = "1";
    std::string expected;
    for (int i = 0; i < 1500; ++i) {
        const char c = static_cast<char>(i % 7 == 0 ? 0 : 'A' + i % 26);
        if (c == 8 || c == 9 || c == 13) continue;
        data += c;
        expected += c;
    }
    job(0, data);
    ASSERT_EQ(printer.rawJobs.size(), 1u);
    EXPECT_EQ(printer.rawJobs[0], expected);
    EXPECT_EQ(printer.rawPrinters, std::vector<std::string>{"Office"});
    EXPECT_TRUE(called("rawStartDocument VXP output RAW"));
    EXPECT_EQ(printer.calls.back(), "rawClose");
    EXPECT_TRUE(printer.documents.empty());
    EXPECT_NE(auxLog().find("printing in raw_print"), std::string::npos);
}

TEST_F(CloseTest, RawPrintOncePerCopy) {
    setUpPorts("1", "0");
    ini().writeBool("Aux", "RawPrint0", true);
    printer.dialogCopies = 3;
    start();
    job(0, "1XY");
    EXPECT_EQ(printer.rawJobs, (std::vector<std::string>{"XY", "XY", "XY"}));
}

TEST_F(CloseTest, RawPrintFailuresKeepTheReport) {
    struct Case {
        const char* failing;
        int shortWrite;
        const char* traceLine;
    };
    const Case cases[] = {
        {"rawOpen", 0, nullptr},
        {"rawStartDocument", 0, "raw_print - StartDocPrinter call failed"},
        {"rawStartPage", 0, "raw_print - StartPagePrinter call failed"},
        {"rawWrite", 0, "raw_print - WritePrinter call failed"},
        {"rawEndPage", 0, "raw_print - EndPagePrinter call failed"},
        {"rawEndDocument", 0, "raw_print - EndDocPrinter call failed"},
        {"", 1, "raw_print byte count incorrect"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        TempDir own;
        std::filesystem::create_directories(own.path() / "print");
        IniFile f(own.file("Korvid.ini"));
        f.writeInteger("Aux", "count", 2);
        f.writeString("Aux", "Name0", "PRT");
        f.writeString("Aux", "Name1", "OUT DEFAULT");
        f.writeBool("Aux", "configdialog", false);
        f.writeBool("Aux", "RawPrint0", true);
        f.writeBool("Aux", "RawPrint1", true);
        FakePrintService failing;
        failing.failing = c.failing;
        failing.shortWrite = c.shortWrite;
        globals.logger().Open(own.file("VX32.log"));
        globals.logger().traceOn(true);
        globals.logger().settraceLevel(7);
        TAux engine(globals, TAuxFiles{own.path().string(), own.file("Auxport.log")});
        engine.setPrintService(&failing);
        for (int port : {0, 1}) {
            ASSERT_EQ(engine.config(port, 0, 0, 0, 1, reinterpret_cast<const uint8_t*>("x")), 0xF0);
            const std::string spool = engine.port(port).spoolFileName;
            engine.writeAux(port, 4);
            for (char ch : std::string("1ABC")) engine.OpInProgress(static_cast<uint8_t>(ch));
            std::vector<uint8_t> reply;
            engine.getAuxReturn(reply);
            statusBar.messages.clear();
            EXPECT_EQ(engine.config(port, 0xFF, 0xFF, 0, 0xFF, nullptr), 0xF0);
            // The report stays, also the print file port's; no "Print complete..".
            EXPECT_EQ(readFileBytes(spool), "ABC") << port;
            ASSERT_FALSE(statusBar.messages.empty());
            EXPECT_EQ(statusBar.messages.back().rfind("E:", 0), 0u) << statusBar.messages.back();
        }
        if (c.traceLine) {
            EXPECT_NE(readFileBytes(own.file("VX32.log")).find(c.traceLine), std::string::npos);
        }
        EXPECT_NE(readFileBytes(own.file("Auxport.log")).find("print data kept in "), std::string::npos);
        globals.logger().Close();
    }
}

TEST_F(CloseTest, DriverFailuresKeepTheReport) {
    for (const char* failing : {"beginDocument", "textOut", "newPage", "endDocument"}) {
        SCOPED_TRACE(failing);
        setUpPorts("0", "1");
        printer = FakePrintService{};
        printer.failing = failing;
        start();
        job(1, "1REPORT DATE\r REPORT DATE");
        EXPECT_EQ(printFile("OUT DEFAULT.txt"), "REPORT DATE\r\nREPORT DATE");
        EXPECT_EQ(printer.messages.back(), "Printing: printer error");
        EXPECT_EQ(statusBar.messages.back(), "E:TAux::print - printer error");
        aux.reset();
    }
}

TEST_F(CloseTest, UnreadableSpoolFileIsShown) {
    setUpPorts("0", "1");
    start();
    ASSERT_EQ(open(0), 0xF0);
#ifdef _WIN32
    GTEST_SKIP() << "Windows does not remove a file that is open for writing";
#endif
    std::filesystem::remove(aux->port(0).spoolFileName);
    ASSERT_EQ(close(0), 0xF0);
    EXPECT_EQ(printer.messages.back().rfind("Print Error: Cannot open ", 0), 0u);
    EXPECT_TRUE(printer.documents.empty());
}

TEST_F(CloseTest, OutDefaultBlanksItsLastPageAdvanceAndIsDeleted) {
    setUpPorts("0", "1");
    start();
    traceAt(6);
    job(1, "1PAGE 1\r1PAGE 2\r1");
    EXPECT_FALSE(inPrint("OUT DEFAULT.txt"));
    EXPECT_NE(auxLog().find("Print complete.. deleting file " + spoolName + " \r\n"), std::string::npos);
    // The form feed opening the second line of page 1 is taken as the
    // print file's own leading one.
    EXPECT_EQ(printer.pageTexts(), (std::vector<std::string>{"PAGE 1\nPAGE 2  \n"}));
    EXPECT_NE(traceLog().find("in TAux::printing FCTB data"), std::string::npos);
}

TEST_F(CloseTest, OutDefaultWithoutAPageAdvanceKeepsItsFirstBytes) {
    setUpPorts("0", "0");  // nothing printed: the file can be looked at before deletion
    start();
    ASSERT_EQ(open(1), 0xF0);
    write(1, "1ABCD");
    const std::string spool = aux->port(1).spoolFileName;
    // Keep a copy of what the close would print.
    set("preview", "1");
    aux->initAuxNames();
    std::string previewed;
    struct Peek : FakePrintService {
        std::string* seen;
        PreviewAnswer preview(const std::string& name) override {
            *seen = readFileBytes(name);
            return PreviewAnswer::Print;
        }
    } peek;
    peek.seen = &previewed;
    aux->setPrintService(&peek);
    ASSERT_EQ(close(1), 0xF0);
    EXPECT_EQ(previewed, "ABCD");
}

TEST_F(CloseTest, Pagination) {
    struct Case {
        const char* name;
        std::string data;  // host data after the job's first control
        int linesPerPage;
        std::vector<std::string> pages;
    };
    std::string sixtyOne;
    for (int i = 1; i <= 61; ++i) sixtyOne += "L" + std::to_string(i) + (i < 61 ? "\r " : "");
    std::string sixtyPage1, sixtyPage2 = "L61\n";
    for (int i = 1; i <= 60; ++i) sixtyPage1 += "L" + std::to_string(i) + "\n";
    const Case cases[] = {
        {"a form feed starting the document gives no blank first page", "\fA\r B", 0, {"A\nB\n"}},
        {"a page advance", "A\r B\r1C", 0, {"A\nB\n", "C\n"}},
        {"REPORT DATE starts a page except the first time",
         "REPORT DATE 1\r X\r REPORT DATE 2\r Y",
         0,
         {"REPORT DATE 1\nX\n", "REPORT DATE 2\nY\n"}},
        {"REPORT DATE after a page advance starts one page only",
         "A\r B\r1REPORT DATE 1\r X\r1REPORT DATE 2\r Z",
         0,
         {"A\nB\n", "REPORT DATE 1\nX\n", "REPORT DATE 2\nZ\n"}},
        {"lines per page", sixtyOne, 60, {sixtyPage1, sixtyPage2}},
        {"a long line is printed in pieces",
         std::string(600, 'w'),
         0,
         {std::string(511, 'w') + "\n" + std::string(89, 'w') + "\n"}},
        {"a form feed inside a line ends it and the page", "AB\fCD\r E", 0, {"AB\n", "E\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setUpPorts("0", "1");
        ini().writeInteger("Aux", "LinesPerPage0", c.linesPerPage);
        printer = FakePrintService{};
        start();
        job(0, "1" + c.data);
        EXPECT_EQ(printer.pageTexts(), c.pages);
        aux.reset();
    }
}

// A report longer than the page breaks where the page ends: a line that
// would run off the bottom of the printable area goes to the next page.
TEST_F(CloseTest, ALongReportBreaksWhereThePageEnds) {
    // Lines "L<from>" to "L<to>": as the host sends them, and as a page holds them.
    const auto sent = [](int from, int to) {
        std::string out;
        for (int i = from; i <= to; ++i) out += "L" + std::to_string(i) + (i < to ? "\r " : "");
        return out;
    };
    const auto page = [](int from, int to) {
        std::string out;
        for (int i = from; i <= to; ++i) out += "L" + std::to_string(i) + "\n";
        return out;
    };
    struct Case {
        const char* name;
        std::string data;  // host data after the job's first control
        int pageHeight;    // printable height; lines are 10 high, the first at 10
        int linesPerPage;  // the port's setting, 0: none
        std::vector<std::string> pages;
        bool onPaper;   // every line is drawn within the printable height
        bool pageFull;  // a break is traced as the page's end
    };
    const Case cases[] = {
        {"five lines fit, no lines per page",
         sent(1, 12),
         60,
         0,
         {page(1, 5), page(6, 10), page(11, 12)},
         true,
         true},
        {"one unit short of the fifth line",
         sent(1, 9),
         59,
         0,
         {page(1, 4), page(5, 8), page(9, 9)},
         true,
         true},
        {"the page ends before the lines per page",
         sent(1, 12),
         60,
         8,
         {page(1, 5), page(6, 10), page(11, 12)},
         true,
         true},
        {"the lines per page end before the page",
         sent(1, 7),
         60,
         3,
         {page(1, 3), page(4, 6), page(7, 7)},
         true,
         false},
        {"a page advance starts the count again",
         sent(1, 3) + "\r1" + sent(4, 10),
         60,
         0,
         {page(1, 3), page(4, 8), page(9, 10)},
         true,
         true},
        {"a page advance where the page is full gives one break",
         sent(1, 5) + "\r1" + sent(6, 7),
         60,
         0,
         {page(1, 5), page(6, 7)},
         true,
         false},
        {"blank lines past the end give no blank page",
         sent(1, 5) + "\r \r \r ",
         60,
         0,
         {page(1, 5)},
         true,
         true},
        {"a page lower than two lines holds one line each",
         sent(1, 3),
         15,
         0,
         {page(1, 1), page(2, 2), page(3, 3)},
         false,
         true},
        {"a driver that cannot say breaks nothing", sent(1, 12), 0, 0, {page(1, 12)}, false, false},
    };
    traceAt(6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setUpPorts("0", "1");
        ini().writeInteger("Aux", "LinesPerPage0", c.linesPerPage);
        printer = FakePrintService{};
        printer.pageHeight = c.pageHeight;
        start();
        const size_t traced = traceLog().size();
        job(0, "1" + c.data);
        EXPECT_EQ(printer.pageTexts(), c.pages);
        ASSERT_EQ(printer.documents.size(), 1u);
        EXPECT_TRUE(printer.documents[0].ended);
        if (c.onPaper) {
            for (const auto& drawn : printer.documents[0].pages)
                for (const auto& line : drawn)
                    EXPECT_LE(line.y + printer.lineHeight, c.pageHeight) << line.text;
        }
        EXPECT_EQ(traceLog().find("TAux::print - page full, ejecting new page", traced) != std::string::npos,
                  c.pageFull);
        aux.reset();
    }
}

// A line wider than the printable width is neither cut nor run off the
// right edge: it goes on on the next lines, breaking after the last word
// that fits, or after the last character that fits when no space does.
// Here a line holds 10 characters (10 wide, from 20 to 120) and a page 5
// lines.
TEST_F(CloseTest, ALineWiderThanThePageGoesOnOnTheNextLine) {
    const std::string x25(25, 'X');
    struct Case {
        const char* name;
        std::string data;  // host data after the job's first control
        int linesPerPage;  // the port's setting, 0: none
        std::vector<std::string> pages;
        bool wrapped;  // a wrap is traced
    };
    const Case cases[] = {
        {"a line exactly as wide as the page stays one line", "ABCDEFGHIJ", 0, {"ABCDEFGHIJ\n"}, false},
        {"one character wider wraps", "ABCDEFGHIJK", 0, {"ABCDEFGHIJ\nK\n"}, true},
        {"the break comes after the last word that fits", "ABCD FGHIJK", 0, {"ABCD\nFGHIJK\n"}, true},
        {"a word ending at the margin keeps its line", "ABCDEFGHIJ KLM", 0, {"ABCDEFGHIJ\nKLM\n"}, true},
        {"the blanks at a break start no line",
         "AB  CDEFGHIJ   KLMNOPQ",
         0,
         {"AB\nCDEFGHIJ\nKLMNOPQ\n"},
         true},
        {"a word without spaces breaks by characters", x25, 0, {"XXXXXXXXXX\nXXXXXXXXXX\nXXXXX\n"}, true},
        {"an indented long word breaks by characters",
         "   " + std::string(12, 'Y'),
         0,
         {"   YYYYYYY\nYYYYY\n"},
         true},
        {"blanks past the margin are no line of their own", "ABCDEFGH      ", 0, {"ABCDEFGH  \n"}, false},
        {"a wrap at the bottom of a page continues on the next page",
         "L1\r L2\r L3\r L4\r " + x25 + "\r L6",
         0,
         {"L1\nL2\nL3\nL4\nXXXXXXXXXX\n", "XXXXXXXXXX\nXXXXX\nL6\n"},
         true},
        {"continuations count for the lines per page",
         "L1\r " + x25 + "\r L3",
         3,
         {"L1\nXXXXXXXXXX\nXXXXXXXXXX\n", "XXXXX\nL3\n"},
         true},
        {"a page advance after a wrapped line comes after all of it",
         x25 + "\r1L2",
         0,
         {"XXXXXXXXXX\nXXXXXXXXXX\nXXXXX\n", "L2\n"},
         true},
    };
    traceAt(6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setUpPorts("0", "1");
        ini().writeInteger("Aux", "LinesPerPage0", c.linesPerPage);
        printer = FakePrintService{};
        printer.pageWidth = 120;
        printer.pageHeight = 60;
        start();
        const size_t traced = traceLog().size();
        job(0, "1" + c.data);
        EXPECT_EQ(printer.pageTexts(), c.pages);
        ASSERT_EQ(printer.documents.size(), 1u);
        for (const auto& drawn : printer.documents[0].pages)
            for (const auto& line : drawn) {
                EXPECT_LE(line.x + printer.charWidth * static_cast<int>(line.text.size()), printer.pageWidth)
                    << line.text;
                EXPECT_LE(line.y + printer.lineHeight, printer.pageHeight) << line.text;
            }
        EXPECT_EQ(
            traceLog().find("TAux::print - line wider than the page, wrapped", traced) != std::string::npos,
            c.wrapped);
        aux.reset();
    }
}

// A long line of words of every length, over several pages: every
// character is printed once and in order, a word that fits on a line is
// never split, a longer one starts a line and breaks every 10 characters,
// and no line is broken while the next word would still fit on it.
TEST_F(CloseTest, AWrappedLineKeepsEveryCharacterInOrder) {
    std::vector<std::string> words;
    std::string line;
    for (int i = 0; line.size() < 300; ++i) {
        const std::string word(static_cast<size_t>(1 + i * 7 % 23), static_cast<char>('a' + i % 26));
        words.push_back(word);
        line += (line.empty() ? "" : " ") + word;
    }
    std::vector<std::string> expectedTokens;  // the words as the lines hold them
    for (const std::string& word : words)
        for (size_t at = 0; at < word.size(); at += 10) expectedTokens.push_back(word.substr(at, 10));

    setUpPorts("0", "1");
    printer.pageWidth = 120;
    printer.pageHeight = 60;
    start();
    job(0, "1" + line + "\r END");
    ASSERT_EQ(printer.documents.size(), 1u);
    const auto& pages = printer.documents[0].pages;
    EXPECT_GT(pages.size(), 3u);
    std::vector<std::string> printed;  // every drawn line, in order
    for (const auto& drawn : pages) {
        EXPECT_LE(drawn.size(), 5u);
        for (const auto& l : drawn) {
            EXPECT_LE(l.x + printer.charWidth * static_cast<int>(l.text.size()), printer.pageWidth) << l.text;
            printed.push_back(l.text);
        }
    }
    ASSERT_FALSE(printed.empty());
    EXPECT_EQ(printed.back(), "END");
    printed.pop_back();
    const auto withoutBlanks = [](std::string text) {
        std::erase(text, ' ');
        return text;
    };
    std::string all;
    std::vector<std::string> tokens;
    for (const std::string& l : printed) {
        all += l;
        std::istringstream in(l);
        for (std::string token; in >> token;) tokens.push_back(token);
    }
    EXPECT_EQ(withoutBlanks(all), withoutBlanks(line));
    EXPECT_EQ(tokens, expectedTokens);
    for (size_t i = 0; i + 1 < printed.size(); ++i) {
        const std::string next = printed[i + 1].substr(0, printed[i + 1].find(' '));
        EXPECT_GT(printed[i].size() + 1 + next.size(), 10u) << printed[i] << " | " << printed[i + 1];
    }
}

// A host line longer than the 511-byte pieces the spool file is read in:
// with a double-byte code page no piece ends in the middle of a character
// (its lead byte starts the next piece); a single-byte code page cuts at
// 511 bytes. Every byte is printed once and in order.
TEST_F(CloseTest, ALongLineIsReadInPiecesOfWholeCharacters) {
    // The same lead bytes, in a code page without double-byte characters.
    struct SingleByteCodePage : LeadByteCodePage {
        int ansiCodePage() const override { return 1252; }
    };
    const LeadByteCodePage doubleByte;
    const SingleByteCodePage singleByte;
    const std::string a510(510, 'a'), a509(509, 'a');
    std::string kanji;  // 300 double-byte characters, each lead and trail in the lead byte range
    for (int i = 0; i < 300; ++i) kanji += "\x88\x95";
    struct Case {
        const char* name;
        const CodePage* codePage;
        std::string line;
        std::vector<std::string> printed;  // the lines drawn
    };
    const Case cases[] = {
        {"double-byte: the 511th byte is a lead byte",
         &doubleByte,
         a510 + "\x88\xA0tail",
         {a510, "\x88\xA0tail"}},
        {"double-byte: the 511th byte is a trail byte in the lead byte range",
         &doubleByte,
         a509 + "\x88\x95tail",
         {a509 + "\x88\x95", "tail"}},
        {"double-byte: a line of double-byte characters only",
         &doubleByte,
         kanji,
         {kanji.substr(0, 510), kanji.substr(510)}},
        {"single-byte: the 511th byte is a character of its own",
         &singleByte,
         a510 + "\x88\xA0tail",
         {a510 + "\x88", "\xA0tail"}},
        {"no code page", nullptr, a510 + "\x88\xA0tail", {a510 + "\x88", "\xA0tail"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setUpPorts("0", "1");
        printer = FakePrintService{};
        globals.codePage = c.codePage;
        start();
        job(0, "1" + c.line + "\r END");
        ASSERT_EQ(printer.documents.size(), 1u);
        ASSERT_EQ(printer.documents[0].pages.size(), 1u);
        std::vector<std::string> printed;
        for (const auto& l : printer.documents[0].pages[0]) printed.push_back(l.text);
        ASSERT_FALSE(printed.empty());
        EXPECT_EQ(printed.back(), "END");
        printed.pop_back();
        EXPECT_EQ(printed, c.printed);
        std::string all;
        for (const std::string& l : printed) all += l;
        EXPECT_EQ(all, c.line);
        aux.reset();
    }
    globals.codePage = nullptr;
}

TEST_F(CloseTest, PrintTraces) {
    setUpPorts("0", "1");
    start();
    traceAt(7);
    job(0, "1A\r B\r1C\r REPORT DATE\r REPORT DATE");
    const std::string log = traceLog();
    for (const char* line :
         {"Entering TAux::closeAux", "TAux::closeAux printing to default printer..", "Entering TAux::print",
          "in TAux::print opening file ", "TAux::print - removed CR or LF from doc at pos 1",
          "TAux::print - leading formfeed in doc", "TAux::print - ejecting new page before line in doc",
          "Taux::print - REPORT DATE string found - ejecting page",
          "printing page 1 line 1 in doc - at 20 10 - A", "----------------------------------------",
          "41 0D 0A "})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

// The printer a print went to is recorded beside the port's preset
// printer, never over it (key names are compared without regard to case).
TEST_F(CloseTest, APrintLeavesThePresetPrinterAsItWas) {
    struct Case {
        const char* name;
        const char* configdialog;
        const char* defaultprinter;
        bool pdfFile;
        const char* reported;  // the printer as the driver reports it
    };
    const Case cases[] = {
        {"default printer", "0", "1", false, "Office"},
        {"print dialog", "1", "0", false, "Office"},
        {"PDF file", "0", "0", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setUpPorts(c.configdialog, c.defaultprinter);
        ini().writeString("Aux", "devicename0", "Labels");
        ini().writeBool("Aux", "UsePrePrintSetup0", c.pdfFile);
        ini().writeBool("Aux", "printtofile0", c.pdfFile);
        ini().writeString("Aux", "printtofilepath0", dir.file("report.pdf"));
        printer = FakePrintService{};
        printer.dialogChoice = FakePrintService::choice(true, false, 0);
        printer.mode.deviceName = c.reported;
        start();
        job(0, "1A");
        ASSERT_EQ(printer.documents.size(), 1u);
        EXPECT_EQ(ini().readString("Aux", "devicename0", ""), "Labels");
        EXPECT_EQ(ini().readString("Aux", "LastDeviceName0", "missing"), c.reported);
        aux->initAuxNames();
        EXPECT_EQ(aux->port(0).deviceName, "Labels");
    }
}

TEST_F(CloseTest, PresetPdfFileIsPrintedThroughTheDriver) {
    setUpPorts("1", "1");
    ini().writeBool("Aux", "UsePrePrintSetup0", true);
    ini().writeBool("Aux", "printtofile0", true);
    ini().writeBool("Aux", "RawPrint0", true);  // a PDF is always drawn, never raw
    ini().writeString("Aux", "printtofilepath0", dir.file("reports.pdf"));
    start();
    job(0, "1ONE");
    job(0, "1TWO");
    ASSERT_EQ(printer.documents.size(), 2u);
    EXPECT_EQ(printer.documents[0].pdf, dir.file("reports.pdf"));
    EXPECT_EQ(printer.documents[1].pdf, dir.file("reports.pdf"));  // the fake writes no file
    EXPECT_EQ(printer.pageTexts(), std::vector<std::string>{"TWO\n"});
    EXPECT_TRUE(printer.rawJobs.empty());
    EXPECT_EQ(printer.pdfOutput, "");  // back to the printer afterwards
    EXPECT_TRUE(inPrint("PRT.txt"));
    EXPECT_NE(auxLog().find("print data printed to " + dir.file("reports.pdf")), std::string::npos);
}

TEST_F(CloseTest, PdfChosenInTheSaveDialog) {
    setUpPorts("1", "0");
    printer.dialogChoice = FakePrintService::choice(true, true, 0);
    printer.saveAnswer = dir.file("week.PDF");
    writeFileBytes(dir.file("week.PDF"), "old");
    start();
    job(0, "1DATA");
    EXPECT_EQ(printer.messages.back(), "Replace File: Replace?");
    ASSERT_EQ(printer.documents.size(), 1u);
    EXPECT_EQ(printer.documents[0].pdf, dir.file("week.PDF"));
    EXPECT_EQ(ini().readString("Aux", "printtofilepath0", ""), "week.PDF");
    // A PDF that cannot be printed keeps the report.
    printer.failing = "beginDocument";
    job(0, "1MORE");
    EXPECT_EQ(printFile("PRT0.txt"), "MORE");
    EXPECT_EQ(statusBar.messages.back(), "E:TAux::print - printer error");
}

TEST_F(CloseTest, ALineBetweenTwoFormFeedsHasAPageOfItsOwn) {
    // The print file's last page of one line: its CR LF are blanked, so the
    // line carries the page's leading and trailing form feeds.
    setUpPorts("0", "1");
    start();
    job(1, "1FIRST\r LINE\r1LAST\r1");
    EXPECT_EQ(printer.pageTexts(), (std::vector<std::string>{"FIRST\nLINE\n", "LAST  \n"}));
}

// Re-Print from the protocol configuration: an old spool file printed again
// as its port prints, and left where it is.
TEST_F(CloseTest, ReprintPrintsAnOldSpoolFileAgainAndKeepsIt) {
    setUpPorts("0", "1", "1");
    ini().writeBool("Aux", "RawPrint1", true);
    start();
    const std::string old = (dir.path() / "print" / "PRT3.txt").string();
    writeFileBytes(old, std::string("\f OLD REPORT\r\n", 15));
    printer.dialogChoice = FakePrintService::choice(true, false, 1);
    EXPECT_TRUE(aux->reprint(0, old));
    EXPECT_EQ(printer.previews, std::vector<std::string>{old});  // preview is on
    ASSERT_EQ(printer.documents.size(), 1u);
    EXPECT_EQ(printer.documents[0].printer, "Labels");
    EXPECT_NE(printer.pageTexts().front().find("OLD REPORT"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(old));
    // A raw port sends the bytes as they stand.
    EXPECT_TRUE(aux->reprint(1, old));
    ASSERT_EQ(printer.rawJobs.size(), 1u);
    EXPECT_EQ(printer.rawJobs[0], std::string("\f OLD REPORT\r\n", 15));
    // Cancelled at the print dialog: nothing printed.
    printer.dialogChoice.accepted = false;
    EXPECT_FALSE(aux->reprint(0, old));
    EXPECT_EQ(printer.documents.size(), 1u);
    EXPECT_FALSE(aux->reprint(99, old));
}

TEST_F(CloseTest, PresetPrintConfigKeepsThePrinterOrTheFileChosen) {
    setUpPorts("0", "0");
    start();
    printer.dialogChoice = FakePrintService::choice(true, false, 1);
    printer.dialogCopies = 3;
    printer.mode.pageHeight = 2970;
    ASSERT_TRUE(aux->presetPrintConfig(0, "PRT"));
    EXPECT_FALSE(ini().readBool("Aux", "printtofile0", true));
    EXPECT_EQ(ini().readInteger("Aux", "selectedprinter0", -5), 1);
    // The printer chosen is the port's preset printer from now on.
    EXPECT_EQ(ini().readString("Aux", "devicename0", ""), "Labels");
    EXPECT_EQ(aux->port(0).deviceName, "Labels");
    EXPECT_EQ(ini().readInteger("Aux", "Number of Copies0", 0), 3);
    EXPECT_EQ(ini().readInteger("Aux", "PageHeight0", 0), 2970);

    printer.dialogChoice = FakePrintService::choice(true, true, 0);
    printer.saveAnswer = dir.file("labels.txt");
    ASSERT_TRUE(aux->presetPrintConfig(0, "PRT"));
    EXPECT_TRUE(ini().readBool("Aux", "printtofile0", false));
    EXPECT_EQ(ini().readString("Aux", "printtofilepath0", ""), "labels.txt");
    EXPECT_NE(printer.calls.back().find("saveDialog Print to File Path for PRT:"), std::string::npos);

    // Cancelled: what was kept stays.
    printer.saveAnswer.reset();
    EXPECT_FALSE(aux->presetPrintConfig(0, "PRT"));
    printer.dialogChoice.accepted = false;
    EXPECT_FALSE(aux->presetPrintConfig(0, "PRT"));
    EXPECT_EQ(ini().readString("Aux", "printtofilepath0", ""), "labels.txt");
}

// Cancel in the preview prints nothing: no dialog, no printer, no file. The
// report stays in the print folder (the print file port's too), and
// Re-Print prints it.
TEST_F(CloseTest, PreviewCancelPrintsNothingAndKeepsTheReportForReprint) {
    for (const int port : {0, 1}) {
        SCOPED_TRACE(port);
        setUpPorts("1", "1", "1");
        printer = FakePrintService{};
        printer.previewAnswer = PreviewAnswer::Cancel;
        start();
        job(port, "1KEEP ME\r1");
        EXPECT_EQ(printer.calls, std::vector<std::string>{"preview"});
        EXPECT_TRUE(printer.documents.empty());
        ASSERT_TRUE(std::filesystem::exists(spoolName));
        const std::string shown = port == 0 ? "print/PRT.txt" : "print/OUT DEFAULT.txt";
        EXPECT_EQ(statusBar.messages.back(), "I:Print cancelled: " + shown + " stays for Re-Print");
        EXPECT_NE(auxLog().find("print cancelled in the preview, " + spoolName + " kept"), std::string::npos);
        EXPECT_EQ(auxLog().find("Print complete.."), std::string::npos);

        printer.previewAnswer = PreviewAnswer::Print;
        printer.dialogChoice = FakePrintService::choice(true, false, 0);
        EXPECT_TRUE(aux->reprint(port, spoolName));
        ASSERT_EQ(printer.documents.size(), 1u);
        EXPECT_NE(printer.pageTexts().front().find("KEEP ME"), std::string::npos);
        EXPECT_EQ(statusBar.messages.back(), "I:Printed " + shown + " to printer Office");
        // Cancel in Re-Print's preview prints nothing either.
        printer.previewAnswer = PreviewAnswer::Cancel;
        EXPECT_FALSE(aux->reprint(port, spoolName));
        EXPECT_EQ(printer.documents.size(), 1u);
        aux.reset();
        std::filesystem::remove(spoolName);
    }
}

// The status names the report and where it went; a path in Korvid's folder
// is shown relative to it, any other in full.
TEST_F(CloseTest, TheStatusSaysWhereTheReportWent) {
    TempDir elsewhere;
    struct Case {
        const char* name;
        bool raw;
        std::string presetFile;  // empty: the default printer
        std::string status;
        std::string pdf;  // the PDF file printed into
    };
    const Case cases[] = {
        {"default printer", false, "", "I:Printed print/PRT.txt to printer Labels", ""},
        {"raw", true, "", "I:Printed print/PRT.txt to printer Labels", ""},
        {"a PDF in Korvid's folder: its reports/ folder is made", false, "reports/daily.pdf",
         "I:Saved print/PRT.txt as reports/daily.pdf", nativePath(dir.file("reports/daily.pdf"))},
        {"elsewhere", false, elsewhere.file("daily.pdf"),
         "I:Saved print/PRT.txt as " + elsewhere.file("daily.pdf"), elsewhere.file("daily.pdf")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setUpPorts("0", "1");
        ini().writeBool("Aux", "RawPrint0", c.raw);
        ini().writeBool("Aux", "UsePrePrintSetup0", !c.presetFile.empty());
        ini().writeBool("Aux", "printtofile0", !c.presetFile.empty());
        ini().writeString("Aux", "printtofilepath0", c.presetFile);
        printer = FakePrintService{};
        printer.defaultPrinter = 1;
        start();
        job(0, "1A");
        EXPECT_EQ(statusBar.messages.back(), c.status);
        if (!c.pdf.empty()) {
            ASSERT_EQ(printer.documents.size(), 1u);
            EXPECT_EQ(printer.documents[0].pdf, c.pdf);
            EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(c.pdf).parent_path()));
        }
        aux.reset();
        std::filesystem::remove(spoolName);
    }
}

// The file the print dialog names is the file written: no save dialog
// follows, and the name is used as it stands. Only a name the operator
// would not let be replaced gets a number.
TEST_F(CloseTest, ThePrintDialogsFileIsTheFileWritten) {
    struct Case {
        const char* name;
        bool exists;
        bool replaceConfirmed;  // by the dialog itself
        bool yes;               // the answer to the replace question, if asked
        bool asked;
        std::string written;
    };
    const Case cases[] = {
        {"a new file", false, false, true, false, "second.txt"},
        {"replacing was confirmed in the dialog", true, true, false, false, "second.txt"},
        {"asked, and Yes", true, false, true, true, "second.txt"},
        {"asked, and No", true, false, false, true, "second1.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir reports;
        setUpPorts("1", "0");
        ini().writeString("Aux", "printtofilepath0", "reports/first.txt");
        if (c.exists) writeFileBytes(reports.file("second.txt"), "old");
        printer = FakePrintService{};
        printer.dialogChoice = FakePrintService::choice(true, true, 0, reports.file("second.txt"),
                                                        c.replaceConfirmed);
        printer.yesNoAnswer = c.yes;
        start();
        job(0, "1NEW");
        // The dialog offered the port's file, in Korvid's folder, which is made.
        EXPECT_EQ(printer.dialogFiles, std::vector<std::string>{nativePath(dir.file("reports/first.txt"))});
        EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "reports"));
        EXPECT_FALSE(called("saveDialog Print to File: " + dir.file("reports/first.txt")));
        EXPECT_EQ(called("askYesNo"), c.asked);
        EXPECT_EQ(readFileBytes(reports.file(c.written)), "NEW");
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(reports.path()))
            files.push_back(entry.path().filename().string());
        std::sort(files.begin(), files.end());
        const std::vector<std::string> expected = c.written == "second.txt"
                                                      ? std::vector<std::string>{"second.txt"}
                                                      : std::vector<std::string>{"second.txt", "second1.txt"};
        EXPECT_EQ(files, expected);
        EXPECT_EQ(statusBar.messages.back(), "I:Saved print/PRT.txt as " + reports.file(c.written));
        EXPECT_EQ(ini().readString("Aux", "printtofilepath0", ""), reports.file(c.written));
        aux.reset();
    }
}

TEST_F(CloseTest, ReprintIntoAFileKeepsTheSpoolFile) {
    setUpPorts("0", "1");
    start();
    const std::string old = (dir.path() / "print" / "PRT3.txt").string();
    writeFileBytes(old, "OLD REPORT\r\n");
    printer.dialogChoice = FakePrintService::choice(true, true, 0, dir.file("copy.txt"), true);
    EXPECT_TRUE(aux->reprint(0, old));
    EXPECT_EQ(readFileBytes(dir.file("copy.txt")), "OLD REPORT\r\n");
    EXPECT_EQ(readFileBytes(old), "OLD REPORT\r\n");
    EXPECT_EQ(statusBar.messages.back(), "I:Saved print/PRT3.txt as copy.txt");
    EXPECT_TRUE(printer.documents.empty());
}
