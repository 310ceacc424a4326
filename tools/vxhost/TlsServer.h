// TlsServer: a listening socket whose connections speak TLS (the host's
// side of telnet over TLS). Each connection is handed out at once, as a
// QTcpSocket whose bytes are those inside the TLS stream; the handshake
// runs meanwhile, and a terminal that does not speak TLS sees its
// connection closed when the handshake fails.
#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QTcpServer>

#include <string>

namespace vxhost {

class TlsServer : public QTcpServer {
public:
    // Reads the certificate (PEM, the server's first, then any chain) and
    // its private key (PEM); false with the reason in error.
    bool load(const std::string& certificateFile, const std::string& keyFile, std::string& error);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    QList<QSslCertificate> chain_;
    QSslKey key_;
};

}  // namespace vxhost
