/*
 * Runs a cupsd of the test's own from a temporary folder, with a shell backend that saves each job
 * as a file. instance() gives the single object. start() must run first: it writes the
 * configuration, spawns cupsd, sets CUPS_SERVER and adds the queue. jobs() and waitForJobs() read
 * the captured files, and stop() ends cupsd and removes the folder.
 */
#include "PrivateCups.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// Children get this environment, so lpadmin (run after setenv) reaches the private server.
extern char** environ;

namespace fs = std::filesystem;

namespace {
void writeFile(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// posix_spawn is given args[0] as a path with no PATH search, so callers pass full paths. With
// background set, it stores the pid and returns 0 without waiting. Otherwise it returns the exit
// code, or -1 when the spawn fails or the child did not exit normally.
int run(const std::vector<std::string>& args, pid_t* background = nullptr) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    if (background) {
        *background = pid;
        return 0;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
}  // namespace

PrivateCups& PrivateCups::instance() {
    static PrivateCups cups;
    return cups;
}

void PrivateCups::start() {
    const char* cupsd = "/usr/sbin/cupsd";
    const char* lpadmin = "/usr/sbin/lpadmin";
    if (!fs::exists(cupsd) || !fs::exists(lpadmin)) {
        why_ = "cupsd or lpadmin is not installed (scripts/deps installs cups-daemon and cups-client)";
        return;
    }
    // mkdtemp fills in the X's in place, which is why name is a writable array.
    char name[] = "/tmp/korvid_cups_XXXXXX";
    if (!mkdtemp(name)) {
        why_ = "no temporary folder";
        return;
    }
    folder_ = name;
    const fs::path f(folder_);
    for (const char* sub : {"spool", "cache", "state", "log", "tmp", "bin/backend", "out"})
        fs::create_directories(f / sub);
    fs::permissions(f, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);
    // out is open to all users, so the backend can write jobs there whatever account it runs
    // under.
    fs::permissions(f / "out", fs::perms::all);
    // The system's filters and backends, plus the capturing backend.
    std::error_code ec;
    // backend is skipped because bin/backend is a real folder holding only capture. Link errors
    // are ignored.
    for (const auto& entry : fs::directory_iterator("/usr/lib/cups", ec))
        if (entry.path().filename() != "backend")
            fs::create_symlink(entry.path(), f / "bin" / entry.path().filename(), ec);
    // With no arguments, the script prints its device line. Otherwise it writes to job-<id>.part
    // and renames the file, so jobs() never reads a half-written job.
    writeFile(f / "bin/backend/capture",
              "#!/bin/sh\n"
              "if [ $# -eq 0 ]; then echo 'direct capture \"Unknown\" \"Capture to a file\"'; exit 0; fi\n"
              "out=${DEVICE_URI#capture:}/job-$1\n"
              "if [ -n \"$6\" ]; then cat \"$6\" > \"$out.part\"; else cat > \"$out.part\"; fi\n"
              "mv \"$out.part\" \"$out\"\n");
    fs::permissions(f / "bin/backend/capture", fs::perms::owner_all);
    const std::string socket = folder_ + "/cups.sock";
    writeFile(f / "cupsd.conf",
              "Listen " + socket +
                  "\nLogLevel info\nWebInterface No\nBrowsing No\n"
                  "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                  "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
    writeFile(f / "cups-files.conf",
              "ServerRoot " + folder_ + "\nRequestRoot " + folder_ + "/spool\nCacheDir " + folder_ +
                  "/cache\nStateDir " + folder_ + "/state\nTempDir " + folder_ + "/tmp\nErrorLog " + folder_ +
                  "/log/error_log\nAccessLog " + folder_ + "/log/access_log\nPageLog " + folder_ +
                  "/log/page_log\nServerBin " + folder_ + "/bin\nDataDir /usr/share/cups\n");
    pid_t pid = -1;
    // -f keeps cupsd in the foreground, so the pid is cupsd itself and can be killed and reaped.
    if (run({cupsd, "-f", "-c", folder_ + "/cupsd.conf", "-s", folder_ + "/cups-files.conf"}, &pid) != 0) {
        why_ = "cupsd could not be started";
        return;
    }
    pid_ = pid;
    setenv("CUPS_SERVER", socket.c_str(), 1);
    // cupsd takes a moment to listen; lpadmin succeeds once it does.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // WNOHANG reaps a cupsd that has already exited without blocking on a live one.
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
            pid_ = -1;
            why_ = "cupsd stopped at once: " + readFile(f / "log/error_log");
            return;
        }
        // Up to 100 tries 100 ms apart, about ten seconds. The URI's "capture:" prefix is what the
        // script strips to find the out folder.
        if (fs::exists(socket) &&
            run({lpadmin, "-p", Queue, "-v", "capture:" + folder_ + "/out", "-E"}) == 0) {
            // With why_ empty and a pid set, running() reports true.
            why_.clear();
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    why_ = "cupsd did not take the queue: " + readFile(f / "log/error_log");
}

void PrivateCups::stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    std::error_code ec;
    // If start failed before mkdtemp, folder_ is empty and nothing is removed.
    if (!folder_.empty()) fs::remove_all(folder_, ec);
}

std::vector<std::string> PrivateCups::jobs() const {
    std::vector<std::pair<int, std::string>> found;
    std::error_code ec;
    // Without an out folder, ec is set and the result is empty.
    for (const auto& entry : fs::directory_iterator(fs::path(folder_) / "out", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("job-", 0) == 0 && name.find(".part") == std::string::npos)
            found.emplace_back(std::atoi(name.c_str() + 4), readFile(entry.path()));
    }
    // Pairs sort by numeric id first, so job-10 follows job-9, which string order would not give.
    std::sort(found.begin(), found.end());
    std::vector<std::string> out;
    for (auto& job : found) out.push_back(std::move(job.second));
    return out;
}

bool PrivateCups::waitForJobs(size_t count) const {
    // Polls 300 times 100 ms apart, about thirty seconds.
    for (int attempt = 0; attempt < 300; ++attempt) {
        if (jobs().size() >= count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}
