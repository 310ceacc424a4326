// TAux: the carriage-control decoder. The host sends print data as a
// line-printer stream: a line ends with CR and a carriage-control byte
// (advance one, two or three lines, a new page, or skip the line), and runs
// of a character or of blanks come compressed as a count. Each input byte of
// a write passes through here once and is expanded into text with CR, LF and
// FF in the port's spool file. With no spool file open the bytes go nowhere,
// but the states still change.
#include <cerrno>
#include <cstring>

#include "auxports/Aux.h"
#include "core/Globals.h"
#include "core/Logger.h"

namespace {

const char* stateName(uint8_t state) {
    switch (state) {
    case NORMAL_CHAR: return "NORMAL_CHAR";
    case SKIP_LINE: return "SKIP_LINE";
    case NEW_LINE: return "NEW_LINE";
    case NEW_LINE3: return "NEW_LINE3";
    case NEW_LINE2: return "NEW_LINE2";
    case CHAR_COMPRESS: return "CHAR_COMPRESS";
    case CHAR_COMPRESS2: return "CHAR_COMPRESS2";
    case SPACE_COMPRESS: return "SPACE_COMPRESS";
    default: return nullptr;
    }
}

constexpr uint8_t CR = 0x0D, LF = 0x0A, FF = 0x0C;

}  // namespace

bool TAux::output(uint8_t b) {
    TAuxPort& p = *current();
    if (logger_.wants(7)) tracef(7, "    Entering TAux::output with char = %c", b);
    ++p.bytesTransferred;
    decode(b);
    --p.bytesRemaining;
    return p.bytesRemaining > 0;
}

void TAux::spool(TAuxPort& p, uint8_t b) {
    // After a failure nothing more is written: the report would have holes.
    if (!p.spoolFile || p.writeFailed) return;
    if (spoolBytes_ >= maxSpoolBytes()) {
        spoolLimitReached(p);
        return;
    }
    if (std::fputc(b, p.spoolFile) != EOF) {
        ++spoolBytes_;
        return;
    }
    // Reported once a job: the host's data from here on is missing from the
    // report, and the operator must know before it is printed.
    p.writeFailed = true;
    const std::string error = std::strerror(errno);
    trace(2, "TAux::output - writing " + p.spoolFileName + " failed: " + error);
    log("error writing " + p.spoolFileName + ": " + error);
    globals_.showErrorMessage("Unable to spool printer data: " + error);
}

uint8_t TAux::decode(uint8_t b) {
    TAuxPort& p = *current();
    const bool tracing = logger_.wants(7);
    if (tracing) {
        tracef(7, "Entering TAux::decode with char = %2.2x", b);
        if (const char* name = stateName(p.state)) trace(7, std::string("entry state is ") + name);
    }
    switch (p.state) {
    case NORMAL_CHAR:
        if (b == 0x08)
            p.state = CHAR_COMPRESS;
        else if (b == 0x09)
            p.state = SPACE_COMPRESS;
        else if (b == CR)
            p.state = NEW_LINE;
        else
            spool(p, b);  // LF, FF and NUL included
        break;
    case SKIP_LINE:
        if (b == CR) p.state = NEW_LINE;
        break;
    case NEW_LINE:
        // The carriage-control byte itself is never written.
        switch (b) {
        case '1':
        case FF:
            // A job that starts with a new page gets no blank first page.
            if (!firstPageAdvance_) carriageControl(p, PAGE_ADVANCE);
            p.state = NORMAL_CHAR;
            break;
        case '0': carriageControl(p, DOUBLE_SPACE); break;
        case '-': carriageControl(p, TRIPLE_SPACE); break;
        case 'R': carriageControl(p, SEND_CR); break;
        case 'I':
        case 'T': p.state = SKIP_LINE; break;
        case 0x08:
            carriageControl(p, SINGLE_SPACE);
            p.state = NEW_LINE3;
            break;
        case 0x09:
            carriageControl(p, SINGLE_SPACE);
            lineRepeatChar_ = ' ';
            p.state = NEW_LINE2;
            break;
        default: carriageControl(p, SINGLE_SPACE); break;
        }
        firstPageAdvance_ = false;
        break;
    case NEW_LINE3:
        lineRepeatChar_ = b;
        p.state = NEW_LINE2;
        break;
    case NEW_LINE2:
        // A count of n writes n - 1 characters; 0 and 1 write none.
        if (b >= 2) {
            lineRepeatCount_ = static_cast<uint8_t>(b - 1);
            while (lineRepeatCount_ > 0) {
                spool(p, lineRepeatChar_);
                --lineRepeatCount_;
            }
        }
        p.state = NORMAL_CHAR;
        break;
    case CHAR_COMPRESS:
        p.repeatChar = b;
        p.state = CHAR_COMPRESS2;
        break;
    case CHAR_COMPRESS2:
    case SPACE_COMPRESS: {
        // n copies, and one copy for n = 0.
        const uint8_t c = p.state == SPACE_COMPRESS ? ' ' : p.repeatChar;
        p.repeatCount = b;
        do {
            spool(p, c);
            --p.repeatCount;
        } while (p.repeatCount > 0);
        p.state = NORMAL_CHAR;
        break;
    }
    default:
        trace(7, "entry state is UNKNOWN - SHOULD NOT SEE THIS..");
        p.state = NORMAL_CHAR;
        break;
    }
    if (tracing) {
        if (const char* name = stateName(p.state))
            trace(7, std::string("exit state is ") + name);
        else
            trace(7, "***** exit state is UNKNOWN *********");
    }
    return b;
}

void TAux::carriageControl(TAuxPort& p, int code) {
    trace(7, "    Entered TAux::carriageControl");
    // Codes 2 to 7 are one chain entered at different points.
    switch (code) {
    case SEND_CR:
        trace(7, "  state is SEND_CR - outputting CR, LF");
        spool(p, CR);
        spool(p, LF);
        break;
    case PAGE_ADVANCE:
        if (p.spoolFile) p.lastPageAdvance = std::ftell(p.spoolFile);
        trace(7, "  state is PAGE_ADVANCE - outputting CR,LF,FF");
        spool(p, CR);
        spool(p, LF);
        spool(p, FF);
        break;
    case TRIPLE_SPACE:
        trace(7, "  state is TRIPLE_SPACE - outputting CR");
        spool(p, CR);
        [[fallthrough]];
    case TRIPLE_SPACE2:
        trace(7, "  state is TRIPLE_SPACE2 - outputting LF");
        spool(p, LF);
        [[fallthrough]];
    case DOUBLE_SPACE:
        trace(7, "  state is DOUBLE_SPACE - outputting CR");
        spool(p, CR);
        [[fallthrough]];
    case DOUBLE_SPACE2:
        trace(7, "  state is DOUBLE_SPACE2 - outputting LF");
        spool(p, LF);
        [[fallthrough]];
    case SINGLE_SPACE:
        trace(7, "  state is SINGLE_SPACE - outputting CR");
        spool(p, CR);
        [[fallthrough]];
    case SINGLE_SPACE2:
        trace(7, "  state is SINGLE_SPACE2 - outputting LF");
        spool(p, LF);
        break;
    default: return;  // not a line-end code: nothing written, state kept
    }
    p.state = NORMAL_CHAR;
}
