// TAux: the aux port engine. The host treats the terminal as having up to
// 16 numbered aux ports (printers, a print file, serial devices) named in
// Korvid.ini. It opens a port, writes print data to it and closes it; the
// data passes the carriage-control decoder into a spool file in the print
// folder, which closing previews, prints through the printer driver, sends
// raw to the spooler or moves to a file the operator chose. The host may
// also read bytes from a serial device, or let a serial device (a scanner)
// type into the terminal. "Auxport.log" records every port operation.
//
// Knows the printers only as PrintService, the serial device only as
// SerialPort, and the keyboard only as the typeKey callback; all three may
// be absent (nothing is printed, no device opens, nothing is typed).
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "auxports/AuxPort.h"
#include "core/Logger.h"
#include "platform/PrintService.h"

class IniChanges;
class IniFile;
class SerialPort;
class TGlobals;
class Texts;

// Where the aux engine keeps its files.
struct TAuxFiles {
    // Holds Korvid.ini and the print folder; empty: korvidBaseFolder().
    std::string baseFolder;
    // The aux log, replaced at each start.
    std::string logPath = "Auxport.log";
};

class TAux {
public:
    static constexpr int PortCount = 16;
    static constexpr int ReadBufferSize = 8192;
    static constexpr size_t HostConfigLimit = 254;
    static constexpr const char* OutDefaultName = "OUT DEFAULT";

    // Answers of OpInProgress for one host byte.
    enum OpResult : int {
        NOT_AUX = 0,      // no aux operation: the byte is host data
        AUX_WRITING = 1,  // the byte belongs to the port being written
        AUX_READING = 2,  // a serial read is pending: the byte is host data
        AUX_DONE = 3,     // the byte ended the write: send getAuxReturn
    };

    // texts: the window's texts; null: every text reads "not found".
    TAux(TGlobals& globals, TAuxFiles files = {}, Texts* texts = nullptr);
    ~TAux();
    TAux(const TAux&) = delete;
    TAux& operator=(const TAux&) = delete;

    // The printers and the serial device; either may be null.
    void setPrintService(PrintService* printService) { print_ = printService; }
    void setSerialPort(SerialPort* serialPort);
    // Keyin mode: each byte from the serial device, as if typed.
    std::function<void(uint8_t)> typeKey;

    // ---- what the host's commands ask --------------------------------------
    // configauxport: opens a port for output, or (option bytes and length
    // all 0xFF) closes and prints it. Returns 0xF0 done or 0xF1 refused.
    uint8_t config(int port, uint8_t option1, uint8_t option2, uint8_t flag, int length, const uint8_t* data);
    // Appends each configured name and a NUL to out (reloading the table
    // first); returns the bytes appended plus one.
    int getAuxNames(std::vector<uint8_t>& out);
    // writeauxport: the next length host bytes are the port's data.
    void writeAux(int port, int length);
    // readauxport: the next length bytes from the port's serial device are
    // sent to the host as soon as they have all arrived.
    void readAux(int port, int length);
    // auxkeyin: the port's serial device types into the terminal.
    void keyorAuxin(int port);
    // resetaux: closes the port's spool file unprinted and ends any operation.
    void reset(int port);
    // Every host byte, before anything else looks at it (OpResult).
    int OpInProgress(uint8_t b);
    // The reply of the operation just completed: a placeholder lead-in,
    // status, the count (escaped), 0x14. Ends the operation; returns the
    // number of bytes appended to out.
    int getAuxReturn(std::vector<uint8_t>& out);
    // Ctrl+Break: true when an aux operation was in progress (it is
    // cancelled and the break is not sent to the host).
    bool abortOp();
    // A new host session begins: the operation the last host had under
    // way (a write its data stopped coming for, a read, keyin mode) ends
    // without a reply, so that the new host's bytes are host data again.
    // What a cut write spooled stays in its port's spool file, flushed;
    // open ports stay open.
    void newSession();

    // ---- the protocol configuration dialog and the preview ---------------------
    void initAuxNames();
    // The per-port keys of [Aux] (every one but Name<n>, which the dialog
    // writes itself) when the port list has been edited: the port numbered n
    // takes the keys now numbered from[n], and the numbers from from.size()
    // up to end lose theirs. Added to changes; the file is only read.
    static void movePortKeys(const IniFile& ini, const std::vector<int>& from, int end, IniChanges& changes);
    // Deletes the per-port keys (but Name<n>) of one number.
    static void deletePortKeys(int port, IniChanges& changes);
    PrinterFont getPortFont(int port) const;
    void setPortFont(int port, const PrinterFont& font);
    // Re-Print: an existing spool file printed again as the port prints (the
    // preview when it is on, the print dialog, raw or through the driver, or
    // into the file the dialog names); the file itself stays. False when
    // nothing was printed.
    bool reprint(int port, const std::string& fileName);
    // Preset Print Config: the print dialog for the port; on confirmation
    // its choice (a printer with its copies and settings, or a file) is
    // kept for the port's later jobs. False when the operator cancelled.
    // A print-to-file path relative to the base folder names a file there.
    bool presetPrintConfig(int port, const std::string& portName);

