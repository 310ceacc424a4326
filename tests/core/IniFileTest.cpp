#include "core/IniFile.h"
#include "platform/SharedFile.h"

#include "ChildProcess.h"
#include "TempDir.h"

#ifndef _WIN32
#include "FifoPeer.h"
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

void setVariable(const std::string& name, const std::optional<std::string>& value) {
#ifdef _WIN32
    _putenv_s(name.c_str(), value ? value->c_str() : "");
#else
    if (value)
        setenv(name.c_str(), value->c_str(), 1);
    else
        unsetenv(name.c_str());
#endif
}

class IniFileTest : public ::testing::Test {
protected:
    void given(const std::string& text) { writeFileBytes(path, text); }
    std::string text() const { return readFileBytes(path); }

    TempDir dir;
    std::string path = dir.file("Korvid.ini");
    IniFile ini{path};
};

TEST_F(IniFileTest, MissingFileGivesEveryDefaultAndCreatesNothing) {
    EXPECT_EQ(ini.readString("locale", "default", "EN_US"), "EN_US");
    EXPECT_EQ(ini.readInteger("default", "tracelevel", 2), 2);
    EXPECT_TRUE(ini.readBool("default", "autoconnect", true));
    EXPECT_FALSE(ini.readBool("default", "reconnect", false));
    EXPECT_FALSE(ini.sectionExists("default"));
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(IniFileTest, SectionsAndKeysMatchWithoutRegardToCase) {
    given("[Default]\nTraceLevel=7\n[PROTOCOL]\nlmrprotocolmode=0\n");
    EXPECT_EQ(ini.readInteger("default", "tracelevel", 2), 7);
    EXPECT_EQ(ini.readInteger("DEFAULT", "TRACELEVEL", 2), 7);
    EXPECT_FALSE(ini.readBool("Protocol", "LMRProtocolMode", true));
    EXPECT_TRUE(ini.sectionExists("protocol"));
    // Writing under another spelling changes the existing line.
    ASSERT_TRUE(ini.writeInteger("DEFAULT", "tracelevel", 9));
    EXPECT_EQ(text(), "[Default]\nTraceLevel=9\n[PROTOCOL]\nlmrprotocolmode=0\n");
}

struct IntCase {
    std::string stored;
    int expected;  // kDefault: the caller's default
};
constexpr int kDefault = -777;

class IniInteger : public IniFileTest, public ::testing::WithParamInterface<IntCase> {};

TEST_P(IniInteger, ConvertsOrGivesTheDefault) {
    const IntCase& c = GetParam();
    given("[default]\nvalue=" + c.stored + "\n");
    EXPECT_EQ(ini.readInteger("default", "value", kDefault), c.expected) << "value=" << c.stored;
}

INSTANTIATE_TEST_SUITE_P(
    Values, IniInteger,
    ::testing::Values(IntCase{"10", 10}, IntCase{"-5", -5}, IntCase{"+7", 7}, IntCase{"0", 0},
                      IntCase{"007", 7}, IntCase{" 42 ", 42}, IntCase{"0x0A", 10}, IntCase{"0X1f", 31},
                      IntCase{"0x7FFFFFFF", INT_MAX}, IntCase{"0xFFFFFFFF", -1}, IntCase{"$1F", 31},
                      IntCase{"$ff", 255}, IntCase{"-$10", -16}, IntCase{"2147483647", INT_MAX},
                      IntCase{"-2147483648", INT_MIN}, IntCase{"65535", 65535},
                      // Not convertible: the default.
                      IntCase{"0x", kDefault}, IntCase{"0X", kDefault}, IntCase{"abc", kDefault},
                      IntCase{"", kDefault}, IntCase{"12abc", kDefault}, IntCase{"1 2", kDefault},
                      IntCase{"$", kDefault}, IntCase{"0xG1", kDefault}, IntCase{"0x100000000", kDefault},
                      IntCase{"2147483648", kDefault}, IntCase{"-2147483649", kDefault},
                      IntCase{"99999999999999999999", kDefault}, IntCase{"-", kDefault},
                      IntCase{"--1", kDefault}, IntCase{"1.5", kDefault}, IntCase{"-0x10", kDefault}));

struct BoolCase {
    std::string stored;  // empty name: key missing
    bool def;
    bool expected;
};

class IniBool : public IniFileTest, public ::testing::WithParamInterface<BoolCase> {};

TEST_P(IniBool, NonZeroIsTrue) {
    const BoolCase& c = GetParam();
    given(c.stored == "<missing>" ? "[default]\n" : "[default]\nflag=" + c.stored + "\n");
    EXPECT_EQ(ini.readBool("default", "flag", c.def), c.expected) << c.stored;
}

INSTANTIATE_TEST_SUITE_P(Values, IniBool,
                         ::testing::Values(BoolCase{"0", true, false}, BoolCase{"1", false, true},
                                           BoolCase{"5", false, true}, BoolCase{"-1", false, true},
                                           BoolCase{"0x0", true, false}, BoolCase{"abc", true, true},
                                           BoolCase{"abc", false, false}, BoolCase{"<missing>", true, true},
                                           BoolCase{"<missing>", false, false}));

TEST_F(IniFileTest, TypedWritesUseDecimalAndOneOrZero) {
    ASSERT_TRUE(ini.writeInteger("default", "fontcolor", 65535));
    ASSERT_TRUE(ini.writeInteger("default", "offset", -12));
    ASSERT_TRUE(ini.writeBool("default", "autoconnect", true));
    ASSERT_TRUE(ini.writeBool("default", "reconnect", false));
    ASSERT_TRUE(ini.writeString("locale", "default", "DE_DE"));
    EXPECT_EQ(text(), newFile("[default]\nfontcolor=65535\noffset=-12\nautoconnect=1\nreconnect=0\n\n"
                              "[locale]\ndefault=DE_DE\n"));
    EXPECT_EQ(ini.readInteger("default", "offset", 0), -12);
    EXPECT_TRUE(ini.readBool("default", "autoconnect", false));
}

TEST_F(IniFileTest, StringValuesLoseSurroundingBlanksAndOneQuotePair) {
    given(
        "[hosts]\nhostname0=  alpha  \nhostname1=\"beta gamma\"\nhostname2='x'\n"
        "hostname3=\"unbalanced\nhostname4=\nhostname5=a=b;c\n");
    EXPECT_EQ(ini.readString("hosts", "hostname0", "d"), "alpha");
    EXPECT_EQ(ini.readString("hosts", "hostname1", "d"), "beta gamma");
    EXPECT_EQ(ini.readString("hosts", "hostname2", "d"), "x");
    EXPECT_EQ(ini.readString("hosts", "hostname3", "d"), "\"unbalanced");
    EXPECT_EQ(ini.readString("hosts", "hostname4", "d"), "");  // present but empty
    EXPECT_EQ(ini.readString("hosts", "hostname5", "d"), "a=b;c");
    EXPECT_EQ(ini.readInteger("hosts", "hostname4", 3), 3);
}

TEST_F(IniFileTest, WrittenStringsReadBackUnchanged) {
    const std::vector<std::string> values = {
        "plain",           "",    "  padded ", "\"quoted\"",          "'single'", "a=b",
        "; not a comment", "[x]", "\xE9\xFF",  std::string(2047, 'v')};
    for (size_t i = 0; i < values.size(); ++i) {
        const std::string key = "k" + std::to_string(i);
        ASSERT_TRUE(ini.writeString("s", key, values[i])) << i;
        EXPECT_EQ(ini.readString("s", key, "default"), values[i]) << i;
    }
}

TEST_F(IniFileTest, LongValuesAreCutTo2047Bytes) {
    given("[s]\nlong=" + std::string(3000, 'z') + "\n");
    EXPECT_EQ(ini.readString("s", "long", ""), std::string(2047, 'z'));
}

TEST_F(IniFileTest, WritingKeepsOtherLinesCommentsAndOrder) {
    const std::string before =
        "; Korvid settings\r\n"
        "orphan=before any section\r\n"
        "\r\n"
        "[default]\r\n"
        "TraceLevel=2\r\n"
        "; the font\r\n"
        "font=Lucida Console\r\n"
        "\r\n"
        "; hosts follow\r\n"
        "[hosts]\r\n"
        "count=1\r\n"
        "hostname0=alpha\r\n"
        "not a key line\r\n";
    given(before);
    ASSERT_TRUE(ini.writeInteger("default", "tracelevel", 9));
    ASSERT_TRUE(ini.writeInteger("default", "fontsize", 14));
    ASSERT_TRUE(ini.writeString("hosts", "hostname1", "beta"));
    ASSERT_TRUE(ini.writeString("Aux", "count", "0"));
    EXPECT_EQ(text(),
              "; Korvid settings\r\n"
              "orphan=before any section\r\n"
              "\r\n"
              "[default]\r\n"
              "TraceLevel=9\r\n"
              "; the font\r\n"
              "font=Lucida Console\r\n"
              "fontsize=14\r\n"
              "\r\n"
              "; hosts follow\r\n"
              "[hosts]\r\n"
              "count=1\r\n"
              "hostname0=alpha\r\n"
              "hostname1=beta\r\n"
              "not a key line\r\n"
              "\r\n"
              "[Aux]\r\n"
              "count=0\r\n");
    // The key before any section belongs to none.
    EXPECT_EQ(ini.readString("default", "orphan", "none"), "none");
}

TEST_F(IniFileTest, AFileWithoutAFinalLineEndGetsOneBeforeNewLines) {
    given("[a]\nx=1");
    ASSERT_TRUE(ini.writeString("a", "y", "2"));
    EXPECT_EQ(text(), "[a]\nx=1\ny=2\n");
    given("[a]");  // no line end to follow: the system's own
    ASSERT_TRUE(ini.writeString("b", "z", "3"));
    EXPECT_EQ(text(), newFile("[a]\n\n[b]\nz=3\n"));
}

// Line ends and the byte order mark as Windows reads them: a UTF-8 mark is
// skipped, and CR LF, LF and a lone CR each end a line. A write keeps the
// mark and every existing line end, and new lines take the file's own.
TEST_F(IniFileTest, LineEndsAndByteOrderMarkReadAsWindowsReadsThem) {
    const std::string mark = "\xEF\xBB\xBF";
    struct Case {
        const char* what;
        std::string before;
        std::vector<std::pair<std::string, std::string>> reads;  // [a] key, value
        std::string afterWrite;                                  // after [a] y=2
    };
    const std::vector<Case> cases = {
        {"mark, then CR LF", mark + "[a]\r\nx=1\r\n", {{"x", "1"}}, mark + "[a]\r\nx=1\r\ny=2\r\n"},
        {"mark, first line a key", mark + "[a]\nx=1", {{"x", "1"}}, mark + "[a]\nx=1\ny=2\n"},
        {"CR CR LF",
         "[a]\r\r\nx=1\r\r\nz=3\r\n",
         {{"x", "1"}, {"z", "3"}},
         "[a]\r\r\nx=1\r\r\nz=3\r\ny=2\r\n"},
        {"CR only", "[a]\rx=1\rz=3", {{"x", "1"}, {"z", "3"}}, "[a]\rx=1\rz=3\ry=2\r"},
        {"mixed",
         "[b]\rk=v\n[a]\r\nx=1\rz=3\n",
         {{"x", "1"}, {"z", "3"}},
         "[b]\rk=v\n[a]\r\nx=1\rz=3\ny=2\r\n"},
        {"mark alone", mark, {}, mark + newFile("[a]\ny=2\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        given(c.before);
        for (const auto& [key, value] : c.reads) EXPECT_EQ(ini.readString("a", key, ""), value) << key;
        ASSERT_TRUE(ini.writeString("a", "y", "2"));
        EXPECT_EQ(text(), c.afterWrite);
        EXPECT_EQ(ini.readString("a", "y", ""), "2");
    }
}

TEST_F(IniFileTest, ASectionTwiceInTheFileActsAsOneWithTheFirstValueWinning) {
    given("[s]\nk=1\nk=2\n[other]\nk=0\n[S]\nk=3\nj=4\n");
    EXPECT_EQ(ini.readInteger("s", "k", 0), 1);
    EXPECT_EQ(ini.readInteger("s", "j", 0), 4);
    ASSERT_TRUE(ini.writeInteger("s", "k", 9));
    ASSERT_TRUE(ini.writeInteger("s", "j", 5));
    ASSERT_TRUE(ini.writeInteger("s", "n", 6));
    EXPECT_EQ(text(), "[s]\nk=9\nk=2\nn=6\n[other]\nk=0\n[S]\nk=3\nj=5\n");
    // Deleting leaves no older value to show through.
    ASSERT_TRUE(ini.deleteKey("S", "K"));
    EXPECT_EQ(ini.readInteger("s", "k", -1), -1);
    EXPECT_EQ(ini.readInteger("other", "k", -1), 0);
    ASSERT_TRUE(ini.deleteSection("s"));
    EXPECT_EQ(text(), "[other]\nk=0\n");
}

TEST_F(IniFileTest, DeleteKeyRemovesOnlyItsLine) {
    given("[COM1]\nport=COM1\nbaud rate=9600\n; keep\n[next]\nport=x\n");
    ASSERT_TRUE(ini.deleteKey("com1", "PORT"));
    EXPECT_EQ(text(), "[COM1]\nbaud rate=9600\n; keep\n[next]\nport=x\n");
    EXPECT_EQ(ini.readString("COM1", "port", "gone"), "gone");
    // Nothing to delete: success, and the file is not touched.
    const auto stamp = fs::last_write_time(path);
    EXPECT_TRUE(ini.deleteKey("COM1", "port"));
    EXPECT_TRUE(ini.deleteKey("nosuch", "port"));
    EXPECT_EQ(fs::last_write_time(path), stamp);
    IniFile missing(dir.file("missing.ini"));
    EXPECT_TRUE(missing.deleteKey("a", "b"));
    EXPECT_FALSE(fs::exists(dir.file("missing.ini")));
}

TEST_F(IniFileTest, DeleteSectionRemovesItUpToTheNextSection) {
    given("[a]\nx=1\n[COM2]\nport=COM2\nparity=N\n\n[b]\ny=2\n");
    ASSERT_TRUE(ini.deleteSection("com2"));
    EXPECT_EQ(text(), "[a]\nx=1\n[b]\ny=2\n");
    EXPECT_FALSE(ini.sectionExists("COM2"));
    EXPECT_TRUE(ini.deleteSection("COM2"));
}

TEST_F(IniFileTest, ChangesAppliedTogetherLandInOneWriteOrNotAtAll) {
    given("[default]\nhostnum=0\n; comment\n[hosts]\nhostname0=old\nhostname1=gone\n");
    IniChanges changes;
    changes.writeInteger("default", "hostnum", 1);
    changes.writeString("hosts", "hostname0", "alpha");
    changes.deleteKey("hosts", "hostname1");
    changes.writeBool("Protocol", "LMRProtocolMode", false);
    ASSERT_TRUE(ini.apply(changes));
    EXPECT_EQ(text(),
              "[default]\nhostnum=1\n; comment\n[hosts]\nhostname0=alpha\n\n[Protocol]\nLMRProtocolMode=0\n");
    // One change that would break the file: none of them is written.
    const std::string before = text();
    IniChanges bad;
    bad.writeString("default", "hostnum", "2");
    bad.writeString("hosts", "hostname0", "two\nlines");
    EXPECT_FALSE(ini.apply(bad));
    EXPECT_EQ(text(), before);
    // Nothing to change: the file is not created.
    IniFile missing(dir.file("missing.ini"));
    IniChanges deletions;
    deletions.deleteKey("a", "b");
    EXPECT_TRUE(missing.apply(deletions));
    EXPECT_TRUE(missing.apply(IniChanges()));
    EXPECT_FALSE(fs::exists(dir.file("missing.ini")));
}

TEST_F(IniFileTest, NothingIsCached) {
    IniFile other(path);
    ASSERT_TRUE(ini.writeInteger("default", "instancecount", 1));
    EXPECT_EQ(other.readInteger("default", "instancecount", 0), 1);
    given("[default]\ninstancecount=4\n");
    EXPECT_EQ(ini.readInteger("default", "instancecount", 0), 4);
    ASSERT_TRUE(other.writeInteger("default", "instancecount", 5));
    EXPECT_EQ(ini.readInteger("default", "instancecount", 0), 5);
}

TEST_F(IniFileTest, FirstWriteCreatesTheFileAndLeavesNoTemporaryFile) {
    ASSERT_FALSE(fs::exists(path));
    ASSERT_TRUE(ini.writeString("locale", "default", "EN_US"));
    EXPECT_EQ(text(), newFile("[locale]\ndefault=EN_US\n"));
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "Korvid.ini" || name == "Korvid.ini.lock") << name;
    }
}

#ifdef _WIN32
TEST_F(IniFileTest, WriteKeepsTheFileAttributes) {
    given("[a]\nx=1\n");
    ASSERT_TRUE(::SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(ini.writeString("a", "x", "2"));
    EXPECT_EQ(::GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_HIDDEN, DWORD(FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(text(), "[a]\nx=2\n");
}
#else
TEST_F(IniFileTest, WriteKeepsTheFilePermissions) {
    given("[a]\nx=1\n");
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    ASSERT_TRUE(ini.writeString("a", "x", "2"));
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}
#endif

TEST_F(IniFileTest, NamesAndValuesThatWouldBreakTheFileAreRefused) {
    given("[a]\nx=1\n");
    struct Bad {
        std::string section, key, value;
    };
    const std::vector<Bad> bad = {
        {"a", "k", "two\nlines"}, {"a", "k", "cr\r"},      {"a", "k", std::string("n\0l", 3)},
        {"a", "k=v", "1"},        {"a", "", "1"},          {"a", "  ", "1"},
        {"a", "new\nkey", "1"},   {"a", "; comment", "1"}, {"a", "[b]", "1"},
        {"a]b", "k", "1"},        {"", "k", "1"},          {"two\nlines", "k", "1"}};
    for (const Bad& b : bad) {
        EXPECT_FALSE(ini.writeString(b.section, b.key, b.value)) << b.section << "/" << b.key;
    }
    EXPECT_FALSE(ini.deleteKey("a", "x=1"));
    EXPECT_FALSE(ini.deleteSection(""));
    EXPECT_EQ(text(), "[a]\nx=1\n");
}

TEST_F(IniFileTest, AMissingFolderGivesDefaultsAndAFailedWrite) {
    IniFile lost(dir.file("no/such/folder/Korvid.ini"));
    EXPECT_EQ(lost.readInteger("default", "hostnum", 0), 0);
    EXPECT_FALSE(lost.writeInteger("default", "hostnum", 3));
    EXPECT_FALSE(lost.deleteSection("default"));
    EXPECT_FALSE(fs::exists(dir.file("no")));
}

TEST_F(IniFileTest, APathThatCannotBeAFileRefusesWrites) {
    // Holds for every user, root included: the "file" is a folder, or its
    // "folder" is a plain file.
    fs::create_directory(path);
    EXPECT_EQ(ini.readString("a", "b", "d"), "d");
    EXPECT_FALSE(ini.writeString("a", "b", "c"));
    EXPECT_TRUE(fs::is_directory(path));

    writeFileBytes(dir.file("plain"), "[a]\nb=1\n");
    IniFile under(dir.file("plain") + "/Korvid.ini");
    EXPECT_EQ(under.readString("a", "b", "d"), "d");
    EXPECT_FALSE(under.writeString("a", "b", "c"));
    EXPECT_EQ(readFileBytes(dir.file("plain")), "[a]\nb=1\n");
}

#ifndef _WIN32
// A pipe in the file's place: no read or write may wait for a writer or
// reader that never comes.
TEST_F(IniFileTest, APipeInTheFilesPlaceNeitherBlocksNorIsWritten) {
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(ini.readString("a", "b", "d"), "d");
    EXPECT_FALSE(ini.sectionExists("a"));
    EXPECT_FALSE(ini.writeString("a", "b", "c"));
    EXPECT_TRUE(fs::is_fifo(path));
}
#endif

#ifndef _WIN32
// A pipe with a program at its other end, in the place of the file or of
// its lock file: nothing opens it (a reader or writer there would answer,
// so opening it would show), reads give defaults and writes fail.
TEST_F(IniFileTest, APipeWithAPeerInTheFilesOrTheLocksPlaceIsNeverOpened) {
    {
        FifoPeer peer(path, FifoPeer::Side::Writer, "[a]\nb=from the pipe\n");
        ASSERT_TRUE(peer.made());
        EXPECT_EQ(ini.readString("a", "b", "d"), "d");
        EXPECT_FALSE(ini.writeString("a", "b", "c"));
        EXPECT_EQ(peer.connections(), 0);
    }
    fs::remove(path);
    fs::remove(path + ".lock");
    FifoPeer lock(path + ".lock", FifoPeer::Side::Writer, "x");
    ASSERT_TRUE(lock.made());
    EXPECT_FALSE(ini.writeString("a", "b", "c"));
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(lock.connections(), 0);
}

// A base folder set up for all operators (everyone's, or a group's): the
// settings file and the lock file that the first writer makes are open to
// every user who may write into the folder, whatever the first writer's
// umask; in a folder of one's own they stay one's own.
TEST_F(IniFileTest, FilesMadeInASharedFolderAreOpenToEveryoneWhoMayWriteIt) {
    struct Case {
        mode_t folder;
        mode_t granted;   // bits the files must have
        mode_t withheld;  // bits they must not have
    };
    const std::vector<Case> cases = {
        {0777, 0666, 0}, {01777, 0666, 0}, {0770, 0660, 0002}, {02770, 0660, 0002}, {0755, 0600, 0022},
    };
    const mode_t savedMask = ::umask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.folder));
        TempDir own;
        const std::string folder = own.file("base");
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.folder), 0);
        const std::string file = folder + "/Korvid.ini";
        ASSERT_TRUE(IniFile(file).writeInteger("default", "instancecount", 1));
        for (const std::string& made : {file, file + ".lock"}) {
            struct stat st {};
            ASSERT_EQ(::stat(made.c_str(), &st), 0) << made;
            EXPECT_EQ(st.st_mode & c.granted, c.granted) << made;
            EXPECT_EQ(st.st_mode & c.withheld, 0u) << made;
        }
    }
    ::umask(savedMask);
}

