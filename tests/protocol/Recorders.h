// Recording stand-ins for the host connection and the main window, shared by
// the protocol tests and the tests of the engine's parts: each keeps what
// the core asked of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/HostLink.h"
#include "fakes/FakeKeyPosting.h"
#include "fakes/FakeLanguageLoader.h"
#include "fakes/FakeProgramConsent.h"
#include "fakes/FakeProtocolConfigDialog.h"
#include "fakes/FakeStatusDisplay.h"
#include "fakes/FakeTaskPoster.h"
#include "fakes/FakeTexts.h"
#include "fakes/FakeWindowControl.h"
#include "fakes/FakeWindowMessages.h"
#include "protocol/DIVuze.h"

class RecordingLink : public HostLink {
public:
    bool isConnected() const override { return connected; }
    int sendData(const uint8_t* bytes, int count) override {
        if (failSends) return -1;
        sent.insert(sent.end(), bytes, bytes + count);
        ++sends;
        return count;
    }
    int sendBreak(bool secondKind) override {
        breaks.push_back(secondKind);
        return secondKind ? 1 : 2;
    }
    std::string lastErrorText() const override { return "10054 connection reset"; }
    std::string hostName() const override { return host; }
    SendQueue sendQueue() const override { return queue; }

    bool connected = true;
    SendQueue queue;  // what sendQueue() says (nothing held, no limit)
    bool failSends = false;
    std::string host;
    int sends = 0;
    std::vector<uint8_t> sent;
    std::vector<bool> breaks;
};

// The main window as the VX+ engine and its globals see it: one recording
// fake per port, each read by its own fields (window.messages,
// window.posted, window.keys, window.runTasks(), window.questions).
struct EngineWindow : FakeTexts,
                      FakeStatusDisplay,
                      FakeWindowMessages,
                      FakeKeyPosting,
                      FakeWindowControl,
                      FakeProtocolConfigDialog,
                      FakeLanguageLoader,
                      FakeTaskPoster,
                      FakeProgramConsent {
    TDIVuzePorts ports() {
        return TDIVuzePorts{.texts = this,
                            .messages = this,
                            .keys = this,
                            .window = this,
                            .protocolConfig = this,
                            .language = this,
                            .tasks = this,
                            .consent = this};
    }
};
