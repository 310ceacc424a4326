/*
 * Tests the migration of the older product's settings into Korvid.ini: hosts from ZUZAvoz.ini, and
 * terminal settings, aux port names and locale from vxwin2.ini. The fixture gives each test a
 * temporary folder with a "windows" subfolder for the old files and a Korvid.ini path beside it.
 * Most tests write old files, may seed Korvid.ini, call copyOldSettings and read the result
 * through one IniFile with sentinel defaults. The program tests run the built VXP_inicopy as a
 * child process with its own working folder and environment, and check its exit code and captured
 * output.
 */
#include "inicopy/IniCopy.h"

#include "core/IniFile.h"

#include "../core/ChildProcess.h"
#include "../core/TempDir.h"

#ifndef _WIN32
#include "../core/FifoPeer.h"

#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

class IniCopyTest : public ::testing::Test {
protected:
    // Only the folder is made here, so a test that writes just one old file covers the case where
    // the other file is missing.
    void SetUp() override { fs::create_directories(oldDir); }
    void oldHosts(const std::string& text) { writeFileBytes(oldDir + "/ZUZAvoz.ini", text); }
    void oldTerminal(const std::string& text) { writeFileBytes(oldDir + "/vxwin2.ini", text); }
    CopyResult run() { return copyOldSettings(oldDir, iniPath); }
    // The "<missing>" and -99 defaults tell an absent key apart from one written as empty or zero.
    std::string str(const std::string& s, const std::string& k) const {
        return korvid.readString(s, k, "<missing>");
    }
    int num(const std::string& s, const std::string& k) const { return korvid.readInteger(s, k, -99); }

    TempDir dir;
    // These members depend on dir, and korvid depends on iniPath, so their declaration order must
    // stay as it is.
    std::string oldDir = dir.file("windows");
    std::string iniPath = dir.file("Korvid.ini");
    IniFile korvid{iniPath};
};

// Korvid.ini already holds two hosts, so copied hosts start at index 2. "nothing" is a placeholder
// and is dropped, which puts gamma at index 3. The Winsock Channel 00 host name gamma therefore
// becomes hostnum 3.
TEST_F(IniCopyTest, HostsAreAppendedAfterTheExistingOnesSkippingPlaceholders) {
    writeFileBytes(iniPath, "[hosts]\ncount=2\nhostname0=a\nhostport0=23\nhostname1=b\nhostport1=24\n");
    oldHosts(
        "[Winsock Channel 00]\nHost Name=gamma\n"
        "[Hosts]\nNumber of hosts=3\n"
        "[hosts]\nhost01=alpha\nport01=2323\nhost02=nothing\nport02=1\nhost03=gamma\nport03=4000\n");
    run();
    EXPECT_EQ(str("default", "16bitValues"), "Copied");
    EXPECT_EQ(str("hosts", "hostname0"), "a");
    EXPECT_EQ(str("hosts", "hostname1"), "b");
    EXPECT_EQ(str("hosts", "hostname2"), "alpha");
    EXPECT_EQ(str("hosts", "hostport2"), "2323");
    EXPECT_EQ(str("hosts", "hostname3"), "gamma");
    EXPECT_EQ(str("hosts", "hostport3"), "4000");
    EXPECT_EQ(str("hosts", "hostname4"), "<missing>");
    EXPECT_EQ(num("hosts", "count"), 4);
    EXPECT_EQ(num("default", "hostnum"), 3);  // the new number of the old default host
}

// With no [Winsock Channel 00] section there is no default host to map, so hostnum is not written.
TEST_F(IniCopyTest, AHostWithoutAPortGetsTelnetsPort) {
    oldHosts("[Hosts]\nNumber of hosts=1\nhost01=solo\n");
    run();
    EXPECT_EQ(str("hosts", "hostname0"), "solo");
    EXPECT_EQ(str("hosts", "hostport0"), "23");
    EXPECT_EQ(num("hosts", "count"), 1);
    EXPECT_EQ(str("default", "hostnum"), "<missing>");  // default "none" matched no copied host
}

