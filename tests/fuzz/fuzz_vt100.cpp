// Fuzz harness: the VT100 engine (protocol/VT100 on its own screen).
// Input: byte 0 chooses how the stream is cut into blocks, byte 1 bit 0
// turns tracing on; the rest is what the host sends. Every page is dumped
// afterwards.
#include <string>

#include "FuzzInput.h"
#include "core/Globals.h"
#include "protocol/Recorders.h"
#include "protocol/VT100.h"
#include "screen/PageDump.h"
#include "screen/VT100Screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    BlockSplitter split(in.byte());
    const uint8_t options = in.byte();

    EngineWindow window;
    RecordingLink link;
    TGlobals globals(&window, &window);
    globals.connection = &link;
    if (options & 1) {
        globals.logger().Open("/dev/null");
        globals.logger().traceOn(true);
        globals.logger().settraceLevel(10);
    }
    TVT100 engine(globals);
    engine.setConnection(&link);
    engine.beep = [] {};
    while (!in.empty()) {
        const std::string_view block = in.take(split.next(in.left()));
        engine.dataAvailable(reinterpret_cast<const uint8_t*>(block.data()), static_cast<int>(block.size()));
    }
    const TCustomScreen& screen = engine.displayScreen();
    for (int page = 0; page < screen.getPages(); ++page) (void)dumpPage(screen, page);
    return 0;
}
