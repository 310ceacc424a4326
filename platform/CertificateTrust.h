// CertificateTrust: what the host connection asks about a secure host's
// certificate that the connection cannot settle on its own: the
// certificate the operator pinned for a host, pinning one, and the
// operator's answer to a certificate that does not verify. The main window
// implements it (the pins live in Korvid.ini, the question is a dialog);
// the tests with a recording fake. Standard C++ only.
#pragma once

#include <string>

#include "platform/AsyncSocket.h"

class CertificateTrust {
public:
    enum class Answer {
        ConnectOnce,  // go on this time only
        AlwaysTrust,  // go on, and trust this certificate for this host from now on
        Cancel,       // do not connect
    };

    virtual ~CertificateTrust() = default;

    // The SHA-256 fingerprint pinned for host and port (as PeerCertificate
    // spells it), empty when none is.
    virtual std::string pinnedFingerprint(const std::string& host, const std::string& port) = 0;
    // Pins the fingerprint for host and port; false when it could not be
    // stored (the session goes on, the next connect asks again).
    virtual bool pinFingerprint(const std::string& host, const std::string& port,
                                const std::string& sha256) = 0;
    // Asks the operator about a certificate that does not verify; may wait
    // for the answer in a modal dialog.
    virtual Answer askAboutCertificate(const std::string& host, const std::string& port,
                                       const PeerCertificate& certificate) = 0;
};
