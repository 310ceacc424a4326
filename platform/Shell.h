// Shell: starts a local program for the host (the exeprog command). The
// program is started directly with its argument text, never through a
// command interpreter, so nothing in the host's string is run as a shell
// command. Results use the numbering operators know from the Windows shell.
#pragma once

#include <string>

class Shell {
public:
    // Result numbers of open(): above 32 the program was started.
    enum Result : int {
        OutOfMemory = 0,  // out of memory or resources
        Failed = 1,       // any other reason
        FileNotFound = 2,
        PathNotFound = 3,
        AccessDenied = 5,
        NotEnoughMemory = 8,
        BadFormat = 11,  // the file is not a valid program
        ShareViolation = 26,
        IncompleteAssociation = 27,
        DdeTimeout = 28,
        DdeFail = 29,
        DdeBusy = 30,
        NoAssociation = 31,
        DllNotFound = 32,
        Started = 42,  // any value above 32 means success
    };

    virtual ~Shell() = default;

    // Opens the program with the given argument text (may be empty) in the
    // default directory, shown normally. Returns a Result number.
    virtual int open(const std::string& program, const std::string& arguments) = 0;
};
