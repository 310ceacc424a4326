// ProgramConsent: asks the operator whether a program the host wants to
// start (exeprog) may start. The main window implements it with a modal
// question; the VX+ engine uses it.
#pragma once

#include <functional>
#include <string>

class ProgramConsent {
public:
    enum class Answer {
        AllowOnce,    // start it this time
        AlwaysAllow,  // start it, and from now on without a question
        Deny,
    };
    // What the question names; bytes in the ANSI code page, as the host
    // sent them.
    struct Question {
        std::string host, program, arguments;
    };

    virtual ~ProgramConsent() = default;

    // Puts the question to the operator. The answer is given to done later,
    // from the event loop, never from inside ask (the engine is then in
    // the middle of a command). False when no question can be asked: done
    // is then never called.
    virtual bool ask(const Question& question, std::function<void(Answer)> done) = 0;
    // The question asked last is no longer wanted (the host's session
    // ended): take it away if it is still open; its done is not called.
    virtual void withdraw() = 0;
};
