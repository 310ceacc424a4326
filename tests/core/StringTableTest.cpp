#include "core/StringTable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>
#include <filesystem>
#include <fstream>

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

TEST(StringTableTest, LoadsAFileAndReportsAMissingOne) {
    fs::path dir = fs::temp_directory_path() / ("korvid_strtab_" + std::to_string(static_cast<long>(::getpid())));
    fs::create_directories(dir);
    {
        std::ofstream out(dir / "Korvid.ENU", std::ios::binary);
        out << "11011=&File\n";
    }
    TStringTable table;
    int err = -1;
    ASSERT_TRUE(table.load((dir / "Korvid.ENU").string(), &err));
    EXPECT_EQ(err, 0);
    EXPECT_EQ(table.get(11011), "&File");

    TStringTable missing;
    EXPECT_FALSE(missing.load((dir / "JA_JP.DLL").string(), &err));
    EXPECT_NE(err, 0);
    EXPECT_EQ(missing.size(), 0u);

    EXPECT_EQ(findLanguageFile("Korvid.ENU", {"", (dir / "none").string(), dir.string()}),
              (dir / "Korvid.ENU").string());
    EXPECT_EQ(findLanguageFile("JA_JP.DLL", {dir.string()}), "");
    fs::remove_all(dir);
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
