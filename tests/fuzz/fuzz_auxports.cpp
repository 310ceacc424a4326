// Fuzz harness: the aux ports' carriage-control decoder (auxports/) with
// the port operations around it. Input: byte 0 options (bit 0: ITC-style
// first line, i.e. the job starts without a carriage control; bit 1: close
// by printing instead of resetting; bit 2: a second port is opened half
// way; bits 3-4: one of four configurations: plain, preview, print to a
// text file without dialogs and raw printing on port 1, print to a PDF
// file; bit 5: a serial read and a serial keyin follow the writes, the
// device sending the last 64 bytes of the input), then writes, each a
// length byte and that many print data bytes, run through the engine byte
// by byte as the interpreter does.
// Checked: each write ends exactly on its last byte with one reply.
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzFolder.h"
#include "FuzzInput.h"
#include "auxports/Aux.h"
#include "core/Globals.h"
#include "core/IniFile.h"
#include "fakes/FakePrintService.h"
#include "fakes/FakeSerialPort.h"
#include "protocol/Recorders.h"

namespace {

const FuzzFolder& folder() {
    static const FuzzFolder f("auxports");
    static const bool configured = [] {
        for (int variant = 0; variant < 4; ++variant) {
            const std::string base = "base" + std::to_string(variant);
            f.emptySubfolder(base);
            IniFile ini(f.file(base + "/Korvid.ini"));
            ini.writeInteger("Aux", "count", 2);
            ini.writeString("Aux", "Name0", "PRN");
            ini.writeString("Aux", "Name1", "LPT2");
            if (variant == 1) ini.writeBool("Aux", "preview", true);
            if (variant >= 2) {
                ini.writeBool("Aux", "configdialog", false);
                ini.writeBool("Aux", "defaultprinter", false);
                ini.writeBool("Aux", "UsePrePrintSetup0", true);
                ini.writeBool("Aux", "printtofile0", true);
                ini.writeString("Aux", "printtofilepath0",
                                f.file(base + "/out/report" + (variant == 3 ? ".pdf" : ".txt")));
                ini.writeBool("Aux", "RawPrint1", true);
                ini.writeInteger("Aux", "Number of Copies1", 2);
            }
        }
        return true;
    }();
    (void)configured;
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzFolder& dir = folder();
    FuzzInput in(data, size);
    const uint8_t options = in.byte();
    const std::string base = "base" + std::to_string((options >> 3) & 3);
    dir.emptySubfolder(base + "/print");
    dir.emptySubfolder(base + "/out");

    EngineWindow window;
    RecordingLink link;
    TGlobals globals(&window, &window);
    globals.connection = &link;
    globals.iniPath = dir.file(base + "/Korvid.ini");
    globals.replyLeadIn = (options & 1) ? 0x1B : 0xFC;
    FakePrintService printer;
    FakeSerialPort serial;
    TAux aux(globals, TAuxFiles{dir.file(base), dir.file(base + "/Auxport.log")}, &window);
    aux.setPrintService(&printer);
    aux.setSerialPort(&serial);
    aux.typeKey = [](uint8_t) {};

    int port = 0;
    (void)aux.config(port, 0, 0, 1, 3, reinterpret_cast<const uint8_t*>("abc"));
    std::vector<uint8_t> reply;
    bool switched = false;
    while (!in.empty()) {
        const int length = in.byte();
        const std::string_view bytes = in.take(static_cast<size_t>(length));
        aux.writeAux(port, length);
        if (length == 0) {
            reply.clear();
            aux.getAuxReturn(reply);
            continue;
        }
        for (size_t i = 0; i < bytes.size(); ++i) {
            const int r = aux.OpInProgress(static_cast<uint8_t>(bytes[i]));
            const bool last = i + 1 == static_cast<size_t>(length);
            if (r != (last ? TAux::AUX_DONE : TAux::AUX_WRITING)) std::abort();
            if (r == TAux::AUX_DONE) {
                reply.clear();
                if (aux.getAuxReturn(reply) <= 0) std::abort();
            }
        }
        if (bytes.size() < static_cast<size_t>(length)) aux.abortOp();  // the input ran out mid-write
        if ((options & 4) && !switched && in.left() < size / 2) {
            switched = true;
            port = 1;
            (void)aux.config(port, 0, 0, 1, 3, reinterpret_cast<const uint8_t*>("abc"));
        }
    }
    if (options & 32) {
        // The host reads from the serial device, then lets it type.
        const std::string device(reinterpret_cast<const char*>(data + (size > 64 ? size - 64 : 0)),
                                 size > 64 ? 64 : size);
        aux.readAux(1, static_cast<int>(device.size() / 2));
        serial.receive(device.substr(0, device.size() / 2));
        aux.keyorAuxin(1);
        serial.receive(device.substr(device.size() / 2));
        (void)aux.abortOp();
    }
    if (options & 2) {
        (void)aux.config(0, 0xFF, 0xFF, 1, 0xFF, nullptr);
        (void)aux.config(1, 0xFF, 0xFF, 1, 0xFF, nullptr);
    } else {
        aux.reset(0);
        aux.reset(1);
    }
    return 0;
}
