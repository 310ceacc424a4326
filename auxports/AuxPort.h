// TAuxPort: one aux port's record: its printing options from Korvid.ini,
// its spool file while the host writes to it, the counts of the current
// operation and the carriage-control decoder's state. The decoder's state
// lives as long as the record, so a line end or a compressed run may be
// split across two host write commands.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/IniKeys.h"
#include "platform/PrintService.h"

// Decode states kept in TAuxPort::state. The values 1 to 8 are never kept
// there: they are the codes of the line-end sequences of carriageControl.
enum TAuxDecodeState : uint8_t {
    NORMAL_CHAR = 0,      // inside a line: bytes are text
    SEND_CR = 1,          // line end: CR LF
    SINGLE_SPACE = 2,     // CR LF
    SINGLE_SPACE2 = 3,    // LF
    DOUBLE_SPACE = 4,     // CR LF CR LF
    DOUBLE_SPACE2 = 5,    // LF CR LF
    TRIPLE_SPACE = 6,     // CR LF CR LF CR LF
    TRIPLE_SPACE2 = 7,    // LF CR LF CR LF
    PAGE_ADVANCE = 8,     // CR LF FF
    SKIP_LINE = 9,        // dropping bytes up to the next CR
    NEW_LINE = 10,        // after CR: the next byte is the carriage control
    NEW_LINE3 = 11,       // the next byte is the line-start repeat character
    NEW_LINE2 = 12,       // the next byte is the line-start repeat count
    CHAR_COMPRESS = 13,   // the next byte is the character to repeat
    CHAR_COMPRESS2 = 14,  // the next byte is its count
    SPACE_COMPRESS = 15,  // the next byte is the number of blanks
};

struct TAuxPort {
    PrinterFont font;
    std::FILE* spoolFile = nullptr;
    int32_t bytesTransferred = 0;
    int32_t bytesRemaining = 0;
    uint8_t readFlag = 0;  // 1: the current operation is a serial read
    // The job's data is not all in its spool file: a write failed, the
    // print folder's bounds stopped it, or it could not be opened. Its
    // writes reply as failed until the port is opened again, closed or reset.
    bool writeFailed = false;

    // Decoder.
    uint8_t state = NEW_LINE;
    uint8_t repeatChar = ' ';
    int32_t repeatCount = 0;
    // Offset of the last PAGE_ADVANCE sequence in the spool file; -1 when
    // the job has written none.
    int64_t lastPageAdvance = -1;

    // Bytes the host sent with the open command; kept, never interpreted.
    std::vector<uint8_t> hostConfig;
    std::string spoolFileName;

    // Serial device, from the section named after the port.
    std::string serialPortName = "COM1";
    std::string baudRate = "9600";
    std::string handshaking = "TPause";

    std::string printToFilePath{inikey::auxPrinttofilepath.def};
    std::string deviceName;
    bool printToFile = false;
    bool usePresetSetup = false;
    bool rawPrint = false;
    int32_t selectedPrinter = -1;
    int32_t orientation = 0;
    int32_t height = 0;
    int32_t width = 0;
    int32_t copies = 1;
    int32_t linesPerPage = 0;  // 0: no limit
};
