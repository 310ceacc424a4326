// TDIVuze: the VX+ host command interpreter. Plain bytes are text for the
// Zizede screen model; a lead-in byte (0xFC in LMR mode, ESC in ITC mode)
// starts a command of one code byte and binary parameters; 0x1E starts an
// extended command. A command whose bytes have not all arrived is rewound to
// its lead-in and run whole when the rest arrives, so the interpreter's only
// memory between blocks is the unread tail of its command buffer.
//
// The framing loop, the one dispatch switch and the parameter readers live
// in DIVuze.cpp (with the handlers of the two most frequent commands, the
// colour tag and the colour string, inline in the dispatch); the other
// screen and window commands in DIVuzeScreenCmds.cpp;
// the keyin, macro, aux, mode and locale commands in DIVuzeControlCmds.cpp.
//
// The smart keyin engine TKeyin takes the keyin commands; every host byte
// is first offered to the aux engine TAux, which takes the data of a write
// to an aux port. The engine owns the IPC link, which other programs use to
// read the screen and post keys; it tells the link of keyin fields, named
// values and the host name.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "auxports/Aux.h"
#include "protocol/Zizede.h"

class AsyncSocketFactory;
class KeyinEvents;
class KeyPosting;
class LanguageLoader;
class ProtocolConfigDialog;
class TaskPoster;
class Texts;
class WindowControl;
class WindowMessages;
class PrintService;
class ProgramConsent;
class SerialPort;
class Shell;
class TIPC;
class TKeyin;
class TMacros;

// What the VX+ engine asks of the main window, one port per job. Any may be
// null (headless replay, tests): that job is then not done (no text: "not
// found"; no task poster: a macro replay runs at once).
struct TDIVuzePorts {
    Texts* texts = nullptr;
    WindowMessages* messages = nullptr;  // caps lock, screen size
    KeyPosting* keys = nullptr;          // IPC and serial keyin posting
    WindowControl* window = nullptr;     // IPC window requests
    ProtocolConfigDialog* protocolConfig = nullptr;
    LanguageLoader* language = nullptr;  // setlocale
    TaskPoster* tasks = nullptr;         // macro replay slices
    ProgramConsent* consent = nullptr;   // exeprog's question to the operator
};

class TDIVuze : public TZizede {
public:
    enum Mode : uint8_t { LMR = 0, ITC = 1 };

    static constexpr uint8_t LMR_LEAD_IN = 0xFC;
    static constexpr uint8_t ITC_LEAD_IN = 0x1B;
    static constexpr uint8_t EXTENDED = 0x1E;
    static constexpr uint8_t REPLY_END = 0x14;
    // An incomplete command that grows past this is dropped.
    static constexpr int32_t MaxIncompleteCommand = 64 * 1024;

    // String parameter limits; longer strings are read whole and cut.
    static constexpr size_t ColorStringLimit = 79;
    static constexpr size_t UslStringLimit = 91;
    static constexpr size_t MacroNameLimit = 42;
    static constexpr size_t NamedMacroLimit = 20;  // longer names are refused
    static constexpr size_t NameValueLimit = 79;
    // The window's text for a key that found no connection.
    static constexpr int NotConnectedText = 11008;
    static constexpr size_t LocaleLimit = 19;
    static constexpr size_t ProgramLimit = 127;
    static constexpr size_t FieldMaskLimit = 81;
    static constexpr int AuxNameLimit = 20;
    static constexpr int MaxAuxPort = 16;

    // auxFiles: where the aux engine finds Korvid.ini and the print folder
    // and writes its log. sockets: where the IPC link gets its sockets;
    // without it (headless replay, most tests) the engine has no IPC link.
    TDIVuze(const TDIVuzePorts& ports, TGlobals& globals, TAuxFiles auxFiles = {},
            AsyncSocketFactory* sockets = nullptr);
    ~TDIVuze() override;

    // ---- TCustomProtocol operations ---------------------------------------
    int processBuffer() override;
    std::string protocolID() const override;
    void configure() override;
    void setConnection(HostLink* connection) override;
    void handleDumbKeyin(uint32_t& key, TShiftState shift) override;
    bool handleKeyPress(uint8_t ch) override;
    void hideCaret() override;
    void showCaret() override;
    void resetKeyin() override;
    void copyScreenToClipboard() override;
    void resetScreenSize() override;

