// FileLock on Windows: LockFileEx() on the lock file. Read access is all
// LockFileEx needs, so every user who may read the lock file (made by
// whichever user came first) may take the lock.
#include "platform/FileLock.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

FileLock::FileLock(const std::string& lockPath) {
    HANDLE h = ::CreateFileA(lockPath.c_str(), GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    handle_ = reinterpret_cast<std::intptr_t>(h);
    OVERLAPPED at = {};
    held_ = ::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at) != 0;
}

FileLock::~FileLock() {
    if (handle_ == -1) return;
    HANDLE h = reinterpret_cast<HANDLE>(handle_);
    if (held_) {
        OVERLAPPED at = {};
        ::UnlockFileEx(h, 0, 1, 0, &at);
    }
    ::CloseHandle(h);
}
