/*
 * Tests of TStringTable and the language-file lookup helpers built on it. parse() takes lines of
 * the form id=text and returns how many it accepted, get() and contains() read them back, and
 * load() reads a file and reports an error code. findLanguageFile() walks a list of folders in
 * order and returns the first usable file. languageFileName() turns a locale name into the file
 * looked for.
 */
#include "core/StringTable.h"

#include "TempDir.h"

#ifndef _WIN32
#include "FifoPeer.h"
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

TEST(StringTableTest, ReadsNumberedTextsWithEscapesAndSkipsOtherLines) {
    TStringTable table;
    int n = table.parse(
        "# comment=ignored\r\n"
        "3001=Korvid\r\n"
        "\n"
        "not a line\n"
        "x12=bad id\n"
        " 3005 = padded\n"
        "3002=line one\\r\\nline two\\ttab \\\\ back\n"
        "3003=a=b\n"
        "3004=\n"
        "3001=replaced\n"
        "3006=unknown \\q escape");
    // Seven accepted lines: 3001, 3005, 3002, 3003, 3004, the second 3001 and 3006. The count
    // includes the duplicate 3001, so parse counts lines, not distinct ids.
    EXPECT_EQ(n, 7);
    EXPECT_EQ(table.get(3001), "replaced");
    EXPECT_EQ(table.get(3002), "line one\r\nline two\ttab \\ back");
    // Only the first '=' splits a line; any later '=' belongs to the text.
    EXPECT_EQ(table.get(3003), "a=b");
    EXPECT_TRUE(table.contains(3004));
    EXPECT_EQ(table.get(3004), "");
    // Padding around the id is tolerated, but the text keeps its leading space.
    EXPECT_EQ(table.get(3005), " padded");
    // A backslash before an unknown letter is kept as it stands, backslash included.
    EXPECT_EQ(table.get(3006), "unknown \\q escape");
    EXPECT_FALSE(table.contains(12));
    EXPECT_EQ(table.get(9999), "");
}

TEST(StringTableTest, KeepsBytesAboveAsciiAsTheyStand) {
    TStringTable table;
    table.parse(std::string("14051=caf\xE9\n"));
    EXPECT_EQ(table.get(14051), std::string("caf\xE9"));
}

// An identifier past the range of int is refused, not wrapped: with 32-bit
// arithmetic 4294978307 (2^32 + 11011) would overwrite the text of 11011.
TEST(StringTableTest, IdentifiersOutOfRangeAreRefused) {
    // Besides overflow, signs, an exponent, a hex prefix and an empty id are refused, so only
    // plain decimal digits within int count.
    const std::vector<std::string> refused = {"4294978307",
                                              "2147483648",
                                              "18446744073709563227",
                                              "99999999999999999999999",
                                              "-1",
                                              "+5",
                                              "1e3",
                                              "0x10",
                                              ""};
    for (const std::string& id : refused) {
        TStringTable table;
        // Only the 11011 line is counted, and the refused line adds no entry.
        EXPECT_EQ(table.parse("11011=&File\n" + id + "=overwritten\n"), 1) << id;
        EXPECT_EQ(table.get(11011), "&File") << id;
        EXPECT_EQ(table.size(), 1u) << id;
    }
    TStringTable table;
    // The edges that are accepted: INT_MAX itself, leading zeros (read as 11011) and zero.
    EXPECT_EQ(table.parse("2147483647=last\n0000000000000011011=zeros\n0=zero\n"), 3);
    EXPECT_EQ(table.get(2147483647), "last");
    EXPECT_EQ(table.get(11011), "zeros");
    EXPECT_EQ(table.get(0), "zero");
}

TEST(StringTableTest, LoadsAFileAndReportsAMissingOne) {
    TempDir temp;
    const fs::path& dir = temp.path();
    writeFileBytes((dir / "Korvid.ENU").string(), "11011=&File\n");
    TStringTable table;
    int err = -1;
    // On success load() returns true and sets err to 0.
    ASSERT_TRUE(table.load((dir / "Korvid.ENU").string(), &err));
    EXPECT_EQ(err, 0);
    EXPECT_EQ(table.get(11011), "&File");

    TStringTable missing;
    EXPECT_FALSE(missing.load((dir / "JA_JP.DLL").string(), &err));
    EXPECT_NE(err, 0);
    EXPECT_EQ(missing.size(), 0u);

    // The folder and the name joined by the system's rules.
    const std::string found = findLanguageFile("Korvid.ENU", {"", (dir / "none").string(), dir.string()});
    EXPECT_TRUE(fs::path(found) == dir / "Korvid.ENU") << found;
    // No folder holding the file gives an empty string.
    EXPECT_EQ(findLanguageFile("JA_JP.DLL", {dir.string()}), "");
}

