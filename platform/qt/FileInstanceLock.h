// FileInstanceLock: instance locks as lock files <folder>/<name>.lock held
// with an exclusive flock for the life of this object. The system drops
// the lock when the process ends, however it ends.
#pragma once

#include <string>
#include <vector>

#include "platform/InstanceLock.h"

class FileInstanceLock : public InstanceLock {
public:
    // The folder is created when missing.
    explicit FileInstanceLock(std::string folder);
    ~FileInstanceLock() override;
    Result acquire(const std::string& name, int* errorNumber = nullptr) override;
    void releaseAll() override;

private:
    std::string folder_;
    std::vector<int> held_;
};
