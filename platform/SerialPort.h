// SerialPort: the one serial device the aux engine reads from (a scanner, a
// scale, another terminal's line). Standard C++ only; the toolkit implements
// it below platform/qt/, the tests with a fake that the test feeds by hand.
// Received data is announced on the user-interface thread, from its event
// loop, never from another thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class SerialPort {
public:
    enum class FlowControl { None, Hardware };  // Hardware: CTS/RTS

    virtual ~SerialPort() = default;

    // Raised when bytes have arrived; read() takes them. The handler may
    // close the port.
    std::function<void()> onDataReceived;

    // Opens the device (closing it first when open) with the given speed,
    // 8 data bits, no parity, one stop bit. False when it cannot be opened;
    // lastErrorText() says why.
    virtual bool open(const std::string& device, int baudRate, FlowControl flow) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Bytes received and not read yet.
    virtual int bytesAvailable() const = 0;
    // Moves up to max received bytes into dest; returns how many.
    virtual int read(uint8_t* dest, int max) = 0;
    // Returns the bytes accepted, or -1 on error.
    virtual int write(const uint8_t* bytes, int count) = 0;
    virtual std::string lastErrorText() const = 0;
};
