// Fuzz harness: vxreplay's VX32.log reader (tools/vxreplay/LogReader): the
// input is a trace; its received dumps are recovered and replayed as the
// host's blocks through a VX+ engine, as vxreplay --log does.
#include <cstdlib>
#include <string>

#include "FuzzFolder.h"
#include "LogReader.h"
#include "core/Globals.h"
#include "protocol/DIVuze.h"
#include "protocol/Recorders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzFolder dir("vxlog");
    dir.emptySubfolder("print");
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string bytes;
    (void)parseDumpLine(text, 0, bytes);
    if (bytes.size() > 15) std::abort();

    std::vector<ReceivedDump> dumps = readReceivedDumps(text);
    size_t total = 0;
    for (const auto& d : dumps) total += d.bytes.size();
    if (total > size) std::abort();  // a dump line holds at most 15 bytes in 49 characters or more

    EngineWindow window;
    RecordingLink link;
    TGlobals globals(&window, &window);
    globals.connection = &link;
    TDIVuze engine(TDIVuzePorts{}, globals, TAuxFiles{dir.path().string(), dir.file("Auxport.log")});
    engine.setConnection(&link);
    ReceivedBlocks blocks(std::move(dumps));
    std::string block;
    while (blocks.next(engine.commandBuffer(), block))
        engine.dataAvailable(reinterpret_cast<const uint8_t*>(block.data()), static_cast<int>(block.size()));
    return 0;
}
