// FileLock: an exclusive lock between processes, held on a small lock file
// for as long as the object lives. Writers of a shared settings file take it
// so that their read-change-replace steps never interleave. The operating
// system drops the lock when its holder ends, so a program that dies while
// holding it does not block the others.
// The implementation is the one operating-system call core/ needs; it lives
// in platform/posix/ or platform/win/.
#pragma once

#include <cstdint>
#include <string>

class FileLock {
public:
    // Creates the lock file when it is missing and waits until the lock is
    // held. Every user who may write into the lock file's folder may take
    // the lock, whoever made the file (a base folder shared by several
    // operators). held() is false when the lock file cannot be opened (its
    // folder is missing, or a folder, named pipe or other non-file is in
    // its place).
    explicit FileLock(const std::string& lockPath);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const { return held_; }

private:
    std::intptr_t handle_ = -1;
    bool held_ = false;
};