// Operators of one shared base folder, each a user of their own, write in
// turn: every write holds, and the file stays theirs to share (its owner,
// group and permissions do not pass to whoever wrote last). Root plays the
// administrator who writes last.
TEST_F(IniFileTest, OperatorsSharingABaseFolderCanAllWrite) {
    if (::geteuid() != 0) GTEST_SKIP() << "acting as other users needs root";
    using User = std::pair<unsigned, unsigned>;
    struct Case {
        mode_t folder;
        gid_t group;  // the folder's
        User first, second;
    };
    const std::vector<Case> cases = {
        {0777, 0, {40001, 40001}, {40002, 40002}},
        {01777, 0, {40001, 40001}, {40002, 40002}},
        {02770, 40100, {40001, 40100}, {40002, 40100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.folder));
        TempDir own;
        const std::string folder = own.file("base");
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(::chown(folder.c_str(), 0, c.group), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.folder), 0);
        const std::string file = folder + "/Korvid.ini";
        const auto writeAs = [&](const User& user, const std::string& prefix) {
            ChildProcess::Options as;
            as.user = user;
            ChildProcess writer({KORVID_INI_WRITER, file, prefix, "3"}, as);
            return writer.started() ? writer.wait() : -1;
        };
        EXPECT_EQ(writeAs(c.first, "a"), 0);
        EXPECT_EQ(writeAs(c.second, "b"), 0);
        EXPECT_EQ(writeAs(c.first, "c"), 0);
        IniFile admin(file);
        EXPECT_TRUE(admin.writeInteger("shared", "d0", 0));
        for (const char* prefix : {"a", "b", "c"})
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(admin.readInteger("shared", prefix + std::to_string(i), -1), i) << prefix << i;
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, c.first.first);
        EXPECT_EQ(st.st_gid, (c.folder & S_ISGID) ? c.group : c.first.second);
        EXPECT_EQ(st.st_mode & 0660, 0660u);
        EXPECT_FALSE(fs::exists(file + ".tmp"));
    }
}

