// End to end over TLS: the real window, offscreen, against vxhost --tls on
// loopback, with certificates made by openssl for the test: a private
// authority and a server certificate it signed, one for another name, an
// expired one and two self-signed ones. Every way a certificate can go, a
// plain terminal against a secure host and a secure one against a plain
// host, as the operator meets them.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "AppSession.h"
#include "link/Connection.h"
#include "protocol/CustomProtocol.h"
#include "screen/CustomScreen.h"

#ifndef VXHOST_PROGRAM
// An empty program name marks vxhost as not built, and SetUp skips every test.
#define VXHOST_PROGRAM ""
#endif

namespace {

// The certificates, made once for all the tests in a folder of their own.
class Pki {
public:
    // The authority comes first because the three signed certificates need its key. Every key is
    // an unencrypted P-256 key, and the first openssl command that fails stops the whole run with
    // its output left in error.
    bool make() {
        if (!dir_.isValid()) return fail("no temporary folder");
        const QString ec = QStringLiteral("ec");
        const QStringList curve{"-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
        if (!run(QStringList{"req", "-x509", "-newkey", ec} + curve +
                 QStringList{"-keyout", path("ca.key"), "-out", path("ca.pem"), "-days", "3650", "-subj",
                             "/CN=Korvid Test CA"}))
            return false;
        // Signed by the authority: the right name, another name, expired.
        struct Signed {
            const char* name;
            const char* host;
            const char* days;
        };
        // Each signed certificate gets an extension file naming its host, marking it as not an
        // authority and limiting it to server use. A validity of -1 days makes the expired one out
        // of date from the moment it is issued.
        for (const Signed& s :
             {Signed{"server", "localhost", "365"}, Signed{"wrongname", "wrong.example", "365"},
              Signed{"expired", "localhost", "-1"}}) {
            const QString ext = path(QString(s.name) + ".ext");
            QFile file(ext);
            if (!file.open(QIODevice::WriteOnly)) return fail("cannot write " + ext);
            file.write(QByteArray("subjectAltName=DNS:") + s.host +
                       "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
            file.close();
            if (!run(QStringList{"req", "-newkey", ec} + curve +
                     QStringList{"-keyout", key(s.name), "-out", path(QString(s.name) + ".csr"), "-subj",
                                 QString("/CN=") + s.host}) ||
                !run({"x509", "-req", "-in", path(QString(s.name) + ".csr"), "-CA", path("ca.pem"), "-CAkey",
                      path("ca.key"), "-set_serial", QString::number(++serial_), "-days", s.days, "-extfile",
                      ext, "-out", certificate(s.name)}))
                return false;
        }
        // Both carry the same name, localhost, and differ only in their keys, so self2's
        // fingerprint serves as a pin that self and server never match.
        for (const char* name : {"self", "self2"})
            if (!run(QStringList{"req", "-x509", "-newkey", ec} + curve +
                     QStringList{"-keyout", key(name), "-out", certificate(name), "-days", "365", "-subj",
                                 "/CN=localhost", "-addext", "subjectAltName=DNS:localhost"}))
                return false;
        return true;
    }
    QString path(const QString& name) const { return dir_.filePath(name); }
    QString certificate(const QString& name) const { return path(name + ".pem"); }
    QString key(const QString& name) const { return path(name + ".key"); }
    // The SHA-256 fingerprint as openssl tells it ("AB:CD:..."), to check
    // what the program shows and pins against a second opinion.
    std::string fingerprint(const QString& name) {
        QProcess p;
        p.start(openssl(), {"x509", "-noout", "-fingerprint", "-sha256", "-in", certificate(name)});
        p.waitForFinished(60000);
        const QByteArray out = p.readAllStandardOutput().trimmed();
        return out.mid(out.indexOf('=') + 1).toStdString();
    }
    std::string error;
    static QString openssl() { return QStandardPaths::findExecutable("openssl"); }

private:
    // Keeps the reason and returns false, so a caller can write return fail(...).
    bool fail(const QString& why) {
        error = why.toStdString();
        return false;
    }
    // Merged channels put openssl's error text into the failure message. A timeout after 60 s, a
    // crash or a nonzero exit all count as failure.
    bool run(const QStringList& args) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(openssl(), args);
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return fail("openssl " + args.join(' ') + ": " + QString::fromLocal8Bit(p.readAll()));
        return true;
    }
    QTemporaryDir dir_;
    int serial_ = 1;
};

// The operator at the certificate question: answers with the button of
// that text and keeps what the question said.
class Operator : public QObject {
public:
    // The timer keeps firing inside the modal question's own event loop, so the answer is given
    // while the program waits on it. Only a box with exactly this title is answered; the '&'
    // mnemonic marker is dropped before the button texts are compared. If no button matches, the
    // box stays open and the same question is recorded again on every 10 ms tick.
    explicit Operator(QString button) : button_(std::move(button)) {
        connect(&poll_, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box->windowTitle() != QStringLiteral("Certificate not trusted")) return;
            questions.push_back(box->text().toStdString());
            for (QAbstractButton* b : box->buttons())
                if (QString(b->text()).remove(QLatin1Char('&')) == button_) b->click();
        });
        poll_.start(10);
    }
    std::vector<std::string> questions;

private:
    QString button_;
    QTimer poll_;
};

