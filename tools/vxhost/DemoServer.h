// DemoServer: runs a DemoSession for every terminal that connects to the
// listening server, on the Qt event loop: telnet on the socket, the terminal
// type asked for first (the demo starts without it after a few seconds), a
// one-second tick for the status line clock, and the line dropped when the
// operator asks for it.
#pragma once

#include <QObject>

#include <ostream>

class QTcpServer;

namespace vxhost {

class DemoServer : public QObject {
public:
    DemoServer(QTcpServer& server, std::ostream& log, bool verbose, QObject* parent = nullptr);

private:
    void accept();
    QTcpServer& server_;
    std::ostream& log_;
    bool verbose_;
};

}  // namespace vxhost
