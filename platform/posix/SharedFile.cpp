// SharedFile on POSIX: open() with O_CLOEXEC, rename() over the original.
// rename() is atomic and an open file does not stop it, so the waits are
// for interrupted calls only. Every path is looked at before it is opened
// and opened with O_NONBLOCK, so a named pipe never makes us wait.
#include "platform/SharedFile.h"

#include "platform/posix/Sharing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <string_view>

namespace {

int openRetrying(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool writeAllAt(int fd, const std::string& content, off_t offset) {
    size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::pwrite(fd, content.data() + done, content.size() - done,
                                   offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Writes the content into the file itself, which so keeps its owner, group,
// permissions and every name it has: the new bytes first, then the length,
// so that a reader meanwhile sees the old text or the new one up to where
// the writing has got, never an empty file.
bool writeInPlace(const std::string& path, const std::string& content) {
    if (!sharing::regularOrMissing(path, false)) return false;
    const int fd = sharing::keepIfRegular(
        openRetrying(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd < 0) return false;
    bool ok = writeAllAt(fd, content, 0);
    ok = ok && ::ftruncate(fd, static_cast<off_t>(content.size())) == 0;
    ok = ::close(fd) == 0 && ok;
    return ok;
}

}  // namespace

SharedRead readSharedFile(const std::string& path, std::string& content, int* errorNumber) {
    content.clear();
    const auto failed = [errorNumber](SharedRead result) {
        if (errorNumber) *errorNumber = errno;
        return result;
    };
    if (errorNumber) *errorNumber = 0;
    if (!sharing::regularOrMissing(path)) return failed(SharedRead::Failed);
    const int fd = sharing::keepIfRegular(openRetrying(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd < 0)
        return failed((errno == ENOENT || errno == ENOTDIR) ? SharedRead::Missing : SharedRead::Failed);
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            ::close(fd);
            content.clear();
            errno = error;
            return failed(SharedRead::Failed);
        }
        if (n == 0) break;
        content.append(chunk, static_cast<size_t>(n));
    }
    ::close(fd);
    return SharedRead::Read;
}

bool sharedFileWritable(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    const int fd = sharing::keepIfRegular(openRetrying(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool replaceSharedFile(const std::string& path, const std::string& temporaryPath,
                       const std::string& content) {
    struct stat old {};
    const bool existed = ::lstat(path.c_str(), &old) == 0;
    if (existed && !S_ISREG(old.st_mode)) return false;
    // Further names of the file see the change only inside the file itself.
    if (existed && old.st_nlink > 1) return writeInPlace(path, content);

    // A copy left over by a writer that died: the lock is ours now.
    ::unlink(temporaryPath.c_str());
    const int fd = openRetrying(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                existed ? 0600 : 0666);
    if (fd < 0) return existed && writeInPlace(path, content);  // a folder we may not make files in

    bool ok = true;
    bool keepsOwner = true;  // the copy has the old file's owner, group and permissions
    if (existed) {
        struct stat made {};
        if (::fstat(fd, &made) != 0) {
            ok = false;
        } else if (made.st_uid != old.st_uid || made.st_gid != old.st_gid) {
            // Succeeds for the owner (to one of their groups) and for root;
            // another user of a shared folder writes into the file instead.
            keepsOwner = ::fchown(fd, old.st_uid, old.st_gid) == 0;
        }
        // After fchown, which clears set-user and set-group bits.
        if (ok && keepsOwner) ok = ::fchmod(fd, old.st_mode & 07777) == 0;
    } else {
        sharing::shareLikeFolder(fd, path);
    }
    ok = ok && writeAllAt(fd, content, 0);
    ok = ::close(fd) == 0 && ok;
    int renameError = 0;
    if (ok && keepsOwner) {
        if (::rename(temporaryPath.c_str(), path.c_str()) == 0) return true;
        renameError = errno;
    }
    ::unlink(temporaryPath.c_str());
    if (!ok || !existed) return false;
    // A sticky folder lets only a file's owner replace it; a folder we may
    // not write lets nobody; the file itself may still be ours to write.
    if (!keepsOwner || renameError == EACCES || renameError == EPERM) return writeInPlace(path, content);
    return false;
}

bool makeSharedFolder(const std::string& path) {
    struct stat st {};
    if (path.empty()) return false;
    if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    const std::string parent = sharing::folderOf(path);
    if (parent != path && parent != "." && parent != "/" && !makeSharedFolder(parent)) return false;
    if (::mkdir(path.c_str(), 0777) != 0)
        return errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    const int fd = openRetrying(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        sharing::shareLikeFolder(fd, path);
        ::close(fd);
    }
    return true;
}

std::FILE* openRegularFile(const std::string& path, const char* mode) {
    const std::string_view m(mode ? mode : "");
    int flags = O_CLOEXEC | O_NONBLOCK;
    const bool plus = m.find('+') != std::string_view::npos;
    switch (m.empty() ? '\0' : m.front()) {
    case 'r': flags |= plus ? O_RDWR : O_RDONLY; break;
    case 'w': flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC; break;
    case 'a': flags |= (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; break;
    default: errno = EINVAL; return nullptr;
    }
    if (!sharing::regularOrMissing(path)) return nullptr;
    // O_TRUNC acts only once the handle is known to be a regular file.
    const int fd = sharing::keepIfRegular(openRetrying(path.c_str(), flags & ~O_TRUNC, 0666));
    if (fd < 0) return nullptr;
    if (((flags & O_TRUNC) && ::ftruncate(fd, 0) != 0) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, mode);
    if (!file) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}
