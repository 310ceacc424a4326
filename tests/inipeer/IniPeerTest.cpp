// IniFile and Windows' private-profile functions (GetPrivateProfileStringA,
// WritePrivateProfileStringA) on the same files: Korvid.ini is shared with
// programs and people that use those functions, so both must read every
// file alike, and each must read what the other wrote.
//
// Deliberate differences, left out of the comparison on purpose:
// - Integers: Korvid reads them as strings and converts them itself ("0x"
//   and "$" hexadecimal, defaults for what does not convert), so
//   GetPrivateProfileIntA is not its peer.
// - Names and values with a line break, or "=" in a key: Windows writes
//   them and so breaks the file's form (what it wrote does not read back);
//   "]" in a section name Windows reads back, but a reader that ends the
//   name at the first "]" (IniFile's, among others) does not. IniFile
//   refuses all of them and leaves the file as it was (checked below).
// - A section that appears twice: IniFile looks a key up in each of them,
//   the first one winning; Windows reads only the first.
#include "core/IniFile.h"

#include "../core/TempDir.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

const std::string kDefault = "<default>";

std::string windowsRead(const std::string& path, const std::string& section, const std::string& key) {
    std::vector<char> buffer(2048);
    const DWORD n = ::GetPrivateProfileStringA(section.c_str(), key.c_str(), kDefault.c_str(), buffer.data(),
                                               static_cast<DWORD>(buffer.size()), path.c_str());
    return std::string(buffer.data(), n);
}

// A key and section to read, by both sides.
using Probe = std::pair<std::string, std::string>;

class IniPeer : public ::testing::Test {
protected:
    // A new file of that content, under a name not used before: Windows
    // keeps recently read files in memory.
    std::string fileWith(const std::string& content) {
        const std::string path = dir.file("peer" + std::to_string(next++) + ".ini");
        if (content != "<none>") writeFileBytes(path, content);
        return path;
    }

    TempDir dir;
    int next = 0;
};

struct ReadCase {
    const char* what;
    std::string content;  // "<none>": no file
    std::vector<Probe> probes;
};

// The comparisons below mean something only if the peer reads the files.
TEST_F(IniPeer, ThePeerReadsTheFiles) {
    const std::string path = fileWith("[Default]\r\nTraceLevel=7\r\n");
    EXPECT_EQ(windowsRead(path, "default", "tracelevel"), "7");
    EXPECT_EQ(windowsRead(path, "default", "other"), kDefault);
    // The one deliberate difference in reading: a key in the second copy of
    // a section.
    const std::string twice = fileWith("[s]\r\nk=1\r\n[t]\r\nk=0\r\n[S]\r\nj=4\r\n");
    EXPECT_EQ(windowsRead(twice, "s", "j"), kDefault);
    EXPECT_EQ(IniFile(twice).readString("s", "j", kDefault), "4");
}

