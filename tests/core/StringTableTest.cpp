#include "core/StringTable.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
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
    EXPECT_EQ(n, 7);
    EXPECT_EQ(table.get(3001), "replaced");
    EXPECT_EQ(table.get(3002), "line one\r\nline two\ttab \\ back");
    EXPECT_EQ(table.get(3003), "a=b");
    EXPECT_TRUE(table.contains(3004));
    EXPECT_EQ(table.get(3004), "");
    EXPECT_EQ(table.get(3005), " padded");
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
    const std::vector<std::string> refused = {
        "4294978307", "2147483648", "18446744073709563227", "99999999999999999999999",
        "-1", "+5", "1e3", "0x10", ""};
    for (const std::string& id : refused) {
        TStringTable table;
        EXPECT_EQ(table.parse("11011=&File\n" + id + "=overwritten\n"), 1) << id;
        EXPECT_EQ(table.get(11011), "&File") << id;
        EXPECT_EQ(table.size(), 1u) << id;
    }
    TStringTable table;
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
    EXPECT_EQ(findLanguageFile("JA_JP.DLL", {dir.string()}), "");
}

TEST(StringTableTest, LanguageFileNames) {
    EXPECT_EQ(languageFileName("EN_US"), "Korvid.ENU");
    EXPECT_EQ(languageFileName("JA_JP"), "JA_JP.DLL");
    EXPECT_EQ(languageFileName("DE_DE"), "DE_DE.DLL");
    EXPECT_EQ(languageFileName("x_2"), "x_2.DLL");
    // Only plain names make a file name; nothing outside the folders.
    for (const char* bad : {"../../X", "/etc/passwd", "a\\b", "DE.DE", "", " ", "DE_DE\n"}) {
        EXPECT_FALSE(isPlainLocaleName(bad)) << bad;
        EXPECT_EQ(languageFileName(bad), "") << bad;
    }
    EXPECT_EQ(findLanguageFile("", {"/tmp", "."}), "");
}
