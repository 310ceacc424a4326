// FakeProgramConsent: keeps the questions put to the operator and answers
// the open one when the test says, as the operator would from the event
// loop; refuses to ask when canAsk is false.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "platform/ProgramConsent.h"

class FakeProgramConsent : public ProgramConsent {
public:
    bool canAsk = true;
    std::vector<Question> questions;
    int withdrawals = 0;

    bool ask(const Question& question, std::function<void(Answer)> done) override {
        if (!canAsk) return false;
        questions.push_back(question);
        pending_ = std::move(done);
        return true;
    }
    void withdraw() override {
        ++withdrawals;
        pending_ = nullptr;
    }
    bool questionOpen() const { return static_cast<bool>(pending_); }
    // The operator's answer to the open question; false when none is open.
    bool answer(Answer a) {
        if (!pending_) return false;
        std::function<void(Answer)> done = std::move(pending_);
        pending_ = nullptr;
        done(a);
        return true;
    }

private:
    std::function<void(Answer)> pending_;
};
