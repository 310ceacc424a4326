// FifoPeer: a named pipe made in a file's place, with a program at its other
// end, so that code which opens the pipe gets an answer instead of waiting
// for ever: a Writer writes its text to every reader that opens the pipe, a
// Reader takes whatever every writer writes. connections() counts the opens
// it answered; a test of code that must never open the pipe expects none,
// and fails (rather than hangs) when the code opens it after all.
// POSIX only.
#pragma once

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

class FifoPeer {
public:
    enum class Side { Writer, Reader };

    FifoPeer(std::string path, Side side, std::string text = {})
        : path_(std::move(path)), text_(std::move(text)), side_(side) {
        made_ = ::mkfifo(path_.c_str(), 0666) == 0;
        if (made_) thread_ = std::thread([this] { run(); });
    }
    ~FifoPeer() {
        if (!made_) return;
        stopping_ = true;
        // An open of the other end lets the thread's waiting open return.
        const int fd = ::open(path_.c_str(), (side_ == Side::Writer ? O_RDONLY : O_WRONLY) | O_NONBLOCK);
        thread_.join();
        if (fd >= 0) ::close(fd);
    }
    FifoPeer(const FifoPeer&) = delete;
    FifoPeer& operator=(const FifoPeer&) = delete;

    bool made() const { return made_; }
    int connections() const { return connections_; }

private:
    void run() {
        // A reader that goes away early must not end the test program.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        while (!stopping_) {
            const int fd = ::open(path_.c_str(), side_ == Side::Writer ? O_WRONLY : O_RDONLY);
            if (fd < 0) continue;
            if (stopping_) {
                ::close(fd);
                break;
            }
            ++connections_;
            if (side_ == Side::Writer) {
                [[maybe_unused]] const ssize_t n = ::write(fd, text_.data(), text_.size());
                ::close(fd);
                // Lets the reader see the end before the next open.
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            } else {
                char sink[4096];
                while (::read(fd, sink, sizeof sink) > 0) {
                }
            }
            ::close(fd);
        }
    }

    std::string path_, text_;
    Side side_;
    bool made_ = false;
    std::atomic<bool> stopping_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
};
