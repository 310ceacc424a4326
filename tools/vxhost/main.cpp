// vxhost: a small VX+ host on loopback. Without --script it runs the demo
// application for every terminal that connects; with --script it plays the
// script against the first terminal and exits 0 when every step passed,
// 1 with the failed step on standard error otherwise, 2 on a usage error.
#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QSaveFile>
#include <QTcpServer>
#include <QTimer>

#include <chrono>

#include <cstdlib>
#include <iostream>
#include <string>

#include "DemoServer.h"
#include "Script.h"
#include "ScriptRunner.h"
#include "SoakServer.h"
#include "TlsServer.h"

namespace {

// This text is printed to standard output by --help and to standard error after a usage problem.
const char* const kUsage =
    "usage: vxhost [--port N] [--port-file FILE] [--tls CERT KEY] [--script FILE | --soak SECONDS]\n"
    "              [--verbose]\n"
    "  --port N        port on 127.0.0.1 to listen on; 0 (the default) picks a free one\n"
    "  --port-file F   write the port chosen to F once listening\n"
    "  --tls CERT KEY  speak telnet inside TLS, with the certificate (PEM, chain after it)\n"
    "                  and the private key (PEM) of those files\n"
    "  --script F      play the script F against the first terminal, then exit\n"
    "                  (0: every step passed, 1: a step failed, 2: usage or script error)\n"
    "  --soak S        soak mode for S seconds (0: until stopped): random screens, garbage,\n"
    "                  cut commands, read-back checks and dropped lines for every terminal;\n"
    "                  exits 0 when every check passed, 1 otherwise\n"
    "  --verbose       report telnet negotiation and script steps\n"
    "Without --script the demo application runs for every terminal until stopped.\n";

// An empty problem prints only the usage text; every call site returns this 2 as the exit code.
int usage(const std::string& problem) {
    if (!problem.empty()) std::cerr << "vxhost: " << problem << "\n";
    std::cerr << kUsage;
    return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    long port = 0;
    std::string portFile, scriptPath, tlsCertificate, tlsKey;
    bool verbose = false;
    // -1 means no soak mode; 0 is a valid value.
    long soakSeconds = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Accepts --name=value or the next argument as the value. For example, "--port=23" gives
        // "23", while "--port 23" also moves i past the 23. A missing value throws, and the catch
        // below turns that into a usage error.
        const auto value = [&](const std::string& name) -> std::string {
            const std::string prefix = name + "=";
            if (arg.rfind(prefix, 0) == 0) return arg.substr(prefix.size());
            if (i + 1 >= argc) throw std::invalid_argument(name + " needs a value");
            return argv[++i];
        };
        try {
            if (arg == "--help" || arg == "-h") {
                std::cout << kUsage;
                return 0;
            } else if (arg == "--port" || arg.rfind("--port=", 0) == 0) {
                const std::string text = value("--port");
                char* end = nullptr;
                // strtol alone would accept "12x" and read "" as 0. The end-pointer check rejects
                // "12x", and the empty check rejects "", before the 0 to 65535 range test.
                port = std::strtol(text.c_str(), &end, 10);
                if (text.empty() || *end || port < 0 || port > 65535) return usage("bad port " + text);
            } else if (arg == "--port-file" || arg.rfind("--port-file=", 0) == 0) {
                portFile = value("--port-file");
            } else if (arg == "--script" || arg.rfind("--script=", 0) == 0) {
                scriptPath = value("--script");
            } else if (arg == "--soak" || arg.rfind("--soak=", 0) == 0) {
                const std::string text = value("--soak");
                char* end = nullptr;
                soakSeconds = std::strtol(text.c_str(), &end, 10);
                // Any non-negative number passes here, and 0 means run until stopped.
                if (text.empty() || *end || soakSeconds < 0) return usage("bad soak time " + text);
            } else if (arg == "--tls") {
                // --tls takes two following arguments and has no = form.
                if (i + 2 >= argc) return usage("--tls needs a certificate file and a key file");
                tlsCertificate = argv[++i];
                tlsKey = argv[++i];
            } else if (arg == "--verbose" || arg == "-v") {
                verbose = true;
            } else {
                return usage("unknown argument " + arg);
            }
        } catch (const std::invalid_argument& e) {
            return usage(e.what());
        }
    }

    vxhost::Script script;
    // The script is loaded before any socket is opened, so a bad script exits with 2 and listens
    // on nothing.
    if (!scriptPath.empty()) {
        try {
            script = vxhost::loadScript(scriptPath);
        } catch (const vxhost::ScriptError& e) {
            std::cerr << "vxhost: " << e.what() << std::endl;
            return 2;
        }
    }

    QTcpServer plainServer;
    vxhost::TlsServer tlsServer;
    // TlsServer is a QTcpServer, so everything after this uses one reference. Both objects exist,
    // but only the one chosen here listens.
    QTcpServer& server = tlsCertificate.empty() ? plainServer : tlsServer;
    if (!tlsCertificate.empty()) {
        std::string problem;
        if (!tlsServer.load(tlsCertificate, tlsKey, problem)) {
            std::cerr << "vxhost: " << problem << std::endl;
            return 2;
        }
    }
    // Listening is on loopback only; port 0 lets the system pick a free port.
    if (!server.listen(QHostAddress::LocalHost, quint16(port))) {
        std::cerr << "vxhost: cannot listen on 127.0.0.1:" << port << ": "
                  << server.errorString().toStdString() << std::endl;
        return 2;
    }
    // This is the port actually bound, which differs from the requested one when 0 was asked for.
    const quint16 chosen = server.serverPort();
    if (!portFile.empty()) {
        // Written whole or not at all, so a reader never sees half a number.
        QSaveFile file(QString::fromStdString(portFile));
        const QByteArray text = QByteArray::number(chosen) + "\n";
        // QSaveFile replaces the file only on commit; a failure at open, write or commit exits
        // with 2.
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
            std::cerr << "vxhost: cannot write the port file " << portFile << std::endl;
            return 2;
        }
    }
    std::cout << "vxhost: listening on 127.0.0.1:" << chosen << (tlsCertificate.empty() ? "" : " (TLS)")
              << std::endl;

    // A script takes precedence: when both --script and --soak are given, soak mode never runs.
    if (!scriptPath.empty()) {
        vxhost::ScriptRunner runner(server, script, std::cout, verbose);
        const vxhost::ScriptResult result = runner.run();
        if (!result.ok) {
            std::cerr << "vxhost: " << result.message << std::endl;
            return 1;
        }
        std::cout << "vxhost: " << scriptPath << ": every step passed" << std::endl;
        return 0;
    }

    if (soakSeconds >= 0) {
        // The third argument comes from the port. The product wraps modulo 2^32, so the same port
        // always gives the same value.
        vxhost::SoakServer soak(server, std::cout, uint32_t(chosen) * 2654435761u);
        // With 0 seconds no timer is set, so the run lasts until the event loop is stopped some
        // other way.
        if (soakSeconds > 0)
            QTimer::singleShot(std::chrono::seconds(soakSeconds), &app, &QCoreApplication::quit);
        app.exec();
        std::cout << "vxhost: " << soak.summary() << std::endl;
        // The soak run exits with 1 as soon as any check has failed.
        return soak.stats().checksFailed == 0 ? 0 : 1;
    }

    // The demo serves terminals until the event loop ends, and the exit code is whatever exec()
    // returns.
    vxhost::DemoServer demo(server, std::cout, verbose);
    return app.exec();
}
