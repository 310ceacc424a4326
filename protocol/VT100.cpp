/*
 * Interprets the host stream as a minimal terminal. Bytes 0x20 to 0x7F are drawn; bell, backspace,
 * line feed and carriage return act; ESC is dropped together with the byte after it; every other
 * control byte is ignored. The owned screen model is offered through displayScreen.
 */
#include "protocol/VT100.h"

#include "core/CmdBuffer.h"
#include "core/Globals.h"
#include "screen/VT100Screen.h"

TVT100::TVT100(TGlobals& g) : TCustomProtocol(g), vtScreen_(std::make_unique<TVT100Screen>(&g.logger())) {}

TVT100::~TVT100() { vtScreen_.reset(); }

int TVT100::processBuffer() {
    TCmdBuffer& cmd = *cmdBuffer;
    uint8_t b;
    while (true) {
        cmd.mark();
        if (!cmd.getch(b)) break;
        if (b >= 0x20 && b <= 0x7F) {
            vtScreen_->putChar(b);
            continue;
        }
        switch (b) {
        case 0x07: soundBeep(); break;
        case 0x08: vtScreen_->backSpace(); break;
        case 0x0A: vtScreen_->lineFeed(); break;
        case 0x0D: vtScreen_->carriageReturn(); break;
        case 0x1B: {
            uint8_t dropped;
            cmd.getch(dropped);  // the byte after ESC, when there is one
            break;
        }
        default: break;
        }
    }
    return 0;
}

std::string TVT100::protocolID() const { return "VT100"; }

TCustomScreen& TVT100::displayScreen() { return *vtScreen_; }