// An administrator's script run as root fills an operator's base folder:
// what it makes there is the operator's, who can then save settings.
TEST_F(IniFileTest, WhatRootMakesInAnOperatorsFolderIsTheOperators) {
    if (::geteuid() != 0) GTEST_SKIP() << "acting as other users needs root";
    const std::string folder = dir.file("operator");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    ASSERT_EQ(::chown(folder.c_str(), 40001, 40001), 0);
    const std::string file = folder + "/Korvid.ini";
    ASSERT_TRUE(IniFile(file).writeInteger("hosts", "count", 1));
    for (const std::string& made : {file, file + ".lock"}) {
        struct stat st {};
        ASSERT_EQ(::stat(made.c_str(), &st), 0) << made;
        EXPECT_EQ(st.st_uid, 40001u) << made;
        EXPECT_EQ(st.st_gid, 40001u) << made;
    }
    ChildProcess::Options as;
    as.user = std::make_pair(40001u, 40001u);
    ChildProcess writer({KORVID_INI_WRITER, file, "a", "2"}, as);
    EXPECT_EQ(writer.started() ? writer.wait() : -1, 0);
}

// Korvid.ini as a symbolic link to a file the operator keeps elsewhere is
// written through: the link stays and the file it names changes, also when
// that file does not exist yet. A file with a second name (a hard link)
// keeps both names.
TEST_F(IniFileTest, LinksInTheFilesPlaceAreWrittenThrough) {
    struct Case {
        const char* what;
        std::function<void(const std::string& link, const fs::path& real)> make;
        bool symbolic;
    };
    const std::vector<Case> cases = {
        {"relative link",
         [](const std::string& link, const fs::path&) { fs::create_symlink("keep/real.ini", link); }, true},
        {"absolute link",
         [](const std::string& link, const fs::path& real) { fs::create_symlink(real, link); }, true},
        {"link to a link",
         [](const std::string& link, const fs::path& real) {
             fs::create_symlink("real.ini", real.parent_path() / "current.ini");
             fs::create_symlink("keep/current.ini", link);
         },
         true},
        {"hard link", [](const std::string& link, const fs::path& real) { fs::create_hard_link(real, link); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir own;
        const fs::path real = own.path() / "keep" / "real.ini";
        fs::create_directories(real.parent_path());
        writeFileBytes(real.string(), "[a]\nx=1\n");
        const std::string link = own.file("Korvid.ini");
        c.make(link, real);
        IniFile linked(link);
        ASSERT_TRUE(linked.writeInteger("a", "x", 2));
        EXPECT_EQ(readFileBytes(real.string()), "[a]\nx=2\n");
        EXPECT_EQ(fs::is_symlink(fs::symlink_status(link)), c.symbolic);
        EXPECT_TRUE(fs::equivalent(link, real));
        EXPECT_EQ(linked.readInteger("a", "x", 0), 2);
        for (const auto& entry : fs::recursive_directory_iterator(own.path()))
            EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    }
    // A link to a file that is not there yet makes that file.
    const std::string dangling = dir.file("dangling.ini");
    fs::create_symlink("made.ini", dangling);
    ASSERT_TRUE(IniFile(dangling).writeInteger("a", "x", 3));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dangling)));
    EXPECT_EQ(readFileBytes(dir.file("made.ini")), newFile("[a]\nx=3\n"));
}
#endif

