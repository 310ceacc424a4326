/*
 * Acts as a serial device: open records its settings and succeeds as openResult says, receive
 * queues bytes and fires onDataReceived, read drains the queue in order, and write collects bytes
 * only while open.
 */
#include "FakeSerialPort.h"

#include <algorithm>

bool FakeSerialPort::open(const std::string& name, int baud, FlowControl flowControl) {
    ++opens;
    device = name;
    baudRate = baud;
    flow = flowControl;
    open_ = openResult;
    return open_;
}

void FakeSerialPort::close() {
    // Only closing an open port counts, so a repeated close adds nothing.
    if (open_) ++closes;
    open_ = false;
}

int FakeSerialPort::read(uint8_t* dest, int max) {
    const int n = std::min(max, static_cast<int>(incoming.size()));
    for (int i = 0; i < n; ++i) {
        dest[i] = incoming.front();
        incoming.pop_front();
    }
    return n;
}

int FakeSerialPort::write(const uint8_t* bytes, int count) {
    if (!open_) return -1;
    written.insert(written.end(), bytes, bytes + count);
    return count;
}

void FakeSerialPort::receive(const std::string& bytes) {
    incoming.insert(incoming.end(), bytes.begin(), bytes.end());
    if (onDataReceived) onDataReceived();
}
