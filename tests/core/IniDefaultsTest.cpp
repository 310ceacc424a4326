// The machine-wide defaults under Korvid.ini: where they are looked for
// (XDG_CONFIG_DIRS), how a read layers the user's file over them (a key,
// a whole list), and that writes go to the user's file only and carry no
// defaults into it for nothing.
#include "core/IniFile.h"
#include "core/IniKeys.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct LookupCase {
    const char* what;
    const char* value;  // nullptr: unset
    std::vector<std::string> files;
};

class XdgLookup : public ::testing::TestWithParam<LookupCase> {};

const char* const kEtc = "/etc/xdg/Korvid/Korvid.ini";

INSTANTIATE_TEST_SUITE_P(
    Cases, XdgLookup,
    ::testing::Values(
        LookupCase{"unset", nullptr, {kEtc}}, LookupCase{"empty", "", {kEtc}},
        LookupCase{"one", "/opt/site", {"/opt/site/Korvid/Korvid.ini"}},
        LookupCase{"several, in order", "/opt/site:/etc/xdg", {"/opt/site/Korvid/Korvid.ini", kEtc}},
        LookupCase{"trailing slashes", "/opt/site//:/etc/xdg/", {"/opt/site/Korvid/Korvid.ini", kEtc}},
        LookupCase{"empty items skipped", ":/opt/site::", {"/opt/site/Korvid/Korvid.ini"}},
        LookupCase{"relative skipped", "site:/opt/site", {"/opt/site/Korvid/Korvid.ini"}},
        LookupCase{"repeats once", "/opt/site:/opt/site/", {"/opt/site/Korvid/Korvid.ini"}},
        LookupCase{"no valid folder", ":relative", {kEtc}},
        LookupCase{"the root", "/", {"/Korvid/Korvid.ini"}}),
    [](const ::testing::TestParamInfo<LookupCase>& info) {
        std::string name;
        for (const char* c = info.param.what; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

TEST_P(XdgLookup, GivesTheFilesInOrder) { EXPECT_EQ(xdgDefaultsFiles(GetParam().value), GetParam().files); }

class IniDefaultsTest : public ::testing::Test {
protected:
    void write(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
    IniFile layered() const { return IniFile(user, inikey::withLists({site, machine})); }

    TempDir dir;
    const std::string user = dir.file("Korvid.ini");
    const std::string site = dir.file("site.ini");        // the earlier defaults folder
    const std::string machine = dir.file("machine.ini");  // the later one
};

TEST_F(IniDefaultsTest, TheUsersKeyWinsAndAKeyOnlyInTheDefaultsApplies) {
    write(user, "[default]\ntracelevel=4\n");
    write(site, "[default]\nfontsize=14\n[Aux]\npreview=1\n");
    write(machine, "[default]\ntracelevel=9\nfontsize=20\nautoconnect=0\n");
    const IniFile ini = layered();
    EXPECT_EQ(ini.read(inikey::tracelevel), 4);      // the user's
    EXPECT_EQ(ini.read(inikey::fontsize), 14);       // the earlier defaults file
    EXPECT_FALSE(ini.read(inikey::autoconnect));     // only in the later one
    EXPECT_TRUE(ini.read(inikey::preview));          // a single key of a list section
    EXPECT_EQ(ini.read(inikey::bkgcolor), 8388608);  // nowhere: the key's default
    EXPECT_TRUE(ini.contains(inikey::autoconnect));
    EXPECT_TRUE(ini.sectionExists("Aux"));
    EXPECT_EQ(ini.defaultsFound(), (std::vector<std::string>{site, machine}));
    // Without defaults the same file reads as before.
    EXPECT_EQ(IniFile(user).read(inikey::fontsize), 12);
}

TEST_F(IniDefaultsTest, AMissingOrEmptyUserFileReadsTheDefaults) {
    write(machine, "[locale]\ndefault=DE_DE\n");
    EXPECT_EQ(layered().read(inikey::defaultLocale), "DE_DE");
    write(user, "");
    EXPECT_EQ(layered().read(inikey::defaultLocale), "DE_DE");
    EXPECT_EQ(layered().defaultsFound(), std::vector<std::string>{machine});
}

// The user's own host list replaces the administrator's: entries are never
// mixed by number.
TEST_F(IniDefaultsTest, AListIsReadWholeFromOneFile) {
    write(machine,
          "[hosts]\ncount=3\nhostname0=alpha\nhostport0=4000\nhostname1=beta\nhostname2=gamma\n"
          "[exeprog]\npolicy=deny\nallow0=/usr/bin/report\n");
    {
        const IniFile ini = layered();
        EXPECT_EQ(ini.read(inikey::hostCount), 3);
        EXPECT_EQ(ini.read(inikey::hostname.at(2)), "gamma");
        EXPECT_EQ(ini.read(inikey::exeprogAllow.at(0)), "/usr/bin/report");
    }
    write(user, "[hosts]\nhostname0=mine\n[exeprog]\npolicy=ask\n");
    const IniFile ini = layered();
    EXPECT_EQ(ini.read(inikey::hostname.at(0)), "mine");
    EXPECT_EQ(ini.read(inikey::hostCount), 0);                 // not the administrator's 3
    EXPECT_EQ(ini.read(inikey::hostname.at(1)), "localhost");  // not beta
    EXPECT_EQ(ini.read(inikey::hostport.at(0)), "23");         // not 4000
    EXPECT_FALSE(ini.contains(inikey::hostname.at(2)));
    EXPECT_EQ(ini.read(inikey::exeprogPolicy), "ask");                   // a single key: the user's
    EXPECT_EQ(ini.read(inikey::exeprogAllow.at(0)), "/usr/bin/report");  // no list of the user's
}

TEST_F(IniDefaultsTest, TheDefaultsFilesAreNeverWritten) {
    const std::string defaults = "[default]\nfontsize=14\n[hosts]\ncount=1\nhostname0=alpha\n";
    write(machine, defaults);
    fs::permissions(machine, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                    fs::perm_options::replace);
    const auto stamp = fs::last_write_time(machine);
    IniFile ini = layered();
    ASSERT_TRUE(ini.write(inikey::fontsize, 16));
    ASSERT_TRUE(ini.write(inikey::hostname.at(0), "beta"));
    ASSERT_TRUE(ini.deleteKey(inikey::hostname.at(0)));
    ASSERT_TRUE(ini.deleteSection("default"));
    EXPECT_EQ(readFileBytes(machine), defaults);
    EXPECT_EQ(fs::last_write_time(machine), stamp);
    EXPECT_EQ(ini.read(inikey::fontsize), 14);  // the user's value deleted: the defaults' shows again
}

// What a dialog's OK writes: every value it shows, most of them as the
// defaults give them.
TEST_F(IniDefaultsTest, SavingWritesOnlyWhatDiffersFromTheDefaults) {
    write(machine,
          "[default]\nfontsize=14\nautoconnect=0\n[hosts]\ncount=2\nhostname0=alpha\nhostname1=beta\n"
          "[Aux]\ncount=1\nName0=REPORTS\npreview=1\n");
    IniFile ini = layered();
    IniChanges unchanged;
    unchanged.write(inikey::fontsize, 14);
    unchanged.write(inikey::autoconnect, false);
    unchanged.write(inikey::hostCount, 2);
    unchanged.write(inikey::hostname.at(0), "alpha");
    unchanged.write(inikey::hostname.at(1), "beta");
    unchanged.deleteKey(inikey::hostname.at(2));  // a leftover past the list: none
    unchanged.write(inikey::auxCount, 1);
    unchanged.write(inikey::auxName.at(0), "REPORTS");
    unchanged.write(inikey::preview, true);
    ASSERT_TRUE(ini.apply(unchanged));
    EXPECT_FALSE(fs::exists(user));  // nothing to write: the file is not even made

    IniChanges changed = unchanged;
    changed.write(inikey::tracelevel, 5);  // in no file: written as before
    changed.write(inikey::preview, false);
    ASSERT_TRUE(ini.apply(changed));
    EXPECT_EQ(readFileBytes(user), newFile("[default]\ntracelevel=5\n\n[Aux]\npreview=0\n"));
}

// A change to the administrator's list makes the list the user's own:
// copied whole, then changed, so that no entry is lost or mixed.
TEST_F(IniDefaultsTest, ChangingTheDefaultsListCopiesItFirst) {
    write(machine,
          "[hosts]\ncount=2\nhostname0=alpha\nhostport0=4000\nhostname1=beta\n[exeprog]\n"
          "policy=ask\nallow0=/usr/bin/report\n");
    IniFile ini = layered();
    ASSERT_TRUE(ini.write(inikey::hostname.at(1), "delta"));
    EXPECT_EQ(readFileBytes(user),
              newFile("[hosts]\ncount=2\nhostname0=alpha\nhostport0=4000\nhostname1=delta\n"));
    // A program the operator always allows joins the administrator's list,
    // as the exeprog question's "Always allow" adds it (read under the lock,
    // written in the same update).
    ASSERT_TRUE(ini.merge([&] {
        IniChanges add;
        int free = 0;
        while (!ini.read(inikey::exeprogAllow.at(free)).empty()) ++free;
        add.write(inikey::exeprogAllow.at(free), "/usr/bin/label");
        return add;
    }));
    EXPECT_EQ(ini.read(inikey::exeprogAllow.at(0)), "/usr/bin/report");
    EXPECT_EQ(ini.read(inikey::exeprogAllow.at(1)), "/usr/bin/label");
    EXPECT_EQ(readFileBytes(user).find("policy"), std::string::npos);  // a single key: not copied
    // Deleting the user's section gives the administrator's list back.
    ASSERT_TRUE(ini.deleteSection("hosts"));
    EXPECT_EQ(ini.read(inikey::hostname.at(1)), "beta");
}

// The program registers the defaults once; every IniFile of that path reads them.
TEST_F(IniDefaultsTest, DefaultsSetForAPathApplyToEveryIniFileOfIt) {
    write(machine, "[default]\nfontsize=14\n");
    IniFile::setDefaults(user, inikey::withLists({machine, user}));
    EXPECT_EQ(IniFile(user).read(inikey::fontsize), 14);
    EXPECT_EQ(IniFile(user).defaults().files, std::vector<std::string>{machine});  // never itself
    EXPECT_EQ(IniFile(dir.file("other.ini")).read(inikey::fontsize), 12);
    IniFile::setDefaults(user, {});
    EXPECT_EQ(IniFile(user).read(inikey::fontsize), 12);
}

}  // namespace
