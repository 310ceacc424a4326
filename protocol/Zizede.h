// TZizede: the engine of the older Zizede terminals and the base of the VX+
// engine. It adds the Zizede screen model; all Zizede and VX+ screen work
// goes to that model. Its own loop shows text and consumes lead-in and code
// byte of each command, acting on none.
#pragma once

#include <memory>

#include "protocol/CustomProtocol.h"

class TEScreen;

class TZizede : public TCustomProtocol {
public:
    explicit TZizede(TGlobals& globals);
    ~TZizede() override;

    int processBuffer() override;
    std::string protocolID() const override;
    TCustomScreen& displayScreen() override;

    TEScreen& escreen() { return *escreen_; }
    TEScreen* vxScreen() override { return escreen_.get(); }

protected:
    std::unique_ptr<TEScreen> escreen_;
};
