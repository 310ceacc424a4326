// Latency of the real window (offscreen) against a host thread on loopback,
// and the IPC link's answer time while a host floods the terminal with
// read-back requests.
//
//   bench_latency keys [COUNT]     a key event posted to the terminal area,
//                                  until its byte arrives on the host's socket
//   bench_latency echo [COUNT]     a character the host sends (each at a new
//                                  cell), from its send() until the end of the
//                                  terminal area's paint event that shows it
//   bench_latency flood [SECONDS] [KORVID]
//                                  Korvid (default: bin/Korvid beside this
//                                  program's folder) as a process of its own
//                                  against a host that asks for page read-backs
//                                  without pause and never reads; times
//                                  `korvidctl status` (bin/korvidctl) idle and
//                                  during the flood, and Korvid's processor use
//
// keys and echo print the median, the 99th percentile and the longest of
// COUNT (default 300) samples, taken 10 to 22 ms apart so that they fall at
// every phase of the frame; flood prints the same of 20 status calls. Wall
// times: on a loaded machine they stretch; bench/latency runs them idle and
// under a 10 MB/s stream on another instance.
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/Form1.h"
#include "app/TerminalArea.h"
#include "protocol/CustomProtocol.h"
#include "screen/EScreen.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

long long nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool waitFor(int fd, short events, int ms) {
    pollfd p{fd, events, 0};
    return ::poll(&p, 1, ms) > 0;
}

bool sendAll(int fd, const std::string& bytes) {
    for (size_t pos = 0; pos < bytes.size();) {
        if (!waitFor(fd, POLLOUT, 1000)) return false;
        const ssize_t n = ::send(fd, bytes.data() + pos, bytes.size() - pos, MSG_NOSIGNAL);
        if (n < 0 && errno != EINTR && errno != EAGAIN) return false;
        if (n > 0) pos += static_cast<size_t>(n);
    }
    return true;
}

// A listening socket on a free loopback port; the host's side of the line.
class Listener {
public:
    Listener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 1) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
            std::perror("bench_latency: listen");
            std::exit(1);
        }
        port_ = ntohs(a.sin_port);
    }
    ~Listener() { ::close(fd_); }
    int port() const { return port_; }
    // The terminal's connection, or -1 when none came in time.
    int accept(int ms) { return waitFor(fd_, POLLIN, ms) ? ::accept(fd_, nullptr, nullptr) : -1; }

private:
    int fd_ = -1;
    int port_ = 0;
};

struct Figures {
    double median = 0, p99 = 0, longest = 0;
};

Figures figures(std::vector<double> ms) {
    Figures f;
    if (ms.empty()) return f;
    std::sort(ms.begin(), ms.end());
    f.median = ms[ms.size() / 2];
    f.p99 = ms[std::min(ms.size() - 1, static_cast<size_t>(ms.size() * 0.99))];
    f.longest = ms.back();
    return f;
}

void print(const char* what, const std::vector<double>& ms, int asked) {
    const Figures f = figures(ms);
    std::printf("%s: median %.2f ms, 99th percentile %.2f ms, longest %.2f ms (%zu of %d)\n", what, f.median,
                f.p99, f.longest, ms.size(), asked);
}

// The application, telling when a paint event of one widget has ended.
class PaintWatch : public QApplication {
public:
    using QApplication::QApplication;
    QObject* watched = nullptr;
    std::function<void()> painted;
    bool notify(QObject* receiver, QEvent* event) override {
        const bool paint = receiver == watched && event->type() == QEvent::Paint;
        const bool result = QApplication::notify(receiver, event);
        if (paint && painted) painted();
        return result;
    }
};

std::string seedIni(const QTemporaryDir& base, int ipcPort) {
    const std::string path = (base.path() + "/Korvid.ini").toStdString();
    std::ofstream ini(path);
    ini << "[default]\nautoconnect=1\nreconnect=0\ntracelevel=2\ninstancelimit=9\n"
           "font=DejaVu Sans Mono\nfontsize=12\nipcbaseport="
        << ipcPort << "\n[Protocol]\nprotocol=0\nLMRisDefaultProtocol=1\n";
    return path;
}

// ---- keys and echo: the window in this process ---------------------------------

