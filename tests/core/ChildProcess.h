// Starts a test's helper program as a separate process, without a shell, in
// the same way on POSIX and Windows: its arguments, an optional working
// folder, environment variables set or removed for it, and its standard
// output and error sent to a file. On Windows the child inherits the
// parent's inheritable handles, as a program started by Korvid would. On
// POSIX a test that runs as root may start it as another user, as a second
// operator of a shared folder.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <map>
#else
#include <fcntl.h>
#include <grp.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>

extern char** environ;
#endif

class ChildProcess {
public:
    struct Options {
        std::string workingFolder;  // empty: the parent's
        // Variables for the child: a value sets one, nullopt removes it.
        std::vector<std::pair<std::string, std::optional<std::string>>> environment;
        std::string outputFile;  // empty: the parent's standard output and error
        // POSIX, and only for a parent running as root: the user and group
        // (and no further groups) the child runs as.
        std::optional<std::pair<unsigned, unsigned>> user;
    };

    ChildProcess(const std::vector<std::string>& args, const Options& options) { start(args, options); }
    explicit ChildProcess(const std::vector<std::string>& args) : ChildProcess(args, Options()) {}
    ~ChildProcess() { wait(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return started_; }

    // The exit code, once the program has ended; -1 when it could not be
    // started or did not end normally.
    int wait() {
        if (!started_) return exitCode_;
        started_ = false;
#ifdef _WIN32
        ::WaitForSingleObject(process_, INFINITE);
        DWORD code = 0;
        exitCode_ = ::GetExitCodeProcess(process_, &code) ? static_cast<int>(code) : -1;
        ::CloseHandle(process_);
#else
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0) {
            if (errno != EINTR) return exitCode_ = -1;
        }
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
        return exitCode_;
    }

private:
#ifdef _WIN32
    static std::string quoted(const std::string& arg) {
        // The quoting that the C runtime's argument parser undoes.
        std::string out = "\"";
        size_t slashes = 0;
        for (char c : arg) {
            if (c == '\\') {
                ++slashes;
                continue;
            }
            out.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
            slashes = 0;
            out += c;
        }
        out.append(slashes * 2, '\\');
        return out + "\"";
    }

    void start(const std::vector<std::string>& args, const Options& options) {
        std::string commandLine;
        for (const std::string& arg : args) commandLine += (commandLine.empty() ? "" : " ") + quoted(arg);

        // The parent's environment with the changes, names without regard to case.
        const auto upper = [](std::string s) {
            for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return s;
        };
        std::map<std::string, std::string> vars;
        if (char* block = ::GetEnvironmentStringsA()) {
            for (const char* p = block; *p; p += std::char_traits<char>::length(p) + 1) {
                const std::string entry = p;
                const size_t eq = entry.find('=', 1);
                if (eq != std::string::npos) vars[upper(entry.substr(0, eq))] = entry;
            }
            ::FreeEnvironmentStringsA(block);
        }
        for (const auto& [name, value] : options.environment) {
            if (value)
                vars[upper(name)] = name + "=" + *value;
            else
                vars.erase(upper(name));
        }
        std::string environment;
        for (const auto& [key, entry] : vars) environment += entry + '\0';
        environment += '\0';

        STARTUPINFOA si{};
        si.cb = sizeof si;
        HANDLE output = INVALID_HANDLE_VALUE;
        if (!options.outputFile.empty()) {
            SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
            output = ::CreateFileA(options.outputFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa,
                                   CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (output == INVALID_HANDLE_VALUE) return;
            si.dwFlags = STARTF_USESTDHANDLES;
            si.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
            si.hStdOutput = output;
            si.hStdError = output;
        }
        PROCESS_INFORMATION pi{};
        started_ = ::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0,
                                    environment.data(),
                                    options.workingFolder.empty() ? nullptr : options.workingFolder.c_str(),
                                    &si, &pi) != 0;
        if (output != INVALID_HANDLE_VALUE) ::CloseHandle(output);
        if (!started_) return;
        ::CloseHandle(pi.hThread);
        process_ = pi.hProcess;
    }

    HANDLE process_ = nullptr;
#else
    void start(const std::vector<std::string>& args, const Options& options) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            bool replaced = false;
            for (const auto& change : options.environment)
                replaced = replaced || entry.compare(0, change.first.size() + 1, change.first + "=") == 0;
            if (!replaced) env.push_back(entry);
        }
        for (const auto& [name, value] : options.environment)
            if (value) env.push_back(name + "=" + *value);

        std::vector<char*> argv, envp;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);

        if (options.user) {
            startAs(*options.user, argv, envp, options);
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!options.workingFolder.empty())
            posix_spawn_file_actions_addchdir_np(&actions, options.workingFolder.c_str());
        if (!options.outputFile.empty()) {
            posix_spawn_file_actions_addopen(&actions, 1, options.outputFile.c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
            posix_spawn_file_actions_adddup2(&actions, 1, 2);
        }
        started_ = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
        posix_spawn_file_actions_destroy(&actions);
    }

    // fork() and exec() as another user: between the two, system calls only.
    void startAs(std::pair<unsigned, unsigned> user, std::vector<char*>& argv, std::vector<char*>& envp,
                 const Options& options) {
        const char* folder = options.workingFolder.empty() ? nullptr : options.workingFolder.c_str();
        const char* output = options.outputFile.empty() ? nullptr : options.outputFile.c_str();
        pid_ = ::fork();
        if (pid_ < 0) return;
        if (pid_ == 0) {
            if (output) {
                const int fd = ::open(output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
                if (fd < 0 || ::dup2(fd, 1) < 0 || ::dup2(fd, 2) < 0) ::_exit(126);
            }
            if (::setgroups(0, nullptr) != 0 || ::setgid(user.second) != 0 || ::setuid(user.first) != 0)
                ::_exit(126);
            if (folder && ::chdir(folder) != 0) ::_exit(126);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        started_ = true;
    }

    pid_t pid_ = -1;
#endif
    bool started_ = false;
    int exitCode_ = -1;
};
