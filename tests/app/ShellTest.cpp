// Starting programs for the host: the shell's result numbers, and what the
// host hears back from exeprog.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "AppSession.h"
#include "core/IniFile.h"
#include "core/IniKeys.h"
#include "core/TempDir.h"
#include "platform/qt/QtShell.h"

namespace {

// A file with the given content, marked as a program.
std::string programFile(const TempDir& dir, const std::string& name, const std::string& content) {
    const std::string path = dir.file(name);
    std::ofstream(path, std::ios::binary) << content;
    namespace fs = std::filesystem;
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    return path;
}

}  // namespace

TEST(ShellTest, TheShellAnswersWithTheShellsNumbers) {
    QtShell shell;
    EXPECT_EQ(shell.open("/no/such/folder/korvid", ""), Shell::PathNotFound);
    EXPECT_EQ(shell.open("/tmp/no-such-program-korvid", ""), Shell::FileNotFound);
    EXPECT_EQ(shell.open("no-such-program-korvid", "-x"), Shell::FileNotFound);
    EXPECT_GT(shell.open("true", "a b"), 32);
}

#ifndef Q_OS_WIN
// A file marked as a program that the system cannot run is "not a valid
// program", not a refusal of access.
TEST(ShellTest, AFileTheSystemCannotRunIsNotAValidProgram) {
    struct Case {
        const char* name;
        std::string content;
        int result;
    };
    const Case cases[] = {
        {"text", "hello there\n", Shell::BadFormat},
        {"a program file cut short",
         "\x7F"
         "ELF and nothing more",
         Shell::BadFormat},
        {"a script whose interpreter is missing", "#!/no/such/interpreter\nexit 0\n", Shell::BadFormat},
        {"a script that runs", "#!/bin/true\n", Shell::Started},
    };
    TempDir dir;
    QtShell shell;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int result = shell.open(programFile(dir, "file" + std::to_string(n++), c.content), "");
        if (c.result == Shell::Started)
            EXPECT_GT(result, 32);
        else
            EXPECT_EQ(result, c.result);
    }
}

// The host that starts such a file hears 0xF3, and the operator reads
// text 2003 with the program's name.
TEST(ShellTest, ExeprogOfAFileThatIsNoProgramAnswersF3) {
    TempDir dir;
    const std::string path = programFile(dir, "report", "hello there\n");
    ConnectedSession c;
    // Started without a question, as a host that relies on exeprog expects.
    IniFile((c.s.base / "Korvid.ini").string()).write(inikey::exeprogPolicy, "allow");
    c.host(
        "\xFC"
        "K" +
        path + " --today" + std::string(1, '\0'));
    EXPECT_EQ(c.sent(), "\xF3\x14");
    EXPECT_EQ(c.form->statusText().toStdString(), c.form->loadStr(2003) + path);
}
#endif
