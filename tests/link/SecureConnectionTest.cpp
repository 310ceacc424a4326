// The host connection to a secure (TLS) host, against a fake socket and a
// fake trust: what a certificate meets (pins, verification, the operator's
// answer), that an automatic reconnect never asks, the secure status, and
// the errors in words.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "fakes/FakeAsyncSocket.h"
#include "fakes/FakeCertificateTrust.h"
#include "fakes/FakeDataArrival.h"
#include "fakes/FakeStatusDisplay.h"
#include "fakes/FakeTexts.h"
#include "fakes/FakeTimer.h"
#include "fakes/FakeWindowMessages.h"
#include "link/Connection.h"

namespace {

using Answer = CertificateTrust::Answer;

// The two fingerprints only need to differ; a pin that holds the other one is what the pin-changed
// cases refuse.
const std::string kFingerprint = "AA:BB:CC";
const std::string kOtherFingerprint = "DD:EE:FF";

// Builds a peer certificate whose fingerprint and verification problem vary per case. An empty
// problem stands for a certificate that verified. Any other text is the reason it did not, and it
// is what the operator's question and the refusal words carry.
PeerCertificate certificate(const std::string& sha256, const std::string& problem) {
    PeerCertificate c;
    c.subject = "CN=tarragon";
    c.issuer = "CN=Private CA";
    c.validFrom = "2026-01-01 00:00:00 UTC";
    c.validUntil = "2027-01-01 00:00:00 UTC";
    c.sha256 = sha256;
    c.problem = problem;
    return c;
}

class SecureConnectionTest : public ::testing::Test {
protected:
    SecureConnectionTest() {
        // conn is built before this body runs, and by then it has already taken its socket and
        // timer from the factories. Later connects in these tests keep using the socket at index
        // 0.
        socket = sockets.created.at(0);
        timer = timers.created.at(0);
        // Every test starts from a secure host with this authorities file; tests that need a plain
        // host turn secure off themselves.
        conn.secure = true;
        conn.caFile = "/etc/korvid/ca.pem";
    }

    // Lookup and TCP connect: the certificate is due next.
    void start() {
        // start leaves the connection waiting for the peer certificate: the lookup succeeded, and
        // no connect result has come yet.
        conn.connect("tarragon", "992");
        socket->fireLookupDone(0);
    }
    // The handshake ends as the socket would after the decision.
    void finishHandshake() {
        ASSERT_FALSE(socket->certificateDecisions.empty());
        // The last decision settles the outcome: an accepted certificate completes the connect
        // with 0, and a refused one fails it with CertificateRefused, so isConnected follows the
        // decision.
        socket->fireConnected(socket->certificateDecisions.back() ? 0 : TlsError::CertificateRefused);
    }

