// FakeCertificateTrust: pins kept in a map, the operator's answer scripted,
// every question recorded.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/CertificateTrust.h"

class FakeCertificateTrust : public CertificateTrust {
public:
    std::map<std::string, std::string> pins;  // "host:port" -> fingerprint
    Answer answer = Answer::Cancel;
    bool pinSucceeds = true;
    struct Question {
        std::string host, port;
        PeerCertificate certificate;
    };
    std::vector<Question> questions;
    // Runs while the question is open, as the operator's other actions
    // would from a modal dialog's event loop.
    std::function<void()> duringQuestion;

    std::string pinnedFingerprint(const std::string& host, const std::string& port) override {
        const auto found = pins.find(host + ":" + port);
        return found == pins.end() ? std::string() : found->second;
    }
    bool pinFingerprint(const std::string& host, const std::string& port,
                        const std::string& sha256) override {
        if (!pinSucceeds) return false;
        pins[host + ":" + port] = sha256;
        return true;
    }
    Answer askAboutCertificate(const std::string& host, const std::string& port,
                               const PeerCertificate& certificate) override {
        questions.push_back({host, port, certificate});
        if (duringQuestion) duringQuestion();
        return answer;
    }
};
