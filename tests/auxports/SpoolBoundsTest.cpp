// The bounds of the print folder: how many spool files it may hold and how
// many bytes they may take ([Aux] maxspoolfiles and maxspoolmb). A host
// that opens job after job, or writes one endless job, must not fill the
// disk.
#include "AuxFixture.h"

namespace {

constexpr uint64_t MB = 1 << 20;

size_t filesInPrint(const std::filesystem::path& folder) {
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        (void)entry;
        ++n;
    }
    return n;
}

}  // namespace

class SpoolBoundsTest : public AuxTest {
protected:
    void file(const std::string& name, uint64_t size) {
        writeFileBytes((dir.path() / "print" / name).string(), std::string(size, 'x'));
    }
};

TEST_F(SpoolBoundsTest, AnOpenBeyondABoundIsRefused) {
    struct File {
        const char* name;
        uint64_t size;
    };
    struct Case {
        const char* what;
        const char* port;
        const char* maxFiles;  // null: not set
        const char* maxMb;
        std::vector<File> files;
        const char* refusal;  // null: opened
    };
    const Case cases[] = {
        {"below the file bound", "PRT", "3", nullptr, {{"a.txt", 1}, {"b.txt", 1}}, nullptr},
        {"at the file bound",
         "PRT",
         "3",
         nullptr,
         {{"a.txt", 1}, {"b.txt", 1}, {"c.TXT", 1}},
         "the print folder holds 3 spool files, the limit set by [Aux] maxspoolfiles is 3"},
        {"other files are no spool files",
         "PRT",
         "3",
         nullptr,
         {{"a.txt", 1}, {"b.prt", 1}, {"c.log", 1}, {"d.txt.pdf", 1}},
         nullptr},
        {"the print file's own file is replaced, not added",
         "OUT DEFAULT",
         "3",
         nullptr,
         {{"a.txt", 1}, {"b.txt", 1}, {"OUT DEFAULT.txt", 1}},
         nullptr},
        {"the file bound counts the print file's old file for other ports",
         "PRT",
         "3",
         nullptr,
         {{"a.txt", 1}, {"b.txt", 1}, {"OUT DEFAULT.txt", 1}},
         "the print folder holds 3 spool files, the limit set by [Aux] maxspoolfiles is 3"},
        {"below the byte bound", "PRT", nullptr, "1", {{"a.txt", MB - 1}}, nullptr},
        {"at the byte bound",
         "PRT",
         nullptr,
         "1",
         {{"a.txt", MB / 2}, {"b.txt", MB / 2}},
         "the print folder's spool files take 1 MB, the limit set by [Aux] maxspoolmb is 1 MB"},
        {"other files take no spool bytes", "PRT", nullptr, "1", {{"a.prt", 2 * MB}}, nullptr},
        {"a bound below 1 is the default", "PRT", "0", "-5", {{"a.txt", 2 * MB}, {"b.txt", 1}}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        aux.reset();
        std::filesystem::remove_all(dir.path() / "print");
        std::filesystem::create_directories(dir.path() / "print");
        for (const File& f : c.files) file(f.name, f.size);
        ports({c.port});
        ini().deleteKey("Aux", "maxspoolfiles");
        ini().deleteKey("Aux", "maxspoolmb");
        if (c.maxFiles) set("maxspoolfiles", c.maxFiles);
        if (c.maxMb) set("maxspoolmb", c.maxMb);
        traceAt(2);
        start();
        const size_t before = filesInPrint(dir.path() / "print");
        if (!c.refusal) {
            EXPECT_EQ(open(0), 0xF0);
            EXPECT_TRUE(aux->port(0).spoolFile);
            continue;
        }
        EXPECT_EQ(open(0), 0xF1);
        EXPECT_FALSE(aux->port(0).spoolFile);
        EXPECT_EQ(filesInPrint(dir.path() / "print"), before);
        EXPECT_EQ(statusBar.messages.back(), std::string("E:Unable to spool printer data: ") + c.refusal);
        EXPECT_NE(traceLog().find(std::string("TAux::openAux - port 0 refused: ") + c.refusal),
                  std::string::npos)
            << traceLog();
        EXPECT_NE(auxLog().find(std::string("port 0 refused: ") + c.refusal + "\r\nexiting OpenAux\r\n"),
                  std::string::npos)
            << auxLog();
        // The host learns that its data goes nowhere; the stream stays in step.
        EXPECT_EQ(hex(write(0, "1ABC")), "FC F1 00 04 14");
        EXPECT_EQ(aux->OpInProgress('x'), TAux::NOT_AUX);
        EXPECT_EQ(close(0), 0xF0);
        EXPECT_EQ(statusBar.messages.back(), "I:Unable to print..");
        EXPECT_EQ(hex(write(0, "1A")), "FC 00 00 02 14");  // the failed job is over
    }
}

TEST_F(SpoolBoundsTest, AJobStopsSpoolingAtTheByteBound) {
    ports({"PRT", "LABEL"});
    set("maxspoolmb", "1");
    file("old.txt", MB - 12);
    traceAt(2);
    start();
    globals.replyLeadIn = 0x1B;  // ITC mode: every byte of a job is text
    ASSERT_EQ(open(0), 0xF0);
    ASSERT_EQ(open(1), 0xF0);
    // The two open jobs share the room that is left: 12 bytes.
    EXPECT_EQ(hex(write(0, std::string(7, 'a'))), "FC 00 00 07 14");
    EXPECT_EQ(hex(write(1, std::string(30, 'b'))), "FC F1 00 1E 14");
    EXPECT_EQ(hex(write(0, "c")), "FC F1 00 01 14");  // nothing more fits
    EXPECT_EQ(hex(write(1, "d")), "FC F1 00 01 14");
    EXPECT_EQ(close(0), 0xF0);
    EXPECT_EQ(close(1), 0xF0);
    EXPECT_EQ(printFile("PRT.txt"), "aaaaaaa");
    EXPECT_EQ(printFile("LABEL.txt"), "bbbbb");
    const std::string why =
        "the print folder's spool files reached the limit set by [Aux] maxspoolmb, 1 MB; the report is cut "
        "short";
    EXPECT_NE(traceLog().find("TAux::output - " + aux->port(1).spoolFileName + ": " + why), std::string::npos)
        << traceLog();
    EXPECT_NE(auxLog().find("stopped writing " + aux->port(1).spoolFileName + ": " + why), std::string::npos);
    bool shown = false;
    for (const std::string& m : statusBar.messages) shown |= m == "E:Unable to spool printer data: " + why;
    EXPECT_TRUE(shown);
    // The folder is full now: the next job is refused.
    EXPECT_EQ(open(0), 0xF1);
    // Once reports are taken away, a job gets room again.
    std::filesystem::remove(dir.path() / "print" / "old.txt");
    EXPECT_EQ(open(0), 0xF0);
    EXPECT_EQ(hex(write(0, "xyz")), "FC 00 00 03 14");
}