TEST_F(IniPeer, ReadsAgree) {
    const std::string mark = "\xEF\xBB\xBF";
    const std::vector<ReadCase> cases = {
        {"no file", "<none>", {{"default", "hostnum"}}},
        {"empty file", "", {{"default", "hostnum"}}},
        {"case",
         "[Default]\r\nTraceLevel=7\r\n[PROTOCOL]\r\nlmrprotocolmode=0\r\n",
         {{"default", "tracelevel"},
          {"DEFAULT", "TRACELEVEL"},
          {"Protocol", "LMRProtocolMode"},
          {"default", "other"},
          {"nosuch", "tracelevel"}}},
        {"duplicate keys", "[s]\r\nk=1\r\nK=2\r\n", {{"s", "k"}}},
        {"a repeated section", "[s]\r\nk=1\r\n[t]\r\nk=0\r\n[S]\r\nk=3\r\n", {{"s", "k"}, {"t", "k"}}},
        {"the same key in other sections", "[a]\r\nk=1\r\n[b]\r\nk=2\r\n", {{"a", "k"}, {"b", "k"}}},
        {"quotes",
         "[q]\r\na=\"x y\"\r\nb='z'\r\nc=\"unbalanced\r\nd=\"\"\r\ne=\" padded \"\r\nf=a\"b\"\r\n"
         "g='mixed\"\r\nh=\"\r\ni=\"two\" \"pairs\"\r\n",
         {{"q", "a"},
          {"q", "b"},
          {"q", "c"},
          {"q", "d"},
          {"q", "e"},
          {"q", "f"},
          {"q", "g"},
          {"q", "h"},
          {"q", "i"}}},
        {"blanks",
         "[ b ]\r\n  key  =  v  \r\n\tt\t=\tw\t\r\nempty=\r\nspaces=   \r\n",
         {{"b", "key"}, {"b", "t"}, {"b", "empty"}, {"b", "spaces"}, {" b ", " key "}}},
        {"comments",
         "; top=1\r\n[c]\r\n; x=1\r\nx=2\r\n;y=3\r\n  ; z=4\r\n",
         {{"c", "x"}, {"c", "y"}, {"c", "z"}}},
        {"long values",
         "[l]\r\nv=" + std::string(3000, 'z') + "\r\nw=" + std::string(2047, 'w') +
             "\r\nu=" + std::string(2046, 'u') + "\r\n",
         {{"l", "v"}, {"l", "w"}, {"l", "u"}}},
        {"no final line end", "[a]\r\nx=1", {{"a", "x"}}},
        {"only a header", "[a]", {{"a", "x"}}},
        {"byte order mark", mark + "[a]\r\nx=1\r\n", {{"a", "x"}}},
        {"CR CR LF", "[a]\r\nx=1\r\r\ny=2\r\n", {{"a", "x"}, {"a", "y"}}},
        {"LF", "[a]\nx=1\ny=2\n", {{"a", "x"}, {"a", "y"}}},
        {"CR", "[a]\rx=1\ry=2\r", {{"a", "x"}, {"a", "y"}}},
        {"key before any section", "orphan=1\r\n[a]\r\nx=1\r\n", {{"a", "orphan"}, {"a", "x"}}},
        {"values with = and ;", "[v]\r\na=b=c\r\nd=e;f\r\n", {{"v", "a"}, {"v", "d"}}},
        {"high bytes", "[h]\r\nname=caf\xE9\r\n", {{"h", "name"}}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = fileWith(c.content);
        const IniFile ini(path);
        for (const auto& [section, key] : c.probes)
            EXPECT_EQ(ini.readString(section, key, kDefault), windowsRead(path, section, key))
                << "[" << section << "] " << key;
    }
}

// One change made by each side to its own copy of a file.
struct WriteCase {
    const char* what;
    std::string content;  // "<none>": no file yet
    enum { Write, DeleteKey, DeleteSection } op;
    std::string section, key, value;
};

TEST_F(IniPeer, WritesAgreeAndEachReadsTheOther) {
    const std::string base =
        "[default]\r\nhostnum=0\r\n; comment\r\n\r\n[hosts]\r\nhostname0=old\r\nhostport0=23\r\n";
    const std::vector<WriteCase> cases = {
        {"a key added to a section", base, WriteCase::Write, "default", "font", "Lucida Console"},
        {"a key changed, other case", base, WriteCase::Write, "DEFAULT", "HostNum", "2"},
        {"a section added", base, WriteCase::Write, "Aux", "count", "1"},
        {"the first write makes the file", "<none>", WriteCase::Write, "locale", "default", "EN_US"},
        {"an empty value", base, WriteCase::Write, "hosts", "hostname0", ""},
        {"a value with blanks", base, WriteCase::Write, "hosts", "hostname1", "two words"},
        {"a value with = and ;", base, WriteCase::Write, "hosts", "hostname1", "a=b;c"},
        {"a long value", base, WriteCase::Write, "hosts", "hostname1", std::string(2047, 'x')},
        {"into a file without a final line end", "[a]\r\nx=1", WriteCase::Write, "a", "y", "2"},
        {"into an LF file", "[a]\nx=1\n", WriteCase::Write, "a", "y", "2"},
        {"into a file with a byte order mark", "\xEF\xBB\xBF[a]\r\nx=1\r\n", WriteCase::Write, "a", "y", "2"},
        {"a key deleted", base, WriteCase::DeleteKey, "hosts", "hostname0", ""},
        {"a missing key deleted", base, WriteCase::DeleteKey, "hosts", "nosuch", ""},
        {"a section deleted", base, WriteCase::DeleteSection, "hosts", "", ""},
        {"a section deleted, other case", base, WriteCase::DeleteSection, "DEFAULT", "", ""},
    };
    const std::vector<Probe> probes = {{"default", "hostnum"},
                                       {"default", "font"},
                                       {"hosts", "hostname0"},
                                       {"hosts", "hostname1"},
                                       {"hosts", "hostport0"},
                                       {"Aux", "count"},
                                       {"locale", "default"},
                                       {"a", "x"},
                                       {"a", "y"}};
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string theirs = fileWith(c.content);
        const std::string ours = fileWith(c.content);
        IniFile ini(ours);
        const char* key = c.op == WriteCase::DeleteSection ? nullptr : c.key.c_str();
        const char* value = c.op == WriteCase::Write ? c.value.c_str() : nullptr;
        ASSERT_TRUE(::WritePrivateProfileStringA(c.section.c_str(), key, value, theirs.c_str()));
        ::WritePrivateProfileStringA(nullptr, nullptr, nullptr, theirs.c_str());  // flushed to the file
        switch (c.op) {
        case WriteCase::Write: ASSERT_TRUE(ini.writeString(c.section, c.key, c.value)); break;
        case WriteCase::DeleteKey: ASSERT_TRUE(ini.deleteKey(c.section, c.key)); break;
        case WriteCase::DeleteSection: ASSERT_TRUE(ini.deleteSection(c.section)); break;
        }
        for (const auto& [section, key] : probes) {
            const std::string expected = windowsRead(theirs, section, key);
            EXPECT_EQ(windowsRead(ours, section, key), expected)
                << "Windows reading ours: [" << section << "] " << key;
            EXPECT_EQ(IniFile(theirs).readString(section, key, kDefault), expected)
                << "IniFile reading theirs: [" << section << "] " << key;
            EXPECT_EQ(ini.readString(section, key, kDefault), expected)
                << "IniFile reading ours: [" << section << "] " << key;
        }
    }
}

