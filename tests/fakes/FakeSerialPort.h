// FakeSerialPort: a serial device the test types into with receive(). It
// records how it was opened and what was written to it, and can refuse to
// open.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/SerialPort.h"

class FakeSerialPort : public SerialPort {
public:
    bool open(const std::string& device, int baudRate, FlowControl flow) override;
    void close() override;
    bool isOpen() const override { return open_; }
    int bytesAvailable() const override { return static_cast<int>(incoming.size()); }
    int read(uint8_t* dest, int max) override;
    int write(const uint8_t* bytes, int count) override;
    std::string lastErrorText() const override { return "device not found"; }

    // Bytes arrive from the device; announced as the event loop would.
    void receive(const std::string& bytes);

    bool openResult = true;
    std::string device;
    int baudRate = 0;
    FlowControl flow = FlowControl::None;
    int opens = 0;
    int closes = 0;
    std::deque<uint8_t> incoming;
    std::vector<uint8_t> written;

private:
    bool open_ = false;
};
