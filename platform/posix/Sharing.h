// Sharing: the POSIX rules behind platform/SharedFile.h and platform/FileLock.h for
// files in folders that several users share, and for opening only regular
// files. A base folder set up for all operators is one that a group or
// everyone may write; what Korvid makes in it (Korvid.ini, its lock file, the
// print/ and run/ folders and their files) must stay usable by all of them,
// whatever the creator's umask took away.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <string>

namespace sharing {

// The folder a path names its file in ("." for a bare name).
inline std::string folderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Gives what was just made at path (open as fd) to every class of users that
// may write into its folder: group and others get read and write (and
// search, for a folder) where the folder lets them make files, and the group
// is the folder's. A folder made in a sticky folder is sticky too, so that
// its users cannot remove each other's files. Classes that may not write
// the folder get nothing beyond what the umask left them. What root makes
// in a user's folder (an administrator's script filling an operator's base
// folder) is that user's.
inline void shareLikeFolder(int fd, const std::string& path) {
    struct stat folder {
    }, made{};
    if (::stat(folderOf(path).c_str(), &folder) != 0 || ::fstat(fd, &made) != 0) return;
    if (made.st_uid == 0 && folder.st_uid != 0 && ::fchown(fd, folder.st_uid, folder.st_gid) == 0 &&
        ::fstat(fd, &made) != 0)
        return;
    const bool isFolder = S_ISDIR(made.st_mode);
    mode_t add = 0;
    if ((folder.st_mode & (S_IWGRP | S_IXGRP)) == (S_IWGRP | S_IXGRP))
        add |= S_IRGRP | S_IWGRP | (isFolder ? S_IXGRP : 0);
    if ((folder.st_mode & (S_IWOTH | S_IXOTH)) == (S_IWOTH | S_IXOTH))
        add |= S_IROTH | S_IWOTH | (isFolder ? S_IXOTH : 0);
    if (add == 0) return;
    if ((add & S_IRWXG) && made.st_gid != folder.st_gid) {
        // Only a member of the folder's group may hand the file to it.
        [[maybe_unused]] const int rc = ::fchown(fd, static_cast<uid_t>(-1), folder.st_gid);
    }
    if (isFolder) add |= folder.st_mode & (S_ISVTX | S_ISGID);
    const mode_t mode = (made.st_mode & 07777) | add;
    if (mode != (made.st_mode & 07777)) ::fchmod(fd, mode);
}

// True when nothing is at path, or a regular file: the look before opening,
// so that a named pipe or device is never opened at all (opening one can
// wait, or act on the other end). Sets errno for anything else.
inline bool regularOrMissing(const std::string& path, bool followLinks = true) {
    struct stat st {};
    const int rc = followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (rc != 0) return errno == ENOENT || errno == ENOTDIR;
    if (S_ISREG(st.st_mode)) return true;
    errno = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
    return false;
}

// The check on the handle after opening (the path may have been swapped
// between the look and the open): closes fd and gives -1 with errno set
// unless it is a regular file.
inline int keepIfRegular(int fd) {
    if (fd < 0) return fd;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) return fd;
    const int error = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
    ::close(fd);
    errno = error;
    return -1;
}

// Opens a lock file, made (and shared as its folder) when missing: for
// reading and writing where the user may, else for reading only, which is
// all flock() needs, so every user who may write into the folder may take
// the lock whoever made the file. A regular file only, never through a
// symbolic link. -1 with errno set when it cannot be opened.
inline int openLockFile(const std::string& path) {
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!regularOrMissing(path, false)) return -1;
        int fd = ::open(path.c_str(), O_RDWR | kFlags);
        if (fd < 0 && (errno == EACCES || errno == EROFS)) fd = ::open(path.c_str(), O_RDONLY | kFlags);
        if (fd < 0 && errno == ENOENT) {
            fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | kFlags, 0666);
            if (fd < 0 && errno == EEXIST) continue;  // made by another program meanwhile
            if (fd >= 0) shareLikeFolder(fd, path);
        }
        return keepIfRegular(fd);
    }
    return -1;
}

}  // namespace sharing
