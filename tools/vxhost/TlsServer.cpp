/*
 * A listening server whose connections carry telnet inside TLS. load() must succeed before
 * listening, because incomingConnection() copies chain_ and key_ into every new socket's
 * configuration. Each accepted descriptor is wrapped in a QSslSocket, the server handshake is
 * started, and the socket is queued for nextPendingConnection() at once.
 */
#include "TlsServer.h"

#include <QFile>
#include <QSslConfiguration>
#include <QSslSocket>

#include <iostream>

namespace vxhost {

bool TlsServer::load(const std::string& certificateFile, const std::string& keyFile, std::string& error) {
    if (!QSslSocket::supportsSsl()) {
        error = "TLS is not available here (no TLS library)";
        return false;
    }
    chain_ = QSslCertificate::fromPath(QString::fromStdString(certificateFile), QSsl::Pem);
    if (chain_.isEmpty()) {
        error = "no certificate in " + certificateFile;
        return false;
    }
    QFile file(QString::fromStdString(keyFile));
    if (!file.open(QIODevice::ReadOnly)) {
        error = "cannot read the key " + keyFile;
        return false;
    }
    const QByteArray pem = file.readAll();
    // The key's algorithm is not known in advance, so RSA, EC and DSA are tried in that order, and
    // the first parse that yields a non-null key is kept.
    for (QSsl::KeyAlgorithm algorithm : {QSsl::Rsa, QSsl::Ec, QSsl::Dsa}) {
        key_ = QSslKey(pem, algorithm, QSsl::Pem);
        if (!key_.isNull()) return true;
    }
    error = "no private key in " + keyFile;
    return false;
}

void TlsServer::incomingConnection(qintptr descriptor) {
    // The server is the socket's parent, so a socket not yet taken is deleted along with the
    // server.
    auto* socket = new QSslSocket(this);
    // If the descriptor cannot be adopted, the connection is dropped silently.
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificateChain(chain_);
    config.setPrivateKey(key_);
    // Clients are never asked for a certificate.
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    socket->setSslConfiguration(config);
    // TLS errors are only printed to standard output.
    QObject::connect(socket, &QSslSocket::errorOccurred, socket, [socket](QAbstractSocket::SocketError) {
        std::cout << "vxhost: TLS: " << socket->errorString().toStdString() << std::endl;
    });
    socket->startServerEncryption();
    addPendingConnection(socket);
}

}  // namespace vxhost
