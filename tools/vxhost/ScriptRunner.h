// ScriptRunner: plays a Script against the terminals that connect to a
// listening server, one line at a time, with blocking socket calls (no event
// loop needed). The telnet side answers the terminal's option requests all
// along; the data stream (telnet removed) and the raw wire stream each have
// their own read position for expect, expectraw and find.
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "Script.h"
#include "TelnetServer.h"

class QTcpServer;
class QTcpSocket;

namespace vxhost {

struct ScriptResult {
    bool ok = false;
    std::string message;  // "script:line: what failed" when not ok
};

class ScriptRunner {
public:
    // The server must be listening. Progress goes to log when verbose.
    ScriptRunner(QTcpServer& server, const Script& script, std::ostream& log, bool verbose);
    ~ScriptRunner();

    ScriptResult run();

private:
    struct Failure {
        std::string what;
    };
    void step(const ScriptStep& s);
    void accept(double seconds);
    void ensureLine(double seconds);
    void dropLine();
    bool pump(int milliseconds);  // false when the line is closed
    void write(const Bytes& bytes);
    void expect(const ScriptStep& s, const Bytes& stream, size_t& position, const char* what);
    void find(const ScriptStep& s, const Bytes& stream, size_t& position, const char* what);
    void termType(const ScriptStep& s);
    void waitFor(double seconds);
    void expectClose(double seconds);
    bool connected() const;
    void note(const std::string& text);

    QTcpServer& server_;
    const Script& script_;
    std::ostream& log_;
    bool verbose_;
    std::unique_ptr<QTcpSocket> socket_;
    bool everConnected_ = false;
    TelnetServer telnet_;
    Bytes raw_, data_;
    size_t rawPos_ = 0, dataPos_ = 0;
};

}  // namespace vxhost
