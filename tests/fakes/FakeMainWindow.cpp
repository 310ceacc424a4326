/*
 * Records each MainWindowPort call twice: in a list or counter of its own, and as a tagged string
 * in calls, so a test can check order across methods. postMessage, dataArrived and
 * runProtocolConfig then run the test's optional reaction. The reaction runs only after recording,
 * so a reaction that calls back in finds the first call already logged. loadStr answers from texts
 * and otherwise with the bracketed identifier.
 */
#include "FakeMainWindow.h"

#include <algorithm>

// Counts the posts of this one message by scanning posted.
int FakeMainWindow::postedCount(MainWindowPort::Message message) const {
    return static_cast<int>(std::count(posted.begin(), posted.end(), message));
}

void FakeMainWindow::postMessage(MainWindowPort::Message message) {
    posted.push_back(message);
    // The message is logged by its numeric value, as in postMessage:1038.
    calls.push_back("postMessage:" + std::to_string(static_cast<int>(message)));
    if (onPostMessage) onPostMessage(message);
}

std::string FakeMainWindow::loadStr(int id) {
    loadedIds.push_back(id);
    const auto it = texts.find(id);
    // Every lookup is logged in loadedIds; a missing id 10007 returns "[10007]", so the text shown
    // names the identifier used.
    return it != texts.end() ? it->second : "[" + std::to_string(id) + "]";
}

void FakeMainWindow::showStatus(const std::string& text) {
    statuses.push_back(text);
    calls.push_back("showStatus:" + text);
}

void FakeMainWindow::showError(const std::string& text) {
    errors.push_back(text);
    calls.push_back("showError:" + text);
}

void FakeMainWindow::showMessage(const std::string& text, bool error) {
    messages.push_back({text, error});
    calls.push_back(std::string(error ? "showMessage(error):" : "showMessage:") + text);
}

void FakeMainWindow::setPanelText(int panel, const std::string& text) {
    // panels keeps only the latest text of each panel, while panelHistory keeps every change in
    // order.
    panels[panel] = text;
    panelHistory.emplace_back(panel, text);
    calls.push_back("setPanelText:" + std::to_string(panel) + ":" + text);
}

void FakeMainWindow::setCaption(const std::string& text) {
    captions.push_back(text);
    calls.push_back("setCaption:" + text);
}

void FakeMainWindow::setApplicationTitle(const std::string& text) {
    applicationTitles.push_back(text);
    calls.push_back("setApplicationTitle:" + text);
}

void FakeMainWindow::setConnectCaption(const std::string& text) {
    connectCaptions.push_back(text);
    calls.push_back("setConnectCaption:" + text);
}

void FakeMainWindow::setMenuCaptions() {
    ++menuCaptionsCount;
    calls.push_back("setMenuCaptions");
}

void FakeMainWindow::dataArrived() {
    ++dataArrivedCount;
    calls.push_back("dataArrived");
    if (onDataArrived) onDataArrived();
}

void FakeMainWindow::postCharacter(uint8_t ch) {
    characters.push_back(ch);
    calls.push_back("postCharacter:" + std::to_string(ch));
}

void FakeMainWindow::postKeyDown(uint32_t virtualKey, bool shift, bool ctrl) {
    keyDowns.push_back({virtualKey, shift, ctrl});
    // The key code is written in decimal with the held modifiers after it: 116 with shift gives
    // postKeyDown:116+shift.
    calls.push_back("postKeyDown:" + std::to_string(virtualKey) + (shift ? "+shift" : "") + (ctrl ? "+ctrl" : ""));
}

void FakeMainWindow::minimizeWindow() {
    ++minimizeCount;
    calls.push_back("minimizeWindow");
}

void FakeMainWindow::restoreWindow() {
    ++restoreCount;
    calls.push_back("restoreWindow");
}

void FakeMainWindow::bringToFront() {
    ++bringToFrontCount;
    calls.push_back("bringToFront");
}

void FakeMainWindow::hideWindow() {
    ++hideCount;
    calls.push_back("hideWindow");
}

void FakeMainWindow::runProtocolConfig() {
    ++protocolConfigCount;
    calls.push_back("runProtocolConfig");
    if (onRunProtocolConfig) onRunProtocolConfig();
}
