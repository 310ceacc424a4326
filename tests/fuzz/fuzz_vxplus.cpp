// Fuzz harness: the VX+ interpreter (protocol/DIVuze and everything it
// drives: the screen model, macros, page images, smart keyin, the aux ports
// and the IPC link) in LMR or ITC mode.
// Input: byte 0 chooses how the stream is cut into blocks (so commands are
// split across blocks at every kind of point); byte 1: bit 0 ITC mode,
// bit 1 tracing at level 10, bit 2 the operator types into open keyin
// fields after each block, bit 3 the window posts tasks (a macro replay
// goes on in slices of one check each; the tasks run after every second
// block and at the end). The rest is what the host sends.
// After the stream every page is dumped and the screen read back, so that
// a model left inconsistent shows.
#include <chrono>
#include <memory>
#include <string>

#include "FuzzFolder.h"
#include "FuzzInput.h"
#include "core/Globals.h"
#include "core/IniFile.h"
#include "fakes/FakeAsyncSocket.h"
#include "fakes/FakeKeyinBox.h"
#include "fakes/FakePrintService.h"
#include "fakes/FakeSerialPort.h"
#include "fakes/FakeShell.h"
#include "keyin/Keyin.h"
#include "protocol/DIVuze.h"
#include "protocol/Recorders.h"
#include "screen/EScreen.h"
#include "screen/PageDump.h"

namespace {

// Korvid.ini with two aux ports (a printer and a serial device) and the
// print folder, made once per process.
const FuzzFolder& folder() {
    static const FuzzFolder f("vxplus");
    static const bool configured = [] {
        IniFile ini(f.file("Korvid.ini"));
        ini.writeInteger("Aux", "count", 2);
        ini.writeString("Aux", "Name0", "PRN");
        ini.writeString("Aux", "Name1", "COM1");
        return true;
    }();
    (void)configured;
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzFolder& dir = folder();
    dir.emptySubfolder("print");
    FuzzInput in(data, size);
    BlockSplitter split(in.byte());
    const uint8_t options = in.byte();

    EngineWindow window;
    RecordingLink link;
    FakeShell shell;
    FakeAsyncSocketFactory sockets;
    FakePrintService printer;
    FakeSerialPort serial;
    FakeKeyinBox box;
    TGlobals globals(&window, &window);
    globals.connection = &link;
    globals.iniPath = dir.file("Korvid.ini");
    if (options & 2) {
        globals.logger().Open("/dev/null");
        globals.logger().traceOn(true);
        globals.logger().settraceLevel(10);
    }
    TDIVuze engine(window.ports(), globals, TAuxFiles{dir.path().string(), dir.file("Auxport.log")},
                   &sockets);
    engine.setConnection(&link);
    engine.setShell(&shell);
    engine.setAuxServices(&printer, &serial);
    engine.keyin().setBox(&box);
    engine.beep = [] {};

    if (options & 1) {
        const uint8_t itc[] = {TDIVuze::EXTENDED, 0x01};  // newprotocol
        engine.dataAvailable(itc, 2);
    }
    if (options & 8) {
        window.acceptTasks = true;
        engine.setReplaySlice(std::chrono::microseconds(0));
    }
    int typed = 0;
    int blocks = 0;
    while (!in.empty()) {
        const std::string_view block = in.take(split.next(in.left()));
        engine.dataAvailable(reinterpret_cast<const uint8_t*>(block.data()), static_cast<int>(block.size()));
        if ((options & 4) && engine.keyinActive()) {
            // The operator types a digit, a letter, and ends the field.
            static constexpr uint8_t keys[] = {'7', 'a', 0};
            const uint8_t key = keys[typed++ % 3];
            if (key)
                box.press(std::string(1, static_cast<char>(key)));
            else
                box.down(0x0D);
        }
        link.sent.clear();
        if ((options & 8) && ++blocks % 2 == 0) window.runTasks();
    }
    window.runTasks();

    TEScreen& screen = engine.escreen();
    for (int page = 0; page < screen.getPages(); ++page) (void)dumpPage(screen, page);
    for (int row = 0; row < screen.getRows(); ++row) (void)screen.getText(row, 0, screen.getColumns());
    return 0;
}