// The old default host HOST is a placeholder, and host01=HOST is skipped, so "real" is stored at
// index 0.
TEST_F(IniCopyTest, APlaceholderDefaultHostWritesNoHostnum) {
    writeFileBytes(iniPath, "[default]\nhostnum=1\n");
    oldHosts(
        "[Winsock Channel 00]\nHost Name=HOST\n"
        "[Hosts]\nNumber of hosts=2\nhost01=HOST\nhost02=real\n");
    run();
    EXPECT_EQ(num("default", "hostnum"), 1);  // left as it was
    EXPECT_EQ(str("hosts", "hostname0"), "real");
    EXPECT_EQ(num("hosts", "count"), 1);
}

// Matching is exact and case-sensitive: "Host" and "TIME.NIST.GOV" are rejected, and so is a
// trailing dot.
TEST_F(IniCopyTest, PlaceholderNamesMatchExactly) {
    const std::vector<std::string> placeholders = {"HOST",    "host", "NONE", "none",         "NOTHING",
                                                   "nothing", "TIME", "time", "time.nist.gov"};
    for (const std::string& name : placeholders) EXPECT_TRUE(isPlaceholderHost(name)) << name;
    for (const std::string name : {"Host", "hosts", "", "TIME.NIST.GOV", "localhost", "time.nist.gov."})
        EXPECT_FALSE(isPlaceholderHost(name)) << name;
}

// Only host01 to host99 are read, whatever the old count says. The existing count of -5 is taken
// as 0, so copied hosts start at index 0.
TEST_F(IniCopyTest, AnOddHostCountIsBounded) {
    oldHosts("[Hosts]\nNumber of hosts=2000000000\nhost01=one\nhost99=last\nhost100=beyond\n");
    writeFileBytes(iniPath, "[hosts]\ncount=-5\n");
    run();
    EXPECT_EQ(str("hosts", "hostname0"), "one");
    EXPECT_EQ(str("hosts", "hostname1"), "last");
    EXPECT_EQ(num("hosts", "count"), 2);

    // A count with no room for another entry stays as it is.
    writeFileBytes(iniPath, "[hosts]\ncount=2147483647\n[Aux]\ncount=2147483647\n");
    // The hosts file from the first part is still in place, so both steps have entries and would
    // overflow the next index past 2147483647.
    oldTerminal("[Com0]\nName=COM1\n");
    run();
    EXPECT_EQ(num("hosts", "count"), 2147483647);
    EXPECT_EQ(num("Aux", "count"), 2147483647);
    EXPECT_EQ(str("hosts", "hostname2147483647"), "<missing>");
    EXPECT_EQ(str("Aux", "Name2147483647"), "<missing>");

    // A negative old count copies nothing, yet count=0 is still written to the new file.
    oldHosts("[Hosts]\nNumber of hosts=-3\nhost01=one\n");
    fs::remove(iniPath);
    run();
    EXPECT_EQ(num("hosts", "count"), 0);
    EXPECT_EQ(str("hosts", "hostname0"), "<missing>");
}

// autoconnect is stored as text. The locale goes to both default and current. Aux count is written
// as 0 even with no Com, Lpt or File sections.
TEST_F(IniCopyTest, TerminalSettingsAndLocaleAreCopied) {
    oldTerminal(
        "[instance limit]\nmax instance=4\n[Config]\nAuto Connect=5\n"
        "[Locale]\nLocale File=DE_DE\n");
    run();
    EXPECT_EQ(num("default", "instancelimit"), 4);
    EXPECT_EQ(str("default", "autoconnect"), "5");  // the old value as it stood
    EXPECT_EQ(str("locale", "default"), "DE_DE");
    EXPECT_EQ(str("locale", "current"), "DE_DE");
    EXPECT_EQ(num("Aux", "count"), 0);
    // Without ZUZAvoz.ini the host step writes nothing.
    EXPECT_EQ(str("default", "16bitValues"), "<missing>");
    EXPECT_EQ(str("hosts", "count"), "<missing>");
}

