// FileLock on POSIX: flock() on the lock file, which is opened (or made) as
// platform/posix/Sharing.h says, so that every user of a shared folder may
// take it.
#include "platform/FileLock.h"

#include "platform/posix/Sharing.h"

#include <sys/file.h>
#include <unistd.h>
#include <cerrno>

FileLock::FileLock(const std::string& lockPath) {
    const int fd = sharing::openLockFile(lockPath);
    if (fd < 0) return;
    handle_ = fd;
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    held_ = rc == 0;
}

FileLock::~FileLock() {
    if (handle_ < 0) return;
    const int fd = static_cast<int>(handle_);
    if (held_) ::flock(fd, LOCK_UN);
    ::close(fd);
}