TEST(StringTableTest, LanguageFileNames) {
    EXPECT_EQ(languageFileName("EN_US"), "Korvid.ENU");
    EXPECT_EQ(languageFileName("JA_JP"), "JA_JP.DLL");
    EXPECT_EQ(languageFileName("DE_DE"), "DE_DE.DLL");
    // A plain name other than EN_US takes ".DLL" after the name as given.
    EXPECT_EQ(languageFileName("x_2"), "x_2.DLL");
    // Only plain names make a file name; nothing outside the folders.
    for (const char* bad : {"../../X", "/etc/passwd", "a\\b", "DE.DE", "", " ", "DE_DE\n"}) {
        EXPECT_FALSE(isPlainLocaleName(bad)) << bad;
        EXPECT_EQ(languageFileName(bad), "") << bad;
    }
    // An empty name finds nothing, even in folders that exist.
    EXPECT_EQ(findLanguageFile("", {"/tmp", "."}), "");
}

// A language file that cannot be used counts as a missing one: the next
// folder's file is taken, and with none the lookup finds nothing (and the
// program shows what it shows for a missing file). A named pipe is never
// opened: a program at its other end would answer.
TEST(StringTableTest, AnUnusableLanguageFileCountsAsMissing) {
    struct Case {
        const char* what;
        std::function<void(const std::string& file)> make;
    };
    // NUL bytes come ahead of an otherwise valid line.
    std::string binary = "MZ\x90";
    binary += std::string("\0\0\x03\0", 4) + "\n11011=&File\n";
    std::string utf16;
    // Each character is followed by a NUL, which with the mark added at its use gives
    // little-endian UTF-16.
    for (char c : std::string("11011=&File\r\n")) utf16 += std::string(1, c) + '\0';
    const std::vector<Case> cases = {
        {"folder", [](const std::string& file) { fs::create_directory(file); }},
        {"binary file", [&](const std::string& file) { writeFileBytes(file, binary); }},
        {"UTF-16 text", [&](const std::string& file) { writeFileBytes(file, "\xFF\xFE" + utf16); }},
        {"no text in it", [](const std::string& file) { writeFileBytes(file, "# only a comment\nhello\n"); }},
        {"empty", [](const std::string& file) { writeFileBytes(file, ""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir temp;
        const fs::path bad = temp.path() / "bad", good = temp.path() / "good";
        fs::create_directories(bad);
        fs::create_directories(good);
        // The unusable file is in the folder searched first, and the good copy in the second.
        c.make((bad / "Korvid.ENU").string());
        writeFileBytes((good / "Korvid.ENU").string(), "11011=&File\n");

        TStringTable table;
        int err = 0;
        EXPECT_FALSE(table.load((bad / "Korvid.ENU").string(), &err));
        EXPECT_NE(err, 0);
        EXPECT_EQ(table.size(), 0u);
        // The lookup passes over the unusable file instead of stopping at it.
        EXPECT_EQ(fs::path(findLanguageFile("Korvid.ENU", {bad.string(), good.string()})),
                  good / "Korvid.ENU");
        EXPECT_EQ(findLanguageFile("Korvid.ENU", {bad.string()}), "");
    }
#ifndef _WIN32
    TempDir temp;
    // The writer end would supply a valid line if the pipe were opened, so zero connections shows
    // it never was.
    FifoPeer pipe(temp.file("XX_YY.DLL"), FifoPeer::Side::Writer, "11011=&Pipe\n");
    ASSERT_TRUE(pipe.made());
    TStringTable table;
    int err = 0;
    EXPECT_FALSE(table.load(temp.file("XX_YY.DLL"), &err));
    EXPECT_NE(err, 0);
    EXPECT_EQ(findLanguageFile("XX_YY.DLL", {temp.path().string()}), "");
    EXPECT_EQ(pipe.connections(), 0);
#endif
}