    // ---- the interpreter ---------------------------------------------------
    uint8_t dispatchExtended();
    // Replays a macro's bytes as host input; takes ownership of buffer. A
    // replay longer than a slice (ReplaySlice) goes on from a task posted
    // to the window, slice by slice, so that the window paints (once a
    // slice) and takes input meanwhile; the host's bytes after the exemacro
    // and the blocks that arrive wait until the replay has ended. Without a
    // window that posts tasks the replay runs whole at once.
    void processMacroCmds(TCmdBuffer* buffer);
    static constexpr std::chrono::microseconds ReplaySlice{15000};
    // For tests: the length of a slice (0: every check ends one).
    void setReplaySlice(std::chrono::microseconds slice) { replaySlice_ = slice; }
    bool replayPending() const { return pendingMacro_ != nullptr; }
    // The bytes of the screen and aux replies built so far (read-backs,
    // page images, the cursor report, aux names and returns).
    uint64_t replyBytesBuilt() const { return replyBytesBuilt_; }

    // The program starter of exeprog (may be null: nothing can be started).
    // Which programs start is Korvid.ini's [exeprog] policy (TExeprogPolicy);
    // while the operator is asked, the host's later bytes wait, and the
    // reply goes out with the answer.
    void setShell(Shell* shell) { shell_ = shell; }
    bool programQuestionOpen() const { return pendingStart_ != nullptr; }
    // The IPC link's keyin notifications (null: nobody is told).
    void setKeyinEvents(KeyinEvents* events);
    // The printers and the serial device of the aux ports (either may be null).
    void setAuxServices(PrintService* printService, SerialPort* serialPort);

    // ---- state, for the window, the dialogs and tests -----------------------
    uint8_t mode() const { return mode_; }
    uint8_t defaultMode() const { return defaultMode_; }
    uint8_t sqlMode() const { return sqlMode_; }
    bool extendedKeyin() const { return extendedKeyin_ != 0; }
    bool keyinActive() const;
    TMacros& macros() { return *macros_; }
    TKeyin& keyin() { return *keyin_; }
    TAux& aux() { return *aux_; }
    TMacros* macroTable() override { return macros_.get(); }
    TAux* auxPorts() override { return aux_.get(); }
    TIPC* ipc() { return ipc_.get(); }
    uint8_t leadIn() const { return leadIn_; }
    // The locale the host is told about: the window's, "EN_US" without one.
    std::string currentLocale() const;

protected:
    // The open smart keyin field, the aux operation under way and a macro
    // definition whose end never came belong to the last host.
    void clearSessionState() override;
    bool runningCommands() const override { return macroBuffer_ != nullptr; }

private:
    TDIVuzePorts ports_;
    struct Area {
        int top = 0, left = 0, bottom = 0, right = 0;
    };

    // ---- parameter readers: false when a byte has not arrived ---------------
    // Inline, in protocol/DIVuzeReaders.h (the handlers' files include it).
    inline bool readByte(uint8_t& b);
    inline bool readPage(int& page);
    inline bool readRow(int& row);
    inline bool readColumn(int& column);
    inline bool readArea(Area& area);
    // A NUL-terminated string, cut to limit bytes.
    inline bool readString(std::string_view& text, size_t limit);
    inline int clampRow(uint8_t value) const;
    inline int clampColumn(uint8_t value) const;

    // One host byte (and, after a lead-in, the rest of its command), and
    // the command after a lead-in. Inline, in DIVuze.cpp: both are part of
    // the framing loops there, a call less for every command.
    inline uint8_t processChar(uint8_t b)
#if defined(__GNUC__)
        __attribute__((always_inline))
#endif
        ;
    inline uint8_t dispatchCommand()
#if defined(__GNUC__)
        __attribute__((always_inline))
#endif
        ;

    // True for a byte that processChar does not write with setchar: a
    // control byte or the current mode's lead-in.
    bool endsText(uint8_t b) const;
    // The length of the plain text at the start of bytes, in the current
    // mode; the first byte is text. Inlined into writeTextRun, its caller.
    int32_t plainTextRun(const uint8_t* bytes, int32_t count) const
#if defined(__GNUC__)
        __attribute__((always_inline))
#endif
        ;
    // Writes the run of plain text at the buffer's read position as one
    // span and reads past it; false when there is none.
    bool writePlainText(TCmdBuffer& buffer);
    // writePlainText once the first byte is known to be text.
    bool writeTextRun(TCmdBuffer& buffer);
    // True when b is a lead-in whose command ends with a 0x14 that has not
    // arrived yet (the command is then incomplete). The test of the command
    // is inline (DIVuzeReaders.h), the search for the 0x14 is not.
    inline bool terminatorMissing(TCmdBuffer& cmd, uint8_t b);
    bool terminatorMissingAfter(TCmdBuffer& cmd, int32_t from);
    // Replays the pending macro for a slice (or to its end when mayYield is
    // false); true when it has ended.
    bool replaySlice(bool mayYield);
    // Posts the next slice; false when the window cannot.
    bool postReplay();
    void continueReplay();
    void finishReplay();

