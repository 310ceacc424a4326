// The main window under a stream of full 45 x 132 host screens: a loopback
// host thread sends the screens of the peer workload (text with a colour
// change every few cells) at a fixed rate while the real window, offscreen,
// receives, interprets and paints them. Prints what arrived, how many paint
// events the terminal area received, and how responsive the event loop
// stayed (the longest gap of a 5 ms timer).
//
//   bench_stream_paint [MB_PER_SECOND] [SECONDS]     (default 10 and 5)
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "app/Form1.h"
#include "app/TerminalArea.h"
#include "peer/Workload.h"

namespace {

// The host: accepts one terminal, sends the set-up, then the screens over
// and over at the rate asked, discarding what the terminal sends back.
class StreamHost {
public:
    // Binds a listening socket on a kernel-chosen loopback port and starts the host thread at
    // once. Before start() the thread only accepts the terminal and sends the set-up.
    StreamHost(std::string setup, std::string screens, double bytesPerSecond)
        : setup_(std::move(setup)), screens_(std::move(screens)), rate_(bytesPerSecond) {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        // The port in a is left at zero, so bind picks a free one and getsockname reads it back
        // into a. A failure of socket, bind, listen or getsockname ends the process with status 1.
        if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(listen_, 1) != 0 || ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
            std::perror("bench_stream_paint: listen");
            std::exit(1);
        }
        port_ = ntohs(a.sin_port);
        // The thread starts last, after every member that run() reads has been set.
        thread_ = std::thread([this] { run(); });
    }
    ~StreamHost() {
        // stop_ is set before the join so that run() leaves its accept, set-up or streaming loop,
        // each of which rechecks it within about 10 ms.
        stop_ = true;
        thread_.join();
        ::close(listen_);
    }
    int port() const { return port_; }
    void start() { streaming_ = true; }
    void stop() { stop_ = true; }
    long long sent() const { return sent_; }

private:
    // True only when poll reports the descriptor ready within ms milliseconds; a timeout and an
    // error both give false.
    bool wait(int fd, short events, int ms) {
        pollfd p{fd, events, 0};
        return ::poll(&p, 1, ms) > 0;
    }
    void drain(int fd) {
        char buf[4096];
        // Reads until nothing is pending, or recv returns 0 or fails, so the terminal's answers
        // never pile up in the socket.
        while (wait(fd, POLLIN, 0) && ::recv(fd, buf, sizeof buf, MSG_DONTWAIT) > 0) {
        }
    }
    bool sendAll(int fd, const std::string& bytes) {
        // Returns true also when stop_ cuts it short; it returns false only on a send error other
        // than EAGAIN.
        for (std::size_t pos = 0; pos < bytes.size() && !stop_;) {
            if (!wait(fd, POLLOUT, 10)) continue;
            const ssize_t n = ::send(fd, bytes.data() + pos, bytes.size() - pos, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno != EAGAIN) return false;
            if (n > 0) pos += static_cast<std::size_t>(n);
        }
        return true;
    }
    void run() {
        int fd = -1;
        // The listening socket is polled every 10 ms so that stop_ is noticed even if no terminal
        // ever connects.
        while (!stop_ && fd < 0) {
            if (wait(listen_, POLLIN, 10)) fd = ::accept(listen_, nullptr, nullptr);
        }
        if (fd < 0) return;
        if (!sendAll(fd, setup_)) return;
        // Until start(), the connection is held open and the terminal's replies are drained every
        // millisecond.
        while (!stop_ && !streaming_) {
            drain(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The clock starts only when streaming does, so neither the set-up nor the settling time
        // counts toward the rate, and sent_ counts screen bytes only.
        const auto begin = std::chrono::steady_clock::now();
        std::size_t pos = 0;
        while (!stop_) {
            drain(fd);
            const double elapsed =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
            // Bytes owed by now: at 1e7 bytes/s, 0.25 s in, with 2,000,000 sent, due = 2,500,000 -
            // 2,000,000 = 500,000.
            const long long due = static_cast<long long>(rate_ * elapsed) - sent_;
            if (due <= 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(500));
                continue;
            }
            // A single send never runs past the end of screens_; the next one continues from its
            // start, so the screens repeat in order.
            const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(due),
                                                            screens_.size() - pos);
            if (!wait(fd, POLLOUT, 5)) continue;  // the terminal holds the host back
            const ssize_t n = ::send(fd, screens_.data() + pos, count, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno != EAGAIN) break;
            if (n > 0) {
                sent_ += n;
                pos = (pos + static_cast<std::size_t>(n)) % screens_.size();
            }
        }
        ::close(fd);
    }

    std::string setup_, screens_;
    double rate_;
    int listen_ = -1;
    int port_ = 0;
    // Atomic because start(), stop() and sent() run on the main thread while run() reads and
    // writes these on the host thread.
    std::atomic<bool> stop_{false}, streaming_{false};
    std::atomic<long long> sent_{0};
    std::thread thread_;
};

