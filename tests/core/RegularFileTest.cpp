// Files the program opens by their path (logs, spool files, the files it
// reads): only regular files are opened. A folder is refused, and a named
// pipe is never opened, so nothing waits for a program at its other end
// (the pipes here have one, which answers: code that opened them after all
// fails the test instead of hanging it).
#include "core/Logger.h"
#include "platform/SharedFile.h"

#include "TempDir.h"

#ifndef _WIN32
#include "FifoPeer.h"
#endif

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// Opens, closes, and tells whether the open succeeded.
bool opens(const std::string& path, const char* mode) {
    std::FILE* f = openRegularFile(path, mode);
    if (f) std::fclose(f);
    return f != nullptr;
}

}  // namespace

TEST(RegularFileTest, OnlyRegularFilesAreOpened) {
    TempDir dir;
    for (const char* mode : {"rb", "wb", "w+b", "ab"}) {
        SCOPED_TRACE(mode);
        EXPECT_FALSE(opens(dir.path().string(), mode));  // a folder
        writeFileBytes(dir.file("plain"), "old");
        EXPECT_TRUE(opens(dir.file("plain"), mode));
#ifndef _WIN32
        const FifoPeer::Side other = mode[0] == 'r' ? FifoPeer::Side::Writer : FifoPeer::Side::Reader;
        FifoPeer pipe(dir.file(std::string("pipe") + mode), other, "11011=&File\n");
        ASSERT_TRUE(pipe.made());
        EXPECT_FALSE(opens(dir.file(std::string("pipe") + mode), mode));
        EXPECT_EQ(pipe.connections(), 0);
#endif
    }
    // What the modes do to regular files stays as fopen's.
    writeFileBytes(dir.file("plain"), "old");
    EXPECT_TRUE(opens(dir.file("plain"), "wb"));
    EXPECT_EQ(readFileBytes(dir.file("plain")), "");
    EXPECT_TRUE(opens(dir.file("new"), "ab"));
    EXPECT_TRUE(fs::is_regular_file(dir.file("new")));
    EXPECT_FALSE(opens(dir.file("missing"), "rb"));
}

#ifndef _WIN32
// "Korvid -l" in a folder where VX32.log is a named pipe starts without a
// log rather than waiting for a reader.
TEST(RegularFileTest, ALogThatIsANamedPipeIsNotOpened) {
    TempDir dir;
    FifoPeer pipe(dir.file("VX32.log"), FifoPeer::Side::Reader);
    ASSERT_TRUE(pipe.made());
    {
        TLogger log;
        log.Open(dir.file("VX32.log"));
        EXPECT_FALSE(log.wants(0));
        log.AddLn("Tarragon Plus 32 bit ");
    }
    EXPECT_EQ(pipe.connections(), 0);
}
#endif
