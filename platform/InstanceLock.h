// InstanceLock: the named, system-wide locks that number the running
// emulators ("Korvid32_1", "Korvid32_2", ...). A lock is held by the
// process that took it, for as long as the InstanceLock object lives (or
// the process runs); a process that finds a name taken does not keep it.
#pragma once

#include <string>

class InstanceLock {
public:
    enum class Result { Acquired, AlreadyTaken, Failed };

    virtual ~InstanceLock() = default;
    // Tries to take the named lock without waiting. Failed means the lock
    // could not be made at all; errorNumber then holds the system's error.
    virtual Result acquire(const std::string& name, int* errorNumber = nullptr) = 0;
    // Lets go of every lock this object holds.
    virtual void releaseAll() = 0;
};