int runWindow(int& argc, char* argv[], bool keys, int count) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    PaintWatch app(argc, argv);
    Listener listener;
    QTemporaryDir base;
    seedIni(base, 20000 + listener.port() % 20000);
    TForm1Services services;
    services.baseFolder = base.path().toStdString();
    services.languageFolders = {KORVID_APP_SOURCE_DIR};
    services.messageBox = [](const std::string& text, const std::string&, BoxIcon, bool) {
        std::fprintf(stderr, "bench_latency: box: %s\n", text.c_str());
        return BoxResult::Ok;
    };
    TForm1 form(QStringList{QStringLiteral("-c127.0.0.1:%1").arg(listener.port())}, services);
    form.show();
    app.watched = form.terminalArea();

    std::atomic<bool> stop{false}, started{false};
    std::atomic<long long> sentAt{0};  // 0: nothing on its way
    std::atomic<int> row{0}, column{0}, character{0};
    std::vector<double> samples;  // written by one side only, read after join
    std::mt19937 random(28);

    // The paint that shows the host's character ends the echo's time.
    app.painted = [&] {
        const long long at = sentAt.load();
        if (at == 0 || keys) return;
        TEScreen* screen = form.eScreen();
        if (!screen || screen->charAt(screen->getCurrentPage(), row, column) != character) return;
        samples.push_back((nowNs() - at) / 1e6);
        sentAt = 0;
    };

    // A key press and its release, posted as the window system would.
    const auto postKey = [&] {
        sentAt = nowNs();
        QCoreApplication::postEvent(form.terminalArea(),
                                    new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
        QCoreApplication::postEvent(form.terminalArea(),
                                    new QKeyEvent(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a"));
    };

    std::thread host([&] {
        const int fd = listener.accept(10000);
        if (fd < 0) {
            std::fprintf(stderr, "bench_latency: Korvid did not connect\n");
            return;
        }
        // A blank page, the cursor home; what the terminal sends before the
        // first sample (its telnet answers) is read and left.
        sendAll(fd, std::string("\xFC\x25\xFC\x21\x01\x01", 6));
        while (!started && !stop) {
            char buf[4096];
            if (waitFor(fd, POLLIN, 10) && !started) (void)::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        }
        for (int i = 0; i < count && !stop; ++i) {
            if (keys) {
                // The window posts the key; the host waits for its byte.
                QMetaObject::invokeMethod(&app, postKey);
                const long long deadline = nowNs() + 1000000000LL;
                while (!stop && nowNs() < deadline) {
                    char buf[4096];
                    if (!waitFor(fd, POLLIN, 5)) continue;
                    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                    const long long at = nowNs();
                    if (n <= 0) break;
                    const long long posted = sentAt.load();
                    if (posted != 0 && std::find(buf, buf + n, 'a') != buf + n) {
                        samples.push_back((at - posted) / 1e6);
                        sentAt = 0;
                        break;
                    }
                }
            } else {
                // Each character at a cell of its own on the blank page.
                row = 1 + i / 70 % 20;
                column = 1 + i % 70;
                character = 'A' + i % 26;
                const std::string bytes{'\xFC', '\x21', static_cast<char>(row + 1),
                                        static_cast<char>(column + 1), static_cast<char>(character.load())};
                sentAt = nowNs();
                if (!sendAll(fd, bytes)) break;
                const long long deadline = nowNs() + 1000000000LL;
                while (sentAt != 0 && !stop && nowNs() < deadline) {
                    char buf[4096];
                    if (waitFor(fd, POLLIN, 1)) (void)::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
                }
                sentAt = 0;  // a lost one counts as missing
            }
            sleepMs(10 + static_cast<int>(random() % 13));
        }
        stop = true;
        ::close(fd);
        QMetaObject::invokeMethod(&app, [&] { app.exit(0); });
    });

    QTimer::singleShot(1000, [&] { started = true; });
    QTimer::singleShot(1000 + count * 1000, [&] {
        stop = true;
        app.exit(0);
    });
    app.exec();
    stop = true;
    host.join();
    print(keys ? "key event to its byte on the socket" : "host echo to the end of the paint that shows it",
          samples, count);
    return samples.empty() ? 1 : 0;
}

// ---- flood: Korvid as a process of its own -------------------------------------

// Runs a program to its end; its wall time in milliseconds, or -1.
double timeRun(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const long long begin = nowNs();
    pid_t pid = 0;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    const double ms = (nowNs() - begin) / 1e6;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

// User and system time of a process so far, in milliseconds.
double processorMs(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t end = text.rfind(')');
    if (end == std::string::npos) return 0;
    std::vector<std::string> fields;
    size_t at = end + 2;
    while (at < text.size()) {
        const size_t next = text.find(' ', at);
        fields.push_back(text.substr(at, next - at));
        if (next == std::string::npos) break;
        at = next + 1;
    }
    if (fields.size() < 13) return 0;
    return (std::atof(fields[11].c_str()) + std::atof(fields[12].c_str())) * 1000.0 / sysconf(_SC_CLK_TCK);
}

int runFlood(const std::string& self, double seconds, std::string korvid) {
    const std::string bin = self.substr(0, self.rfind('/')) + "/../bin/";
    if (korvid.empty()) korvid = bin + "Korvid";
    const std::string ctl = bin + "korvidctl";
    Listener listener;
    QTemporaryDir base;
    const int ipcPort = 20000 + (listener.port() + 7) % 20000;
    seedIni(base, ipcPort);

    setenv("KORVID_HOME", base.path().toLocal8Bit().constData(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::vector<std::string> args{korvid, "-c127.0.0.1:" + std::to_string(listener.port())};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const bool spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!spawned) {
        std::fprintf(stderr, "bench_latency: cannot start %s\n", korvid.c_str());
        return 1;
    }
    const int fd = listener.accept(20000);
    if (fd < 0) {
        std::fprintf(stderr, "bench_latency: Korvid did not connect\n");
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
        return 1;
    }
    const std::vector<std::string> status{ctl, "--port", std::to_string(ipcPort), "status"};
    // Idle, once the IPC link answers.
    std::vector<double> idle, flooded;
    for (int i = 0; i < 100 && timeRun(status) < 0; ++i) sleepMs(100);
    for (int i = 0; i < 10; ++i) {
        const double ms = timeRun(status);
        if (ms >= 0) idle.push_back(ms);
        sleepMs(50);
    }

    // The flood: page read-backs (3 bytes each) as fast as Korvid takes them;
    // nothing Korvid sends is ever read.
    std::atomic<bool> stop{false};
    std::atomic<long long> sent{0};
    std::thread host([&] {
        std::string requests;
        for (int i = 0; i < 20000; ++i) requests += std::string("\xFC\x37\x00", 3);
        size_t pos = 0;
        while (!stop) {
            if (!waitFor(fd, POLLOUT, 10)) continue;
            const ssize_t n = ::send(fd, requests.data() + pos, requests.size() - pos,
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno != EAGAIN && errno != EINTR) break;
            if (n > 0) {
                sent += n;
                pos = (pos + static_cast<size_t>(n)) % requests.size();
            }
        }
    });
    sleepMs(1000);  // let the queue fill
    const double cpuBegin = processorMs(pid);
    const long long begin = nowNs();
    const long long sentBegin = sent;
    const int calls = 20;
    for (int i = 0; i < calls; ++i) {
        const double ms = timeRun(status);
        if (ms >= 0) flooded.push_back(ms);
        sleepMs(static_cast<int>(std::max(0.0, seconds * 1000 / calls - (ms > 0 ? ms : 0))));
    }
    const double wall = (nowNs() - begin) / 1e6;
    const double cpu = processorMs(pid) - cpuBegin;
    const long long taken = sent - sentBegin;
    stop = true;
    host.join();
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    ::close(fd);
    std::printf("a host that asks for page read-backs and never reads, %.1f s\n", wall / 1000);
    std::printf("  requests taken by Korvid %.0f per second; Korvid's processor use %.0f %%\n",
                taken / 3.0 / (wall / 1000), cpu / wall * 100);
    print("korvidctl status, idle", idle, 10);
    print("korvidctl status, during the flood", flooded, calls);
    return flooded.size() == calls ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "keys" || mode == "echo") {
        const int count = argc > 2 ? std::atoi(argv[2]) : 300;
        if (count < 1) return 2;
        return runWindow(argc, argv, mode == "keys", count);
    }
    if (mode == "flood") {
        const double seconds = argc > 2 ? std::atof(argv[2]) : 5.0;
        return runFlood(argv[0], seconds > 0 ? seconds : 5.0, argc > 3 ? argv[3] : "");
    }
    std::fprintf(stderr, "usage: bench_latency keys|echo [COUNT] | flood [SECONDS] [KORVID]\n");
    return 2;
}
