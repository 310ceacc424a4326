// FakeMainWindow: a MainWindowPort that records every call, for tests of
// anything that talks to the main window (connection, globals, engines,
// IPC). loadStr answers from `texts` and otherwise with "[id]", so that a
// test can see which identifier was used: showStatus("[10007]myhost").
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/MainWindowPort.h"

class FakeMainWindow : public MainWindowPort {
public:
    struct KeyDown {
        uint32_t virtualKey;
        bool shift;
        bool ctrl;
        bool operator==(const KeyDown&) const = default;
    };
    struct ShownMessage {
        std::string text;
        bool error;
        bool operator==(const ShownMessage&) const = default;
    };

    // Texts by identifier; a missing one reads "[id]".
    std::map<int, std::string> texts;

    // Every call in order, as "method" or "method:argument", for tests of
    // ordering: "showStatus:[10007]h", "postMessage:1038", "dataArrived".
    std::vector<std::string> calls;

    std::vector<MainWindowPort::Message> posted;
    std::vector<int> loadedIds;
    std::vector<std::string> statuses;  // showStatus
    std::vector<std::string> errors;    // showError
    std::vector<ShownMessage> messages;     // showMessage
    std::map<int, std::string> panels;  // last text of each panel
    std::vector<std::pair<int, std::string>> panelHistory;
    std::vector<std::string> captions;
    std::vector<std::string> applicationTitles;
    std::vector<std::string> connectCaptions;
    int menuCaptionsCount = 0;
    int dataArrivedCount = 0;
    std::vector<uint8_t> characters;  // postCharacter
    std::vector<KeyDown> keyDowns;    // postKeyDown
    int minimizeCount = 0, restoreCount = 0, bringToFrontCount = 0, hideCount = 0;
    int protocolConfigCount = 0;

    // Optional reactions, run after the call is recorded.
    std::function<void()> onDataArrived;
    std::function<void(MainWindowPort::Message)> onPostMessage;
    std::function<void()> onRunProtocolConfig;

    // Last entries, empty when none.
    std::string lastStatus() const { return statuses.empty() ? std::string() : statuses.back(); }
    std::string lastError() const { return errors.empty() ? std::string() : errors.back(); }
    std::string lastCaption() const { return captions.empty() ? std::string() : captions.back(); }
    std::string lastConnectCaption() const { return connectCaptions.empty() ? std::string() : connectCaptions.back(); }
    std::string lastApplicationTitle() const {
        return applicationTitles.empty() ? std::string() : applicationTitles.back();
    }
    int postedCount(MainWindowPort::Message message) const;

    void postMessage(MainWindowPort::Message message) override;
    std::string loadStr(int id) override;
    void showStatus(const std::string& text) override;
    void showError(const std::string& text) override;
    void showMessage(const std::string& text, bool error) override;
    void setPanelText(int panel, const std::string& text) override;
    void setCaption(const std::string& text) override;
    void setApplicationTitle(const std::string& text) override;
    void setConnectCaption(const std::string& text) override;
    void setMenuCaptions() override;
    void dataArrived() override;
    void postCharacter(uint8_t ch) override;
    void postKeyDown(uint32_t virtualKey, bool shift, bool ctrl) override;
    void minimizeWindow() override;
    void restoreWindow() override;
    void bringToFront() override;
    void hideWindow() override;
    void runProtocolConfig() override;
};
