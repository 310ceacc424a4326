// FakeProtocolConfigDialog: counts the runs of the protocol configuration
// dialog.
#pragma once

#include "platform/ProtocolConfigDialog.h"

class FakeProtocolConfigDialog : public ProtocolConfigDialog {
public:
    int configRuns = 0;

    void runProtocolConfig() override { ++configRuns; }
};