    // Missing texts show their id, so every expected message below is written as bracketed ids and
    // codes rather than words.
    FakeTexts texts{FakeTexts::Missing::ShowsId};
    FakeStatusDisplay status;
    FakeWindowMessages messages;
    FakeDataArrival arrival;
    FakeCertificateTrust trust;
    FakeAsyncSocketFactory sockets;
    FakeTimerFactory timers;
    // Members are built in declaration order, so the fakes exist before conn takes them; the trust
    // goes in by pointer and the second argument is left null.
    TConnection conn{TConnectionPorts{texts, status, messages, arrival, &trust}, nullptr, sockets, timers};
    FakeAsyncSocket* socket = nullptr;
    FakeTimer* timer = nullptr;
};

TEST_F(SecureConnectionTest, ConnectsOverTlsWithTheAuthoritiesAndSaysSo) {
    start();
    ASSERT_EQ(socket->secureConnects.size(), 1u);
    EXPECT_EQ(socket->secureConnects[0].caFile, "/etc/korvid/ca.pem");
    EXPECT_EQ(socket->connects.at(0), (std::pair<std::string, std::string>{"tarragon", "992"}));
    // The status names the host and port before any certificate arrives.
    EXPECT_EQ(status.lastStatus(), "  Connecting to tarragon on port 992[10150]");

    // The same connection is reused for a plain host; the secure connect count staying at one
    // shows the second attempt took the plain path.
    conn.secure = false;
    conn.connect("tarragon", "23");
    socket->fireLookupDone(0);
    EXPECT_EQ(socket->secureConnects.size(), 1u) << "a plain host is connected plainly";
    EXPECT_EQ(socket->connects.size(), 2u);
}

// One row of the decision table: accepted is what the connection must tell the socket, questions
// is how many times the operator is asked, and pinAfter is the pin left for this host and port
// afterwards.
struct CertificateCase {
    const char* name;
    std::string pin;  // pinned before the connect
    std::string problem;
    Answer answer;
    std::string sha256;
    bool accepted;
    size_t questions;
    std::string pinAfter;
    std::string errorWords;  // in the refusal, when refused
    friend void PrintTo(const CertificateCase& c, std::ostream* os) { *os << c.name; }
};

class CertificateDecision : public SecureConnectionTest,
                            public ::testing::WithParamInterface<CertificateCase> {};

TEST_P(CertificateDecision, FollowsThePinThenTheVerificationThenTheOperator) {
    const CertificateCase& c = GetParam();
    // Pins are keyed "host:port", the same entry pinnedFingerprint reads back from the host and
    // port given separately.
    if (!c.pin.empty()) trust.pins["tarragon:992"] = c.pin;
    // The answer is used only if the operator is asked; rows that expect no question set one that
    // would change the outcome, such as AlwaysTrust on a changed pin, to show it was never
    // consulted.
    trust.answer = c.answer;
    start();
    socket->fireCertificate(certificate(c.sha256, c.problem));
    // Exactly one decision is expected, so the certificate is judged once and not again when the
    // handshake ends.
    ASSERT_EQ(socket->certificateDecisions, std::vector<bool>{c.accepted});
    EXPECT_EQ(trust.questions.size(), c.questions);
    if (c.questions) {
        EXPECT_EQ(trust.questions[0].host, "tarragon");
        EXPECT_EQ(trust.questions[0].certificate.problem, c.problem);
    }
    EXPECT_EQ(trust.pinnedFingerprint("tarragon", "992"), c.pinAfter);
    finishHandshake();
    EXPECT_EQ(conn.isConnected(), c.accepted);
    if (!c.accepted) {
        // Every refusal starts with the same id and code, followed by the row's own words.
        EXPECT_EQ(status.lastError(), "[10004]12045: " + c.errorWords);
        EXPECT_EQ(status.lastConnectCaption(), "[10002]");
    }
}

// Read together, the rows give the order of checks. A matching pin accepts even an expired
// certificate, and a different pin refuses even a verified one without asking. Only an unpinned
// certificate with a problem reaches the operator, where AlwaysTrust stores the fingerprint as the
// new pin and ConnectOnce stores nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, CertificateDecision,
    ::testing::Values(
        CertificateCase{"VerifiedWithoutPin", "", "", Answer::Cancel, kFingerprint, true, 0, "", ""},
        CertificateCase{"VerifiedAndPinned", kFingerprint, "", Answer::Cancel, kFingerprint, true, 0,
                        kFingerprint, ""},
        CertificateCase{"VerifiedButThePinChanged", kOtherFingerprint, "", Answer::AlwaysTrust, kFingerprint,
                        false, 0, kOtherFingerprint,
                        "[10143]tarragon[10144]" + kFingerprint + "[10145]" + kOtherFingerprint},
        CertificateCase{"UnverifiedButPinned", kFingerprint, "expired", Answer::Cancel, kFingerprint, true, 0,
                        kFingerprint, ""},
        CertificateCase{"UnverifiedAndThePinChanged", kOtherFingerprint, "self-signed", Answer::ConnectOnce,
                        kFingerprint, false, 0, kOtherFingerprint,
                        "[10143]tarragon[10144]" + kFingerprint + "[10145]" + kOtherFingerprint},
        CertificateCase{"UnverifiedConnectOnce", "", "self-signed", Answer::ConnectOnce, kFingerprint, true,
                        1, "", ""},
        CertificateCase{"UnverifiedAlwaysTrust", "", "self-signed", Answer::AlwaysTrust, kFingerprint, true,
                        1, kFingerprint, ""},
        CertificateCase{"UnverifiedCancelled", "", "wrong name", Answer::Cancel, kFingerprint, false, 1, "",
                        "[10143]tarragon[10146]wrong name"}),
    [](const ::testing::TestParamInfo<CertificateCase>& info) { return std::string(info.param.name); });

TEST_F(SecureConnectionTest, TheSessionShowsItIsSecureAndAPlainOneDoesNot) {
    start();
    socket->fireCertificate(certificate(kFingerprint, ""));
    finishHandshake();
    EXPECT_TRUE(conn.isSecure());
    // A secure session adds one more id after the host, in both the status and the caption; the
    // plain session below must lack it.
    EXPECT_EQ(status.lastStatus(), "[10007]tarragon[10148]");
    EXPECT_EQ(status.lastCaption(), "Korvid VX+ [10010]tarragon[10148]");

    conn.secure = false;
    conn.connect("tarragon", "23");
    socket->fireLookupDone(0);
    socket->fireConnected(0);
    EXPECT_FALSE(conn.isSecure());
    EXPECT_EQ(status.lastStatus(), "[10007]tarragon");
    EXPECT_EQ(status.lastCaption(), "Korvid VX+ [10010]tarragon");
}

