// TForm1 as the connection's CertificateTrust: the certificates the
// operator pinned (Korvid.ini, [tlspins], one "host:port" key each) and the
// question about a secure host's certificate that does not verify.
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <cctype>

#include "app/Form1.h"
#include "core/Globals.h"
#include "core/IniKeys.h"

namespace {

// Text identifiers of the question.
constexpr int kQuestionCaption = 13070;
constexpr int kQuestionText = 13071;  // + host + port
constexpr int kSubject = 13072;
constexpr int kIssuer = 13073;
constexpr int kValidity = 13074;  // + from + kValidUntil + until
constexpr int kValidUntil = 13075;
constexpr int kFingerprint = 13076;
constexpr int kProblem = 13077;
constexpr int kConnectOnce = 13078;
constexpr int kAlwaysTrust = 13079;
constexpr int kCancel = 13027;

// The pin's key: host names match without regard to case.
std::string pinKey(const std::string& host, const std::string& port) {
    std::string key = host + ":" + port;
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return key;
}

}  // namespace

std::string TForm1::pinnedFingerprint(const std::string& host, const std::string& port) {
    const std::string name = pinKey(host, port);
    return IniFile(globals_->iniPath).read(IniKey<std::string>{inikey::kTlsPins, name, ""});
}

bool TForm1::pinFingerprint(const std::string& host, const std::string& port, const std::string& sha256) {
    const std::string name = pinKey(host, port);
    return IniFile(globals_->iniPath).write(IniKey<std::string>{inikey::kTlsPins, name, ""}, sha256);
}

CertificateTrust::Answer TForm1::askAboutCertificate(const std::string& host, const std::string& port,
                                                     const PeerCertificate& certificate) {
    const std::string text = loadStr(kQuestionText) + host + ":" + port + "\n\n" + loadStr(kSubject) +
                             certificate.subject + "\n" + loadStr(kIssuer) + certificate.issuer + "\n" +
                             loadStr(kValidity) + certificate.validFrom + loadStr(kValidUntil) +
                             certificate.validUntil + "\n" + loadStr(kFingerprint) + certificate.sha256 +
                             "\n\n" + loadStr(kProblem) + certificate.problem;
    QMessageBox question(QMessageBox::Warning, qs(loadStr(kQuestionCaption)), qs(text), QMessageBox::NoButton,
                         isVisible() ? this : nullptr);
    question.setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPushButton* once = question.addButton(qs(loadStr(kConnectOnce)), QMessageBox::AcceptRole);
    QPushButton* always = question.addButton(qs(loadStr(kAlwaysTrust)), QMessageBox::AcceptRole);
    QPushButton* cancel = question.addButton(qs(loadStr(kCancel)), QMessageBox::RejectRole);
    // Enter must not trust a certificate by accident.
    question.setDefaultButton(cancel);
    question.setEscapeButton(cancel);
    question.exec();
    if (question.clickedButton() == once) return Answer::ConnectOnce;
    if (question.clickedButton() == always) return Answer::AlwaysTrust;
    return Answer::Cancel;
}
