// FakeStatusDisplay: records every status text, message, panel and caption
// the core shows, in the order shown.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/StatusDisplay.h"

class FakeStatusDisplay : public StatusDisplay {
public:
    // Every call but setPanelText in order, as "method:argument", for tests
    // of ordering: "showStatus:[10007]h", "setCaption:Korvid VX+ ".
    std::vector<std::string> calls;

    std::vector<std::string> statuses;  // showStatus
    std::vector<std::string> errors;    // showError
    // showMessage, as "I:text" (information) or "E:text" (error).
    std::vector<std::string> messages;
    std::map<int, std::string> panels;  // last text of each panel
    std::vector<std::string> captions;
    std::vector<std::string> applicationTitles;
    std::vector<std::string> connectCaptions;

    // Last entries, empty when none.
    std::string lastStatus() const { return last(statuses); }
    std::string lastError() const { return last(errors); }
    std::string lastCaption() const { return last(captions); }
    std::string lastConnectCaption() const { return last(connectCaptions); }
    std::string lastApplicationTitle() const { return last(applicationTitles); }

    void showStatus(const std::string& text) override {
        statuses.push_back(text);
        calls.push_back("showStatus:" + text);
    }
    void showError(const std::string& text) override {
        errors.push_back(text);
        calls.push_back("showError:" + text);
    }
    void showMessage(const std::string& text, bool error) override {
        messages.push_back((error ? "E:" : "I:") + text);
        calls.push_back(std::string(error ? "showMessage(error):" : "showMessage:") + text);
    }
    // Only the last text of each panel is kept (the cursor position is shown
    // after every command; a warm engine allocates nothing for it).
    void setPanelText(int panel, const std::string& text) override { panels[panel] = text; }
    void setCaption(const std::string& text) override {
        captions.push_back(text);
        calls.push_back("setCaption:" + text);
    }
    void setApplicationTitle(const std::string& text) override {
        applicationTitles.push_back(text);
        calls.push_back("setApplicationTitle:" + text);
    }
    void setConnectCaption(const std::string& text) override {
        connectCaptions.push_back(text);
        calls.push_back("setConnectCaption:" + text);
    }

private:
    static std::string last(const std::vector<std::string>& v) {
        return v.empty() ? std::string() : v.back();
    }
};
