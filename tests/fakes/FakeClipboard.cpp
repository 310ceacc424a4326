/*
 * Keeps each write and counts it; unicode follows the latest clipboard write, and selection writes
 * are ignored without hasSelection.
 */
#include "FakeClipboard.h"

void FakeClipboard::setText(const std::string& text) {
    content = text;
    ++writes;
    unicode = false;
}

void FakeClipboard::setUnicodeText(const std::string& utf8) {
    content = utf8;
    ++writes;
    unicode = true;
}

void FakeClipboard::setSelectionText(const std::string& utf8) {
    if (!hasSelection) return;
    selection = utf8;
    ++selectionWrites;
}