// Values already in Korvid.ini are overwritten by the old defaults (instance limit 2, autoconnect
// "0", EN_US), not kept.
TEST_F(IniCopyTest, MissingTerminalKeysGiveTheOldDefaults) {
    writeFileBytes(iniPath, "[default]\ninstancelimit=9\nautoconnect=1\n");
    oldTerminal("[Other]\nx=1\n");
    run();
    EXPECT_EQ(num("default", "instancelimit"), 2);
    EXPECT_EQ(str("default", "autoconnect"), "0");
    EXPECT_EQ(str("locale", "default"), "EN_US");
    EXPECT_EQ(str("locale", "current"), "EN_US");
}

// For each number from 0 to 9, the names are taken in the order File, Lpt, Com and appended after
// the existing Name0. Lpt1's "none" and Com1, which has no Name, add nothing. lpt2 matches
// regardless of case, and File10 is beyond the range. The trace gives out.txt, LPT1, COM1,
// spool.txt, lower, COM9.
TEST_F(IniCopyTest, AuxNamesFollowFileLptComPerNumber) {
    writeFileBytes(iniPath, "[Aux]\ncount=1\nName0=existing\n");
    oldTerminal(
        "[Com0]\nName=COM1\n[Lpt1]\nName=none\n[File1]\nName=spool.txt\n"
        "[File0]\nName=out.txt\n[Lpt0]\nName=LPT1\n[Com9]\nName=COM9\n"
        "[Com1]\nBaud=9600\n[File10]\nName=ignored\n[lpt2]\nName=lower\n");
    run();
    const std::vector<std::string> expected = {"existing",  "out.txt", "LPT1", "COM1",
                                               "spool.txt", "lower",   "COM9"};
    for (size_t m = 0; m < expected.size(); ++m)
        EXPECT_EQ(str("Aux", "Name" + std::to_string(m)), expected[m]) << m;
    EXPECT_EQ(str("Aux", "Name" + std::to_string(expected.size())), "<missing>");
    EXPECT_EQ(num("Aux", "count"), static_cast<int>(expected.size()));
}

// The copy is not idempotent: each run appends the same hosts and aux names again.
TEST_F(IniCopyTest, ASecondRunAppendsAgain) {
    oldHosts("[Hosts]\nNumber of hosts=1\nhost01=solo\n");
    oldTerminal("[Com0]\nName=COM1\n");
    run();
    run();
    EXPECT_EQ(str("hosts", "hostname1"), "solo");
    EXPECT_EQ(num("hosts", "count"), 2);
    EXPECT_EQ(str("Aux", "Name1"), "COM1");
    EXPECT_EQ(num("Aux", "count"), 2);
}

TEST_F(IniCopyTest, OldFileNamesAreFoundInAnyCase) {
    writeFileBytes(oldDir + "/zuzavoz.INI", "[Hosts]\nNumber of hosts=1\nhost01=cased\n");
    writeFileBytes(oldDir + "/VXWIN2.INI", "[Locale]\nLocale File=FR_FR\n");
    // The file itself, whether the file system matches names with or
    // without regard to case.
    const std::string found = findOldIni(oldDir, "ZUZAvoz.ini");
    // fs::equivalent is used because on a case-insensitive file system the returned path may
    // differ in case from the file on disk.
    EXPECT_TRUE(!found.empty() && fs::equivalent(found, oldDir + "/zuzavoz.INI")) << found;
    EXPECT_EQ(findOldIni(oldDir, "missing.ini"), "");
    EXPECT_EQ(findOldIni(dir.file("no/such/folder"), "ZUZAvoz.ini"), "");
    run();
    EXPECT_EQ(str("hosts", "hostname0"), "cased");
    EXPECT_EQ(str("locale", "default"), "FR_FR");
}

