#include "FakeClipboard.h"

void FakeClipboard::setText(const std::string& text) {
    content = text;
    ++writes;
}