    // ---- state ----------------------------------------------------------------------
    int currentPort() const { return currentPort_; }
    const TAuxPort& port(int n) const { return ports_[static_cast<size_t>(n)]; }
    const std::vector<std::string>& portNames() const { return names_; }
    bool keyinMode() const { return keyinMode_; }
    bool cancelled() const { return cancel_; }
    bool previewOn() const { return preview_; }
    bool configDialogOn() const { return configDialog_; }
    bool defaultPrinterOn() const { return defaultPrinter_; }
    int cleanupDays() const { return cleanupDays_; }
    // The bounds of the print folder's spool files ([Aux] maxspoolfiles and
    // maxspoolmb): an open that would go past either is refused, and a job
    // stops spooling where its bytes would.
    int maxSpoolFiles() const { return maxSpoolFiles_; }
    uint64_t maxSpoolBytes() const { return static_cast<uint64_t>(maxSpoolMb_) << 20; }
    const std::string& printFolder() const { return printFolder_; }
    const std::string& iniPath() const { return iniPath_; }

private:
    // What closing a port did with its spool file.
    enum class Outcome { Delivered, Cancelled, NothingDone, Kept };
    // What printing to a file does when the file exists: ask the operator
    // (Yes replaces it, No numbers the name), replace it (the operator
    // said so already), or number the name (report1.pdf, report2.pdf, ...).
    enum class Existing { Ask, Replace, Number };
    // Where the last print went: a printer's name, or the file written.
    struct Delivery {
        bool toFile = false;
        std::string target;
    };

    // ---- decoder (AuxDecoder.cpp) -------------------------------------------------
    bool output(uint8_t b);
    uint8_t decode(uint8_t b);
    void carriageControl(TAuxPort& port, int code);
    void spool(TAuxPort& port, uint8_t b);

    // ---- ports (Aux.cpp) ------------------------------------------------------------
    bool openAux(int port);
    bool spoolRoomFor(int port, const std::string& replaced);
    void spoolLimitReached(TAuxPort& port);
    bool openPort(int port);
    void loadPortSettings(int port);
    void cleanupPrintFiles();
    void onSerialData();
    bool readPending() const;
    void completeRead();
    void closeSerial();
    void endOperation();
    TAuxPort* current();

    // ---- closing and printing (AuxPrint.cpp) ------------------------------------------
    void closeAux(int port);
    // The preview, when it is on; false when the operator cancelled there.
    bool previewed(const std::string& fileName);
    Outcome printPort(int port, TAuxPort& p, bool outDefault);
    // Raw or through the driver, as the port prints, on the selected printer.
    bool printOn(int port, TAuxPort& p, const std::string& fileName, bool outDefault);
    bool print(int port, TAuxPort& p, const std::string& fileName, bool outDefault);
    bool raw_print(TAuxPort& p, const std::string& fileName);
    // Moves source (copies it, with keepSource) to destination, or prints it
    // into that file when it names a PDF file; existing says what happens
    // to a file of that name. destination becomes the file written.
    Outcome printToFile(int port, TAuxPort& p, const std::string& source, std::string& destination,
                        Existing existing, bool outDefault, bool keepSource);
    // The status after a print: where the report went (delivery_).
    void showDelivery(const std::string& report);
    std::string selectedPrinterName();
    // A path as the operator reads it: relative to the base folder when it
    // lies there (reports/report1.pdf), otherwise absolute.
    std::string shownPath(const std::string& path) const;
    std::string inBaseFolder(const std::string& path) const;
    // The file a print-to-file path names: a relative one in the base folder.
    std::string fileOf(const std::string& path) const;
    // The same, as a dialog offers it: its folder is made when it is one of
    // Korvid's own (in the base folder).
    std::string offeredFile(const std::string& path) const;
    void makeOwnFolder(const std::string& file) const;
    void savePrinterSettings(int port);
    bool printFailed(const std::string& text);

    void trace(int level, const std::string& text) const;
    void tracef(int level, const char* format, ...) const KORVID_PRINTF(3, 4);
    void log(const std::string& text);
    std::string text(int id) const;
    std::string portName(int port) const;

    TGlobals& globals_;
    Texts* texts_;
    TLogger& logger_;
    std::unique_ptr<TLogger> auxLog_;
    PrintService* print_ = nullptr;
    SerialPort* serial_ = nullptr;
    std::string baseFolder_, printFolder_, iniPath_;

    std::vector<std::string> names_;
    TAuxPort ports_[PortCount];
    // Takes the data of a write to a port number the engine does not have,
    // so that the host stream stays in step.
    TAuxPort discard_;
    int currentPort_ = -1;
    Delivery delivery_;
    bool preview_ = false;
    bool configDialog_ = true;
    bool defaultPrinter_ = true;
    int cleanupDays_ = 5;
    int maxSpoolFiles_ = 1000;
    int maxSpoolMb_ = 1024;
    // The bytes of the print folder's spool files: counted at each open,
    // then grown by every byte spooled, by any port.
    uint64_t spoolBytes_ = 0;
    bool firstPageAdvance_ = false;
    bool keyinMode_ = false;
    bool cancel_ = false;
    std::vector<uint8_t> readBuffer_;
    // The line-start repeat of NEW_LINE3 and NEW_LINE2, shared by all ports
    // (only one write is current at a time).
    uint8_t lineRepeatChar_ = ' ';
    uint8_t lineRepeatCount_ = 0;
};