class TlsEndToEnd : public ::testing::Test {
protected:
    // The certificates are made once for the suite. When openssl or vxhost is missing, pki_ stays
    // null and SetUp skips before its assertion. When making fails, the failure is reported once
    // and pki_ is left null, so each test then fails at SetUp.
    static void SetUpTestSuite() {
        if (Pki::openssl().isEmpty() || std::string(VXHOST_PROGRAM).empty()) return;
        pki_ = new Pki;
        if (!pki_->make()) {
            ADD_FAILURE() << pki_->error;
            delete pki_;
            pki_ = nullptr;
        }
    }
    static void TearDownTestSuite() {
        delete pki_;
        pki_ = nullptr;
    }
    void SetUp() override {
        if (std::string(VXHOST_PROGRAM).empty()) GTEST_SKIP() << "vxhost is not built";
        if (Pki::openssl().isEmpty()) GTEST_SKIP() << "openssl is not installed (scripts/deps installs it)";
        ASSERT_NE(pki_, nullptr);
    }
    // The window is closed first and its events are pumped; only then is a host that is still
    // running killed.
    void TearDown() override {
        if (form) form->Exit1Click();
        AppSession::pump();
        if (host.state() != QProcess::NotRunning) {
            host.kill();
            host.waitForFinished();
        }
    }

    // The demo host, over TLS with the named certificate, or plain.
    void startHost(const QString& certificate = {}) {
        // Port 0 lets the host pick a free port, which it writes to the port file. The old file is
        // removed first so that a second start in the same test does not read the port from
        // before.
        const QString portFile = hostDir.filePath("port");
        QFile::remove(portFile);
        QStringList args{"--port", "0", "--port-file", portFile};
        if (!certificate.isEmpty())
            args << "--tls" << pki_->certificate(certificate) << pki_->key(certificate);
        host.setProcessChannelMode(QProcess::MergedChannels);
        host.start(VXHOST_PROGRAM, args);
        ASSERT_TRUE(host.waitForStarted(30000));
        // Waits until the port can be read or the host has stopped. If it stopped, port stays
        // empty and the assertion below prints what the host wrote.
        ASSERT_TRUE(waitFor([&] {
            QFile file(portFile);
            if (file.open(QIODevice::ReadOnly)) port = file.readAll().trimmed().toStdString();
            return !port.empty() || host.state() != QProcess::Running;
        }));
        ASSERT_FALSE(port.empty()) << host.readAll().toStdString();
    }
    // The window, trusting the test's authority; pins are added to the file.
    // cafile: the authorities file; empty: the test's authority.
    void startKorvid(const std::string& target, const std::string& pins = {}, QString cafile = {}) {
        // The ini has CRLF lines, connects at start and names the authorities file. The tlspins
        // section is written only when pins are given, as host:port=fingerprint.
        if (cafile.isEmpty()) cafile = pki_->path("ca.pem");
        s.writeIni("[default]\r\nautoconnect=1\r\n[tls]\r\ncafile=" + cafile.toStdString() + "\r\n" +
                   (pins.empty() ? std::string() : "[tlspins]\r\n" + pins + "\r\n"));
        s.realSockets = true;
        form = &s.start({QString::fromStdString("-c" + target)});
        form->show();
    }
    // The demo counts as running once the screen's last row shows "check OK".
    bool demoRuns() {
        TCustomScreen& screen = form->protocol()->displayScreen();
        return waitFor(
            [&] { return screen.rowText(screen.getRows() - 1).find("check OK") != std::string::npos; });
    }
    // A failure is a connection that is down while the status shows an error.
    bool failed() {
        return waitFor([&] { return !form->connection().isConnected() && form->statusIsError(); });
    }
    std::string status() const { return form->statusText().toStdString(); }