TEST_F(IniFileTest, AReadOnlyFileIsLeftAlone) {
    given("[a]\nb=1\n");
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                    fs::perm_options::replace);
#ifndef _WIN32  // Windows' read-only mark holds for every user
    std::FILE* probe = std::fopen(path.c_str(), "r+b");
    if (probe) {
        std::fclose(probe);
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
        GTEST_SKIP() << "running with rights that write read-only files (root)";
    }
#endif
    EXPECT_EQ(ini.readInteger("a", "b", 0), 1);
    EXPECT_FALSE(ini.writeInteger("a", "b", 2));
    EXPECT_FALSE(ini.deleteKey("a", "b"));
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
    EXPECT_EQ(text(), "[a]\nb=1\n");
}

TEST_F(IniFileTest, GarbageLinesAreSkippedAndKept) {
    const std::string garbage =
        "\xEF\xBB\xBFjunk without equals\n"
        "[unterminated section\n"
        "=value without key\n"
        "   \t \n"
        "[ spaced ]\n"
        "  key  =  spaced value \t\n"
        "[]\n"
        "]\n"
        "[x]]]\n"
        "k=in x\n";
    given(garbage);
    EXPECT_EQ(ini.readString("spaced", "key", "d"), "spaced value");
    EXPECT_EQ(ini.readString("x", "k", "d"), "in x");
    EXPECT_EQ(ini.readString("unterminated section", "=value without key", "d"), "d");
    ASSERT_TRUE(ini.writeString("spaced", "new", "1"));
    EXPECT_EQ(text(),
              "\xEF\xBB\xBFjunk without equals\n"
              "[unterminated section\n"
              "=value without key\n"
              "   \t \n"
              "[ spaced ]\n"
              "  key  =  spaced value \t\n"
              "new=1\n"
              "[]\n"
              "]\n"
              "[x]]]\n"
              "k=in x\n");
}

