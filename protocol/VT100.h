// TVT100: the teletype-style alternative to the VX+ engine. Prints the
// printable bytes on its own 100 x 130 screen and acts on BEL, BS, LF and
// CR; an ESC and the one byte after it are dropped, nothing else of an
// escape sequence is interpreted. Sends nothing to the host.
#pragma once

#include <memory>

#include "protocol/CustomProtocol.h"

class TVT100Screen;

class TVT100 : public TCustomProtocol {
public:
    explicit TVT100(TGlobals& globals);
    ~TVT100() override;

    int processBuffer() override;
    std::string protocolID() const override;
    TCustomScreen& displayScreen() override;

    TVT100Screen& vt100Screen() { return *vtScreen_; }

private:
    std::unique_ptr<TVT100Screen> vtScreen_;
};
