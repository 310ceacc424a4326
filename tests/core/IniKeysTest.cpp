// Typed keys: a read gives the key's default and brings a number into the
// key's range; a built name (a number after the name, a section named at
// run time) lands in the file as the text form spells it.
#include "core/IniFile.h"
#include "core/IniKeys.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

namespace {

// A typed write takes a value of the key's own type only.
static_assert(kIniValueFits<int, int> && kIniValueFits<std::string, const char*>);
static_assert(!kIniValueFits<bool, int> && !kIniValueFits<int, bool> && !kIniValueFits<int, std::string>);

class IniKeysTest : public ::testing::Test {
protected:
    // The file holding [s] n=stored, or no such key.
    IniFile fileWith(const std::optional<std::string>& stored) {
        std::ofstream(path_, std::ios::binary | std::ios::trunc)
            << "[s]\n"
            << (stored ? "n=" + *stored + "\n" : std::string("other=1\n"));
        return IniFile(path_);
    }

    TempDir dir_;
    std::string path_ = dir_.file("Korvid.ini");
};

TEST_F(IniKeysTest, ANumberIsBroughtIntoItsRangeOrGivesTheDefault) {
    constexpr IniKey<int> clamped{"s", "n", 80, {79, 132}};
    constexpr IniKey<int> checked{"s", "n", 12, {1, 200, IniRange::Outside::Default}};
    struct Case {
        std::optional<std::string> stored;
        int clamped, checked, asStored;
    };
    const Case cases[] = {
        {std::nullopt, 80, 12, 80},  // missing: the default
        {"abc", 80, 12, 80},         // unreadable: the default
        {"79", 79, 79, 79},         {"132", 132, 132, 132}, {"78", 79, 78, 78}, {"133", 132, 133, 133},
        {"0", 79, 12, 0},           {"201", 132, 12, 201},  {"-7", 79, 12, -7}, {"0x10", 79, 16, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.value_or("(missing)"));
        const IniFile ini = fileWith(c.stored);
        EXPECT_EQ(ini.read(clamped), c.clamped);
        EXPECT_EQ(ini.read(checked), c.checked);
        EXPECT_EQ(ini.read(clamped.asStored()), c.asStored);  // the range left out, the default kept
    }
}

TEST_F(IniKeysTest, MissingKeysGiveTheirDefaultsOrTheCallersOwn) {
    const IniFile ini = fileWith(std::nullopt);
    EXPECT_EQ(ini.read(IniKey<std::string>{"s", "n", "COM1"}), "COM1");
    EXPECT_TRUE(ini.read(IniKey<bool>{"s", "n", true}));
    EXPECT_FALSE(ini.read(IniKey<bool>{"s", "n", true}.withDefault(false)));
    EXPECT_EQ(ini.read(IniKey<std::string>{"s", "n", "COM1"}.withDefault("")), "");
    EXPECT_FALSE(ini.contains(IniKey<int>{"s", "n", 1}));
    EXPECT_TRUE(ini.contains(IniKey<int>{"S", "OTHER", 0}));  // names match without regard to case
}

TEST_F(IniKeysTest, BuiltNamesLandInTheFileAsSpelled) {
    constexpr IniKeyFamily<int> fontsize{"Aux", "Fontsize", 8};
    constexpr IniSectionKey<std::string> port{"Port", "COM1"};
    IniFile ini(path_);
    ASSERT_TRUE(ini.write(fontsize.at(3), 9));
    ASSERT_TRUE(ini.write(port.in("Scanner"), "COM2"));
    IniChanges changes;
    changes.write(IniKeyFamily<bool>{"Aux", "RawPrint", false}.at(12), true);
    ASSERT_TRUE(ini.apply(changes));

    EXPECT_EQ(ini.readInteger("Aux", "Fontsize3", 0), 9);
    EXPECT_EQ(ini.readString("Aux", "RawPrint12", ""), "1");
    EXPECT_EQ(ini.readString("Scanner", "Port", ""), "COM2");
    EXPECT_EQ(ini.read(fontsize.at(4)), 8);  // another port's key is its own
    EXPECT_EQ(ini.read(port.in("Printer")), "COM1");
    const std::string text = readFileBytes(path_);
    EXPECT_NE(text.find("Fontsize3=9"), std::string::npos) << text;
    EXPECT_NE(text.find("[Scanner]"), std::string::npos) << text;

    ASSERT_TRUE(ini.deleteKey(fontsize.at(3)));
    EXPECT_FALSE(ini.contains(fontsize.at(3)));
}

// The ranges of Korvid.ini's own keys: what the settings dialog, the
// window and the IPC link have always made of values outside them.
TEST_F(IniKeysTest, KorvidKeysWithARange) {
    struct Case {
        const IniKey<int>& key;
        const char* stored;
        int read;
    };
    const Case cases[] = {
        {inikey::rows, "23", 24},         {inikey::rows, "201", 200},
        {inikey::columns, "78", 79},      {inikey::columns, "133", 132},
        {inikey::fontsize, "0", 12},      {inikey::fontsize, "201", 12},
        {inikey::fontsize, "200", 200},   {inikey::ipcbaseport, "65536", 5555},
        {inikey::ipcbaseport, "0", 5555}, {inikey::hostCount, "-3", 0},
        {inikey::auxCount, "-1", 0},      {inikey::brightness, "-40", -40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key.name) + "=" + c.stored);
        std::ofstream(path_, std::ios::binary | std::ios::trunc) << "[" << c.key.section << "]\n"
                                                                 << c.key.name << "=" << c.stored << "\n";
        EXPECT_EQ(IniFile(path_).read(c.key), c.read);
    }
}

}  // namespace