// NothingToCopy leaves an existing file byte for byte as it was, and creates none if it is absent.
TEST_F(IniCopyTest, WithoutOldFilesNothingIsWritten) {
    writeFileBytes(iniPath, "[default]\nautoconnect=1\n");
    EXPECT_EQ(run(), CopyResult::NothingToCopy);
    EXPECT_EQ(readFileBytes(iniPath), "[default]\nautoconnect=1\n");
    fs::remove(iniPath);
    EXPECT_EQ(run(), CopyResult::NothingToCopy);
    EXPECT_FALSE(fs::exists(iniPath));
}

TEST_F(IniCopyTest, AMissingKorvidFolderWritesNothing) {
    oldHosts("[Hosts]\nNumber of hosts=1\nhost01=solo\n");
    oldTerminal("[Com0]\nName=COM1\n");
    // The library call does not create the target folder; the program test below shows that the
    // program itself does.
    EXPECT_EQ(copyOldSettings(oldDir, dir.file("absent/Korvid.ini")), CopyResult::WriteFailed);
    EXPECT_FALSE(fs::exists(dir.file("absent")));
}

// VXP_inicopy as the operator runs it.
class IniCopyProgram : public IniCopyTest {
protected:
    // Runs the program in `cwd` with WINDIR and KORVID_HOME as given (nullopt:
    // not set); returns its exit code.
    int runProgram(const std::string& cwd, const std::optional<std::string>& windir,
                   const std::optional<std::string>& home) {
        ChildProcess::Options options;
        options.workingFolder = cwd;
        // A nullopt value leaves that variable unset in the child.
        options.environment = {{"WINDIR", windir}, {"KORVID_HOME", home}};
        options.outputFile = dir.file("output.txt");
        ChildProcess program({VXP_INICOPY}, options);
        // A program that fails to start counts as exit code -1, so an ASSERT_EQ against 0 or 1
        // fails.
        const int code = program.started() ? program.wait() : -1;
        output = readFileBytes(options.outputFile);
        return code;
    }
    std::string output;
};

TEST_F(IniCopyProgram, ReadsTheOldFilesFromWindirAndCreatesTheBaseFolder) {
    oldHosts("[Hosts]\nNumber of hosts=1\nhost01=fromwindir\n");
    oldTerminal("[Locale]\nLocale File=ES_ES\n");
    const std::string base = dir.file("home/Korvid");
    // KORVID_HOME names a base folder two levels deep that does not exist yet.
    ASSERT_EQ(runProgram(dir.path().string(), oldDir, base), 0);
    EXPECT_EQ(output, "");
    IniFile made(base + "/Korvid.ini");
    EXPECT_EQ(made.readString("hosts", "hostname0", ""), "fromwindir");
    EXPECT_EQ(made.readString("locale", "current", ""), "ES_ES");
    EXPECT_EQ(made.readString("default", "16bitValues", ""), "Copied");
}

TEST_F(IniCopyProgram, WithoutWindirReadsTheWorkingDirectory) {
    oldHosts("[Hosts]\nNumber of hosts=1\nhost01=fromcwd\n");
    const std::string base = dir.file("base");
    // The working folder is the old folder itself, so the old files are found there when WINDIR is
    // unset.
    ASSERT_EQ(runProgram(oldDir, std::nullopt, base), 0);
    EXPECT_EQ(IniFile(base + "/Korvid.ini").readString("hosts", "hostname0", ""), "fromcwd");
}

TEST_F(IniCopyProgram, EndsWithZeroWhenThereIsNothingToCopy) {
    // With no old files the program still exits 0 and creates no Korvid.ini.
    ASSERT_EQ(runProgram(oldDir, std::nullopt, dir.file("empty")), 0);
    EXPECT_EQ(output, "");
    EXPECT_FALSE(fs::exists(dir.file("empty/Korvid.ini")));
}

