#include "platform/qt/FileInstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

FileInstanceLock::FileInstanceLock(std::string folder) : folder_(std::move(folder)) {}

FileInstanceLock::~FileInstanceLock() { releaseAll(); }

InstanceLock::Result FileInstanceLock::acquire(const std::string& name, int* errorNumber) {
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    std::string path = folder_ + "/" + name + ".lock";
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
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
