// A cupsd of the test's own: configuration, spool and logs in a temporary
// folder, listening on a socket there, with one queue "KORVIDTEST" whose
// backend writes each job's bytes to <folder>/out/job-<id>.
#pragma once

#include <string>
#include <vector>

class PrivateCups {
public:
    static PrivateCups& instance();

    // Starts cupsd and adds the queue; on failure why() says what went wrong.
    void start();
    void stop();
    bool running() const { return pid_ > 0 && why_.empty(); }
    const std::string& why() const { return why_; }

    static constexpr const char* Queue = "KORVIDTEST";
    // The captured jobs so far, oldest first.
    std::vector<std::string> jobs() const;
    // Waits until count jobs have been captured; false when they did not come.
    bool waitForJobs(size_t count) const;

private:
    std::string folder_;
    std::string why_ = "not started";
    int pid_ = -1;
};
