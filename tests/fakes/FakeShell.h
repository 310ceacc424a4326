// FakeShell: records every program the core asked to open and answers with
// a result number chosen by the test.
#pragma once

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
};
