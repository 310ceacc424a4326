// Recording stand-ins for the host connection and the main window, shared by
// the protocol tests, the macro tests and the protocol benchmark: each keeps
// what the core asked of it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/HostLink.h"
#include "platform/MainWindowPort.h"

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

    bool connected = true;
    bool failSends = false;
    int sends = 0;
    std::vector<uint8_t> sent;
    std::vector<bool> breaks;
};

class RecordingWindow : public MainWindowPort {
public:
    void postMessage(Message message) override { posted.push_back(message); }
    std::string loadStr(int id) override {
        auto it = texts.find(id);
        return it == texts.end() ? "not found" : it->second;
    }
    void showStatus(const std::string& text) override { status.push_back(text); }
    void showError(const std::string& text) override { errors.push_back(text); }
    void showMessage(const std::string& text, bool error) override {
        messages.push_back((error ? "E:" : "I:") + text);
    }
    void setPanelText(int panel, const std::string& text) override { panels[panel] = text; }
    void setCaption(const std::string&) override {}
    void setApplicationTitle(const std::string&) override {}
    void setConnectCaption(const std::string&) override {}
    void setMenuCaptions() override { ++menuReloads; }
    void dataArrived() override {}
    // Posted keys in order: "char a" (printable), "char #13", "keydown 0x74"
    // with "+shift" or "+ctrl" when held; the characters also as one string.
    void postCharacter(uint8_t ch) override {
        postedChars.push_back(static_cast<char>(ch));
        keys.push_back(ch > 32 && ch < 127 ? "char " + std::string(1, static_cast<char>(ch))
                                            : "char #" + std::to_string(ch));
    }
    void postKeyDown(uint32_t virtualKey, bool shift, bool ctrl) override {
        char text[32];
        std::snprintf(text, sizeof text, "keydown 0x%02X%s%s", static_cast<unsigned>(virtualKey),
                      shift ? "+shift" : "", ctrl ? "+ctrl" : "");
        keys.push_back(text);
    }
    bool controlHasFocus() const override { return focusedControl; }
    void minimizeWindow() override { windowCalls.push_back("minimize"); }
    void restoreWindow() override { windowCalls.push_back("restore"); }
    void bringToFront() override { windowCalls.push_back("front"); }
    void hideWindow() override { windowCalls.push_back("hide"); }
    void runProtocolConfig() override { ++configRuns; }
    bool reloadLanguage(const std::string& locale) override {
        languageLoads.push_back(locale);
        return languageAvailable;
    }
    // Posted tasks are kept when acceptTasks is set (else refused) and run
    // by runTasks, as the event loop would, in order.
    bool postTask(std::function<void()> task) override {
        if (!acceptTasks) return false;
        tasks.push_back(std::move(task));
        return true;
    }
    // Runs the tasks posted, those they post included; returns how many.
    int runTasks() {
        int n = 0;
        while (!tasks.empty()) {
            std::function<void()> task = std::move(tasks.front());
            tasks.pop_front();
            task();
            ++n;
        }
        return n;
    }

    std::map<int, std::string> texts;
    std::vector<Message> posted;
    std::vector<std::string> status, errors, messages;
    std::map<int, std::string> panels;
    int menuReloads = 0;
    int configRuns = 0;
    bool languageAvailable = true;
    std::vector<std::string> languageLoads;
    std::string postedChars;
    std::vector<std::string> keys;
    std::vector<std::string> windowCalls;
    bool focusedControl = false;
    bool acceptTasks = false;
    std::deque<std::function<void()>> tasks;
};
