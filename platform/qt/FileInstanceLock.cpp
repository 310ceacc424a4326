#include "platform/qt/FileInstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/SharedFile.h"
#include "platform/posix/Sharing.h"

FileInstanceLock::FileInstanceLock(std::string folder) : folder_(std::move(folder)) {}

FileInstanceLock::~FileInstanceLock() { releaseAll(); }

InstanceLock::Result FileInstanceLock::acquire(const std::string& name, int* errorNumber) {
    makeSharedFolder(folder_);
    std::string path = folder_ + "/" + name + ".lock";
    // Every operator of a shared base folder may take the number, whoever
    // made the lock file; only a regular file is opened, never waited on.
    int fd = sharing::openLockFile(path);
    if (fd < 0) {
        if (errorNumber) *errorNumber = errno;
        return Result::Failed;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int e = errno;
        ::close(fd);  // a name found taken is not kept
        if (e == EWOULDBLOCK) return Result::AlreadyTaken;
        if (errorNumber) *errorNumber = e;
        return Result::Failed;
    }
    // The pid helps an operator see who holds which number.
    std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0) {
        [[maybe_unused]] auto n = ::write(fd, pid.data(), pid.size());
    }
    held_.push_back(fd);
    if (errorNumber) *errorNumber = 0;
    return Result::Acquired;
}

void FileInstanceLock::releaseAll() {
    for (int fd : held_) {
        ::flock(fd, LOCK_UN);
        ::close(fd);
    }
    held_.clear();
}