    void reply(const uint8_t* bytes, int length) { sendToHost(bytes, length); }
    void acknowledge(uint8_t code);  // code, 0x14
    void sendReplyBuffer();          // reply_ + 0x14
    void sendAuxReturn();            // the aux engine's reply, with the lead-in
    void setMode(uint8_t mode);

    // ---- screen and window commands (DIVuzeScreenCmds.cpp) -------------------
    uint8_t setcurpage();
    uint8_t setcurspos();
    uint8_t retncurspos();
    uint8_t togglecursor();
    uint8_t pageclear();
    uint8_t clearallpages();
    uint8_t cleararea();
    uint8_t clearforwardpageunprot();
    uint8_t clearforwardlineunprot();
    uint8_t addline();
    uint8_t delline();
    uint8_t displaybox();
    uint8_t winopen();
    uint8_t winclose();
    uint8_t framearea();
    uint8_t scrolldown();
    uint8_t scrollup();
    uint8_t repeathoriz();
    uint8_t repeatvert();
    inline uint8_t colorstring()  // DIVuze.cpp, inline in the dispatch
#if defined(__GNUC__)
        __attribute__((always_inline))
#endif
        ;
    uint8_t sethalfintensity();
    inline uint8_t colortag();  // DIVuze.cpp, inline in the dispatch
    uint8_t readscreenline();
    uint8_t readscreenpage();
    uint8_t uslclear();
    uint8_t uslcurspos();
    uint8_t uslstring();
    uint8_t uslcolorstring();
    uint8_t uslcolortag();
    uint8_t setprotection();
    uint8_t clearpageunprot();
    uint8_t sendpageimage();
    uint8_t recvpageimage();
    uint8_t graphicstring();
    uint8_t setscreensize();

    // ---- keyin, macro, aux, mode and locale commands (DIVuzeControlCmds.cpp)
    uint8_t smartkeyin();
    uint8_t extendedKeyinCmd();
    uint8_t fkeymask();
    uint8_t keystretch();
    uint8_t securitytimeout();
    uint8_t f2ftimerstart();
    uint8_t f2ftimerstop();
    uint8_t f2fdumptimes();
    uint8_t exemacro();
    uint8_t definemacro();
    uint8_t definenamedmacro();
    uint8_t endmacro();
    uint8_t flushmacros();
    uint8_t configauxport();
    uint8_t sendauxnames();
    uint8_t readauxport();
    uint8_t writeauxport();
    uint8_t auxkeyin();
    uint8_t resetaux();
    uint8_t getauxstatus();
    uint8_t rtnterm();
    uint8_t setlmrsqlmode();
    uint8_t exeprog();
    // exeprog's parts: the program started (the reply code), refused, or
    // the operator asked (false when nobody can be asked).
    uint8_t startProgram(const std::string& program, const std::string& arguments, const char* how);
    void refuseProgram(const std::string& program, const std::string& arguments, const char* why);
    bool askOperator(const std::string& program, const std::string& arguments);
    void programAnswered(int answer);
    std::string exeprogHost() const;
    uint8_t returnLocale();
    uint8_t nameValue();
    uint8_t capslockon();
    uint8_t capslockoff();
    uint8_t oldprotocol();
    uint8_t newprotocol();
    uint8_t defprotocol();
    uint8_t rtnprotocol();
    uint8_t setlocale();

    uint8_t sqlMode_ = 0;
    uint8_t extendedKeyin_ = 0;
    std::unique_ptr<TMacros> macros_;
    std::unique_ptr<TIPC> ipc_;
    std::unique_ptr<KeyinEvents> nullEvents_;
    KeyinEvents* keyinEvents_ = nullptr;
    std::unique_ptr<TKeyin> keyin_;
    TCmdBuffer* macroBuffer_ = nullptr;
    uint8_t mode_ = LMR;
    uint8_t leadIn_ = LMR_LEAD_IN;  // the mode's lead-in, set with it
    uint8_t defaultMode_ = LMR;
    Shell* shell_ = nullptr;
    bool replaying_ = false;
    // The buffer commands are read from: the command buffer, or a macro's
    // buffer while it replays.
    TCmdBuffer* cmd_ = nullptr;
    std::unique_ptr<TAux> aux_;
    // Reply buffer, sized once for the largest page image.
    std::vector<uint8_t> reply_;
    uint64_t replyBytesBuilt_ = 0;
    // The macro a sliced replay has still to finish.
    std::unique_ptr<TCmdBuffer> pendingMacro_;
    std::chrono::microseconds replaySlice_ = ReplaySlice;
    // The exeprog waiting for the operator's answer.
    struct PendingStart {
        std::string program, arguments;
    };
    std::unique_ptr<PendingStart> pendingStart_;
    // Posted tasks hold a weak reference: one that runs after the engine
    // is gone does nothing.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
