// TZizede: the engine of the older Zizede terminals and the base of the VX+
// engine. It adds the Zizede screen model; all Zizede and VX+ screen work
// goes to that model, not to the base's screen. Its own loop shows text and
// consumes lead-in and code byte of each command, acting on none.
#pragma once

#include <memory>

#include "protocol/CustomProtocol.h"

class TEScreen;

class TZizede : public TCustomProtocol {
public:
    explicit TZizede(TGlobals& globals);
    ~TZizede() override;

    int processBuffer() override;
    void paint(const TPaintMessage& message) override;
    std::string protocolID() const override;
    void setOwnerWindow(WindowSurface* window) override;
    TCustomScreen& displayScreen() override;

    TEScreen& escreen() { return *escreen_; }

protected:
    std::unique_ptr<TEScreen> escreen_;
};