    static Pki* pki_;
    QTemporaryDir hostDir;
    QProcess host;
    std::string port;
    AppSession s;
    TForm1* form = nullptr;
};

Pki* TlsEndToEnd::pki_ = nullptr;

// The Cancel operator would refuse any question and record it; none is expected for a certificate
// the test's authority signed.
TEST_F(TlsEndToEnd, AVerifiedHostRunsTheDemoInsideTlsWithoutAQuestion) {
    startHost("server");
    Operator op("Cancel");
    startKorvid("tls://localhost:" + port);
    ASSERT_TRUE(demoRuns()) << status() << "\n" << host.readAll().toStdString();
    EXPECT_TRUE(op.questions.empty());
    EXPECT_TRUE(form->connection().isSecure());
    EXPECT_EQ(status(), "Host: localhost - secure (TLS)");
    EXPECT_NE(form->windowTitle().toStdString().find("localhost - secure (TLS)"), std::string::npos)
        << form->windowTitle().toStdString();
}

// Certificates that do not verify: the question names the certificate and
// why; Cancel connects nothing, Connect once connects and pins nothing.
struct Untrusted {
    const char* certificate;
    const char* problem;  // in the question
    const char* issuer;
    friend void PrintTo(const Untrusted& c, std::ostream* os) { *os << c.certificate; }
};

class TlsUntrusted : public TlsEndToEnd, public ::testing::WithParamInterface<Untrusted> {};

// One window serves both answers: the first answer starts it, the second reconnects. Each answer
// gets its own operator, so each expects exactly one question.
TEST_P(TlsUntrusted, TheOperatorIsAskedAndCancelOrConnectOnceIsDone) {
    const Untrusted& c = GetParam();
    startHost(c.certificate);
    for (const char* answer : {"Cancel", "Connect once"}) {
        SCOPED_TRACE(answer);
        Operator op(answer);
        if (!form)
            startKorvid("tls://localhost:" + port);
        else
            form->Connect1Click();
        if (std::string(answer) == "Cancel") {
            ASSERT_TRUE(failed()) << status();
            EXPECT_NE(status().find("was not trusted: "), std::string::npos) << status();
        } else {
            ASSERT_TRUE(demoRuns()) << status();
            EXPECT_TRUE(form->connection().isSecure());
        }
        ASSERT_EQ(op.questions.size(), 1u);
        const std::string& q = op.questions[0];
        EXPECT_NE(q.find("localhost:" + port), std::string::npos) << q;
        EXPECT_NE(q.find("Subject: CN="), std::string::npos) << q;
        EXPECT_NE(q.find(std::string("Issuer: ") + c.issuer), std::string::npos) << q;
        EXPECT_NE(q.find("Valid from 20"), std::string::npos) << q;
        // The fingerprint shown is checked against openssl's own reading of the same certificate.
        EXPECT_NE(q.find("SHA-256 fingerprint: " + pki_->fingerprint(c.certificate)), std::string::npos) << q;
        EXPECT_NE(q.find(c.problem), std::string::npos) << q;
    }
    // After Connect once the ini still has no tlspins section.
    EXPECT_EQ(s.readIni().find("tlspins"), std::string::npos) << "Connect once pins nothing";
}