// Names and values that IniFile refuses: Windows writes them, most of them
// so that they do not read back.
TEST_F(IniPeer, WhatWouldBreakTheFileIsRefused) {
    const std::string content = "[a]\r\nx=1\r\n";
    struct Case {
        std::string section, key, value;
        bool windowsReadsItBack;
    };
    const std::vector<Case> cases = {{"a", "k", "two\r\nlines", false},
                                     {"a", "k", "line\nfeed", false},
                                     {"a", "k=v", "1", false},
                                     {"new\r\nsection", "k", "1", false},
                                     {"a]b", "k", "1", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section + "/" + c.key + "/" + c.value);
        const std::string theirs = fileWith(content);
        ASSERT_TRUE(
            ::WritePrivateProfileStringA(c.section.c_str(), c.key.c_str(), c.value.c_str(), theirs.c_str()));
        ::WritePrivateProfileStringA(nullptr, nullptr, nullptr, theirs.c_str());
        EXPECT_EQ(windowsRead(theirs, c.section, c.key) == c.value, c.windowsReadsItBack);

        const std::string ours = fileWith(content);
        EXPECT_FALSE(IniFile(ours).writeString(c.section, c.key, c.value));
        EXPECT_EQ(readFileBytes(ours), content);
    }
}

}  // namespace