TEST_F(IniFileTest, ABinaryFileGivesDefaultsOrItsValuesAndStaysWritable) {
    std::mt19937 rng(12345);
    std::string binary;
    for (int i = 0; i < 64 * 1024; ++i) binary += static_cast<char>(rng() & 0xFF);
    given(binary);
    // Whatever the bytes, reads do not crash and a missing key gives its default.
    EXPECT_EQ(ini.readString("default", "font", "Lucida Console"), "Lucida Console");
    EXPECT_EQ(ini.readInteger("default", "fontsize", 12), 12);
    ASSERT_TRUE(ini.writeInteger("default", "fontsize", 14));
    EXPECT_EQ(ini.readInteger("default", "fontsize", 12), 14);
    // The original bytes are all still there, the new lines after them.
    EXPECT_EQ(text().substr(0, binary.size()), binary);

    given(std::string("[s]\nk=ab\0cd\n", 12));
    EXPECT_EQ(ini.readString("s", "k", "d"), "ab");
}

TEST_F(IniFileTest, AHundredKilobyteLineIsReadAndKept) {
    const std::string huge(100 * 1024, 'h');
    given("[a]\n" + huge + "\nbig=" + huge + "\nafter=1\n");
    EXPECT_EQ(ini.readInteger("a", "after", 0), 1);
    EXPECT_EQ(ini.readString("a", "big", ""), std::string(2047, 'h'));
    EXPECT_EQ(ini.readInteger("a", "big", 5), 5);
    ASSERT_TRUE(ini.writeInteger("a", "after", 2));
    EXPECT_EQ(text(), "[a]\n" + huge + "\nbig=" + huge + "\nafter=2\n");
}