// Each case is named after its certificate, so the test names read
// Certificates/TlsUntrusted.../wrongname and so on.
INSTANTIATE_TEST_SUITE_P(Certificates, TlsUntrusted,
                         ::testing::Values(Untrusted{"wrongname", "host name", "CN=Korvid Test CA"},
                                           Untrusted{"expired", "expired", "CN=Korvid Test CA"},
                                           Untrusted{"self", "self-signed", "CN=localhost"}),
                         [](const auto& info) { return std::string(info.param.certificate); });

// The authorities file replaces the system's store: one that cannot be read
// trusts nobody, and the question says why.
TEST_F(TlsEndToEnd, AnAuthoritiesFileThatCannotBeReadTrustsNoCertificate) {
    startHost("server");
    Operator op("Cancel");
    startKorvid("tls://localhost:" + port, {}, pki_->path("missing.pem"));
    ASSERT_TRUE(failed()) << status();
    ASSERT_EQ(op.questions.size(), 1u);
    EXPECT_NE(op.questions[0].find("missing.pem holds no certificate that can be read"), std::string::npos)
        << op.questions[0];
}

// "Always trust" writes host:port=fingerprint into the ini. Connect1Click toggles: the first call
// disconnects and the second connects again, and the stored pin lets the second connection through
// without another question.
TEST_F(TlsEndToEnd, AnUnknownCertificateTrustedAlwaysIsPinnedAndNotAskedAgain) {
    startHost("self");
    Operator op("Always trust this certificate for this host");
    startKorvid("tls://localhost:" + port);
    ASSERT_TRUE(demoRuns()) << status();
    EXPECT_NE(s.readIni().find("localhost:" + port + "=" + pki_->fingerprint("self")), std::string::npos)
        << s.readIni();

    form->Connect1Click();  // Disconnect
    ASSERT_FALSE(form->connection().isConnected());
    form->Connect1Click();  // and connect again
    ASSERT_TRUE(demoRuns()) << status();
    EXPECT_TRUE(form->connection().isConnected());
    EXPECT_EQ(op.questions.size(), 1u);
}

TEST_F(TlsEndToEnd, APinnedCertificateThatChangedIsRefusedWithoutAQuestion) {
    // The pin names self2, so both presented certificates mismatch it, even server, which the
    // authority verifies. Each round closes the window, stops the session, kills the host and
    // clears port, so the next round starts a new host and window.
    for (const char* presented : {"self", "server"}) {  // unverified, and even verified
        SCOPED_TRACE(presented);
        startHost(presented);
        Operator op("Always trust this certificate for this host");
        startKorvid("tls://localhost:" + port, "localhost:" + port + "=" + pki_->fingerprint("self2"));
        ASSERT_TRUE(failed()) << status();
        EXPECT_NE(status().find("has changed since it was trusted"), std::string::npos) << status();
        EXPECT_NE(status().find(pki_->fingerprint(presented)), std::string::npos) << status();
        EXPECT_TRUE(op.questions.empty());
        EXPECT_NE(s.readIni().find(pki_->fingerprint("self2")), std::string::npos) << "the pin stays";
        form->Exit1Click();
        form = nullptr;
        s.stop();
        host.kill();
        host.waitForFinished();
        port.clear();
    }
}

// A plain terminal gets nothing back from the TLS host and must report that rather than wait.
TEST_F(TlsEndToEnd, APlainTerminalAtASecureHostIsToldAndDoesNotHang) {
    startHost("server");
    startKorvid("localhost:" + port);
    ASSERT_TRUE(failed()) << status();
    EXPECT_NE(
        status().find("closed by the host localhost before it sent anything (if it is a secure host, mark "
                      "it Secure (TLS)"),
        std::string::npos)
        << status();
}

// The plain host cannot complete the handshake; the connection must end with an error and not stay
// open.
TEST_F(TlsEndToEnd, ASecureTerminalAtAPlainHostIsToldAndDoesNotHang) {
    startHost();
    startKorvid("tls://localhost:" + port);
    ASSERT_TRUE(failed()) << status();
    EXPECT_NE(status().find("no secure (TLS) session could be made with"), std::string::npos) << status();
    EXPECT_FALSE(form->connection().isConnected());
}

}  // namespace
