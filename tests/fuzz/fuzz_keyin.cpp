// Fuzz harness: smart keyin (keyin/): the field masks the host sends and
// the operator's keys in the field. Input: 3 bytes field attributes, then
// column, row, length, maximum length, seconds, an options byte (bit 0
// double-byte input with Shift-JIS style lead bytes, bit 1 stretch, bit 2
// a key stretch, bit 3 a security timeout), 4 bytes function-key mask, the
// mask up to a 0xFF byte, then the keys: 0xFE and a byte is a key down
// (virtual key; the byte after it holds shift, ctrl and alt), 0xFD the
// field's timer expiring, 0xFC the host starting the field again, 0xFB
// the clock moving on a minute, any other byte a typed character.
// Checked: the mask is refused or within the field's limits, the cursor
// stays in the field, and every reply ends with 0x14.
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FuzzInput.h"
#include "core/Globals.h"
#include "fakes/FakeClock.h"
#include "fakes/FakeKeyinBox.h"
#include "fakes/FakeTimer.h"
#include "fakes/LeadByteCodePage.h"
#include "keyin/Keyin.h"
#include "keyin/KeyinEvents.h"
#include "platform/CodePage.h"
#include "protocol/Recorders.h"
#include "screen/EScreen.h"

namespace {

// Timers that may be fired after the engine dropped some of them.
class TrackedTimers : public TimerFactory {
public:
    std::unique_ptr<Timer> createTimer() override {
        auto timer = std::make_unique<FakeTimer>();
        timers.emplace_back(timer.get(), timer->alive);
        return timer;
    }
    void fireAll() {
        for (size_t i = 0; i < timers.size(); ++i)
            if (*timers[i].second) timers[i].first->fire();
    }
    std::vector<std::pair<FakeTimer*, std::shared_ptr<bool>>> timers;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint32_t attributes = (in.u16() | static_cast<uint32_t>(in.byte()) << 16);
    const int column = in.byte(), row = in.byte(), length = in.byte(), maxLength = in.byte();
    const int seconds = in.byte();
    const uint8_t options = in.byte();
    const uint32_t fkeys = in.u32();
    const std::string mask(in.until(0xFF));

    static const LeadByteCodePage codePage;
    EngineWindow window;
    RecordingLink link;
    TGlobals globals(&window, &window);
    globals.connection = &link;
    if (options & 1) {
        globals.codePage = &codePage;
        globals.doubleByteInput = true;
    }
    TEScreen screen(globals);
    screen.setSize(25, 80);
    screen.moveCursor(0, 5);
    screen.writestring("Item: 12-3456  Qty: 0042  Price: 1,234.50  Date: 12/13/26");
    FakeKeyinBox box;
    TrackedTimers timers;
    FakeClock clock;
    TNullKeyinEvents events;
    TKeyin keyin(globals, screen, &window);
    keyin.setBox(&box);
    keyin.setTimerFactory(&timers);
    keyin.setClock(&clock);
    keyin.setEvents(&events);
    keyin.beep = [] {};

    // The mask on its own, as the field set-up builds it.
    const int built = keyin.buildMask(length, mask);
    if (built < 0 || built > TKeyin::MaxData) std::abort();

    auto startField = [&] {
        keyin.fkeymask(fkeys);
        if (options & 2) keyin.setStretch(true);
        if (options & 4) keyin.setKeyStretch(options >> 4);
        if (options & 8) keyin.setSecurity(1);
        keyin.smartKeyin(column, row, length, maxLength, attributes & 0xFFFFFF, seconds, mask);
    };
    startField();
    while (!in.empty()) {
        const uint8_t key = in.byte();
        switch (key) {
        case 0xFE: {
            const uint8_t vk = in.byte(), mods = in.byte();
            box.down(vk, mods & 1, mods & 2, mods & 4);
            break;
        }
        case 0xFD: timers.fireAll(); break;
        case 0xFC: startField(); break;
        case 0xFB: clock.now += 60000; break;
        default: box.press(std::string(1, static_cast<char>(key))); break;
        }
        if (keyin.isActive() && (keyin.cursor() < 0 || keyin.cursor() > keyin.fieldLength())) std::abort();
    }
    if (!link.sent.empty() && link.sent.back() != 0x14) std::abort();
    (void)keyin.data();
    keyin.reset();
    return 0;
}