// Several programs write different keys of the one file at the same time:
// no key is lost, every state of the file that a reader sees parses, and a
// reader never takes the moment a writer swaps the file for a missing key.
TEST_F(IniFileTest, ConcurrentWritersInThreeProcessesLoseNothing) {
    constexpr int kCount = 150;
    ASSERT_TRUE(ini.writeString("shared", "stable", "here"));
    ChildProcess a({KORVID_INI_WRITER, path, "a", std::to_string(kCount)});
    ChildProcess b({KORVID_INI_WRITER, path, "b", std::to_string(kCount)});
    ASSERT_TRUE(a.started() && b.started());
    std::atomic<bool> writing{true};
    int defaultsRead = 0;
    std::thread reader([&] {
        const IniFile mine(path);
        while (writing) {
            if (mine.readString("shared", "stable", "default") != "here") ++defaultsRead;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });

    bool everyWriteHeld = true;
    int badStates = 0;
    for (int i = 0; i < kCount; ++i) {
        everyWriteHeld = ini.writeInteger("shared", "c" + std::to_string(i), i) && everyWriteHeld;
        // Whatever moment the other writers are at, the file is whole. (Read
        // as IniFile reads it: on Windows a plain open can fail while a
        // writer swaps the file.)
        std::string now;
        if (readSharedFile(path, now) != SharedRead::Read) ++badStates;
        if (now.rfind(newFile("[shared]\nstable=here\n"), 0) != 0) ++badStates;
        if (now.size() < kNewline.size() ||
            now.compare(now.size() - kNewline.size(), kNewline.size(), kNewline) != 0)
            ++badStates;
    }
    EXPECT_EQ(a.wait(), 0) << "writer a failed";
    EXPECT_EQ(b.wait(), 0) << "writer b failed";
    writing = false;
    reader.join();
    EXPECT_TRUE(everyWriteHeld);
    EXPECT_EQ(badStates, 0);
    EXPECT_EQ(defaultsRead, 0);

    for (const char* prefix : {"a", "b", "c"}) {
        for (int i = 0; i < kCount; ++i) {
            const std::string key = prefix + std::to_string(i);
            EXPECT_EQ(ini.readInteger("shared", key, -1), i) << key;
        }
    }
    // One section, then exactly one line per key.
    const std::string final = text();
    EXPECT_EQ(final.find(newFile("[shared]\n")), 0u);
    EXPECT_EQ(std::count(final.begin(), final.end(), '\n'), 2 + 3 * kCount);
    EXPECT_FALSE(fs::exists(path + ".tmp"));
}

// Programs started while the file is open (Korvid starts programs for the
// host) must not keep it open, nor the new copy that a write is making and
// renames over it: the writes after them still replace the file.
TEST_F(IniFileTest, ProgramsStartedWhileTheFileIsUsedDoNotBlockLaterWrites) {
    ASSERT_TRUE(ini.writeString("default", "font", "Lucida Console"));
    std::atomic<bool> busy{true};
    int failedWrites = 0;
    std::thread user([&] {
        IniFile mine(path);
        for (int n = 0; busy; ++n) {
            mine.readString("default", "font", "");
            if (!mine.writeInteger("default", "hostnum", n)) ++failedWrites;
        }
    });
    const std::string release = dir.file("release");
    std::vector<std::unique_ptr<ChildProcess>> children;
    const std::vector<std::string> hold = {KORVID_INI_WRITER, "--hold", release};
    for (int i = 0; i < 40; ++i) children.push_back(std::make_unique<ChildProcess>(hold));
    busy = false;
    user.join();
    EXPECT_EQ(failedWrites, 0);

    // Every child still runs, holding whatever it inherited.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(ini.writeInteger("default", "instancecount", i)) << i;
    EXPECT_EQ(ini.readInteger("default", "instancecount", -1), 4);

    writeFileBytes(release, "");
    for (auto& child : children) EXPECT_EQ(child->wait(), 0);
}

// An operator's editor saves the file in place (empties it, then writes it
// again) while Korvid writes one key: Korvid writes back neither the empty
// nor the half-written file it may read meanwhile, and does not replace a
// file saved after it read it. The operator's save and Korvid's key both
// stay.
TEST_F(IniFileTest, AnEditorSavingInPlaceMeanwhileLosesNothing) {
    const std::string before =
        "; the operator's notes on this terminal\n[default]\nautoconnect=1\nhostnum=0\ntracelevel=2\n"
        "[hosts]\ncount=1\nhostname0=orders.example.com\nhostport0=2323\n";
    const std::string saved = before + "; saved by the operator\n[mine]\nkept=1\n";
    const std::string expected =
        "; the operator's notes on this terminal\n[default]\nautoconnect=1\nhostnum=0\ntracelevel=2\n"
        "instancecount=2\n[hosts]\ncount=1\nhostname0=orders.example.com\nhostport0=2323\n"
        "; saved by the operator\n[mine]\nkept=1\n";
    struct Case {
        const char* what;
        // What the file holds when Korvid's write reads it the first, second,
        // ... time (nullopt: as it was).
        std::vector<std::optional<std::string>> atRead;
    };
    const std::vector<Case> cases = {
        {"emptied when read", {std::string(), saved}},
        {"half written when read", {saved.substr(0, saved.size() / 3), saved}},
        {"saved after the read", {std::nullopt, saved}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        given(before);
        IniFile korvid(path);
        ASSERT_EQ(korvid.readInteger("default", "hostnum", -1), 0);  // start-up read it a moment ago
        size_t reads = 0;
        korvid.setBeforeLockedRead([&] {
            if (reads < c.atRead.size() && c.atRead[reads]) given(*c.atRead[reads]);
            ++reads;
        });
        ASSERT_TRUE(korvid.writeInteger("default", "instancecount", 2));
        EXPECT_EQ(text(), expected);
    }
    // A file the operator really emptied is written after the wait.
    given("");
    ASSERT_TRUE(ini.writeInteger("default", "instancecount", 2));
    EXPECT_EQ(text(), newFile("[default]\ninstancecount=2\n"));
}

class BaseFolder : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"KORVID_HOME", "XDG_CONFIG_HOME", "HOME", "ProgramData"}) {
            const char* v = std::getenv(name);
            saved_.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) setVariable(name, value);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

