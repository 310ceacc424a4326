// SoakServer: vxhost's soak mode on the Qt event loop. Every terminal that
// connects gets a SoakSession ticked every 20 ms; the line is dropped when
// the session asks (the terminal reconnects). Counts are shared by all
// sessions and written as one line every 30 s and at the end.
#pragma once

#include <QObject>

#include <ostream>

#include "SoakSession.h"

class QTcpServer;

namespace vxhost {

class SoakServer : public QObject {
public:
    SoakServer(QTcpServer& server, std::ostream& log, uint32_t seed, QObject* parent = nullptr);
    const SoakStats& stats() const { return stats_; }
    long connections() const { return connections_; }
    // "soak: connections 3, screens ..., checks passed 40 failed 0, ..."
    std::string summary() const;

private:
    void accept();
    QTcpServer& server_;
    std::ostream& log_;
    uint32_t seed_;
    SoakStats stats_;
    long connections_ = 0;
};

}  // namespace vxhost