// The line drops, the reconnect meets a certificate that does not verify:
// the one the operator let through is taken again, any other is refused
// without a question and reconnecting stops (no question per attempt).
TEST_F(SecureConnectionTest, AnAutomaticReconnectNeverAsks) {
    // Both passes run on one connection, so the question count and decisions are cleared first,
    // and each pass ends by closing and stopping the reconnect to leave nothing running for the
    // next.
    for (const bool sameCertificate : {true, false}) {
        SCOPED_TRACE(sameCertificate ? "same certificate" : "another certificate");
        trust.questions.clear();
        socket->certificateDecisions.clear();
        trust.answer = Answer::ConnectOnce;
        conn.reconnect = true;
        start();
        socket->fireCertificate(certificate(kFingerprint, "self-signed"));
        finishHandshake();
        // ConnectOnce let the self-signed certificate through with one question and stored no pin.
        ASSERT_EQ(trust.questions.size(), 1u);

        socket->fireClosed(WsaError::ConnectionReset);
        // The timer's start count is taken before the reconnect so that any later restart would
        // show.
        const int starts = timer->startCount;
        ASSERT_TRUE(timer->fire());
        ASSERT_TRUE(conn.reconnectDue());
        conn.connect("tarragon", "992");  // what the window does on the reconnect message
        socket->fireLookupDone(0);
        socket->fireCertificate(
            certificate(sameCertificate ? kFingerprint : kOtherFingerprint, "self-signed"));
        EXPECT_EQ(trust.questions.size(), 1u) << "asked during a reconnect";
        // On the reconnect only the same fingerprint is taken again; the other certificate is
        // refused even though the answer still says ConnectOnce.
        ASSERT_EQ(socket->certificateDecisions, (std::vector<bool>{true, sameCertificate}));
        finishHandshake();
        EXPECT_EQ(conn.isConnected(), sameCertificate);
        if (!sameCertificate) {
            EXPECT_FALSE(conn.isReconnecting());
            EXPECT_EQ(timer->startCount, starts) << "no further attempt";
            // The refusal words put a different id before the problem than the cancelled question
            // in the table does, which marks a refusal made during a reconnect.
            EXPECT_EQ(status.lastError(), "[10004]12045: [10143]tarragon[10147]self-signed");
        }
        conn.close();
        conn.stopReconnecting();
    }
}

TEST_F(SecureConnectionTest, AnAttemptReplacedDuringTheQuestionIsLeftAlone) {
    trust.answer = Answer::AlwaysTrust;
    // The hook runs while the question is open, as if the operator disconnected before answering.
    trust.duringQuestion = [this] { conn.close(); };  // the operator's Disconnect
    start();
    socket->fireCertificate(certificate(kFingerprint, "expired"));
    // The replaced attempt gets no decision, and its AlwaysTrust answer stores no pin.
    EXPECT_TRUE(socket->certificateDecisions.empty());
    EXPECT_TRUE(trust.pins.empty());
}

TEST_F(SecureConnectionTest, FailuresReadAsWords) {
    // The error names the looked-up address, not the host name that was given.
    socket->lookupResult = "10.0.0.5";
    start();
    // A handshake failure arrives as the connect result and is reported with its own code.
    socket->fireConnected(TlsError::HandshakeFailed);
    EXPECT_EQ(status.lastError(), "[10004]12157: [10140]10.0.0.5[10101]992[10141]");

    // Without TLS on the socket a secure host is not tried at all; the error is reported and the
    // connection stays down.
    socket->tlsAvailable = false;
    const size_t connects = socket->connects.size();
    start();
    EXPECT_EQ(socket->connects.size(), connects) << "no plain connect instead";
    EXPECT_EQ(status.lastError(), "[10004]12199: [10142]");
    EXPECT_FALSE(conn.isConnected());
}

// A secure host drops a plain terminal without a byte; a plain host that
// closes after it spoke, or the operator's close, gets no such hint.
TEST_F(SecureConnectionTest, AHostClosingAPlainSessionBeforeAnyDataGetsTheSecureHint) {
    conn.secure = false;
    // The port here is the secure one but secure is off, so the plain path is taken; in the first
    // pass the host closes at once, in the second it sends two bytes first.
    for (const bool hostSpoke : {false, true}) {
        conn.connect("tarragon", "992");
        socket->fireLookupDone(0);
        socket->fireConnected(0);
        if (hostSpoke) socket->deliver({'h', 'i'});
        socket->fireClosed(0);
        // The hint id must appear only when nothing arrived before the close.
        EXPECT_EQ(status.lastError().find("[10151]") != std::string::npos, !hostSpoke) << status.lastError();
    }
    conn.connect("tarragon", "992");
    socket->fireLookupDone(0);
    socket->fireConnected(0);
    // An operator close right after connecting is also before any data, yet it must not give the
    // hint.
    conn.close();
    EXPECT_EQ(status.lastError().find("[10151]"), std::string::npos) << status.lastError();
}

}  // namespace