// Telnet doubles the IAC byte inside data.
std::string telnetData(const std::string& bytes) {
    // Example: the bytes 41 FF 42 become 41 FF FF 42.
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        out += c;
        if (static_cast<unsigned char>(c) == 0xFF) out += c;
    }
    return out;
}

class PaintCounter : public QObject {
public:
    long long paints = 0;
    // Counts the paint events reaching the watched object; returning false lets every event
    // through to the widget unchanged.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

}  // namespace

int main(int argc, char* argv[]) {
    // atof yields 0 for text that is not a number, so such an argument fails the check below with
    // status 2.
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 10.0;
    const double seconds = argc > 2 ? std::atof(argv[2]) : 5.0;
    if (megabytes <= 0 || seconds <= 0) {
        std::fprintf(stderr, "usage: bench_stream_paint [MB_PER_SECOND] [SECONDS]\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const int screens = 50;
    PeerWorkload workload = makePeerWorkload(45, 132, screens);
    // The average size of a screen in the workload, taken before IAC doubling; it is used only in
    // the report.
    const double perScreen = static_cast<double>(workload.vx.size()) / screens;
    StreamHost host(telnetData(workload.vxSetup), telnetData(workload.vx), megabytes * 1e6);

    QTemporaryDir base;
    {
        std::ofstream ini((base.path() + "/Korvid.ini").toStdString());
        // ipcbaseport comes from the host port and falls in 20000..39999; port 45678 gives 25678.
        ini << "[default]\nautoconnect=1\nreconnect=0\ntracelevel=2\ninstancelimit=9\n"
               "font=DejaVu Sans Mono\nfontsize=12\nipcbaseport="
            << 20000 + host.port() % 20000 << "\n[Protocol]\nprotocol=0\n";
    }
    TForm1Services services;
    services.baseFolder = base.path().toStdString();
    services.languageFolders = {KORVID_APP_SOURCE_DIR};
    services.messageBox = [](const std::string& text, const std::string&, BoxIcon, bool) {
        std::fprintf(stderr, "bench_stream_paint: box: %s\n", text.c_str());
        return BoxResult::Ok;
    };
    TForm1 form(QStringList{QStringLiteral("-c127.0.0.1:%1").arg(host.port())}, services);
    form.show();
    PaintCounter counter;
    // The filter sits on the terminal area alone, so paint events of other widgets are not
    // counted.
    form.terminalArea()->installEventFilter(&counter);

    // Let the window settle at 45 x 132, then stream.
    QElapsedTimer clock;
    long long paintsBefore = 0;
    double longestGapMs = 0;
    qint64 lastTick = 0;
    int gapsOverFrame = 0;
    QTimer ticker;
    ticker.setInterval(5);
    // The first tick's gap is measured from clock.start(), because lastTick is still 0 then.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        const double gap = (now - lastTick) / 1e6;
        longestGapMs = std::max(longestGapMs, gap);
        // More than the 5 ms interval plus one 60 Hz frame (16.7 ms), that is, over 21.7 ms.
        if (gap > 5 + 16.7) ++gapsOverFrame;
        lastTick = now;
    });
    // After 500 ms of settling, the paint baseline, clock, ticker and host start together, so
    // every figure covers the same span.
    QTimer::singleShot(500, [&] {
        paintsBefore = counter.paints;
        clock.start();
        ticker.start();
        host.start();
    });
    // Fires SECONDS after streaming began; with the default of 5 s, at 5,500 ms.
    QTimer::singleShot(static_cast<int>(500 + seconds * 1000), [&] {
        ticker.stop();
        host.stop();
        app.exit(0);
    });
    app.exec();

    const double elapsed = clock.nsecsElapsed() / 1e9;
    const long long bytes = host.sent();
    const long long paints = counter.paints - paintsBefore;
    std::printf("stream of 45x132 screens, %.0f bytes each, asked %.1f MB/s for %.1f s\n", perScreen,
                megabytes, seconds);
    // Example: 10,000,000 bytes in 5 s prints 2.00 MB/s and about 977 blocks/s of 2,048 bytes.
    std::printf("  taken by Korvid   %.2f MB/s (%.0f screens/s, at least %.0f blocks/s of 2,048 bytes)\n",
                bytes / elapsed / 1e6, bytes / perScreen / elapsed, bytes / 2048.0 / elapsed);
    std::printf("  paint events      %lld (%.1f per second)\n", paints, paints / elapsed);
    std::printf("  event loop        longest gap of a 5 ms timer %.1f ms; %d gaps over a frame (21.7 ms)\n",
                longestGapMs, gapsOverFrame);
    return 0;
}
