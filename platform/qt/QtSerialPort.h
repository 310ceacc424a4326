// QtSerialPort: SerialPort over QSerialPort. Received data is announced from
// the Qt event loop of the thread that created it (the user-interface
// thread). Device names are the system's ("/dev/ttyS0", "COM1").
#pragma once

#include <memory>

#include "platform/SerialPort.h"

class QSerialPort;

class QtSerialPort final : public SerialPort {
public:
    QtSerialPort();
    ~QtSerialPort() override;
    QtSerialPort(const QtSerialPort&) = delete;
    QtSerialPort& operator=(const QtSerialPort&) = delete;

    bool open(const std::string& device, int baudRate, FlowControl flow) override;
    void close() override;
    bool isOpen() const override;
    int bytesAvailable() const override;
    int read(uint8_t* dest, int max) override;
    int write(const uint8_t* bytes, int count) override;
    std::string lastErrorText() const override;

private:
    std::unique_ptr<QSerialPort> port_;
    std::string error_;  // why the last open failed
};
