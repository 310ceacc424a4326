/*
 * Runs the Zizede engine's byte loop over the command buffer. Each byte from 32 to 127 goes to the
 * Zizede screen model at the cursor, and BEL, BS, LF and CR call the matching beep or cursor
 * operation. A 0xFC lead-in and the code byte after it are read and dropped, and any other byte is
 * skipped.
 */
#include "protocol/Zizede.h"

#include "core/CmdBuffer.h"
#include "core/Globals.h"
#include "core/Logger.h"
#include "screen/EScreen.h"

TZizede::TZizede(TGlobals& g) : TCustomProtocol(g), escreen_(std::make_unique<TEScreen>(g)) {}

TZizede::~TZizede() { escreen_.reset(); }

int TZizede::processBuffer() {
    trace(6, "processingBuffer");
    TCmdBuffer& cmd = *cmdBuffer;
    // The whole unread block is logged as data before any byte is consumed.
    if (cmd.remaining() > 0) logger.Data(cmd.curptr(), cmd.remaining());
    uint8_t b;
    while (cmd.getch(b)) {
        if (b >= 32 && b <= 127) {
            escreen_->setchar(b);
            continue;
        }
        switch (b) {
        case 7: soundBeep(); break;
        case 8: escreen_->backSpace(); break;
        case 10: escreen_->lineFeed(); break;
        case 13: escreen_->carriageReturn(); break;
        case 0xFC: {
            // Codes 0x20 to 0x59 have handlers that do nothing; every
            // other code is ignored as well.
            uint8_t code;
            cmd.getch(code);
            break;
        }
        default: break;
        }
    }
    return 0;
}

std::string TZizede::protocolID() const { return "Zizede"; }

TCustomScreen& TZizede::displayScreen() { return *escreen_; }
