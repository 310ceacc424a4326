// A host link that takes every reply and break and drops them: the
// benchmarks measure the engines, not a connection.
#pragma once

#include <string>

#include "core/HostLink.h"

class NullLink : public HostLink {
public:
    bool isConnected() const override { return true; }
    int sendData(const uint8_t*, int count) override { return count; }
    int sendBreak(bool) override { return 2; }
    std::string lastErrorText() const override { return ""; }
};
