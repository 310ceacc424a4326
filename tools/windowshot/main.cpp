// windowshot: draws the main window, connected to the demo host, in the
// states the manual shows: the host's menu with the status bar, the order
// form with a refused key and its balloon, and the band while the host is
// away. Starts VXHOST itself on a free loopback port and runs the window
// offscreen (QT_QPA_PLATFORM=offscreen) in a throwaway base folder.
//
//   windowshot VXHOST OUTPUT_FOLDER
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>

#include "app/Form1.h"
#include "app/KeyinEdit.h"
#include "app/OutageBanner.h"
#include "app/RunKorvid.h"
#include "app/TerminalArea.h"

namespace {

// Runs the event loop until done() holds; false after ms.
template <typename Pred>
bool waitUntil(Pred done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Lets the window settle (paint frames, timers) for ms.
void settle(int ms) {
    waitUntil([] { return false; }, ms);
}

void type(QWidget* target, int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

bool save(QWidget& window, const QString& folder, const char* name) {
    const QString file = QStringLiteral("%1/%2.png").arg(folder, QLatin1String(name));
    if (window.grab().save(file)) return true;
    std::fprintf(stderr, "windowshot: cannot write %s\n", qPrintable(file));
    return false;
}

int fail(const char* why) {
    std::fprintf(stderr, "windowshot: %s\n", why);
    return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    nameApplication();
    if (argc != 3) {
        std::fprintf(stderr, "usage: windowshot VXHOST OUTPUT_FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(folder);
    QTemporaryDir home;
    const QString portFile = home.filePath(QStringLiteral("vxhost.port"));

    QProcess host;
    host.start(QString::fromLocal8Bit(argv[1]),
               {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--port-file"), portFile});
    if (!waitUntil([&] { return QFile(portFile).size() > 0; }, 20000)) return fail("vxhost did not start");
    QFile portIn(portFile);
    portIn.open(QIODevice::ReadOnly);
    const QString port = QString::fromLatin1(portIn.readAll()).trimmed();

    // The demo's settings; the printing and reconnect values as scripts/demo
    // has them.
    std::ofstream(QDir(home.path()).filePath(QStringLiteral("Korvid.ini")).toStdString(), std::ios::binary)
        << "[default]\nautoconnect=1\nreconnect=1\nhostnum=0\ninstancelimit=2\n"
           "font=DejaVu Sans Mono\nfontsize=12\n"
           "[hosts]\ncount=1\nhostname0=127.0.0.1\nhostport0="
        << port.toStdString()
        << "\n[locale]\ndefault=EN_US\n[Protocol]\nprotocol=0\nLMRisDefaultProtocol=1\n";
    qputenv("KORVID_HOME", home.path().toLocal8Bit());

    TForm1 window({QStringLiteral("-c127.0.0.1:") + port});
    if (window.terminateRequested() || window.exitRequested()) return fail("the window did not start");
    window.show();
    QString hostLog;
    auto hostSaid = [&](const char* what) {
        hostLog += QString::fromLocal8Bit(host.readAllStandardOutput() + host.readAllStandardError());
        return hostLog.contains(QLatin1String(what));
    };
    if (!waitUntil([&] { return hostSaid("screen check"); }, 60000))
        return fail("the demo menu was not drawn");
    settle(500);
    bool ok = save(window, folder, "window-menu");

    // The order form: a digit in the letters-only account field is refused.
    type(window.terminalArea(), Qt::Key_6, QStringLiteral("6"));
    if (!waitUntil([&] { return window.keyinEdit() && window.keyinEdit()->isVisible(); }, 20000))
        return fail("the order form's field did not open");
    settle(300);
    type(window.keyinEdit(), Qt::Key_A, QStringLiteral("A"));
    type(window.keyinEdit(), Qt::Key_1, QStringLiteral("1"));
    if (!waitUntil([&] { return window.fieldBalloon()->isVisible(); }, 5000))
        return fail("the refused key showed no balloon");
    settle(300);
    ok = save(window, folder, "window-field") && ok;

    // The host goes away: the band explains and counts down.
    host.kill();
    host.waitForFinished(5000);
    // Shot after the first attempt to reconnect has failed: the page is
    // cleared by then and the band says why the attempt failed.
    TOutageBanner& band = *window.outageBanner();
    auto attemptFailed = [&] {
        return band.firstLine().contains(QLatin1String("nothing is listening")) && band.secondsLeft() > 0;
    };
    if (!waitUntil(attemptFailed, 30000)) return fail("no outage band appeared");
    settle(300);
    ok = save(window, folder, "window-outage") && ok;
    return ok ? 0 : 1;
}
