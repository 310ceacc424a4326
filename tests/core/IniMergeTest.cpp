// IniFile::merge: changes worked out from the file as it stands, read and
// written under the lock that every writer of the file takes.
#include "core/IniFile.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace {

TEST(IniMerge, DecideSeesTheFileAsItStandsAndItsChangesAreWritten) {
    TempDir dir;
    const std::string path = dir.file("Korvid.ini");
    writeFileBytes(path, "[hosts]\ncount=1\nhostname0=alpha\n");
    IniFile ini(path);
    IniFile(path).writeInteger("hosts", "count", 2);  // another writer, after this one was made
    bool lockHeld = false;
    const auto decide = [&] {
#ifndef _WIN32
        // Nobody else can take the writers' lock while decide runs.
        const int fd = ::open((path + ".lock").c_str(), O_RDWR | O_CLOEXEC);
        lockHeld = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        if (fd >= 0) ::close(fd);
#else
        lockHeld = true;
#endif
        IniChanges changes;
        changes.writeInteger("hosts", "count", ini.readInteger("hosts", "count", 0) + 1);
        changes.writeString("hosts", "hostname2", "gamma");
        return changes;
    };
    ASSERT_TRUE(ini.merge(decide));
    EXPECT_TRUE(lockHeld);
    EXPECT_EQ(readFileBytes(path), "[hosts]\ncount=3\nhostname0=alpha\nhostname2=gamma\n");
}

TEST(IniMerge, AnInvalidChangeWritesNothing) {
    TempDir dir;
    const std::string path = dir.file("Korvid.ini");
    writeFileBytes(path, "[hosts]\ncount=1\n");
    IniFile ini(path);
    EXPECT_FALSE(ini.merge([] {
        IniChanges changes;
        changes.writeInteger("hosts", "count", 2);
        changes.writeString("hosts", "hostname1", "two\nlines");
        return changes;
    }));
    EXPECT_TRUE(ini.merge([] { return IniChanges(); }));
    EXPECT_EQ(readFileBytes(path), "[hosts]\ncount=1\n");
}

}  // namespace