// A rollout script must be able to tell that the settings were not copied:
// one line on standard error naming the file, and exit code 1.
TEST_F(IniCopyProgram, AKorvidIniThatCannotBeWrittenEndsWithOneAndSaysSo) {
    oldHosts("[Hosts]\nNumber of hosts=1\nhost01=x\n");
    struct Case {
        const char* what;
        std::string base;  // KORVID_HOME
        std::function<void(const std::string& base)> make;
    };
    const std::vector<Case> cases = {
        {"base folder under a plain file", dir.file("plain") + "/Korvid",
         [this](const std::string&) { writeFileBytes(dir.file("plain"), "x"); }},
        {"a folder in the file's place", dir.file("folder"),
         [](const std::string& base) { fs::create_directories(base + "/Korvid.ini"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make(c.base);
        EXPECT_EQ(runProgram(oldDir, std::nullopt, c.base), 1);
#ifdef _WIN32
        const char* lineEnd = "\r\n";  // standard error is in text mode there
#else
        const char* lineEnd = "\n";
#endif
        EXPECT_EQ(output,
                  "VXP_inicopy: the settings could not be written to " + c.base + "/Korvid.ini" + lineEnd);
    }
    // The failed run must not have replaced or removed the blocking file.
    EXPECT_EQ(readFileBytes(dir.file("plain")), "x");
#ifndef _WIN32
    // A named pipe in the file's place is not opened, nor waited on.
    const std::string base = dir.file("pipe");
    fs::create_directories(base);
    FifoPeer pipe(base + "/Korvid.ini", FifoPeer::Side::Writer, "[hosts]\ncount=5\n");
    ASSERT_TRUE(pipe.made());
    EXPECT_EQ(runProgram(oldDir, std::nullopt, base), 1);
    // Only "\n" is expected here because this block is compiled only off Windows.
    EXPECT_EQ(output, "VXP_inicopy: the settings could not be written to " + base + "/Korvid.ini\n");
    // A count of zero shows the program never opened the pipe, so it cannot have blocked on it or
    // read its text.
    EXPECT_EQ(pipe.connections(), 0);
#endif
}

#ifndef _WIN32
// Two operators, each a user of their own, run the migration into one
// base folder that everyone may write (KORVID_HOME on a shared folder):
// both copies land.
TEST_F(IniCopyProgram, OperatorsOfASharedBaseFolderEachCopyTheirSettings) {
    // options.user switches the child's user and group IDs, which needs root.
    if (::geteuid() != 0) GTEST_SKIP() << "acting as other users needs root";
    const std::string base = dir.file("shared");
    // mkdir's mode is reduced by the umask, so chmod then sets 0777 exactly.
    ASSERT_EQ(::mkdir(base.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(base.c_str(), 0777), 0);
    const auto runAs = [&](unsigned user, const std::string& host) {
        oldHosts("[Hosts]\nNumber of hosts=1\nhost01=" + host + "\n");
        ChildProcess::Options options;
        options.environment = {{"WINDIR", oldDir}, {"KORVID_HOME", base}};
        options.outputFile = dir.file("output.txt");
        options.user = std::make_pair(user, user);
        ChildProcess program({VXP_INICOPY}, options);
        const int code = program.started() ? program.wait() : -1;
        output = readFileBytes(options.outputFile);
        return code;
    };
    // The same number is used as user and group ID. The second user's run must append to the
    // Korvid.ini that the first user created.
    EXPECT_EQ(runAs(40001, "alpha"), 0);
    EXPECT_EQ(output, "");
    EXPECT_EQ(runAs(40002, "beta"), 0);
    EXPECT_EQ(output, "");
    IniFile shared(base + "/Korvid.ini");
    EXPECT_EQ(shared.readString("hosts", "hostname0", ""), "alpha");
    EXPECT_EQ(shared.readString("hosts", "hostname1", ""), "beta");
    EXPECT_EQ(shared.readInteger("hosts", "count", 0), 2);
}
#endif

}  // namespace
