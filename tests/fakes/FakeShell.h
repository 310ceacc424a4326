// FakeShell: records every program the core asked to open and answers with
// a result number chosen by the test. A test may also run something while
// the program is being opened (as a window's message loop would).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Shell.h"

class FakeShell : public Shell {
public:
    struct Call {
        std::string program;
        std::string arguments;
    };

    int open(const std::string& program, const std::string& arguments) override;

    int result = Shell::Started;
    std::vector<Call> calls;
    std::function<void()> whileOpening;
};