#ifdef _WIN32
TEST_F(BaseFolder, KorvidHomeThenProgramDataThenTheFixedFolder) {
    setVariable("ProgramData", "D:\\ProgramData");
    setVariable("KORVID_HOME", "E:\\korvid\\");
    EXPECT_EQ(korvidBaseFolder(), "E:\\korvid");
    EXPECT_EQ(korvidIniPath(), "E:\\korvid/Korvid.ini");
    setVariable("KORVID_HOME", std::nullopt);
    EXPECT_EQ(korvidBaseFolder(), "D:\\ProgramData\\Korvid");
    setVariable("ProgramData", std::nullopt);
    EXPECT_EQ(korvidBaseFolder(), "c:\\Documents and Settings\\All Users\\Application Data\\Korvid");
}
#else
TEST_F(BaseFolder, KorvidHomeThenXdgConfigHomeThenHome) {
    setVariable("HOME", "/home/op");
    setVariable("XDG_CONFIG_HOME", "/xdg");
    setVariable("KORVID_HOME", "/srv/korvid/");
    EXPECT_EQ(korvidBaseFolder(), "/srv/korvid");
    EXPECT_EQ(korvidIniPath(), "/srv/korvid/Korvid.ini");
    setVariable("KORVID_HOME", "");
    EXPECT_EQ(korvidBaseFolder(), "/xdg/Korvid");
    setVariable("KORVID_HOME", std::nullopt);
    EXPECT_EQ(korvidBaseFolder(), "/xdg/Korvid");
    setVariable("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(korvidBaseFolder(), "/home/op/.config/Korvid");
    EXPECT_EQ(korvidIniPath(), "/home/op/.config/Korvid/Korvid.ini");
}
#endif

}  // namespace
