// ProtocolConfigDialog: the protocol configuration dialog, which the host
// can open. The main window (TForm1) implements it; the VX+ engine uses it.
#pragma once

class ProtocolConfigDialog {
public:
    virtual ~ProtocolConfigDialog() = default;

    // Runs the dialog modally.
    virtual void runProtocolConfig() = 0;
};
